// A description written by LibreOffice Writer itself: a picture, two links,
// a footnote and a table with cells merged across and down and aligned to
// the middle and the bottom. The RTF bytes are LibreOffice's own (made from
// libreoffice-writer.fodt with `soffice --headless --convert-to rtf`), so
// reading them needs no LibreOffice; what we save of them goes back to
// LibreOffice where it is installed.

#include "SecondReaders.h"
#include "TableCells.h"
#include "richtext/DocumentFile.h"
#include "richtext/ResourcePolicy.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QUrl>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray writerFixture()
{
    return readFile(QStringLiteral(FIXTURE_DIR "/libreoffice-writer.rtf"));
}

// Every picture's size and every link target, in text order.
void picturesAndLinks(const QTextDocument &doc, QList<QSize> &pictures, QStringList &links)
{
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat())
                pictures << doc.resource(QTextDocument::ImageResource, QUrl(format.toImageFormat().name()))
                                .value<QImage>()
                                .size();
            else if (format.isAnchor() && (links.isEmpty() || links.last() != format.anchorHref()))
                links << format.anchorHref();
        }
}

// The document as LibreOffice wrote it, as our reader must show it.
void checkContent(const QTextDocument &doc)
{
    QList<QSize> pictures;
    QStringList links;
    picturesAndLinks(doc, pictures, links);
    QCOMPARE(pictures, QList<QSize>{QSize(24, 16)});
    QCOMPARE(links.size(), 2);
    QCOMPARE(QUrl(links[0]), QUrl(QStringLiteral("https://www.example.org/karten?tag=1&ort=Nürnberg")));
    QCOMPARE(links[1], QStringLiteral("mailto:kasse@example.org"));
    const QString text = richtext::plainText(doc);
    QVERIFY2(text.contains(QStringLiteral("Einlass ab 19 Uhr"))
                 && text.contains(QStringLiteral("An Feiertagen schon ab "
                                                 "18 Uhr, Abendkasse ab "
                                                 "18:30.")),
             qPrintable(text));

    const QTextTable *table = firstTable(doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 4);
    QCOMPARE(table->columns(), 3);
    const QTextTableCell adults = table->cellAt(2, 0);
    QCOMPARE(adults.row(), 1);
    QCOMPARE(adults.rowSpan(), 2);
    QCOMPARE(cellText(*table, 1, 0), QStringLiteral("Erwachsene"));
    QCOMPARE(table->cellAt(2, 1).columnSpan(), 2);
    QCOMPARE(cellText(*table, 2, 1), QStringLiteral("Samstags 2 € mehr"));
    QCOMPARE(cellText(*table, 1, 2), QStringLiteral("10 €\nmit Gebühr\nim Netz"));
    QCOMPARE(adults.format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    QCOMPARE(table->cellAt(1, 2).format().verticalAlignment(), QTextCharFormat::AlignBottom);
    QCOMPARE(table->cellAt(3, 1).format().verticalAlignment(), QTextCharFormat::AlignBottom);
    QCOMPARE(table->cellAt(3, 2).format().verticalAlignment(), QTextCharFormat::AlignMiddle);
    QVERIFY(table->cellAt(1, 1).format().verticalAlignment() != QTextCharFormat::AlignMiddle);
    QCOMPARE(cellText(*table, 3, 0), QStringLiteral("Schüler"));
}

QByteArray saved(const QTextDocument &doc, const QString &name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    richtext::saveDocument(doc, path);
    return readFile(path);
}

// The cell of LibreOffice's flat XML whose text begins with `text`, as its
// start tag.
QString cellTag(const QString &xml, const QString &text)
{
    static const QRegularExpression cells(QStringLiteral("<table:table-cell [^>]*>(?:\\s*<[^>]*>)*\\s*([^<]*)"));
    for (auto it = cells.globalMatch(xml); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        if (m.captured(1).startsWith(text))
            return m.captured(0).section(QLatin1Char('>'), 0, 0);
    }
    return QString();
}

// The vertical alignment of a cell style of LibreOffice's flat XML.
QString styleAlignment(const QString &xml, const QString &cellTag)
{
    static const QRegularExpression styleName(QStringLiteral("table:style-name=\"([^\"]+)\""));
    const QString name = styleName.match(cellTag).captured(1);
    const qsizetype at = xml.indexOf(QStringLiteral("<style:style style:name=\"%1\"").arg(name));
    if (name.isEmpty() || at < 0)
        return QString();
    const QString style = xml.mid(at, xml.indexOf(QLatin1String("</style:style>"), at) - at);
    static const QRegularExpression align(QStringLiteral("style:vertical-align=\"([^\"]+)\""));
    return align.match(style).captured(1);
}

} // namespace

class TestLibreOffice : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { richtext::installResourcePolicy(); }

    void readsWhatLibreOfficeWrote()
    {
        QTextDocument doc;
        QVERIFY(richtext::loadDocument(writerFixture(), doc).isEmpty());
        checkContent(doc);
    }

    // Our RTF of it, read again: the same content, merged cells spelled
    // out as LibreOffice and Word write them.
    void rtfRoundTrip()
    {
        QTextDocument doc;
        QVERIFY(richtext::loadDocument(writerFixture(), doc).isEmpty());
        const QByteArray rtf = richtext::writeRtf(doc);
        for (const char *word : {"\\clvmgf", "\\clvmrg", "\\clvertalc", "\\clvertalb", "\\footnote", "HYPERLINK"})
            QVERIFY2(rtf.contains(word), word);
        QTextDocument back;
        QVERIFY(richtext::readRtf(rtf, back).problem().isEmpty());
        checkContent(back);
        // Every row has its three places: a \cellx for each.
        static const QRegularExpression rows(QStringLiteral("\\\\trowd[^\\n]*"));
        int defined = 0;
        for (auto it = rows.globalMatch(QString::fromLatin1(rtf)); it.hasNext(); ++defined)
            QVERIFY(it.next().captured(0).count(QLatin1String("\\cellx")) >= 2);
        QCOMPARE(defined, 4);
    }

    // What we save of it as RTF and ODT, read by LibreOffice: the merged
    // and aligned cells, the links, the picture and the note's text.
    void libreOfficeReadsOurSaves()
    {
        if (!secondreaders::haveLibreOffice())
            QSKIP("LibreOffice (soffice) is not installed: our files cannot be read back by it");
        QTextDocument doc;
        QVERIFY(richtext::loadDocument(writerFixture(), doc).isEmpty());
        QString error;
        const QStringList xmls = secondreaders::libreOfficeXml(
            {{saved(doc, QStringLiteral("a.rtf")), QStringLiteral("rtf")},
             {saved(doc, QStringLiteral("a.odt")), QStringLiteral("odt")}},
            &error);
        QVERIFY2(error.isEmpty() && xmls.size() == 2, qPrintable(error));
        for (const QString &xml : xmls) {
            const QString adults = cellTag(xml, QStringLiteral("Erwachsene"));
            QVERIFY2(adults.contains(QLatin1String("table:number-rows-spanned=\"2\"")), qPrintable(adults));
            QCOMPARE(styleAlignment(xml, adults), QStringLiteral("middle"));
            const QString extra = cellTag(xml, QStringLiteral("Samstags"));
            QVERIFY2(extra.contains(QLatin1String("table:number-columns-spanned=\"2\"")), qPrintable(extra));
            QCOMPARE(styleAlignment(xml, cellTag(xml, QStringLiteral("10 €"))), QStringLiteral("bottom"));
            QCOMPARE(xml.count(QLatin1String("<table:table-row")), 4);
            QVERIFY(xml.contains(QLatin1String("xlink:href=\"mailto:kasse@example.org\"")));
            QVERIFY(xml.contains(QLatin1String("xlink:href=\"https://www.example.org/karten?tag=1&amp;ort=N")));
            QVERIFY(xml.contains(QLatin1String("<office:binary-data>")));
            QVERIFY(xml.contains(QLatin1String("An Feiertagen schon ab 18 Uhr, Abendkasse ab 18:30.")));
            QVERIFY(xml.contains(QStringLiteral("Schüler")));
        }
    }
};

QTEST_MAIN(TestLibreOffice)
#include "tst_richtext_libreoffice.moc"
