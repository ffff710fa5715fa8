/*
 * Builds the fixed-size printer margins dialog: four margin fields with their captions and "mm"
 * units, plus OK, "Verwerfen" and "Hilfe" buttons. FormShow restores the window placement and
 * copies the four program-wide margins into the fields, and FormHide saves the placement again. OK
 * first writes the four field values, each brought into range, back to the globals and then closes
 * the dialog with result 1. "Verwerfen" and Escape close it through reject with result 2 and
 * change nothing. The help button and F1 open the help file at two different topics.
 */
#include "Raender.h"

#include "OutputDocument.h"

#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "controls/ButtonPictures.h"
#include "controls/HelpViewer.h"
#include "controls/SpinEdit.h"
#include "controls/WindowLook.h"

#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

namespace {

// Topic opened by the "Hilfe" button; F1 uses DialogHelpContext instead.
constexpr int HelpContext = 6;
constexpr int DialogHelpContext = 49;
// Key under which FormShow loads the window placement and FormHide saves it.
const QString Section = QStringLiteral("RAENDER");

// Captions are right-aligned to end just before their field, and the "mm" units are left-aligned
// just after it.
QLabel *fieldLabel(QWidget *parent, const char *name, const QString &text, QRect geometry, bool rightAligned)
{
    auto *label = new QLabel(text, parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setGeometry(geometry);
    label->setAlignment((rightAligned ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignTop);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// The hint serves as both tooltip and accessible name; three characters are enough for any value
// in range.
controls::SpinEdit *marginField(QWidget *parent, const char *name, const QString &hint, QRect geometry)
{
    auto *field = new controls::SpinEdit(parent);
    field->setObjectName(QString::fromLatin1(name));
    field->setRange(output::smallestMargin, output::largestMargin);
    field->setMaxLength(3);
    field->setGeometry(geometry);
    field->setToolTip(hint);
    field->setAccessibleName(hint);
    return field;
}

QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QIcon &icon, QRect geometry)
{
    auto *b = new QPushButton(icon, caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(geometry);
    // Enter presses the focused button; elsewhere it presses "OK".
    b->setAutoDefault(true);
    return b;
}

} // namespace

TfrmRaender::TfrmRaender(QWidget *parent) : Form<QDialog>(parent)
{
    setObjectName(QStringLiteral("frmRaender"));
    setWindowTitle(QStringLiteral("Drucker-Randeinstellungen"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    controls::applyBlackCaptions(*this);
    setFixedSize(354, 148);

    lblRandL = fieldLabel(this, "lblRandL", QStringLiteral("Links"), QRect(47, 24, 31, 16), true);
    dfRandL = marginField(this, "dfRandL", QStringLiteral("Linker Rand in Millimeter"), QRect(88, 19, 48, 26));
    Label7 = fieldLabel(this, "Label7", QStringLiteral("mm"), QRect(141, 24, 22, 16), false);
    lblRandR = fieldLabel(this, "lblRandR", QStringLiteral("Rechts"), QRect(37, 56, 41, 16), true);
    dfRandR = marginField(this, "dfRandR", QStringLiteral("Rechter Rand in Millimeter"), QRect(88, 51, 48, 26));
    Label6 = fieldLabel(this, "Label6", QStringLiteral("mm"), QRect(141, 56, 22, 16), false);
    lblRandO = fieldLabel(this, "lblRandO", QStringLiteral("Oben"), QRect(191, 24, 31, 16), true);
    dfRandO = marginField(this, "dfRandO", QStringLiteral("Oberer Rand in Millimeter"), QRect(232, 19, 48, 26));
    Label5 = fieldLabel(this, "Label5", QStringLiteral("mm"), QRect(285, 24, 22, 16), false);
    lblRandU = fieldLabel(this, "lblRandU", QStringLiteral("Unten"), QRect(188, 56, 34, 16), true);
    dfRandU = marginField(this, "dfRandU", QStringLiteral("Unterer Rand in Millimeter"), QRect(232, 51, 48, 26));
    Label4 = fieldLabel(this, "Label4", QStringLiteral("mm"), QRect(285, 56, 22, 16), false);
    // A label's buddy takes the focus when the label's shortcut is used.
    lblRandL->setBuddy(dfRandL);
    lblRandR->setBuddy(dfRandR);
    lblRandO->setBuddy(dfRandO);
    lblRandU->setBuddy(dfRandU);

    pbCancel = button(this, "pbCancel", QStringLiteral("Verwerfen"), controls::pictures::exit(),
                      QRect(13, 101, 96, 30));
    pbHilfe = button(this, "pbHilfe", QStringLiteral("&Hilfe"), controls::pictures::help(), QRect(129, 101, 96, 30));
    pbOk = button(this, "pbOk", QStringLiteral("OK"), controls::pictures::ok(), QRect(245, 101, 96, 30));
    // As the default button, OK is pressed by Enter in any margin field.
    pbOk->setDefault(true);

    // Tab runs down the left column, then down the right one, and then through OK, "Verwerfen" and
    // "Hilfe", which is not their order on screen.
    setTabOrder(dfRandL, dfRandR);
    setTabOrder(dfRandR, dfRandO);
    setTabOrder(dfRandO, dfRandU);
    setTabOrder(dfRandU, pbOk);
    setTabOrder(pbOk, pbCancel);
    setTabOrder(pbCancel, pbHilfe);

    // The margins are stored before done(1), so if pbOkClick throws, the dialog stays open and
    // reports no success.
    controls::guardedConnect(pbOk, &QPushButton::clicked, this, [this] {
        pbOkClick();
        done(1);
    });
    // The button goes through reject so that it and Escape end the dialog the same way, with 2.
    connect(pbCancel, &QPushButton::clicked, this, [this] { reject(); });
    controls::guardedConnect(pbHilfe, &QPushButton::clicked, this, [this] { pbHilfeClick(); });
}

void TfrmRaender::FormShow()
{
    Globals::LoadWindowPlacement(Section, this, 236, 148, frameGeometry().width(), frameGeometry().height());
    // The fields hold 1 to 99: a value outside shows as the nearer bound.
    dfRandL->setValue(Globals::MarginLeft);
    dfRandR->setValue(Globals::MarginRight);
    dfRandO->setValue(Globals::MarginTop);
    dfRandU->setValue(Globals::MarginBottom);
    // The left margin is focused so the user can type straight away.
    dfRandL->setFocus();
}

void TfrmRaender::FormHide()
{
    Globals::SaveWindowPlacement(Section, this);
}

// Reads the field's text rather than a value the field keeps itself, so the clamp keeps every
// stored margin in range whatever was typed, e.g. 150 becomes output::largestMargin.
int TfrmRaender::readField(const controls::SpinEdit *field)
{
    return std::clamp(field->textValue(), output::smallestMargin, output::largestMargin);
}

// Changes only the in-memory globals; nothing here writes them to disk.
void TfrmRaender::pbOkClick()
{
    Globals::MarginLeft = readField(dfRandL);
    Globals::MarginRight = readField(dfRandR);
    Globals::MarginTop = readField(dfRandO);
    Globals::MarginBottom = readField(dfRandU);
}

void TfrmRaender::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}

// Replaces QDialog's result 0 with 2, so callers see 1 for OK and 2 for cancel.
void TfrmRaender::reject()
{
    done(2);
}

void TfrmRaender::keyPressEvent(QKeyEvent *event)
{
    // Only a bare F1 is taken here; F1 with a modifier and every other key, Escape included, go on
    // to the base class.
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        controls::guarded(
            [this] { controls::HelpViewer::showTopic(this, Globals::helpFileName(), DialogHelpContext); });
        return;
    }
    Form<QDialog>::keyPressEvent(event);
}
