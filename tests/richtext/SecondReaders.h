#pragma once
// Other programs that read what we write: unrtf and LibreOffice for RTF,
// pdftotext for PDF. A test that only reads back our own output cannot see
// what another reader makes of it.

#include <QByteArray>
#include <QList>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>

namespace secondreaders {

// The text another program reads from RTF bytes, paragraphs separated by
// '\n' and without a trailing line end. An empty optional result is
// signalled by `ok` false with the reason in `error`.
struct TextResult {
    bool ok = false;
    QString text;
    QString error;
};

bool haveUnrtf();
TextResult unrtfText(const QByteArray &rtf);

bool haveLibreOffice();

// LibreOffice is slow to start but converts many files in one start. A test
// announces the files it will have read (from initTestCase or a _data
// function); the first conversion to a reading then converts every file
// announced for it at once, and the later ones find their result.
enum class OfficeReading { Text, Xml, Pdf };
void announceLibreOffice(const QByteArray &bytes, const QString &extension, OfficeReading reading);

// Converts the file (RTF, ODT, ...) with LibreOffice headless to UTF-8 text.
TextResult libreOfficeText(const QByteArray &bytes, const QString &extension);

// LibreOffice's flat OpenDocument XML of the file, in which the formats it
// read can be looked up; empty on failure.
QString libreOfficeXml(const QByteArray &bytes, const QString &extension, QString *error);

// The same for several files (bytes, extension) with one start of
// LibreOffice.
QStringList libreOfficeXml(const QList<std::pair<QByteArray, QString>> &files, QString *error);

// Converts the file with LibreOffice headless to PDF; empty on failure.
QByteArray libreOfficePdf(const QByteArray &bytes, const QString &extension, QString *error);

struct PdfWord {
    int page = 0;
    QRectF box; // points, origin top left
    QString text;
};

bool havePdfToText();
// Every word of the PDF with its box, from `pdftotext -bbox`.
QList<PdfWord> pdfWords(const QByteArray &pdf, QString *error);

} // namespace secondreaders
