/*
 * Builds the fixed-size About dialog from labels placed at absolute positions: the title, the
 * version, the program icon, the count of addresses and a group box of credits. The Ok button is
 * the default button and accepts the dialog. FormShow fills in the version and the address count
 * and centres the dialog on its screen.
 */
#include "Info.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "controls/WindowLook.h"
#include "controls/ButtonPictures.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {

// The text is centred across the width of `box` and sits at its top, so the box's left edge and
// width decide where the text appears.
QLabel *centredLabel(QWidget *parent, const char *name, const QString &text, QRect box)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    l->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    l->setGeometry(box);
    return l;
}

} // namespace

TfrmInfo::TfrmInfo(QWidget *parent) : Form<QDialog>(parent)
{
    setObjectName(QStringLiteral("frmInfo"));
    setWindowTitle(QStringLiteral("Info"));
    // Only a title and a close button, with a size hint the user cannot drag.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    controls::applyBlackCaptions(*this);
    // Every child below is placed by absolute geometry inside this 436 by 351 area.
    setFixedSize(436, 351);

    m_Label1 = centredLabel(this, "Label1", QString::fromLatin1(Startup::ApplicationTitle), QRect(26, 14, 385, 19));
    QFont title = font();
    title.setPixelSize(16);
    title.setBold(true);
    m_Label1->setFont(title);

    // Left empty here; FormShow sets the text each time the dialog is shown.
    m_lblVersion = centredLabel(this, "lblVersion", QString(), QRect(98, 37, 241, 16));
    QFont bold = font();
    bold.setBold(true);
    m_lblVersion->setFont(bold);

    m_Image1 = new QLabel(this);
    m_Image1->setObjectName(QStringLiteral("Image1"));
    m_Image1->setGeometry(32, 57, 32, 32);
    // Drawn at 32 pixels to match the 32 by 32 label.
    m_Image1->setPixmap(controls::pictures::programIcon(32));

    m_lblBestand = centredLabel(this, "lblBestand", QString(), QRect(86, 83, 264, 16));

    m_GroupBox1 = new QGroupBox(this);
    m_GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    m_GroupBox1->setGeometry(10, 110, 416, 190);
    auto *credits = new QLabel(m_GroupBox1);
    credits->setObjectName(QStringLiteral("lblCredits"));
    credits->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    credits->setTextFormat(Qt::RichText);
    credits->setWordWrap(true);
    credits->setText(QStringLiteral("<p><b>Idee, Recherche und Adressdaten</b><br>"
                                    "JOX Musikbüro Orbenland<br>Am Probenraum 7, 12345 Orbenstadt<br>"
                                    "Telefon 01234 567890 &middot; info@jox-orbenland.example</p>"
                                    "<p><b>Programm</b><br>"
                                    "Orbenland-Software<br>Notenweg 3, 12345 Orbenstadt<br>"
                                    "software@jox-orbenland.example</p>"
                                    "<p>www.jox-orbenland.example</p>"));
    // The layout lets the word-wrapped credits fill the group box and stay centred in it.
    auto *box = new QVBoxLayout(m_GroupBox1);
    box->addWidget(credits);

    m_BitBtn1 = new QPushButton(controls::pictures::ok(), QStringLiteral("Ok"), this);
    m_BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    m_BitBtn1->setGeometry(174, 310, 89, 33);
    // As the default button, Ok is pressed by Enter from anywhere in the dialog.
    m_BitBtn1->setDefault(true);
    connect(m_BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
}

void TfrmInfo::FormShow()
{
    m_lblVersion->setText(QStringLiteral("Version 5.0 (09.11.2001)"));
    // The whole database, whatever the filter shows.
    m_lblBestand->setText(QStringLiteral("Aktueller Bestand: %1 Adressen").arg(Globals::AddressTotal));
    // No placement of its own: centred on the screen.
    if (const QScreen *screen = this->screen()) {
        const QRect area = screen->availableGeometry();
        // frameGeometry includes the title bar. For example, an available area of 1920 by 1040 at
        // the origin has its centre at (959, 519); a frame of 440 by 380 then moves to (739, 329).
        move(area.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    }
}
