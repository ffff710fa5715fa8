// Switching the main window's list between all addresses and the addresses
// of the last filter run. Only the index and range of the address table
// change: the filter itself is evaluated elsewhere.

#include "TourbuchMain.h"

#include "controls/WaitCursor.h"

#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/ErrorBoundary.h"
#include "controls/Lamp.h"
#include "data/ControlsDisabled.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace {

const QString IdField = QStringLiteral("ADRE_ID");
constexpr int HighestId = 65535;

// The list shows the new view once, after index, range and position are set.
class ViewChange {
public:
    ViewChange(data::Table &table, controls::DbGrid *grid) : m_detached((grid->gridModel()->invalidate(), table)) {}
    // Shows the view; throws when it cannot be read, by the table or by a
    // control showing it.
    void done()
    {
        m_detached.release();
        m_controlErrors.rethrow();
    }

private:
    controls::SlotErrors m_controlErrors; // outlives the detaching
    data::ControlsDisabled m_detached;
};

} // namespace

// The switch as the user sees it. A switch that fails puts back buttons,
// lamps, menu checks, count and list, so that they never tell of a view
// that is not shown.
class TfrmMain::SwitchState {
public:
    explicit SwitchState(TfrmMain &window)
        // The button may be down already (a click, the menu): the lamp tells
        // which view is shown.
        : m_window(window),
          m_on(!window.m_imgFilterOn->isHidden()),
          m_count(window.m_lblAnzahl->text()),
          m_rowId(window.tblAdre().active() ? window.tblAdre().currentRowId() : 0)
    {
    }

    void restore()
    {
        (m_on ? m_window.m_pbFilterOn : m_window.m_pbFilterOff)->setChecked(true);
        (m_on ? m_window.m_mnpFilterOn : m_window.m_mnpFilterOff)->setChecked(true);
        m_window.m_imgFilterOn->setVisible(m_on);
        m_window.m_imgFilterOff->setVisible(!m_on);
        m_window.m_lblAnzahl->setText(m_count);
        m_window.m_lblAnzahl->adjustSize();
        data::Table &table = m_window.tblAdre();
        // A record still being edited kept a change the file would not take
        // yet: the view was never left, and trying again would only wait again.
        if (!table.active() || table.state() == data::TableState::Edit || table.state() == data::TableState::Insert)
            return;
        try {
            ViewChange change(table, m_window.m_gridAdre);
            if (m_on) {
                table.setIndexName(QStringLiteral("AD_SEL"));
                table.setRange({1, 0}, {1, HighestId});
            } else {
                table.setIndexName(QStringLiteral("AD_ID"));
                table.setRange({0}, {HighestId});
            }
            table.gotoRowId(m_rowId);
            change.done();
        } catch (...) {
            // The first error is the one to report; the list stays as it could be read.
        }
    }

private:
    TfrmMain &m_window;
    bool m_on;
    QString m_count;
    qint64 m_rowId;
};

bool TfrmMain::filterOn() const
{
    return m_pbFilterOn->isChecked();
}

void TfrmMain::showFilterState(bool on)
{
    m_imgFilterOff->setVisible(!on);
    m_imgFilterOn->setVisible(on);
}

void TfrmMain::pbFilterOnClick()
{
    SwitchState before(*this);
    m_mnpFilterOn->setChecked(true);
    m_pbFilterOn->setChecked(true);
    const controls::WaitCursor hourglass;
    try {
        {
            ViewChange change(*m_tblAdre, m_gridAdre);
            const int current = m_tblAdre->fieldByName(IdField).asInteger();
            m_tblAdre->setIndexName(QStringLiteral("AD_SEL"));
            m_tblAdre->setRange({1, 0}, {1, HighestId});
            // An address that did not pass leaves the first one of the view current.
            m_tblAdre->findKey({1, current});
            change.done();
        }
        showFilterState(true);
        m_lblAnzahl->setText(QStringLiteral("%1 von %2").arg(m_tblAdre->recordCount()).arg(Globals::AddressTotal));
    } catch (...) {
        before.restore();
        throw;
    }
    m_lblAnzahl->adjustSize();
    m_editGotoKey->setFocus();
}

void TfrmMain::pbFilterOffClick()
{
    SwitchState before(*this);
    m_mnpFilterOff->setChecked(true);
    m_pbFilterOff->setChecked(true);
    const controls::WaitCursor hourglass;
    try {
        ViewChange change(*m_tblAdre, m_gridAdre);
        // 0 from an empty filtered view: the first address then.
        const int current = m_tblAdre->fieldByName(IdField).asInteger();
        m_tblAdre->setIndexName(QStringLiteral("AD_ID"));
        m_tblAdre->setRange({0}, {HighestId});
        m_tblAdre->findKey({current});
        change.done();
    } catch (...) {
        before.restore();
        throw;
    }
    showFilterState(false);
    m_lblAnzahl->setText(QStringLiteral("Alle %1").arg(Globals::AddressTotal));
    m_lblAnzahl->adjustSize();
    // While the window is being created it is not active: the focus stays.
    if (isActiveWindow())
        m_editGotoKey->setFocus();
}

void TfrmMain::mnpFilterOnClick()
{
    if (m_pbFilterOn->isChecked())
        return;
    m_pbFilterOn->setChecked(true);
    pbFilterOnClick();
}

void TfrmMain::mnpFilterOffClick()
{
    if (m_pbFilterOff->isChecked())
        return;
    m_pbFilterOff->setChecked(true);
    pbFilterOffClick();
}
