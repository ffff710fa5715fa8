/*
 * Shows a fixed-size dialog where the user picks one of four output choices, each tagged 1 to 4.
 * Pressing "Ausgabe" stores the checked choice's tag in PrintMode and closes the dialog.
 * "Schließen", Escape and the close box set PrintMode to 0 instead. executeOutputDialog runs the
 * dialog modally and returns PrintMode, so 0 means no output. The window's placement is loaded
 * when it is shown and saved when it is hidden, under the DRUCKEN section.
 */
#include "Drucken.h"

#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "controls/ButtonPictures.h"
#include "controls/HelpViewer.h"

#include <QKeyEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>

namespace {

constexpr int HelpContext = 5;
const QString Section = QStringLiteral("DRUCKEN");
// Dynamic property name under which modeButton stores each choice's tag; ReadMode reads it back.
const char *const TagProperty = "Tag";

// The choices sit at x 57, and their tops of 15, 34, 53 and 72 space them 19 pixels apart.
QRadioButton *modeButton(QWidget *parent, const char *name, const QString &caption, int tag, int top)
{
    auto *b = new QRadioButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setProperty(TagProperty, tag);
    b->setGeometry(57, top, 328, 17);
    return b;
}

// All three buttons share top 113 and a size of 97 by 28; only the left edge differs.
QPushButton *button(QWidget *parent, const char *name, const QString &caption, const QIcon &icon, int left)
{
    auto *b = new QPushButton(icon, caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(left, 113, 97, 28);
    // Enter presses the focused button, elsewhere "Ausgabe".
    b->setAutoDefault(true);
    return b;
}

} // namespace

TfrmPrint::TfrmPrint(QWidget *parent) : Form<QDialog>(parent)
{
    setObjectName(QStringLiteral("frmPrint"));
    setWindowTitle(QStringLiteral("Daten ausgeben"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setFixedSize(429, 152);

    rb1 = modeButton(this, "rb1", QStringLiteral("Aktuelle Adresse, nur Anschrift"), 1, 15);
    rb2 = modeButton(this, "rb2", QStringLiteral("Aktuelle Adresse, ganzer Text"), 2, 34);
    rb3 = modeButton(this, "rb3", QStringLiteral("Alle Adressen im Filter"), 3, 53);
    rb4 = modeButton(this, "rb4", QStringLiteral("Alle Adressen im Filter für Serienbrief"), 4, 72);
    rb1->setChecked(true);

    pbDrucken = button(this, "pbDrucken", QStringLiteral("Ausgabe"), controls::pictures::print(), 74);
    pbHilfe = button(this, "pbHilfe", QStringLiteral("&Hilfe"), controls::pictures::help(), 218);
    pbClose = button(this, "pbClose", QStringLiteral("Schließen"), controls::pictures::exit(), 321);
    pbDrucken->setDefault(true);

    // Tab runs through the choices from top to bottom, then the buttons from left to right.
    setTabOrder(rb1, rb2);
    setTabOrder(rb2, rb3);
    setTabOrder(rb3, rb4);
    setTabOrder(rb4, pbDrucken);
    setTabOrder(pbDrucken, pbHilfe);
    setTabOrder(pbHilfe, pbClose);

    controls::guardedConnect(pbDrucken, &QPushButton::clicked, this, [this] { pbDruckenClick(); });
    controls::guardedConnect(pbClose, &QPushButton::clicked, this, [this] { pbCloseClick(); });
    controls::guardedConnect(pbHilfe, &QPushButton::clicked, this, [this] { pbHilfeClick(); });
    controls::guardedConnect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
                             [this] { pbHilfeClick(); });
}

void TfrmPrint::FormShow()
{
    Globals::LoadWindowPlacement(Section, this, 172, 147, frameGeometry().width(), frameGeometry().height());
}

void TfrmPrint::FormHide()
{
    Globals::SaveWindowPlacement(Section, this);
}

// PrintMode starts at 0, so it stays 0 if no choice is checked; otherwise it takes the first
// checked button's tag, e.g. 3 when rb3 is checked.
void TfrmPrint::ReadMode()
{
    PrintMode = 0;
    for (QRadioButton *b : {rb1, rb2, rb3, rb4})
        if (b->isChecked()) {
            PrintMode = b->property(TagProperty).toInt();
            return;
        }
}

void TfrmPrint::pbDruckenClick()
{
    // PrintMode must be read before done(), because the caller reads it once exec returns.
    ReadMode();
    done(1);
}

void TfrmPrint::pbCloseClick()
{
    PrintMode = 0;
    done(2);
}

void TfrmPrint::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}

void TfrmPrint::reject()
{
    // The close box and Escape: no output.
    PrintMode = 0;
    done(2);
}

void TfrmPrint::keyPressEvent(QKeyEvent *event)
{
    // Enter presses the focused button; on a choice it runs "Ausgabe".
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // With focus on "&Hilfe", Enter opens help and keeps the dialog open; with focus on a
        // choice, it runs "Ausgabe" with whichever choice is checked.
        if (auto *focused = qobject_cast<QPushButton *>(focusWidget()))
            focused->click();
        else
            pbDrucken->click();
        return;
    }
    Form<QDialog>::keyPressEvent(event);
}

// The caller gets PrintMode rather than exec's 1 or 2, so every way of closing without output
// yields 0.
int executeOutputDialog(QWidget *parent)
{
    TfrmPrint dialog(parent);
    dialog.exec();
    return dialog.PrintMode;
}
