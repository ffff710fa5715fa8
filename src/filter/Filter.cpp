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

const int HelpContext = 4;

// A small list with a pointing hand-like arrow: "choose entries".
QIcon selectPicture()
{
    QPixmap pm(18, 18);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(64, 64, 64), 1));
    p.setBrush(Qt::white);
    p.drawRect(QRectF(1.5, 1.5, 12, 15));
    for (int i = 0; i < 4; ++i) {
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
    label->adjustSize();
    label->move(x, y);
    return label;
}

QLabel *countLabel(const char *name, int x, int y, QWidget *parent)
{
    auto *label = new QLabel(QStringLiteral("9999 von 9999"), parent);
    label->setObjectName(QString::fromLatin1(name));
    QFont bold = label->font();
    bold.setBold(true);
    label->setFont(bold);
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
    return dialog.exec() == 1;
}

} // namespace

TfrmFilter::TfrmFilter(QWidget *parent) : Form<QDialog>(parent)
{
    setObjectName(QStringLiteral("frmFilter"));
    setWindowTitle(QStringLiteral("Filter ändern"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(312, 284);

    Label1 = rightAlignedLabel("Label1", QStringLiteral("Adresstypen:"), 24, 16, this);
    lblATyp = countLabel("lblATyp", 109, 16, this);
    pbSetATyp = selectButton("pbSetATyp", QStringLiteral("Gewünschte Adresstypen auswählen"), 204, 12, this);
    cbATypAlle = allBox("cbATypAlle", 240, 16, this);

    Label2 = rightAlignedLabel("Label2", QStringLiteral("Großräume:"), 31, 48, this);
    lblRaum = countLabel("lblRaum", 109, 48, this);
    pbSetRaum = selectButton("pbSetRaum", QStringLiteral("Gewünschte Großräume auswählen"), 204, 44, this);
    cbRaumAlle = allBox("cbRaumAlle", 240, 48, this);

    Label3 = rightAlignedLabel("Label3", QStringLiteral("Stilrichtungen:"), 18, 80, this);
    lblStil = countLabel("lblStil", 109, 80, this);
    pbSetStil = selectButton("pbSetStil", QStringLiteral("Gewünschte Stilrichtungen auswählen"), 204, 76, this);
    cbStilAlle = allBox("cbStilAlle", 240, 80, this);

    Label4 = rightAlignedLabel("Label4", QStringLiteral("Lokaltypen:"), 34, 112, this);
    lblLoka = countLabel("lblLoka", 109, 112, this);
    pbSetLoka = selectButton("pbSetLoka", QStringLiteral("Gewünschte Lokaltypen auswählen"), 204, 108, this);
    cbLokaAlle = allBox("cbLokaAlle", 240, 112, this);

    Label5 = rightAlignedLabel("Label5", QStringLiteral("PLZ von:"), 51, 163, this);
    editPLZVon = plzEdit("editPLZVon", 109, 158, this);
    Label6 = rightAlignedLabel("Label6", QStringLiteral("bis:"), 80, 194, this);
    editPLZBis = plzEdit("editPLZBis", 109, 189, this);
    cbPLZAlle = allBox("cbPLZAlle", 241, 178, this);

    // What a screen reader says for the picture buttons and the five "alle".
    pbSetATyp->setAccessibleName(QStringLiteral("Adresstypen auswählen"));
    pbSetRaum->setAccessibleName(QStringLiteral("Großräume auswählen"));
    pbSetStil->setAccessibleName(QStringLiteral("Stilrichtungen auswählen"));
    pbSetLoka->setAccessibleName(QStringLiteral("Lokaltypen auswählen"));
    cbATypAlle->setAccessibleName(QStringLiteral("alle Adresstypen"));
    cbRaumAlle->setAccessibleName(QStringLiteral("alle Großräume"));
    cbStilAlle->setAccessibleName(QStringLiteral("alle Stilrichtungen"));
    cbLokaAlle->setAccessibleName(QStringLiteral("alle Lokaltypen"));
    cbPLZAlle->setAccessibleName(QStringLiteral("alle Postleitzahlen"));
    editPLZVon->setAccessibleName(QStringLiteral("PLZ von"));
    editPLZBis->setAccessibleName(QStringLiteral("PLZ bis"));
    for (QLabel *count : {lblATyp, lblRaum, lblStil, lblLoka})
        count->setAccessibleDescription(QStringLiteral("ausgewählte Einträge"));

    pbHilfe = new QPushButton(QStringLiteral("&Hilfe"), this);
    pbHilfe->setObjectName(QStringLiteral("pbHilfe"));
    pbHilfe->setGeometry(19, 242, 97, 28);
    // Enter on the focused button opens help; it does not run the filter.
    pbHilfe->setAutoDefault(true);
    pbOk = new QPushButton(controls::pictures::ok(), QStringLiteral("Ok"), this);
    pbOk->setObjectName(QStringLiteral("pbOk"));
    pbOk->setGeometry(196, 241, 97, 28);
    pbOk->setDefault(true);
    pbOk->setToolTip(QStringLiteral("Fenster schließen und Filter setzen"));

    controls::guardedConnect(pbOk, &QPushButton::clicked, this, &TfrmFilter::pbOkClick);
    controls::guardedConnect(pbHilfe, &QPushButton::clicked, this, &TfrmFilter::pbHilfeClick);
    controls::guardedConnect(pbSetATyp, &QToolButton::clicked, this, &TfrmFilter::pbSetATypClick);
    controls::guardedConnect(pbSetRaum, &QToolButton::clicked, this, &TfrmFilter::pbSetRaumClick);
    controls::guardedConnect(pbSetStil, &QToolButton::clicked, this, &TfrmFilter::pbSetStilClick);
    controls::guardedConnect(pbSetLoka, &QToolButton::clicked, this, &TfrmFilter::pbSetLokaClick);
    controls::guardedConnect(cbATypAlle, &QCheckBox::clicked, this, &TfrmFilter::cbATypAlleClick);
    controls::guardedConnect(cbRaumAlle, &QCheckBox::clicked, this, &TfrmFilter::cbRaumAlleClick);
    controls::guardedConnect(cbStilAlle, &QCheckBox::clicked, this, &TfrmFilter::cbStilAlleClick);
    controls::guardedConnect(cbLokaAlle, &QCheckBox::clicked, this, &TfrmFilter::cbLokaAlleClick);
    controls::guardedConnect(cbPLZAlle, &QCheckBox::clicked, this, &TfrmFilter::cbPLZAlleClick);
    connect(editPLZVon, &QSpinBox::textChanged, this, [this] { editPLZVonChange(); });
    connect(editPLZBis, &QSpinBox::textChanged, this, [this] { editPLZBisChange(); });
    controls::guardedConnect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
                             &TfrmFilter::pbHilfeClick);
    for (QToolButton *select : {pbSetATyp, pbSetRaum, pbSetStil, pbSetLoka})
        select->installEventFilter(this);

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
    cbATypAlle->setChecked(Globals::Filter.allATyp);
    cbATypAlleClick();
    cbRaumAlle->setChecked(Globals::Filter.allRaum);
    cbRaumAlleClick();
    cbStilAlle->setChecked(Globals::Filter.allStil);
    cbStilAlleClick();
    cbLokaAlle->setChecked(Globals::Filter.allLoka);
    cbLokaAlleClick();
    cbPLZAlle->setChecked(Globals::Filter.allPLZ);
    cbPLZAlleClick();
    editPLZVon->setValue(Globals::Filter.plzFrom); // clamped to 1..99999
    editPLZBis->setValue(Globals::Filter.plzTo);
    Changed = false;
}

void TfrmFilter::FormHide()
{
    Globals::SaveWindowPlacement(QStringLiteral("FILTER"), this);
}

void TfrmFilter::reject()
{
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
            select->click();
            return true;
        }
    }
    return Form<QDialog>::eventFilter(watched, event);
}

void TfrmFilter::cbATypAlleClick()
{
    pbSetATyp->setEnabled(!cbATypAlle->isChecked());
    UpdateATypCount();
}

void TfrmFilter::cbRaumAlleClick()
{
    pbSetRaum->setEnabled(!cbRaumAlle->isChecked());
    UpdateRaumCount();
}

void TfrmFilter::cbStilAlleClick()
{
    pbSetStil->setEnabled(!cbStilAlle->isChecked());
    UpdateStilCount();
}

void TfrmFilter::cbLokaAlleClick()
{
    pbSetLoka->setEnabled(!cbLokaAlle->isChecked());
    UpdateLokaCount();
}

void TfrmFilter::cbPLZAlleClick()
{
    editPLZVon->setEnabled(!cbPLZAlle->isChecked());
    editPLZBis->setEnabled(!cbPLZAlle->isChecked());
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
    chosen = all->isChecked() ? total : filter::countCategoryChosen(category);
    label->setText(QStringLiteral("%1 von %2").arg(chosen).arg(total));
}

} // namespace

void TfrmFilter::UpdateATypCount()
{
    updateCount(cbATypAlle, filter::Category::ATyp, TotalATyp, ChosenATyp, lblATyp);
}

void TfrmFilter::UpdateRaumCount()
{
    updateCount(cbRaumAlle, filter::Category::Raum, TotalRaum, ChosenRaum, lblRaum);
}

void TfrmFilter::UpdateStilCount()
{
    updateCount(cbStilAlle, filter::Category::Stil, TotalStil, ChosenStil, lblStil);
}

void TfrmFilter::UpdateLokaCount()
{
    updateCount(cbLokaAlle, filter::Category::Loka, TotalLoka, ChosenLoka, lblLoka);
}

void TfrmFilter::pbSetATypClick()
{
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
    if (!Changed)
        Changed = cbATypAlle->isChecked() != Globals::Filter.allATyp
                  || cbRaumAlle->isChecked() != Globals::Filter.allRaum
                  || cbStilAlle->isChecked() != Globals::Filter.allStil
                  || cbLokaAlle->isChecked() != Globals::Filter.allLoka
                  || cbPLZAlle->isChecked() != Globals::Filter.allPLZ;
    Globals::Filter.allATyp = cbATypAlle->isChecked();
    Globals::Filter.allRaum = cbRaumAlle->isChecked();
    Globals::Filter.allStil = cbStilAlle->isChecked();
    Globals::Filter.allLoka = cbLokaAlle->isChecked();
    Globals::Filter.allPLZ = cbPLZAlle->isChecked();
    Globals::Filter.plzFrom = editPLZVon->textValue() < 1 ? 1 : std::min(editPLZVon->textValue(), 99999);
    Globals::Filter.plzTo = editPLZBis->textValue() < 1 ? 1 : std::min(editPLZBis->textValue(), 99999);
    if (Globals::Filter.plzFrom > Globals::Filter.plzTo) {
        std::swap(Globals::Filter.plzFrom, Globals::Filter.plzTo);
        editPLZVon->setValue(Globals::Filter.plzFrom);
        editPLZBis->setValue(Globals::Filter.plzTo);
    }
    if (!Changed) {
        done(2);
        return;
    }
    // On an error the marks stay as they were and the dialog stays open,
    // so the user may try again or leave by the close box.
    if (!runFilterWithProgress(this, ChosenATyp < TotalATyp, ChosenRaum < TotalRaum, ChosenStil < TotalStil,
                               ChosenLoka < TotalLoka, !cbPLZAlle->isChecked()))
        return;
    done(1);
}

void TfrmFilter::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}

int executeFilterDefinition(QWidget *parent)
{
    TfrmFilter frmFilter(parent);
    return frmFilter.exec();
}
