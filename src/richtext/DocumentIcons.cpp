/*
 * Routes the print, printer set-up and save clicks of a document window's toolbar to their actions
 * and leaves every other click alone. documentIconSelection compares the clicked group and number
 * with the three tool icons. On a match it sets up a ClaimedIcon guard and hands the editor's
 * window to the action as the parent of every dialog. Print and set-up stop at a notice when no
 * printer is installed; saving asks for a file name and turns failures into message boxes.
 */
#include "DocumentIcons.h"

#include "DocumentFile.h"
#include "Printing.h"
#include "RichTextEditor.h"
#include "RichTextToolBar.h"
#include "ToolIcons.h"
#include "controls/Modal.h"
#include "controls/ProgressWindow.h"
#include "controls/WaitCursor.h"

#include <QFileInfo>

namespace richtext {

namespace {

// Up again and claimed on every way out, an escaping error included.
class ClaimedIcon {
public:
    ClaimedIcon(RichTextToolBar &toolBar, IconEvent &event) : m_toolBar(toolBar), m_event(event) {}
    ~ClaimedIcon()
    {
        m_toolBar.releaseIcon(m_event.group, m_event.number);
        m_event.handled = true;
    }
    // Copying is barred: each copy would release the icon and mark the event a second time when it
    // goes out of scope.
    ClaimedIcon(const ClaimedIcon &) = delete;
    ClaimedIcon &operator=(const ClaimedIcon &) = delete;

private:
    RichTextToolBar &m_toolBar;
    IconEvent &m_event;
};

void printAll(QWidget *parent, const RichTextEditor &editor)
{
    if (!printerInstalled()) {
        showNoPrinter(parent);
        return;
    }
    const controls::WaitCursor hourglass;
    printDocument(parent, *editor.document());
}

void setUpPrinter(QWidget *parent)
{
    if (!printerInstalled()) {
        showNoPrinter(parent);
        return;
    }
    // Whatever the user chose applies to the next print.
    controls::Modal::printerSetup(parent, programPrinter());
}

void saveAsChosen(QWidget *parent, const RichTextEditor &editor, const DocumentSave &how)
{
    const QString fileName = controls::Modal::saveFileName(parent, QStringLiteral("Speichern unter"), how.directory,
                                                           how.filter, QStringLiteral("RTF"));
    // With no name there is nothing to write, and no box is shown.
    if (fileName.isEmpty())
        return;
    try {
        // Hourglass and progress window live inside the try block, so both are gone before any
        // error box from the handlers below appears.
        const controls::WaitCursor hourglass;
        const controls::ProgressWindow progress(parent, QStringLiteral("Speichern…"));
        // Rtf writes RTF whatever the chosen extension; otherwise the kind follows the name, so
        // "x.odt" becomes an OpenDocument file.
        if (how.format == DocumentSave::Format::Rtf)
            saveDocument(*editor.document(), fileName, FileKind::Rtf);
        else
            saveDocument(*editor.document(), fileName);
    } catch (const progress::Cancelled &) {
        // Stopped by the user: an older file of the name stays as it was.
    } catch (const SaveError &error) {
        controls::Modal::error(parent, error.message());
    } catch (const std::exception &) {
        // Out of memory while encoding a large document, say: the document
        // stays as it is in the window.
        controls::Modal::error(parent, QStringLiteral("Das Dokument konnte nicht in der Datei „%1“ gespeichert werden.")
                                           .arg(QFileInfo(fileName).fileName()));
    }
}

} // namespace

bool documentIconSelection(RichTextToolBar &toolBar, RichTextEditor &editor, IconEvent &event, const DocumentSave &save)
{
    const ToolIconId clicked{event.group, event.number};
    const bool printIcon = clicked == toolIconId(ToolIcon::Print);
    const bool setupIcon = clicked == toolIconId(ToolIcon::PrintSetup);
    const bool saveIcon = clicked == toolIconId(ToolIcon::Save);
    // Any other icon returns before the guard exists, so its event is neither released nor marked
    // handled.
    if (!printIcon && !setupIcon && !saveIcon)
        return false;
    // The guard's destructor runs after the chosen action has finished, and also when that action
    // throws.
    const ClaimedIcon claimed(toolBar, event);
    QWidget *parent = editor.window();
    if (printIcon)
        printAll(parent, editor);
    else if (setupIcon)
        setUpPrinter(parent);
    else
        saveAsChosen(parent, editor, save);
    return true;
}

} // namespace richtext
