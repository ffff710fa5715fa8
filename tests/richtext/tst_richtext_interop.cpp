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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QUrl>

using namespace richtext;
using secondreaders::PdfWord;

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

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

QString describe(const QList<PdfWord> &words)
{
    QStringList out;
    for (const PdfWord &w : words)
        out << QStringLiteral("%1@p%2(%3,%4)").arg(w.text).arg(w.page).arg(w.box.left()).arg(w.box.top());
    return out.join(QLatin1Char(' '));
}

constexpr double tolerancePoints = 1.5; // a glyph's side bearing

} // namespace

class TestInterop : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void pdfPositions_data();
    void pdfPositions();
    void pdfPageBoundaries_data();
    void pdfPageBoundaries();
};

void TestInterop::initTestCase()
{
    if (!secondreaders::havePdfToText())
        QSKIP("pdftotext (poppler-utils) is not installed: nothing here can be checked");
}

// RTF as word processors write it, saved by us as PDF: each word must start
// where RTF puts it (margin plus indent, tab stops from the margin).
void TestInterop::pdfPositions_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QStringList>("words"); // "word=x in points from the page's left edge"

    const QByteArray head = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}"
                            "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134 ";
    // margl1134 = 56.7 pt
    QTest::newRow("left indent") << head + "\\pard\\li1440\\f0\\fs24 Eingezogen\\par\\pard Rand\\par}"
                                 << QStringList{"Eingezogen=128.7", "Rand=56.7"};
    QTest::newRow("first-line indent") << head + "\\pard\\li720\\fi720 Erste zweite dritte vierte\\par}"
                                       << QStringList{"Erste=128.7"};
    QTest::newRow("right-aligned with right indent")
        << head + "\\pard\\qr\\ri2880 Rechts\\par}" << QStringList{"Rechts<=394.6"}; // 595.3-56.7-144
    QTest::newRow("tab stop of an indented paragraph")
        << head + "\\pard\\li1440\\tx2880 Name\\tab Wert\\par}" << QStringList{"Name=128.7", "Wert=200.7"};
    QTest::newRow("tab stops under a first-line indent")
        << head + "\\pard\\li720\\fi720\\tx2880\\tqr\\tx5760 A\\tab B\\tab Ende\\par}"
        << QStringList{"A=128.7", "B=200.7", "Ende<=344.7"};
    QTest::newRow("hanging indent is a tab stop")
        << head + "\\pard\\li720\\fi-360 \\bullet\\tab Punkt eins\\par}" << QStringList{"Punkt=92.7"};
    QTest::newRow("default tab stops") << head + "\\deftab1134\\pard A\\tab B\\tab C\\par}"
                                       << QStringList{"B=113.4", "C=170.1"};
}

void TestInterop::pdfPositions()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QStringList, words);
    QTextDocument doc;
    QVERIFY(readRtf(rtf, doc).wellFormed);
    const QList<PdfWord> found = wordsOf(pdfOf(doc));
    for (const QString &entry : words) {
        const bool rightEdge = entry.contains(QLatin1String("<="));
        const QString word = entry.section(QRegularExpression(QStringLiteral("<?=")), 0, 0);
        const double x = entry.section(QLatin1Char('='), 1).toDouble();
        const QList<PdfWord> hits = find(found, word);
        QVERIFY2(hits.size() == 1, qPrintable(word + QLatin1String(" in ") + describe(found)));
        const double actual = rightEdge ? hits.first().box.right() : hits.first().box.left();
        QVERIFY2(qAbs(actual - x) <= tolerancePoints,
                 qPrintable(QStringLiteral("%1 at %2, expected %3").arg(word).arg(actual).arg(x)));
    }
}

// Every line once in the PDF, and every page beginning at its top margin.
void TestInterop::pdfPageBoundaries_data()
{
    QTest::addColumn<QByteArray>("paragraph"); // RTF of one paragraph, %1 its number

    QTest::newRow("space after paragraphs") << QByteArray("\\pard\\sa240 Zeile%1\\par ");
    QTest::newRow("space before and after") << QByteArray("\\pard\\sb170\\sa113 Zeile%1\\par ");
    QTest::newRow("two-line paragraphs")
        << QByteArray("\\pard\\sa200 Zeile%1 mit genug Text, um die Zeile auf der Seite zweimal umzubrechen, "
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
    QMap<int, double> firstTop; // page -> top of its first line
    for (int i = 0; i < count; ++i) {
        const QString word = QStringLiteral("Zeile%1").arg(i, 3, 10, QLatin1Char('0'));
        const QList<PdfWord> hits = find(words, word);
        QVERIFY2(hits.size() == 1, qPrintable(word + QLatin1String(": ") + describe(hits)));
        if (!firstTop.contains(hits.first().page))
            firstTop.insert(hits.first().page, hits.first().box.top());
    }
    QVERIFY(firstTop.size() >= 3);
    for (auto it = firstTop.cbegin(); it != firstTop.cend(); ++it)
        QVERIFY2(qAbs(it.value() - firstTop.first()) <= 0.5,
                 qPrintable(QStringLiteral("page %1 starts at %2, the first at %3")
                                .arg(it.key())
                                .arg(it.value())
                                .arg(firstTop.first())));
}

QTEST_MAIN(TestInterop)
#include "tst_richtext_interop.moc"
