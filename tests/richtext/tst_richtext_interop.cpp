// What other programs make of our files: RTF read by unrtf and LibreOffice,
// PDF read by pdftotext, placed where the layout put each line and column.

#include "SecondReaders.h"
#include "richtext/DocumentFile.h"
#include "richtext/PageLayout.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RtfReader.h"

#include <QFile>
#include <QImage>
#include <QMap>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>
#include <functional>

using namespace richtext;
using secondreaders::PdfWord;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Saves under a .pdf name in a temporary folder; the bytes are read before the folder is removed
// on return.
QByteArray pdfOf(const QTextDocument &doc)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.pdf"));
    saveDocument(doc, path);
    return readFile(path);
}

QList<PdfWord> wordsOf(const QByteArray &pdf)
{
    QString error;
    // Problems reported by the reader are only warned about; the word list, possibly empty, is
    // still returned.
    const QList<PdfWord> words = secondreaders::pdfWords(pdf, &error);
    if (!error.isEmpty())
        qWarning("%s", qPrintable(error));
    return words;
}

// The words that equal `text`, in reading order.
QList<PdfWord> find(const QList<PdfWord> &words, const QString &text)
{
    QList<PdfWord> found;
    for (const PdfWord &w : words)
        if (w.text == text)
            found << w;
    return found;
}

// Writes each word as text@pPAGE(left,top) for failure messages.
QString describe(const QList<PdfWord> &words)
{
    QStringList out;
    for (const PdfWord &w : words)
        out << QStringLiteral("%1@p%2(%3,%4)").arg(w.text).arg(w.page).arg(w.box.left()).arg(w.box.top());
    return out.join(QLatin1Char(' '));
}

// In points, the unit of every position compared below.
constexpr double tolerancePoints = 1.5; // a glyph's side bearing

} // namespace

class TestInterop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfPositions_data();
    void pdfPositions();
    void pdfListIndent();
    void pdfPageBoundaries_data();
    void pdfPageBoundaries();
    void savedHtmlHoldsPicturesAndTabs();
    void savedOdtKeepsFontsPageAndBreaks();
    void everyToolbarFormatThroughOtherReaders();
};

// RTF as word processors write it, saved by us as PDF: each word must start
// where RTF puts it (margin plus indent, tab stops from the margin).
void TestInterop::pdfPositions_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("words"); // "word=x in points from the page's left edge"

    // A4 in twips (11906 by 16838) with 1134-twip margins; at 20 twips to the point, the left
    // margin is 56.7 pt.
    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                            "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134 ";
    // LibreOffice lays out the RTF of every row in one start.
    const auto row = [](const char *name, const QByteArray &rtf, const QStringList &words) {
        // Each row is also announced to LibreOffice here, before pdfPositions asks for any result.
        QTest::newRow(name) << rtf << words;
        secondreaders::announceLibreOffice(rtf, QStringLiteral("rtf"), secondreaders::OfficeReading::Pdf);
    };
    // margl1134 = 56.7 pt
    row("left indent", head + "\\pard\\li1440\\f0\\fs24 Eingezogen\\par\\pard Rand\\par}",
        QStringList{"Eingezogen=128.7", "Rand=56.7"});
    // li720 plus fi720 puts the first line at 1440 twips, 72 pt, so Erste starts at 56.7+72 =
    // 128.7.
    row("first-line indent", head + "\\pard\\li720\\fi720 Erste zweite dritte vierte\\par}",
        QStringList{"Erste=128.7"});
    row("right-aligned with right indent", head + "\\pard\\qr\\ri2880 Rechts\\par}",
        QStringList{"Rechts<=394.6"}); // 595.3-56.7-144
    // Tab stops count from the margin and not from the indent: tx2880 is 144 pt, so Wert starts at
    // 56.7+144 = 200.7.
    row("tab stop of an indented paragraph", head + "\\pard\\li1440\\tx2880 Name\\tab Wert\\par}",
        QStringList{"Name=128.7", "Wert=200.7"});
    // The right tab at tx5760 (288 pt) ends Ende at 56.7+288 = 344.7 at most.
    row("tab stops under a first-line indent",
        head + "\\pard\\li720\\fi720\\tx2880\\tqr\\tx5760 A\\tab B\\tab Ende\\par}",
        QStringList{"A=128.7", "B=200.7", "Ende<=344.7"});
    // The first line starts at 720-360 = 360 twips; the tab jumps to the left indent, 36 pt, so
    // Punkt starts at 56.7+36 = 92.7.
    row("hanging indent is a tab stop", head + "\\pard\\li720\\fi-360 \\bullet\\tab Punkt eins\\par}",
        QStringList{"Punkt=92.7"});
    // deftab1134 puts a default stop every 56.7 pt: B at 113.4 and C at 170.1.
    row("default tab stops", head + "\\deftab1134\\pard A\\tab B\\tab C\\par}", QStringList{"B=113.4", "C=170.1"});
}

void TestInterop::pdfPositions()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, words);
    QTextDocument doc;
    QVERIFY(readRtf(rtf, doc).wellFormed);
    // Returns an empty string on success, or a message about the first word that is missing,
    // repeated or misplaced.
    const auto check = [&](const QList<PdfWord> &found, const QString &who) {
        for (const QString &entry : words) {
            const bool rightEdge = entry.contains(QLatin1String("<="));
            // For "Rechts<=394.6" the word is Rechts, the right edge is compared, and x is 394.6;
            // without "<" the left edge is compared.
            const QString word = entry.section(QRegularExpression(QStringLiteral("<?=")), 0, 0);
            const double x = entry.section(QLatin1Char('='), 1).toDouble();
            const QList<PdfWord> hits = find(found, word);
            if (hits.size() != 1)
                return who + QLatin1String(": ") + word + QLatin1String(" in ") + describe(found);
            const double actual = rightEdge ? hits.first().box.right() : hits.first().box.left();
            if (qAbs(actual - x) > tolerancePoints)
                return QStringLiteral("%1: %2 at %3, expected %4").arg(who, word).arg(actual).arg(x);
        }
        return QString();
    };
    // Our own PDF is checked before the skip below, so that result stands even without
    // LibreOffice.
    const QString ours = check(wordsOf(pdfOf(doc)), QStringLiteral("we"));
    QVERIFY2(ours.isEmpty(), qPrintable(ours));
    // The same RTF as LibreOffice lays it out.
    if (!secondreaders::haveLibreOffice())
        QSKIP("LibreOffice (soffice) is not installed: positions checked against RTF's rules only");
    QString error;
    const QByteArray theirs = secondreaders::libreOfficePdf(rtf, QStringLiteral("rtf"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    const QString office = check(wordsOf(theirs), QStringLiteral("LibreOffice"));
    QVERIFY2(office.isEmpty(), qPrintable(office));
}

// A list pasted from HTML keeps its indent in print.
void TestInterop::pdfListIndent()
{
    QTextDocument doc;
    doc.setHtml(
        QStringLiteral("<ul><li>Punkt</li><ul><li>Unterpunkt</li></ul></ul><p style=\"margin-left:48px\">Rand</p>"));
    setPageLayout(doc, PageLayout{11906, 16838, 1134, 1134, 1134, 1134});
    const QList<PdfWord> words = wordsOf(pdfOf(doc));
    // 1134 twips / 20 = 56.7 pt.
    const double margin = 1134 / 20.0;
    // Document units times 72/96 give points; with Qt's default indent width of 40 units, one list
    // level is 30 pt.
    const double step = doc.indentWidth() * 0.75; // document units are 1/96 inch
    const QList<QPair<QString, double>> expected{{QStringLiteral("Punkt"), margin + step},
                                                 {QStringLiteral("Unterpunkt"), margin + 2 * step},
                                                 {QStringLiteral("Rand"), margin + 36}};
    for (const auto &[word, x] : expected) {
        const QList<PdfWord> hits = find(words, word);
        QVERIFY2(hits.size() == 1, qPrintable(word + QLatin1String(" in ") + describe(words)));
        QVERIFY2(qAbs(hits.first().box.left() - x) <= tolerancePoints,
                 qPrintable(QStringLiteral("%1 at %2, expected %3").arg(word).arg(hits.first().box.left()).arg(x)));
    }
}

// Every line once in the PDF, and every page beginning at its top margin.
void TestInterop::pdfPageBoundaries_data()
{
    QTest::addColumn<QByteArray>("paragraph"); // RTF of one paragraph, %1 its number

    QTest::newRow("space after paragraphs") << QByteArray("\\pard\\sa240 Zeile%1\\par ");
    QTest::newRow("space before and after") << QByteArray("\\pard\\sb170\\sa113 Zeile%1\\par ");
    QTest::newRow("two-line paragraphs") << QByteArray(
        "\\pard\\sa200 Zeile%1 mit genug Text, um die Zeile auf der Seite zweimal umzubrechen, "
        "denn erst dann zeigt sich der Fehler am Seitenende so deutlich\\par ");
}

void TestInterop::pdfPageBoundaries()
{
    QFETCH(QByteArray, paragraph);
    QByteArray rtf = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\paperw11906\\paperh16838"
                     "\\margl1134\\margr1134\\margt1134\\margb1134\\f0\\fs24 ";
    const int count = 150;
    for (int i = 0; i < count; ++i)
        rtf += QString::fromLatin1(paragraph).arg(i, 3, 10, QLatin1Char('0')).toLatin1();
    rtf += '}';
    QTextDocument doc;
    QVERIFY(readRtf(rtf, doc).wellFormed);
    const QList<PdfWord> words = wordsOf(pdfOf(doc));
    QVERIFY(!words.isEmpty());
    // The page of the first hit is the lowest, because words are searched in paragraph order.
    QMap<int, double> firstTop; // page -> top of its first line
    for (int i = 0; i < count; ++i) {
        const QString word = QStringLiteral("Zeile%1").arg(i, 3, 10, QLatin1Char('0'));
        const QList<PdfWord> hits = find(words, word);
        // Exactly once: a line lost or repeated at a page break fails here.
        QVERIFY2(hits.size() == 1, qPrintable(word + QLatin1String(": ") + describe(hits)));
        if (!firstTop.contains(hits.first().page))
            firstTop.insert(hits.first().page, hits.first().box.top());
    }
    QVERIFY(firstTop.size() >= 3);
    // QMap keeps the pages sorted, so first() is the first page; each page must start within 0.5
    // pt of it.
    for (auto it = firstTop.cbegin(); it != firstTop.cend(); ++it)
        QVERIFY2(qAbs(it.value() - firstTop.first()) <= 0.5,
                 qPrintable(QStringLiteral("page %1 starts at %2, the first at %3")
                                .arg(it.key())
                                .arg(it.value())
                                .arg(firstTop.first())));
}

namespace {
QImage sampleImage()
{
    // 6 by 3 pixels, filled with a single colour; the HTML test checks this pixel size survives.
    QImage image(6, 3, QImage::Format_ARGB32);
    image.fill(QColor(20, 120, 220));
    return image;
}

void insertPicture(QTextCursor &cursor, QTextDocument &doc)
{
    // Registers the image under the name the format points to; the format shows it at 60 by 30,
    // not at its pixel size.
    doc.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("rtf-picture-1")), sampleImage());
    QTextImageFormat image;
    image.setName(QStringLiteral("rtf-picture-1"));
    image.setWidth(60);
    image.setHeight(30);
    cursor.insertImage(image);
}

QByteArray saved(const QTextDocument &doc, const QString &name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    saveDocument(doc, path);
    return readFile(path);
}

// One member of a zip archive, through the unzip program.
QByteArray unzipped(const QByteArray &zip, const QString &member)
{
    // The archive is written to a temporary file because unzip reads from a file; a failed write
    // returns empty bytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("a.zip"));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(zip) != zip.size())
        return {};
    file.close();
    QProcess unzip;
    // -p sends the member to standard output; the wait is capped at 60 seconds.
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-p"), path, member});
    unzip.waitForFinished(60000);
    return unzip.readAllStandardOutput();
}

// A letter in two fonts on a landscape page, with a line break, a tab, a
// picture and characters beyond Latin-1, saved as ODT.
QByteArray letterOdt()
{
    QTextDocument doc;
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    // Width 16838 and height 11906 twips, i.e. landscape; the 567-twip margin is 28.35 pt, checked
    // in the ODT's styles.
    setPageLayout(doc, PageLayout{16838, 11906, 567, 567, 850, 850});
    QTextCursor cursor(&doc);
    QTextCharFormat serif;
    serif.setFontFamilies({QStringLiteral("Times New Roman")});
    serif.setFontPointSize(14);
    cursor.insertText(QStringLiteral("Zeile eins"), serif);
    // U+2028 is a line break within the paragraph; it must become text:line-break in the ODT and a
    // newline in LibreOffice's text.
    cursor.insertText(QString(QChar(0x2028)) + QStringLiteral("Zeile zwei\tSpalte  zwei Blanks "), QTextCharFormat());
    insertPicture(cursor, doc);
    cursor.insertBlock();
    cursor.insertText(QStringLiteral("Ende & <Schluss> Łódź"));
    return saved(doc, QStringLiteral("brief.odt"));
}

// Every format of the toolbar, indents, tabs after an indent, a picture
// and characters beyond Windows-1252, typed into the editor.
void typeEveryToolbarFormat(RichTextEditor &editor)
{
    editor.setPageLayout(PageLayout{11906, 16838, 1134, 1134, 1134, 1134});
    // After each run, style, font, size and colour go back to Arial 10 black, so every format
    // applies only to its own text.
    const auto type = [&](const QString &text, const std::function<void()> &format) {
        if (format)
            format();
        editor.insertPlainText(text);
        editor.setNormalStyle();
        editor.setFontFamilyName(QStringLiteral("Arial"));
        editor.setFontSize(10);
        editor.setFontColor(Qt::black);
    };
    // Each new block gets a fresh block format, so alignments and indents do not carry into the
    // next paragraph.
    const auto paragraph = [&](const std::function<void(QTextBlockFormat &)> &shape) {
        editor.textCursor().insertBlock();
        QTextBlockFormat format;
        if (shape)
            shape(format);
        editor.textCursor().setBlockFormat(format);
    };
    type(QStringLiteral("Fett"), [&] { editor.setBold(true); });
    type(QStringLiteral(" "), {});
    type(QStringLiteral("Kursiv"), [&] { editor.setItalic(true); });
    type(QStringLiteral(" "), {});
    type(QStringLiteral("Unterstrichen"), [&] { editor.setUnderline(true); });
    type(QStringLiteral(" "), {});
    type(QStringLiteral("Durchgestrichen"), [&] { editor.setStrikeOut(true); });
    type(QStringLiteral(" H"), {});
    type(QStringLiteral("2"), [&] { editor.setVerticalAlignment(QTextCharFormat::AlignSubScript); });
    type(QStringLiteral("O und E=mc"), {});
    type(QStringLiteral("2"), [&] { editor.setVerticalAlignment(QTextCharFormat::AlignSuperScript); });
    type(QStringLiteral(" weiter "), {});
    type(QStringLiteral("Serif"), [&] {
        editor.setFontFamilyName(QStringLiteral("Times New Roman"));
        editor.setFontSize(14);
        editor.setFontColor(QColor(200, 0, 0));
    });
    paragraph([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignHCenter); });
    type(QStringLiteral("Mitte"), {});
    paragraph([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignRight); });
    type(QStringLiteral("Rechts"), {});
    // 1440 twips, 72 pt, matching the Eingezogen column expected at margin + 72.
    paragraph([](QTextBlockFormat &f) { f.setLeftMargin(twipsToDocumentUnits(1440)); });
    type(QStringLiteral("Eingezogen"), {});
    // Indent 36 pt with an 18 pt hanging first line: "1." starts at margin + 18, and Punkt at the
    // indent, margin + 36.
    paragraph([](QTextBlockFormat &f) {
        f.setLeftMargin(twipsToDocumentUnits(720));
        f.setTextIndent(twipsToDocumentUnits(-360));
        f.setTabPositions({QTextOption::Tab(twipsToDocumentUnits(360), QTextOption::LeftTab)});
    });
    type(QStringLiteral("1.\tPunkt"), {});
    // Here the tab positions add to the 72 pt indent: Wert at 56.7+72+72 = 200.7, and Summe's
    // right edge at 56.7+72+216 = 344.7.
    paragraph([](QTextBlockFormat &f) {
        f.setLeftMargin(twipsToDocumentUnits(1440));
        f.setTabPositions({QTextOption::Tab(twipsToDocumentUnits(1440), QTextOption::LeftTab),
                           QTextOption::Tab(twipsToDocumentUnits(4320), QTextOption::RightTab)});
    });
    type(QStringLiteral("Name\tWert\tSumme"), {});
    paragraph({});
    QTextCursor cursor = editor.textCursor();
    insertPicture(cursor, *editor.document());
    type(QStringLiteral(" Bild"), {});
    paragraph({});
    // Polish, Greek and a character beyond U+FFFF.
    type(QStringLiteral("Zażółć gęślą jaźń, Ελληνικά, \U0001F600 Ende"), {});
}

QByteArray savedRtf(const RichTextEditor &editor)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("alles.rtf"));
    editor.saveToFile(path);
    return readFile(path);
}
} // namespace

void TestInterop::initTestCase()
{
    // A QSKIP in initTestCase skips every test in this class.
    if (!secondreaders::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed: nothing here can be checked");
    // LibreOffice reads the documents of the tests below in one start for
    // their text and one for their layout.
    RichTextEditor editor;
    // The announcements come before any test asks LibreOffice for a result.
    typeEveryToolbarFormat(editor);
    const QByteArray rtf = savedRtf(editor);
    secondreaders::announceLibreOffice(rtf, QStringLiteral("rtf"), secondreaders::OfficeReading::Text);
    secondreaders::announceLibreOffice(rtf, QStringLiteral("rtf"), secondreaders::OfficeReading::Pdf);
    secondreaders::announceLibreOffice(letterOdt(), QStringLiteral("odt"), secondreaders::OfficeReading::Text);
}

void TestInterop::savedHtmlHoldsPicturesAndTabs()
{
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(QStringLiteral("Name\tWert "));
    insertPicture(cursor, doc);
    const QString html = QString::fromUtf8(saved(doc, QStringLiteral("seite.html")));
    // The internal resource name must not leak; the picture must be inlined as a base64 PNG
    // instead.
    QVERIFY2(!html.contains(QLatin1String("rtf-picture-1")), qPrintable(html));
    static const QRegularExpression source(QStringLiteral("src=\"data:image/png;base64,([A-Za-z0-9+/=]+)\""));
    const QRegularExpressionMatch match = source.match(html);
    QVERIFY2(match.hasMatch(), qPrintable(html));
    const QImage back = QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1()), "PNG");
    // The decoded PNG keeps the 6 by 3 source pixels, not the 60 by 30 display size.
    QCOMPARE(back.size(), QSize(6, 3));
    QVERIFY(html.contains(QLatin1String("Name\tWert")));
    // The tab stays a literal character, kept visible by pre-wrap white space.
    QVERIFY(html.contains(QLatin1String("white-space: pre-wrap")));
}

void TestInterop::savedOdtKeepsFontsPageAndBreaks()
{
    const QByteArray odt = letterOdt();
    QVERIFY(odt.startsWith("PK"));
    // A ZIP local file header is 30 bytes long before the name, so the first member's name starts
    // at offset 30.
    QCOMPARE(odt.mid(30, 8), QByteArray("mimetype")); // the first member, as the format asks

    if (QStandardPaths::findExecutable(QStringLiteral("unzip")).isEmpty())
        QSKIP("unzip is not installed: the members of the ODT cannot be looked at");
    const QString content = QString::fromUtf8(unzipped(odt, QStringLiteral("content.xml")));
    const QString styles = QString::fromUtf8(unzipped(odt, QStringLiteral("styles.xml")));
    QVERIFY2(content.contains(QLatin1String("style:font-name=\"Times New Roman\"")), qPrintable(content));
    QVERIFY2(styles.contains(QLatin1String("style:font-name=\"Arial\"")), qPrintable(styles));
    // The fonts must keep their names and not be replaced by a generic "Sans".
    QVERIFY2(!content.contains(QLatin1String("\"Sans\"")), qPrintable(content));
    QVERIFY2(content.contains(QLatin1String("Zeile eins</text:span><text:line-break/>Zeile zwei<text:tab/>")),
             qPrintable(content));
    // 16838/20 = 841.90 pt and 11906/20 = 595.30 pt.
    QVERIFY2(styles.contains(QLatin1String("fo:page-width=\"841.90pt\" fo:page-height=\"595.30pt\"")),
             qPrintable(styles));
    QVERIFY(styles.contains(QLatin1String("fo:margin-left=\"28.35pt\"")));
    QCOMPARE(unzipped(odt, QStringLiteral("Pictures/1.png")).left(4), QByteArray("\x89PNG"));

    if (!secondreaders::haveLibreOffice())
        QSKIP("LibreOffice (soffice) is not installed: the ODT was checked by its members only");
    const secondreaders::TextResult office = secondreaders::libreOfficeText(odt, QStringLiteral("odt"));
    QVERIFY2(office.ok, qPrintable(office.error));
    // The picture yields no text, and both spaces in "Spalte  zwei" must survive.
    QCOMPARE(office.text, QStringLiteral("Zeile eins\nZeile zwei\tSpalte  zwei Blanks \nEnde & <Schluss> Łódź"));
}

// A document with every format of the toolbar, indents, tabs after an
// indent, a picture and characters beyond Windows-1252, made through the
// editor, saved as RTF and as PDF and read by the other programs.
void TestInterop::everyToolbarFormatThroughOtherReaders()
{
    RichTextEditor editor;
    typeEveryToolbarFormat(editor);
    QString expected = editor.toPlainText();
    // The picture appears in plain text as the object replacement character; no other reader gives
    // it, so it is removed.
    expected.remove(QChar::ObjectReplacementCharacter);
    QTemporaryDir dir;
    const QByteArray rtf = savedRtf(editor);

    // The RTF, as unrtf reads it.
    if (secondreaders::haveUnrtf()) {
        const secondreaders::TextResult unrtf = secondreaders::unrtfText(rtf);
        QVERIFY2(unrtf.ok, qPrintable(unrtf.error));
        QCOMPARE(unrtf.text, expected);
    } else {
        qWarning("unrtf is not installed: the RTF is not checked by a second reader");
    }

    // The PDF: indented lines and tab columns where the layout put them.
    const QString pdfPath = dir.filePath(QStringLiteral("alles.pdf"));
    editor.saveToFile(pdfPath);
    const QList<PdfWord> ours = wordsOf(readFile(pdfPath));
    const double margin = 1134 / 20.0;
    struct Expected {
        QString word;
        double x;
    };
    // Expected left edges in points: Eingezogen at 72, "1." at 18, Punkt at 36, and Name and Wert
    // at indent 72 plus the tab positions.
    const QList<Expected> columns{
        {QStringLiteral("Fett"), margin},      {QStringLiteral("Eingezogen"), margin + 72},
        {QStringLiteral("1."), margin + 18},   {QStringLiteral("Punkt"), margin + 36},
        {QStringLiteral("Name"), margin + 72}, {QStringLiteral("Wert"), margin + 144},
    };
    for (const Expected &e : columns) {
        const QList<PdfWord> hits = find(ours, e.word);
        QVERIFY2(hits.size() == 1, qPrintable(e.word + QLatin1String(" in ") + describe(ours)));
        QVERIFY2(qAbs(hits.first().box.left() - e.x) <= tolerancePoints,
                 qPrintable(
                     QStringLiteral("%1 at %2, the layout has %3").arg(e.word).arg(hits.first().box.left()).arg(e.x)));
    }
    const QList<PdfWord> sum = find(ours, QStringLiteral("Summe"));
    QVERIFY(sum.size() == 1);
    // Summe is right-aligned, so its right edge must sit at 56.7+72+216 = 344.7.
    QVERIFY2(qAbs(sum.first().box.right() - (margin + 72 + 216)) <= tolerancePoints, qPrintable(describe(sum)));

    if (!secondreaders::haveLibreOffice())
        QSKIP("LibreOffice (soffice) is not installed: the RTF was checked by unrtf and the PDF by pdftotext only");
    const secondreaders::TextResult office = secondreaders::libreOfficeText(rtf, QStringLiteral("rtf"));
    QVERIFY2(office.ok, qPrintable(office.error));
    QCOMPARE(office.text, expected);
    // LibreOffice lays our RTF out with the same indents and tab columns.
    QString error;
    const QList<PdfWord> theirs = wordsOf(secondreaders::libreOfficePdf(rtf, QStringLiteral("rtf"), &error));
    QVERIFY2(error.isEmpty(), qPrintable(error));
    // LibreOffice must put the same words at the same columns as our own layout.
    for (const Expected &e : columns) {
        const QList<PdfWord> hits = find(theirs, e.word);
        QVERIFY2(hits.size() == 1, qPrintable(e.word + QLatin1String(" in ") + describe(theirs)));
        QVERIFY2(qAbs(hits.first().box.left() - e.x) <= tolerancePoints,
                 qPrintable(QStringLiteral("LibreOffice puts %1 at %2, we at %3")
                                .arg(e.word)
                                .arg(hits.first().box.left())
                                .arg(e.x)));
    }
}

QTEST_MAIN(TestInterop)
#include "tst_richtext_interop.moc"
