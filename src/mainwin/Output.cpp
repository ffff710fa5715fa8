// The main window's outputs: the output dialog, the document built in the
// preview, and the printer margins dialog.

#include "TourbuchMain.h"

#include "controls/ProgressWindow.h"
#include "controls/WaitCursor.h"
#include "output/Drucken.h"
#include "output/OutputDocument.h"
#include "output/PrePrint.h"
#include "output/Raender.h"
#include "richtext/DbRichText.h"

#include <QCoreApplication>
#include <QToolButton>
#include <optional>

void TfrmMain::pbDruckenClick()
{
    const auto mode = output::Mode(executeOutputDialog(this));
    if (mode == output::Mode::None)
        return;
    std::optional<controls::WaitCursor> hourglass(std::in_place);
    TfrmPrePrint preview(this);
    bool filterSwitchedOn = false;
    try {
        // A long output shows how far it is and can be stopped; the
        // preview then does not open.
        const controls::ProgressWindow progress(this, QStringLiteral("Ausgabe wird erstellt…"));
        switch (mode) {
        case output::Mode::Address:
            preview.PreparePage(false);
            output::writeAddress(preview.writer(), output::currentAddress(*m_tblAdre));
            break;
        case output::Mode::FullText:
            preview.PreparePage(false);
            output::writeFullText(preview.writer(), *m_DBWPRichTextMain->document());
            break;
        case output::Mode::List:
        case output::Mode::MailMerge:
            if (!m_pbFilterOn->isChecked()) {
                m_pbFilterOn->setChecked(true);
                pbFilterOnClick();
                filterSwitchedOn = true;
                QCoreApplication::processEvents();
            }
            preview.PreparePage(true);
            // One query over the filtered view: the table's current record, the
            // list and the description never move, so the address shown before
            // is still shown afterwards.
            output::writeList(preview.writer(), mode, *m_tblAdre);
            break;
        case output::Mode::None:
            break;
        }
        preview.finishDocument();
    } catch (const progress::Cancelled &) {
        // Stopped: the main window is left as it was before the output.
        if (filterSwitchedOn)
            pbFilterOffClick();
        return;
    }
    hourglass.reset();
    preview.exec();
}

void TfrmMain::mnpDruckenClick()
{
    pbDruckenClick();
}

void TfrmMain::mnpRaenderClick()
{
    TfrmRaender dialog(this);
    dialog.exec();
}
