#pragma once
// A program directory with every table, a few addresses and their related
// records, for the detail windows; helpers that read the tables directly.

#include "TableAccess.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Globals.h"
#include "controls/Modal.h"
#include "data/Session.h"
#include "data/Table.h"
#include "detail/DispBild.h"
#include "detail/DispText.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DocumentFile.h"

#include <QApplication>
#include <QBuffer>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QWidget>
#include <memory>
#include <optional>

namespace fixture {

// Plain text of a rich-text value.
inline QString plainText(const QString &richText)
{
    QTextDocument document;
    richtext::loadDocument(richText.toLatin1(), document);
    return document.toPlainText();
}

inline QString rtf(const char *plain)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}")
        .arg(QString::fromLatin1(plain));
}

inline QByteArray png(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

inline int noteCount()
{
    return openTable(QStringLiteral("NOTE"), QStringLiteral("NO_REF"))->recordCount();
}

// The stored note of a reference, as plain text; none when there is no record.
inline std::optional<QString> storedNote(int reference)
{
    auto t = openTable(QStringLiteral("NOTE"), QStringLiteral("NO_REF"));
    if (!t->findKey({reference}))
        return std::nullopt;
    return plainText(t->fieldByName(QStringLiteral("NOTE_MEMO")).asString()).trimmed();
}

inline QString rawNote(int reference)
{
    auto t = openTable(QStringLiteral("NOTE"), QStringLiteral("NO_REF"));
    t->findKey({reference});
    return t->fieldByName(QStringLiteral("NOTE_MEMO")).asString();
}

inline bool waitActive(QWidget *w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// A picture whose every pixel tells where it lies: red the low byte of x,
// green the low byte of y, blue their high nibbles.
inline QImage positionPicture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x & 0xFF, y & 0xFF, ((x >> 8) << 4) | (y >> 8));
    }
    return image;
}
inline QPoint positionOf(QRgb pixel)
{
    return QPoint(qRed(pixel) | ((qBlue(pixel) >> 4) << 8), qGreen(pixel) | ((qBlue(pixel) & 0xF) << 8));
}

// A PNG whose header claims a size no memory holds.
inline QByteArray hugePngHeader(quint32 width, quint32 height)
{
    QByteArray bytes = png(QImage(1, 1, QImage::Format_RGB32));
    auto put = [&bytes](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + i] = char((v >> (24 - 8 * i)) & 0xFF);
    };
    put(16, width);
    put(20, height);
    quint32 crc = 0xFFFFFFFFu; // over chunk type and data of IHDR
    for (int i = 12; i < 29; ++i) {
        crc ^= quint8(bytes[i]);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    put(29, ~crc);
    return bytes;
}

// Addresses in name order with ADRE_REF 7000 + id and their related records.
struct Address {
    const char *name;
    int stud, band, labe;
};
inline const Address Addresses[] = {
    {"Alte Mälzerei", 1, 1, 0}, // 0 studio and band
    {"Bahnhof", 0, 1, 0},       // 1 only a band; has a note
    {"Club", 0, 0, 1},          // 2 only a label
    {"Dorfkrug", 2, 0, 0},      // 3 studio with text, without picture
    {"Eiskeller", 0, 2, 0},     // 4 band with picture, without text
    {"Fabrik", 9, 0, 0},        // 5 studio key naming no record
    {"Garage", 0, 0, 0},        // 6 nothing related
    {"Halle", 3, 0, 0},         // 7 studio with a broken picture
    {"Insel", 0, 3, 0},         // 8 band with a large picture
    {"Jazzkeller", 4, 0, 0},    // 9 studio whose picture claims to be huge
    {"Kino", 0, 4, 0},          // 10 band with a small picture
    {"Lager", 0, 0, 9},         // 11 label key naming no record
    {"Mühle", 5, 0, 0},         // 12 studio with neither text nor picture
};
inline constexpr int AddressCount = int(std::size(Addresses));
inline constexpr int ExistingNoteRef = 7001;
inline QSize LargePicture(3000, 2000);
inline QSize SmallPicture(40, 30);

inline void populate(const TempProgramDir &dir)
{
    dir.createAllTables();
    TableRows adre(QStringLiteral("ADRE"));
    for (int i = 0; i < AddressCount; ++i) {
        const Address &a = Addresses[i];
        adre.add(address(i, 7000 + i, QString::fromUtf8(a.name), 0, QStringLiteral("Text %1").arg(i), a.stud, a.band,
                         a.labe));
    }
    adre.writeTo(dir);
    TableRows(QStringLiteral("NOTE")).add(note(ExistingNoteRef, rtf("Vorhandene Notiz"))).writeTo(dir);
    const QByteArray normal = png(positionPicture(200, 150));
    const QVariant none;
    const QString stud = QStringLiteral("STUD");
    TableRows(stud)
        .add(related(stud, 1, QStringLiteral("Tonstudio Nord"), rtf("Studiotext Nord"), normal,
                     QStringLiteral("Regie mit Mischpult")))
        .add(related(stud, 2, QStringLiteral("Klangwerk"), rtf("Studiotext Klangwerk"), none,
                     QStringLiteral("ohne Bild")))
        .add(related(stud, 3, QStringLiteral("Studio Kaputt"), rtf("Studiotext Kaputt"),
                     QByteArray("kein Bild, nur Bytes"), QStringLiteral("Kaputtes Bild")))
        .add(related(stud, 4, QStringLiteral("Riesenstudio"), rtf("Studiotext Riese"), hugePngHeader(60000, 60000),
                     QStringLiteral("Riesig")))
        .add(related(stud, 5, QStringLiteral("Leerstudio"), none, none, QStringLiteral("nichts")))
        .writeTo(dir);
    const QString band = QStringLiteral("BAND");
    TableRows(band)
        .add(related(band, 1, QStringLiteral("Die Kater"), rtf("Bandtext Kater"), normal,
                     QStringLiteral("Die Kater live")))
        .add(related(band, 2, QStringLiteral("Stille Band"), none, normal, QStringLiteral("Stille Band live")))
        .add(related(band, 3, QStringLiteral("Breitwand"), rtf("Bandtext Breitwand"),
                     png(positionPicture(LargePicture.width(), LargePicture.height())),
                     QStringLiteral("Breitwand live")))
        .add(related(band, 4, QStringLiteral("Kleinkunst"), rtf("Bandtext Kleinkunst"),
                     png(positionPicture(SmallPicture.width(), SmallPicture.height())),
                     QStringLiteral("Kleinkunst live")))
        .writeTo(dir);
    TableRows(QStringLiteral("LABE"))
        .add({{QStringLiteral("LABE_ID"), 1}, {QStringLiteral("LABE_NAME"), QStringLiteral("Schallwerk Records")}})
        .writeTo(dir);
}

// Each test's start: the program's state as at start-up, over a fresh
// program directory holding the records above, and no message box left
// over from the test before.
inline std::unique_ptr<TempProgramDir> freshProgramDir()
{
    Globals::resetProgramState();
    auto dir = std::make_unique<TempProgramDir>();
    populate(*dir);
    Globals::ProgramDir = dir->path();
    controls::Modal::takeShown();
    return dir;
}

// A test of the main window with the text and picture windows.
class ViewerTest : public QObject {
protected:
    std::unique_ptr<TempProgramDir> dir;
    std::unique_ptr<TfrmMain> main;
    std::unique_ptr<TfrmDispText> text;
    std::unique_ptr<TfrmDispBild> picture;

    // As at start-up: the main window, then the two viewers, hidden.
    void start()
    {
        main = std::make_unique<TfrmMain>();
        text = std::make_unique<TfrmDispText>();
        picture = std::make_unique<TfrmDispBild>(&main->Table());
        main->setDetailWindows(text.get(), picture.get());
        main->show();
    }
};

} // namespace fixture
