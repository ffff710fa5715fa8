/*
 * The filter dialog offers four categories (ATyp, Raum, Stil, Loka). Each has a "chosen of total"
 * count label, a select button that opens that category's selection dialog, and an "alle" box that
 * disables the button and counts every entry; a postal-code range has its own "alle" box. FormShow
 * loads the boxes and the range from the global filter settings, and FormHide saves the placement.
 * Changed collects choices made in selection dialogs and typing in the range; Ok adds any
 * difference in the boxes, writes everything back, and runs the filter only when something
 * changed. The dialog ends with 1 after a run and with 2 otherwise.
 */
#include "Filter.h"

#include "app/Application.h"
#include "app/Globals.h"
#include "controls/ButtonPictures.h"
#include "controls/ErrorBoundary.h"
#include "controls/HelpViewer.h"
#include "controls/SpinEdit.h"
#include "filter/DoFilter.h"
#include "filter/FilterRun.h"
#include "filter/SetATyp.h"
#include "filter/SetLoka.h"
#include "filter/SetRaum.h"
#include "filter/SetStil.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>
#include <memory>

namespace {

// The help topic passed to HelpViewer::showTopic by pbHilfeClick and F1.
const int HelpContext = 4;

// A small list with a pointing hand-like arrow: "choose entries".
QIcon selectPicture()
{
    // Drawn when the program runs, at 18 pixels to match the icon size set in selectButton.
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::white);
    // Half-pixel coordinates put the one-pixel outline on pixel centres, so it stays sharp under
    // antialiasing.
    p.drawRect(QRectF(1.5, 1.5, 12, 15));
    for (int i = 0; i < 4; ++i) {
        // Four lines at y 4.5, 7.5, 10.5 and 13.5; the second one (i == 1) is drawn navy and
        // carries the tick.
        const qreal y = 4.5 + i * 3;
        p.setPen(QPen(i == 1 ? QColor(0, 0, 128) : QColor(128, 128, 128), 1.5));
        p.drawLine(QPointF(4, y), QPointF(11, y));
    }
    // tick on the chosen line
    p.setPen(QPen(QColor(0, 128, 0), 2));
    p.drawPolyline(QPolygonF({QPointF(11, 8), QPointF(13, 11), QPointF(17, 4)}));
    return QIcon(pm);
}

QLabel *rightAlignedLabel(const char *name, const QString &text, int x, int y, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The label is sized to its text and its left edge is placed at x, so each caller's x decides
    // where the text ends.
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLabel *countLabel(const char *name, int x, int y, QWidget *parent)
{
    // The sample text only sets the height; updateCount replaces it before the dialog is seen.
    auto *label = new QLabel(QStringLiteral("9999 von 9999"), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
    // A fixed width of 90 leaves room for counts up to "9999 von 9999" in bold.
    label->setGeometry(x, y, 90, label->sizeHint().height());
    return label;
}

QToolButton *selectButton(const char *name, const QString &hint, int x, int y, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(selectPicture());
    button->setIconSize(QSize(18, 18));
    button->setToolTip(hint);
    button->setAutoRaise(false);
    button->setGeometry(x, y, 25, 25);
    return button;
}

QCheckBox *allBox(const char *name, int x, int y, QWidget *parent)
{
    auto *box = new QCheckBox(QStringLiteral("alle"), parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setGeometry(x, y, 65, 17);
    return box;
}

controls::SpinEdit *plzEdit(const char *name, int x, int y, QWidget *parent)
{
    auto *edit = new controls::SpinEdit(parent);
    edit->setObjectName(QString::fromLatin1(name));
    // 1 to 99999, at most five digits; the same bounds are applied again to the typed text in
    // pbOkClick.
    edit->setRange(1, 99999);
    edit->setMaxLength(5);
    edit->setValue(1);
    edit->setGeometry(x, y, 66, 26);
    return edit;
}

// Runs the selection dialog of one category; true when it ended with OK.
template <class Dialog>
bool chooseEntries(QWidget *parent)
{
    Dialog dialog(parent);
    // 1 is QDialog::Accepted, so only OK in the selection dialog counts as a choice.
    return dialog.exec() == 1;
}

} // namespace

TfrmFilter::TfrmFilter(QWidget *parent) : Form<QDialog>(parent)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("Filter ändern"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(312, 284);

    m_Label1 = rightAlignedLabel("Label1", QStringLiteral("Adresstypen:"), 24, 16, this);
    m_lblATyp = countLabel("lblATyp", 109, 16, this);
    m_pbSetATyp = selectButton("pbSetATyp", QStringLiteral("Gewünschte Adresstypen auswählen"), 204, 12, this);
    m_cbATypAlle = allBox("cbATypAlle", 240, 16, this);

    m_Label2 = rightAlignedLabel("Label2", QStringLiteral("Großräume:"), 31, 48, this);
    m_lblRaum = countLabel("lblRaum", 109, 48, this);
    m_pbSetRaum = selectButton("pbSetRaum", QStringLiteral("Gewünschte Großräume auswählen"), 204, 44, this);
    m_cbRaumAlle = allBox("cbRaumAlle", 240, 48, this);

    m_Label3 = rightAlignedLabel("Label3", QStringLiteral("Stilrichtungen:"), 18, 80, this);
    m_lblStil = countLabel("lblStil", 109, 80, this);
    m_pbSetStil = selectButton("pbSetStil", QStringLiteral("Gewünschte Stilrichtungen auswählen"), 204, 76, this);
    m_cbStilAlle = allBox("cbStilAlle", 240, 80, this);

    m_Label4 = rightAlignedLabel("Label4", QStringLiteral("Lokaltypen:"), 34, 112, this);
    m_lblLoka = countLabel("lblLoka", 109, 112, this);
    m_pbSetLoka = selectButton("pbSetLoka", QStringLiteral("Gewünschte Lokaltypen auswählen"), 204, 108, this);
    m_cbLokaAlle = allBox("cbLokaAlle", 240, 112, this);

    m_Label5 = rightAlignedLabel("Label5", QStringLiteral("PLZ von:"), 51, 163, this);
    m_editPLZVon = plzEdit("editPLZVon", 109, 158, this);
    m_Label6 = rightAlignedLabel("Label6", QStringLiteral("bis:"), 80, 194, this);
    m_editPLZBis = plzEdit("editPLZBis", 109, 189, this);
    m_cbPLZAlle = allBox("cbPLZAlle", 241, 178, this);

    // What a screen reader says for the picture buttons and the five "alle".
    m_pbSetATyp->setAccessibleName(QStringLiteral("Adresstypen auswählen"));
    m_pbSetRaum->setAccessibleName(QStringLiteral("Großräume auswählen"));
    m_pbSetStil->setAccessibleName(QStringLiteral("Stilrichtungen auswählen"));
    m_pbSetLoka->setAccessibleName(QStringLiteral("Lokaltypen auswählen"));
    m_cbATypAlle->setAccessibleName(QStringLiteral("alle Adresstypen"));
    m_cbRaumAlle->setAccessibleName(QStringLiteral("alle Großräume"));
    m_cbStilAlle->setAccessibleName(QStringLiteral("alle Stilrichtungen"));
    m_cbLokaAlle->setAccessibleName(QStringLiteral("alle Lokaltypen"));
    m_cbPLZAlle->setAccessibleName(QStringLiteral("alle Postleitzahlen"));
    m_editPLZVon->setAccessibleName(QStringLiteral("PLZ von"));
    m_editPLZBis->setAccessibleName(QStringLiteral("PLZ bis"));
    for (QLabel *count : {m_lblATyp, m_lblRaum, m_lblStil, m_lblLoka})
        count->setAccessibleDescription(QStringLiteral("ausgewählte Einträge"));

    m_pbHilfe = new QPushButton(QStringLiteral("&Hilfe"), this);
    m_pbHilfe->setObjectName(QStringLiteral("pbHilfe"));
    m_pbHilfe->setGeometry(19, 242, 97, 28);
    // Enter on the focused button opens help; it does not run the filter.
    m_pbHilfe->setAutoDefault(true);
    m_pbOk = new QPushButton(controls::pictures::ok(), QStringLiteral("Ok"), this);
    m_pbOk->setObjectName(QStringLiteral("pbOk"));
    m_pbOk->setGeometry(196, 241, 97, 28);
    // Enter elsewhere presses Ok; the event filter keeps Enter on a select button from reaching
    // it.
    m_pbOk->setDefault(true);
    m_pbOk->setToolTip(QStringLiteral("Fenster schließen und Filter setzen"));

    controls::guardedConnect(m_pbOk, &QPushButton::clicked, this, &TfrmFilter::pbOkClick);
    controls::guardedConnect(m_pbHilfe, &QPushButton::clicked, this, &TfrmFilter::pbHilfeClick);
    controls::guardedConnect(m_pbSetATyp, &QToolButton::clicked, this, &TfrmFilter::pbSetATypClick);
    controls::guardedConnect(m_pbSetRaum, &QToolButton::clicked, this, &TfrmFilter::pbSetRaumClick);
    controls::guardedConnect(m_pbSetStil, &QToolButton::clicked, this, &TfrmFilter::pbSetStilClick);
    controls::guardedConnect(m_pbSetLoka, &QToolButton::clicked, this, &TfrmFilter::pbSetLokaClick);
    controls::guardedConnect(m_cbATypAlle, &QCheckBox::clicked, this, &TfrmFilter::cbATypAlleClick);
    controls::guardedConnect(m_cbRaumAlle, &QCheckBox::clicked, this, &TfrmFilter::cbRaumAlleClick);
    controls::guardedConnect(m_cbStilAlle, &QCheckBox::clicked, this, &TfrmFilter::cbStilAlleClick);
    controls::guardedConnect(m_cbLokaAlle, &QCheckBox::clicked, this, &TfrmFilter::cbLokaAlleClick);
    controls::guardedConnect(m_cbPLZAlle, &QCheckBox::clicked, this, &TfrmFilter::cbPLZAlleClick);
    // textChanged fires on every keystroke and also on setValue, which is why FormShow clears
    // Changed after setting the values.
    connect(m_editPLZVon, &QSpinBox::textChanged, this, [this] { editPLZVonChange(); });
    connect(m_editPLZBis, &QSpinBox::textChanged, this, [this] { editPLZBisChange(); });
    controls::guardedConnect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
                             &TfrmFilter::pbHilfeClick);
    for (QToolButton *select : {m_pbSetATyp, m_pbSetRaum, m_pbSetStil, m_pbSetLoka})
        select->installEventFilter(this);

    // The totals are counted once here and stay fixed for the dialog's life.
    FormCreate();
}

void TfrmFilter::FormCreate()
{
    TotalATyp = filter::countCategoryTotal(filter::Category::ATyp);
    TotalRaum = filter::countCategoryTotal(filter::Category::Raum);
    TotalStil = filter::countCategoryTotal(filter::Category::Stil);
    TotalLoka = filter::countCategoryTotal(filter::Category::Loka);
}


void TfrmFilter::FormShow()
{
    // The section also holds the filter settings.
    Globals::LoadWindowPlacement(QStringLiteral("FILTER"), this, 258, 130, frameGeometry().width(),
                                 frameGeometry().height());
    m_cbATypAlle->setChecked(Globals::Filter.allATyp);
    // setChecked does not emit clicked, so the handler is called directly to set the button's
    // state and refresh the count.
    cbATypAlleClick();
    m_cbRaumAlle->setChecked(Globals::Filter.allRaum);
    cbRaumAlleClick();
    m_cbStilAlle->setChecked(Globals::Filter.allStil);
    cbStilAlleClick();
    m_cbLokaAlle->setChecked(Globals::Filter.allLoka);
    cbLokaAlleClick();
    m_cbPLZAlle->setChecked(Globals::Filter.allPLZ);
    cbPLZAlleClick();
    m_editPLZVon->setValue(Globals::Filter.plzFrom); // clamped to 1..99999
    m_editPLZBis->setValue(Globals::Filter.plzTo);
    // Cleared last, because the setValue calls above have already set it through textChanged.
    Changed = false;
}

void TfrmFilter::FormHide()
{
    Globals::SaveWindowPlacement(QStringLiteral("FILTER"), this);
}

void TfrmFilter::reject()
{
    // Escape and the close box end with 2, the same result as Ok with nothing changed.
    done(2);
}

bool TfrmFilter::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on a focused select button opens its list, like Space; it does
    // not press "Ok".
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        auto *select = qobject_cast<QToolButton *>(watched);
        if (select && (key == Qt::Key_Return || key == Qt::Key_Enter)) {
            // click() emits clicked, which runs the same handler as a mouse click.
            select->click();
            // The key is consumed, so the default Ok button never sees it.
            return true;
        }
    }
    return Form<QDialog>::eventFilter(watched, event);
}

void TfrmFilter::cbATypAlleClick()
{
    m_pbSetATyp->setEnabled(!m_cbATypAlle->isChecked());
    UpdateATypCount();
}

void TfrmFilter::cbRaumAlleClick()
{
    m_pbSetRaum->setEnabled(!m_cbRaumAlle->isChecked());
    UpdateRaumCount();
}

void TfrmFilter::cbStilAlleClick()
{
    m_pbSetStil->setEnabled(!m_cbStilAlle->isChecked());
    UpdateStilCount();
}

void TfrmFilter::cbLokaAlleClick()
{
    m_pbSetLoka->setEnabled(!m_cbLokaAlle->isChecked());
    UpdateLokaCount();
}

void TfrmFilter::cbPLZAlleClick()
{
    m_editPLZVon->setEnabled(!m_cbPLZAlle->isChecked());
    m_editPLZBis->setEnabled(!m_cbPLZAlle->isChecked());
}

void TfrmFilter::editPLZVonChange()
{
    Changed = true;
}

void TfrmFilter::editPLZBisChange()
{
    Changed = true;
}

namespace {

void updateCount(QCheckBox *all, filter::Category category, int total, int &chosen, QLabel *label)
{
    // With "alle" checked the total is used without asking the filter data; for example, 12 types
    // with "alle" shows "12 von 12".
    chosen = all->isChecked() ? total : filter::countCategoryChosen(category);
    label->setText(QStringLiteral("%1 von %2").arg(chosen).arg(total));
}

} // namespace

void TfrmFilter::UpdateATypCount()
{
    updateCount(m_cbATypAlle, filter::Category::ATyp, TotalATyp, ChosenATyp, m_lblATyp);
}

void TfrmFilter::UpdateRaumCount()
{
    updateCount(m_cbRaumAlle, filter::Category::Raum, TotalRaum, ChosenRaum, m_lblRaum);
}

void TfrmFilter::UpdateStilCount()
{
    updateCount(m_cbStilAlle, filter::Category::Stil, TotalStil, ChosenStil, m_lblStil);
}

void TfrmFilter::UpdateLokaCount()
{
    updateCount(m_cbLokaAlle, filter::Category::Loka, TotalLoka, ChosenLoka, m_lblLoka);
}

void TfrmFilter::pbSetATypClick()
{
    // A cancelled selection leaves both Changed and the count as they were.
    if (chooseEntries<TfrmSetATyp>(this)) {
        Changed = true;
        UpdateATypCount();
    }
}

void TfrmFilter::pbSetRaumClick()
{
    if (chooseEntries<TfrmSetRaum>(this)) {
        Changed = true;
        UpdateRaumCount();
    }
}

void TfrmFilter::pbSetStilClick()
{
    if (chooseEntries<TfrmSetStil>(this)) {
        Changed = true;
        UpdateStilCount();
    }
}

void TfrmFilter::pbSetLokaClick()
{
    if (chooseEntries<TfrmSetLoka>(this)) {
        Changed = true;
        UpdateLokaCount();
    }
}

void TfrmFilter::pbOkClick()
{
    // The boxes are compared with the settings only when no selection or typing has already set
    // Changed.
    if (!Changed)
        Changed = m_cbATypAlle->isChecked() != Globals::Filter.allATyp
                  || m_cbRaumAlle->isChecked() != Globals::Filter.allRaum
                  || m_cbStilAlle->isChecked() != Globals::Filter.allStil
                  || m_cbLokaAlle->isChecked() != Globals::Filter.allLoka
                  || m_cbPLZAlle->isChecked() != Globals::Filter.allPLZ;
    Globals::Filter.allATyp = m_cbATypAlle->isChecked();
    Globals::Filter.allRaum = m_cbRaumAlle->isChecked();
    Globals::Filter.allStil = m_cbStilAlle->isChecked();
    Globals::Filter.allLoka = m_cbLokaAlle->isChecked();
    Globals::Filter.allPLZ = m_cbPLZAlle->isChecked();
    // The typed text may lie outside the spin box's range, so it is clamped: 0 becomes 1 and
    // 123456 becomes 99999.
    Globals::Filter.plzFrom = m_editPLZVon->textValue() < 1 ? 1 : std::min(m_editPLZVon->textValue(), 99999);
    Globals::Filter.plzTo = m_editPLZBis->textValue() < 1 ? 1 : std::min(m_editPLZBis->textValue(), 99999);
    // A reversed range is swapped, so from 80000 and to 10000 become 10000 to 80000. The setValue
    // calls fire textChanged, which sets Changed before the test below.
    if (Globals::Filter.plzFrom > Globals::Filter.plzTo) {
        std::swap(Globals::Filter.plzFrom, Globals::Filter.plzTo);
        m_editPLZVon->setValue(Globals::Filter.plzFrom);
        m_editPLZBis->setValue(Globals::Filter.plzTo);
    }
    // With nothing changed the settings are still written, but no filter runs.
    if (!Changed) {
        done(2);
        return;
    }
    // On an error the marks stay as they were and the dialog stays open,
    // so the user may try again or leave by the close box.
    if (!runFilterWithProgress(this, ChosenATyp < TotalATyp, ChosenRaum < TotalRaum, ChosenStil < TotalStil,
                               ChosenLoka < TotalLoka, !m_cbPLZAlle->isChecked()))
        return;
    // 1 only after a run that finished without error.
    done(1);
}

void TfrmFilter::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}

int executeFilterDefinition(QWidget *parent)
{
    TfrmFilter frmFilter(parent);
    // Returns 1 after a filter run and 2 when the dialog closed without one.
    return frmFilter.exec();
}
