// The RTF reader and writer: what we write we read back with every format;
// RTF as other programs write it; malformed and hostile input.

#include "richtext/FormatDetection.h"
#include "richtext/PageLayout.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"
#include "SecondReaders.h"
#include "richtext/DocumentFile.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <functional>

using namespace richtext;

// These declarations let both types serve as QTest data columns and be fetched with QFETCH.
Q_DECLARE_METATYPE(richtext::PageLayout)
using DocumentBuilder = std::function<void(QTextDocument &)>;
Q_DECLARE_METATYPE(DocumentBuilder)

namespace {

// Reduces a character format to a string that compares equal for equal looks. An unset family or
// size falls back to the document's default font, an unset colour reads as black, and an unset
// background reads as "none". Bold means any weight above Medium.
QString describeChar(const QTextCharFormat &f, const QTextDocument &doc)
{
    const QStringList families = f.fontFamilies().toStringList();
    const QString family = families.isEmpty() ? doc.defaultFont().family() : families.first();
    const double points = f.fontPointSize() > 0 ? f.fontPointSize() : doc.defaultFont().pointSizeF();
    const QColor color = f.hasProperty(QTextFormat::ForegroundBrush) ? f.foreground().color() : QColor(Qt::black);
    const QString background = f.hasProperty(QTextFormat::BackgroundBrush) ? f.background().color().name()
                                                                           : QStringLiteral("none");
    return QStringLiteral("b=%1 i=%2 u=%3 s=%4 v=%5 font=%6 pt=%7 color=%8 bg=%9 caps=%10")
        .arg(int(f.fontWeight() > QFont::Medium))
        .arg(int(f.fontItalic()))
        .arg(int(f.fontUnderline()))
        .arg(int(f.fontStrikeOut()))
        .arg(int(f.verticalAlignment()))
        .arg(family)
        .arg(points)
        .arg(color.name())
        .arg(background)
        .arg(int(f.fontCapitalization()));
}

QString describeBlock(const QTextBlockFormat &f)
{
    // Tab stops from the margin, as RTF counts them; the stop that a hanging
    // indent makes by itself is no stop of its own.
    QStringList tabs;
    // Qt stores tab positions from the start of the first line, that is, left margin plus text
    // indent. Adding lineStart converts them to RTF's count from the margin.
    const int lineStart = documentUnitsToTwips(f.leftMargin() + f.textIndent());
    const int left = documentUnitsToTwips(f.leftMargin());
    for (const QTextOption::Tab &t : f.tabPositions()) {
        const int position = documentUnitsToTwips(t.position) + lineStart;
        // With li=720 and fi=-360, lineStart is 360. A stored left tab at 360 lands on 720, the
        // margin, and is left out as the hanging indent's own stop.
        if (lineStart < left && position == left && t.type == QTextOption::LeftTab)
            continue;
        tabs << QStringLiteral("%1:%2").arg(position).arg(int(t.type));
    }
    // Masked to horizontal bits, so vertical flags do not matter. Anything other than justify,
    // centre or right prints as left.
    const Qt::Alignment a = f.alignment() & Qt::AlignHorizontal_Mask;
    const char *align = (a & Qt::AlignJustify)   ? "justify"
                        : (a & Qt::AlignHCenter) ? "center"
                        : (a & Qt::AlignRight)   ? "right"
                                                 : "left";
    // Prints "type:value". For example, ProportionalHeight 150 prints "1:150". The data rows show
    // \sl-400 and \sl300 as 26.6667 and 20 units, that is, 15 twips per unit.
    const QString lineHeight = f.lineHeightType() == QTextBlockFormat::SingleHeight
                                   ? QStringLiteral("single")
                                   : QStringLiteral("%1:%2").arg(f.lineHeightType()).arg(f.lineHeight());
    // All lengths are printed in whole twips, so a unit value that differs after conversion only
    // by rounding still compares equal.
    return QStringLiteral("align=%1 li=%2 ri=%3 fi=%4 sb=%5 sa=%6 tabs=%7 lh=%8 pb=%9")
        .arg(QLatin1String(align))
        .arg(documentUnitsToTwips(f.leftMargin()))
        .arg(documentUnitsToTwips(f.rightMargin()))
        .arg(documentUnitsToTwips(f.textIndent()))
        .arg(documentUnitsToTwips(f.topMargin()))
        .arg(documentUnitsToTwips(f.bottomMargin()))
        .arg(tabs.join(QLatin1Char(',')))
        .arg(lineHeight)
        .arg(int(f.pageBreakPolicy()));
}

QString describeFragment(const QTextFragment &fragment, const QTextDocument &doc)
{
    const QTextCharFormat f = fragment.charFormat();
    if (!f.isImageFormat())
        return describeChar(f, doc);
    // A picture is described only by its display size, rounded, because its character properties
    // are not compared.
    return QStringLiteral("image %1x%2").arg(qRound(f.toImageFormat().width())).arg(qRound(f.toImageFormat().height()));
}

// Every block and every run with its format, merged where formats agree.
QStringList describeDocument(const QTextDocument &doc)
{
    QStringList out;
    // Each block gives a "P[...]" line followed by its runs.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        out << QStringLiteral("P[%1]").arg(describeBlock(block.blockFormat()));
        QString lastFormat;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QString format = describeFragment(fragment, doc);
            // Neighbouring fragments with the same description are joined. If the reader splits
            // "Wort" into "Wo" and "rt" without a change of format, the output does not change.
            if (format == lastFormat)
                out.last() += fragment.text();
            else
                out << format + QStringLiteral(" |") + fragment.text();
            lastFormat = format;
        }
    }
    return out;
}

// The formats of the run that holds `needle`.
QString formatAt(const QTextDocument &doc, const QString &needle)
{
    // Finds only the first occurrence of the needle. The data therefore picks needles that occur
    // once, such as "2 und" rather than "2".
    const QTextCursor found = doc.find(needle);
    if (found.isNull())
        return QStringLiteral("<%1 not found>").arg(needle);
    const int position = found.selectionStart();
    const QTextBlock block = doc.findBlock(position);
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        // The result is the run's format followed by its block's format, so one needle can be
        // checked against character and paragraph expectations alike.
        if (it.fragment().contains(position))
            return describeFragment(it.fragment(), doc) + QLatin1Char(' ') + describeBlock(block.blockFormat());
    }
    return QStringLiteral("<no fragment>");
}

QByteArray fixture(const QString &name)
{
    QFile file(QStringLiteral(FIXTURE_DIR "/") + name);
    // A missing fixture ends the whole run with qFatal rather than failing one test.
    if (!file.open(QIODevice::ReadOnly))
        qFatal("fixture %s missing", qPrintable(name));
    return file.readAll();
}

QImage sampleImage()
{
    // The size 8x4 and this colour are what pageLayoutRoundTrip checks in the picture that comes
    // back.
    QImage image(8, 4, QImage::Format_ARGB32);
    image.fill(QColor(200, 30, 30));
    return image;
}

// The RTF we write of a document the builder makes.
QByteArray rtfOf(const DocumentBuilder &build)
{
    QTextDocument doc;
    // The same default font as roundTrip's documents. It is set before the builder runs, so the
    // builder's text uses it.
    doc.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    build(doc);
    return writeRtf(doc);
}

} // namespace

class TestRtf : public QObject {
    Q_OBJECT
private slots:
    void roundTrip_data();
    void roundTrip();
    void pageLayoutRoundTrip();
    void writerOutputIsPlainRtf();
    void otherWriters_data();
    void otherWriters();
    void pageFromOtherWriters_data();
    void pageFromOtherWriters();
    void malformed_data();
    void malformed();
    void brokenPicture();
    void detection_data();
    void detection();
    void readsWhatOthersWrite_data();
    void readsWhatOthersWrite();
    void writtenForOtherReaders_data();
    void writtenForOtherReaders();
};

// Each row gives a character format, a block format and a text. roundTrip places the formatted
// text both mid-paragraph and in a paragraph of its own.
void TestRtf::roundTrip_data()
{
    QTest::addColumn<QTextCharFormat>("charFormat");
    QTest::addColumn<QTextBlockFormat>("blockFormat");
    QTest::addColumn<QString>("text");

    const QTextBlockFormat plainBlock;
    // Each lambda applies a setter to a default format, so a row states only the one property it
    // tests.
    const auto chr = [](auto setter) {
        QTextCharFormat f;
        setter(f);
        return f;
    };
    const auto blk = [](auto setter) {
        QTextBlockFormat f;
        setter(f);
        return f;
    };
    const QString word = QStringLiteral("Wort");

    QTest::newRow("plain") << QTextCharFormat() << plainBlock << word;
    QTest::newRow("bold") << chr([](QTextCharFormat &f) { f.setFontWeight(QFont::Bold); }) << plainBlock << word;
    QTest::newRow("italic") << chr([](QTextCharFormat &f) { f.setFontItalic(true); }) << plainBlock << word;
    QTest::newRow("underline") << chr([](QTextCharFormat &f) { f.setFontUnderline(true); }) << plainBlock << word;
    QTest::newRow("strike") << chr([](QTextCharFormat &f) { f.setFontStrikeOut(true); }) << plainBlock << word;
    QTest::newRow("subscript") << chr([](QTextCharFormat &f) {
        f.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    }) << plainBlock << word;
    QTest::newRow("superscript") << chr([](QTextCharFormat &f) {
        f.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    }) << plainBlock << word;
    QTest::newRow("font family") << chr([](QTextCharFormat &f) {
        f.setFontFamilies({QStringLiteral("Times New Roman")});
    }) << plainBlock << word;
    // RTF's \fs counts half points, so 17.5 points is exactly representable as \fs35.
    QTest::newRow("half point size") << chr([](QTextCharFormat &f) { f.setFontPointSize(17.5); }) << plainBlock << word;
    QTest::newRow("colour") << chr([](QTextCharFormat &f) { f.setForeground(QColor(12, 34, 210)); }) << plainBlock
                            << word;
    QTest::newRow("all at once") << chr([](QTextCharFormat &f) {
        f.setFontWeight(QFont::Bold);
        f.setFontItalic(true);
        f.setFontUnderline(true);
        f.setFontStrikeOut(true);
        f.setFontPointSize(9);
        f.setForeground(QColor(Qt::red));
        f.setFontFamilies({QStringLiteral("Courier New")});
    }) << plainBlock << word;

    QTest::newRow("background") << chr([](QTextCharFormat &f) { f.setBackground(QColor(255, 255, 0)); }) << plainBlock
                                << word;
    QTest::newRow("capitals") << chr([](QTextCharFormat &f) { f.setFontCapitalization(QFont::AllUppercase); })
                              << plainBlock << word;
    QTest::newRow("small capitals") << chr([](QTextCharFormat &f) { f.setFontCapitalization(QFont::SmallCaps); })
                                    << plainBlock << word;
    QTest::newRow("line spacing proportional")
        << QTextCharFormat()
        << blk([](QTextBlockFormat &f) { f.setLineHeight(150, QTextBlockFormat::ProportionalHeight); }) << word;
    // The height goes through twipsToDocumentUnits so that it sits on a whole twip and survives
    // the write and the read.
    QTest::newRow("line spacing fixed") << QTextCharFormat() << blk([](QTextBlockFormat &f) {
        f.setLineHeight(twipsToDocumentUnits(300), QTextBlockFormat::FixedHeight);
    }) << word;
    QTest::newRow("line spacing at least") << QTextCharFormat() << blk([](QTextBlockFormat &f) {
        f.setLineHeight(twipsToDocumentUnits(360), QTextBlockFormat::MinimumHeight);
    }) << word;
    QTest::newRow("page break before") << QTextCharFormat() << blk([](QTextBlockFormat &f) {
        f.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    }) << word;
    QTest::newRow("soft hyphen") << QTextCharFormat() << plainBlock << QStringLiteral("Silben\u00adtrennung");
    QTest::newRow("align right") << QTextCharFormat()
                                 << blk([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignRight); }) << word;
    QTest::newRow("align centre") << QTextCharFormat()
                                  << blk([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignHCenter); }) << word;
    QTest::newRow("justified") << QTextCharFormat()
                               << blk([](QTextBlockFormat &f) { f.setAlignment(Qt::AlignJustify); }) << word;
    // The lengths are in twips, with a hanging first line of -360.
    QTest::newRow("indents and spacing") << QTextCharFormat() << blk([](QTextBlockFormat &f) {
        f.setLeftMargin(twipsToDocumentUnits(1440));
        f.setRightMargin(twipsToDocumentUnits(570));
        f.setTextIndent(twipsToDocumentUnits(-360));
        f.setTopMargin(twipsToDocumentUnits(120));
        f.setBottomMargin(twipsToDocumentUnits(240));
    }) << word;
    // With no margin or indent, lineStart is 0, so describeBlock prints these stops as given. The
    // last one is a delimiter tab on a comma.
    QTest::newRow("tab stops") << QTextCharFormat() << blk([](QTextBlockFormat &f) {
        f.setTabPositions({QTextOption::Tab(twipsToDocumentUnits(3100), QTextOption::LeftTab),
                           QTextOption::Tab(twipsToDocumentUnits(6200), QTextOption::RightTab),
                           QTextOption::Tab(twipsToDocumentUnits(9300), QTextOption::CenterTab),
                           QTextOption::Tab(twipsToDocumentUnits(14600), QTextOption::DelimiterTab, u',')});
    }) << QStringLiteral("a\tb\tc\td");

    // Each of these characters has a single byte in Windows-1252 and is written as \'xx.
    QTest::newRow("Windows-1252 characters")
        << QTextCharFormat() << plainBlock << QStringLiteral("Grüße aus Köln – 5 € „so“ ÄÖÜß");
    QTest::newRow("other characters") << QTextCharFormat() << plainBlock
                                      << QStringLiteral("Ωmega Жук 中文 \U0001F600 end");
    // Braces, backslashes and a literal "\par" must be escaped, so the text must not become groups
    // or a paragraph break.
    QTest::newRow("RTF syntax characters")
        << QTextCharFormat() << plainBlock << QStringLiteral("{braces} back\\slash \\par ; x");
    QTest::newRow("tab and line break") << QTextCharFormat() << plainBlock
                                        << QStringLiteral("eins\tzwei") + QChar(0x2028) + QStringLiteral("drei");
    QTest::newRow("no-break space") << QTextCharFormat() << plainBlock << QStringLiteral("5") + QChar(0xA0) + "km";
}

void TestRtf::roundTrip()
{
    QFETCH(QTextCharFormat, charFormat);
    QFETCH(QTextBlockFormat, blockFormat);
    QFETCH(QString, text);

    QTextDocument original;
    original.setDefaultFont(QFont(QStringLiteral("Arial"), 12));
    QTextCursor cursor(&original);
    // Setup: "Vorher ", the formatted text, then " nachher" in the first block, so the format must
    // start and end mid-paragraph.
    cursor.insertText(QStringLiteral("Vorher "));
    cursor.insertText(text, charFormat);
    // A default format is passed explicitly, because insertText without one would take the
    // cursor's current format, which is that of the character before it.
    cursor.insertText(QStringLiteral(" nachher"), QTextCharFormat());
    cursor.insertBlock(blockFormat);
    cursor.insertText(text, charFormat);
    // The closing "Ende" block has the default block format, so a block format that leaks into the
    // following paragraph shows up in the comparison.
    cursor.insertBlock(QTextBlockFormat());
    cursor.insertText(QStringLiteral("Ende"));

    const QByteArray rtf = writeRtf(original);
    QTextDocument read;
    const RtfReadReport report = readRtf(rtf, read);
    // The written RTF is the failure message, so a bad row shows what was produced.
    QVERIFY2(report.wellFormed, rtf.constData());
    QCOMPARE(read.toPlainText(), original.toPlainText());
    QCOMPARE(describeDocument(read), describeDocument(original));
}

void TestRtf::pageLayoutRoundTrip()
{
    QTextDocument original;
    original.setPlainText(QStringLiteral("Seite"));
    // The picture is added as a resource and referred to by name. Its display size of 40x20
    // differs from its 8x4 pixels, so describeDocument checks the size while the lines below check
    // the pixels.
    original.addResource(QTextDocument::ImageResource, QUrl(QStringLiteral("bild")), sampleImage());
    QTextImageFormat image;
    image.setName(QStringLiteral("bild"));
    image.setWidth(40);
    image.setHeight(20);
    QTextCursor end(&original);
    end.movePosition(QTextCursor::End);
    end.insertImage(image);
    // Landscape twips with four different margins, so a mixup among the fields fails the
    // comparison.
    const PageLayout landscape{17100, 11880, 285, 570, 855, 1140};
    setPageLayout(original, landscape);

    QTextDocument read;
    readRtf(writeRtf(original), read);
    QCOMPARE(pageLayoutOf(read), landscape);
    QCOMPARE(describeDocument(read), describeDocument(original));
    // The picture itself comes back, not only its place.
    QTextCursor c = read.find(QString(QChar::ObjectReplacementCharacter));
    QVERIFY(!c.isNull());
    const QString name = c.charFormat().toImageFormat().name();
    const QImage back = read.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>();
    QCOMPARE(back.size(), QSize(8, 4));
    QCOMPARE(back.pixelColor(3, 2), QColor(200, 30, 30));
}

void TestRtf::writerOutputIsPlainRtf()
{
    QTextDocument doc;
    doc.setPlainText(QStringLiteral("Grüße € \U0001F600"));
    const QByteArray rtf = writeRtf(doc);
    QVERIFY(rtf.startsWith("{\\rtf1\\ansi\\ansicpg1252"));
    QVERIFY(rtf.contains("{\\fonttbl"));
    QVERIFY(rtf.contains("{\\colortbl"));
    // ü, ß and € are 0xfc, 0xdf and 0x80 in Windows-1252.
    QVERIFY(rtf.contains("Gr\\'fc\\'dfe \\'80"));         // Windows-1252 as \'xx
    // U+1F600 is the pair D83D DE00. Writing them as signed 16-bit numbers gives 55357-65536 =
    // -10179 and 56832-65536 = -8704, each followed by a ? as \'3f.
    QVERIFY(rtf.contains("\\u-10179\\'3f\\u-8704\\'3f")); // the rest as signed \uN
    // Everything above ASCII must go out as an escape, so no raw byte reaches 0x80.
    for (const char byte : rtf)
        QVERIFY2(uchar(byte) < 0x80, "RTF must be 7-bit");
}

void TestRtf::otherWriters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QString>("text");
    // Only the first = splits an entry, so the expected part may itself hold "b=1 i=0".
    QTest::addColumn<QStringList>("formats"); // "needle=expected part of its description"

    QTest::newRow("WordPad")
        << "wordpad.rtf" << QStringLiteral("Grüße aus Köln\nFett, kursiv, unter.\nrot")
        << QStringList{"Grüße=b=0 i=0 u=0 s=0 v=0 font=Calibri pt=11", "Fett=b=1 i=0", "kursiv=b=0 i=1", "unter=u=1",
                       "rot=font=Arial pt=14 color=#ff0000",           "Köln=sa=200"};
    QTest::newRow("Word") << "word.rtf"
                          << QStringLiteral("Überschrift\nPreis: 5 €, Gedankenstrich – und — blau kursivVerweis.2x")
                          << QStringList{"Überschrift=b=1 i=0 u=0 s=0 v=0 font=Arial pt=16",
                                         "Überschrift=align=center li=0 ri=0 fi=0 sb=120 sa=240",
                                         "Preis=b=0 i=0 u=0 s=0 v=0 font=Arial pt=11",
                                         "Preis=align=justify li=567 ri=283 fi=-283 sb=0 sa=120",
                                         "blau=i=1",
                                         "blau=color=#0000ff",
                                         "Verweis=u=1",
                                         "Verweis=color=#008000",
                                         "2=v=1",
                                         "x=v=2"};
    // The tab types are QTextOption's numbers: 0 left, 1 right, 2 centre, 3 delimiter.
    QTest::newRow("tab-stop table") << "tabs.rtf"
                                    << QStringLiteral(
                                           "Name\tStraße\tOrt\tLa\tPLZ\tMitte\t1,5\nZweite\tZeile\nmit Umbruch")
                                    << QStringList{"Name=tabs=3100:0,6200:0,9300:0,9700:0,10400:1,12600:2,14600:3",
                                                   "Name=font=Arial pt=10",
                                                   "Zweite=li=720 ri=0 fi=-360 sb=0 sa=0 tabs=1440:0"};
    QTest::newRow("LibreOffice") << "libreoffice.rtf" << QStringLiteral("Straße und Plätze\ndurchgestrichen rot")
                                 << QStringList{"Straße=font=Liberation Sans pt=12", "Straße=align=left",
                                                "durchgestrichen=s=1", "durchgestrichen=color=#c9211e",
                                                "durchgestrichen=align=right"};
}

void TestRtf::otherWriters()
{
    QFETCH(QString, file);
    QFETCH(QString, text);
    QFETCH(QStringList, formats);
    QTextDocument doc;
    const RtfReadReport report = readRtf(fixture(file), doc);
    QVERIFY(report.wellFormed);
    QCOMPARE(doc.toPlainText(), text);
    for (const QString &entry : formats) {
        // section(…, 1) keeps everything after the first =, equals signs included.
        const QString needle = entry.section(QLatin1Char('='), 0, 0);
        const QString expected = entry.section(QLatin1Char('='), 1);
        const QString actual = formatAt(doc, needle);
        // contains rather than equality lets a row check any run of fields, such as "u=1" alone.
        QVERIFY2(actual.contains(expected), qPrintable(needle + ": " + actual));
    }
}

void TestRtf::pageFromOtherWriters_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<PageLayout>("page");
    // Lengths are twips. 11906 by 16838 is A4 portrait.
    QTest::newRow("Word A4") << "word.rtf" << PageLayout{11906, 16838, 1417, 1417, 1417, 1134};
    QTest::newRow("landscape") << "tabs.rtf" << PageLayout{17100, 11880, 285, 285, 285, 285};
    QTest::newRow("LibreOffice sections") << "libreoffice.rtf" << PageLayout{11906, 16838, 1134, 1134, 1134, 1134};
    QTest::newRow("none given") << "wordpad.rtf" << PageLayout{};
    QTest::newRow("none given is A4") << "wordpad.rtf" << PageLayout{11906, 16838, 1440, 1440, 1440, 1440};
}

void TestRtf::pageFromOtherWriters()
{
    QFETCH(QString, file);
    QFETCH(PageLayout, page);
    QTextDocument doc;
    readRtf(fixture(file), doc);
    QCOMPARE(pageLayoutOf(doc), page);
}

void TestRtf::malformed_data()
{
    // Each row gives the text the reader must still recover and whether the input counts as well
    // formed.
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("wellFormed");

    // Deep enough that reading fails visibly if nesting is not handled.
    const int depth = 100000;
    QTest::newRow("truncated") << QByteArray("{\\rtf1 Hallo {\\b Welt") << QStringLiteral("Hallo Welt") << false;
    QTest::newRow("truncated control word") << QByteArray("{\\rtf1 A\\") << QStringLiteral("A") << false;
    QTest::newRow("truncated hex") << QByteArray("{\\rtf1 A\\'f") << QStringLiteral("A") << false;
    // Extra closing braces after the document are not an error. Text after them is ignored.
    QTest::newRow("too many closing braces") << QByteArray("{\\rtf1 eins}}}} zwei") << QStringLiteral("eins") << true;
    // A closing brace before any group yields no text and marks the input as malformed.
    QTest::newRow("closing brace first") << QByteArray("}{\\rtf1 x}") << QString() << false;
    QTest::newRow("100000 nested groups")
        << QByteArray("{\\rtf1 ") + QByteArray(depth, '{') + "tief" + QByteArray(depth, '}') + " ende}"
        << QStringLiteral("tief ende") << true;
    QTest::newRow("100000 unclosed groups")
        << QByteArray("{\\rtf1 ") + QByteArray(depth, '{') + "offen" << QStringLiteral("offen") << false;
    // A \bin length past the end of the data keeps the text before it and loses the rest.
    QTest::newRow("bin with huge length")
        << QByteArray("{\\rtf1 vor\\bin2147483647 nach}") << QStringLiteral("vor") << false;
    QTest::newRow("bin beyond int") << QByteArray("{\\rtf1 vor\\bin99999999999999999999 x}") << QStringLiteral("vor")
                                    << false;
    // After \bin3 and its space, "}}{" is data and the next } closes the group, which leaves "ab".
    QTest::newRow("bin skips braces") << QByteArray("{\\rtf1 a{\\*\\x\\bin3 }}{}b}") << QStringLiteral("ab") << true;
    QTest::newRow("huge numbers") << QByteArray("{\\rtf1\\fs99999999999\\li-99999999999\\tx-5\\uc99999\\u99999999 x}")
                                  << QString() << true;
    // A 200000-letter keyword is skipped whole, and the text after it is read.
    QTest::newRow("endless keyword") << QByteArray("{\\rtf1 \\") + QByteArray(200000, 'a') + " x}"
                                     << QStringLiteral("x") << true;
    QTest::newRow("control characters") << QByteArray("{\\rtf1 a\\'00\\'0d\\u0?\\u65532?b}") << QStringLiteral("ab")
                                        << true;
    QTest::newRow("picture never closed")
        << QByteArray("{\\rtf1 a{\\pict\\pngblip 89504e47") << QStringLiteral("a") << false;
    // Empty input is not well formed and gives no text.
    QTest::newRow("empty") << QByteArray() << QString() << false;
}

void TestRtf::malformed()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(bool, wellFormed);
    QTextDocument doc;
    const RtfReadReport report = readRtf(rtf, doc);
    QCOMPARE(doc.toPlainText(), text);
    QCOMPARE(report.wellFormed, wellFormed);
    // problem() must be non-empty exactly when the input is malformed, so no malformed read can
    // pass silently.
    QCOMPARE(report.problem().isEmpty(), wellFormed);
}

void TestRtf::brokenPicture()
{
    QTextDocument doc;
    // A PNG header cut short and a metafile: both pictures are dropped and the text on either side
    // is kept.
    const RtfReadReport report = readRtf(
        "{\\rtf1 vor{\\pict\\pngblip 89504e470d0a1a0a00ff}{\\pict\\wmetafile8 0100}nach}", doc);
    QCOMPARE(doc.toPlainText(), QStringLiteral("vornach"));
    QCOMPARE(report.picturesSkipped, 2);
    // The problem text must name the skipped pictures with the word Bild.
    QVERIFY(report.problem().contains(QStringLiteral("Bild")));
}

void TestRtf::detection_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("format");
    QTest::newRow("rtf") << QByteArray("{\\rtf1 x}") << int(TextFormat::Rtf);
    // A UTF-8 BOM and leading blanks are passed over before {\rtf.
    QTest::newRow("rtf after BOM and blanks") << QByteArray("\xEF\xBB\xBF \r\n{\\rtf1 x}") << int(TextFormat::Rtf);
    QTest::newRow("html") << QByteArray("<!DOCTYPE HTML><html><body>x</body></html>") << int(TextFormat::Html);
    QTest::newRow("html fragment") << QByteArray("<p>Hallo</p>") << int(TextFormat::Html);
    // Braces and a "<" alone do not make text RTF or HTML.
    QTest::newRow("plain") << QByteArray("Hallo {Welt} <3") << int(TextFormat::Plain);
    QTest::newRow("empty") << QByteArray() << int(TextFormat::Plain);
}

void TestRtf::detection()
{
    QFETCH(QByteArray, bytes);
    QFETCH(int, format);
    QCOMPARE(int(detectFormat(bytes)), format);
}

// Small pieces of RTF the way other programs write them: the text and the
// formats we must see.
void TestRtf::readsWhatOthersWrite_data()
{
    QTest::addColumn<QByteArray>("rtf");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("formats"); // "needle=expected part of its description"

    // A prefix as LibreOffice starts its files. \deff4 makes font 4 the default, so its font table
    // has no font 0.
    const QByteArray lo =
        "{\\rtf1\\ansi\\deff4\\adeflang1025{\\fonttbl{\\f4\\fswiss\\fprq2\\fcharset0 Liberation Sans;}}"
        "{\\colortbl;\\red0\\green0\\blue0;}\\deftab709\\paperh16838\\paperw11906 ";
    // A prefix as Word starts its files, including a Symbol font for list bullets.
    const QByteArray word = "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deflang1031{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
                            "{\\f1\\fnil\\fcharset2 Symbol;}}\\deftab708 ";

    // With li1440 and fi0 the line starts at 1440, and describeBlock adds that back to give 2880.
    QTest::newRow("tab stop of an indented paragraph (LibreOffice)")
        << lo + "\\pard\\plain \\s0\\li1440\\ri0\\fi0\\tx2880\\loch\\f4\\fs24 Name\\tab Wert\\par }"
        << QStringLiteral("Name\tWert") << QStringList{"Name=li=1440 ri=0 fi=0 sb=0 sa=0 tabs=2880:0"};
    // The Symbol \'b7 in \listtext comes out as U+00B7. "tabs= lh" checks that the list is empty,
    // since the hanging indent's own stop is left out.
    QTest::newRow("list with a hanging indent (Word)")
        << word + "{\\listtext\\pard\\plain\\f1\\fs20 \\'b7\\tab}\\pard\\fi-360\\li720\\f0\\fs20 Punkt\\par}"
        << QStringLiteral("\u00b7\tPunkt") << QStringList{"Punkt=li=720 ri=0 fi=-360 sb=0 sa=0 tabs= lh"};
    QTest::newRow("pandoc: paragraphs in groups, list, quotes, superscript")
        << QByteArray("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 \\fswiss Helvetica;}{\\f1 \\fmodern Courier;}}\n"
                      "{\\colortbl;\\red255\\green0\\blue0;}\n\\widowctrl\\hyphauto\n"
                      "{\\pard \\ql \\f0 \\sa180 \\li0 \\fi0 Er sagte \\u8222\"Hallo\\u8220\" zu m{\\super 2} "
                      "und {\\f1 code}.\\par}\n"
                      "{\\pard \\ql \\f0 \\sa0 \\li360 \\fi-360 \\bullet \\tx360\\tab Erster Punkt\\par}\n"
                      "{\\pard \\ql \\f0 \\sa0 \\li360 \\fi-360 2.\\tx360\\tab Zweiter Punkt\\sa180\\par}\n}\n")
        << QStringLiteral("Er sagte \u201eHallo\u201c zu m2 und code.\n\u2022\tErster Punkt\n2.\tZweiter Punkt")
        << QStringList{"Er sagte=font=Helvetica",
                       "Er sagte=sa=180",
                       "2 und=v=1",
                       "code=font=Courier",
                       "Erster=li=360 ri=0 fi=-360 sb=0 sa=0 tabs= lh",
                       "Zweiter=sa=180"};
    QTest::newRow("raised and lowered text from HTML (LibreOffice)")
        << lo + "\\pard\\plain m{\\up9\\fs19 2} und H{\\dn9\\fs19 2}O {\\up0 gerade}\\par}"
        << QStringLiteral("m2 und H2O gerade") << QStringList{"m=v=0", "2 und=v=1", "2O=v=2", "gerade=v=0"};
    QTest::newRow("underline kinds (Word)")
        << word
               + "\\pard {\\uldb doppelt} {\\ulw Wort} {\\uld Punkt} {\\ulth dick} {\\ulwave Welle}"
                 "{\\ul\\ulnone  keins}\\par}"
        << QStringLiteral("doppelt Wort Punkt dick Welle keins")
        << QStringList{"doppelt=u=1", "Wort=u=1", "Punkt=u=1", "dick=u=1", "Welle=u=1", "keins=u=0"};
    // The indexes point into the colour table: 1 yellow, 2 green, 3 blue. The caps values are
    // QFont's, 1 for all uppercase and 3 for small caps. \highlight0 removes the background.
    QTest::newRow("backgrounds and capitals") << QByteArray(
        "{\\rtf1\\ansi{\\colortbl;\\red255\\green255\\blue0;\\red0\\green255\\blue0;\\red0\\green0\\blue255;}"
        "\\pard {\\highlight1 gelb} {\\chcbpat2 gruen} {\\cb3 blau} {\\caps gross} {\\scaps klein}"
        " {\\highlight1\\highlight0 ohne}\\par}")
                                              << QStringLiteral("gelb gruen blau gross klein ohne")
                                              << QStringList{"gelb=bg=#ffff00", "gruen=bg=#00ff00", "blau=bg=#0000ff",
                                                             "gross=caps=1",    "klein=caps=3",     "ohne=bg=none"};
    // \sl360\slmult1 is 360/240, which gives 150 percent proportional (type 1). A negative \sl
    // with \slmult0 is exact (type 2), and a positive one is a minimum (type 3).
    QTest::newRow("line spacing (Word)")
        << word
               + "\\pard\\sl360\\slmult1 anderthalb\\par\\pard\\sl-400\\slmult0 genau\\par"
                 "\\pard\\sl300\\slmult0 mindestens\\par\\pard einfach\\par}"
        << QStringLiteral("anderthalb\ngenau\nmindestens\neinfach")
        << QStringList{"anderthalb=lh=1:150", "genau=lh=2:26.6667", "mindestens=lh=3:20", "einfach=lh=single"};
    QTest::newRow("soft hyphen") << word + "\\pard Silben\\-trennung\\par}" << QStringLiteral("Silben\u00adtrennung")
                                 << QStringList{};
    // A \page between paragraphs marks the next one (pb=1) instead of adding an empty paragraph.
    // The data expects pb=0 for the first paragraph despite its \pagebb, and for the one after
    // \sect.
    QTest::newRow("page and section breaks add no paragraph (Word)")
        << word
               + "\\pard\\pagebb Seite eins\\par \\page \\pard Seite zwei\\page Seite drei\\par\\sect \\pard "
                 "Abschnitt\\par"
                 "\\pard\\pagebb Umbruch davor\\par\\pard Danach\\par\\page}"
        << QStringLiteral("Seite eins\nSeite zwei\nSeite drei\nAbschnitt\nUmbruch davor\nDanach")
        << QStringList{"eins=pb=0", "zwei=pb=1", "drei=pb=1", "Abschnitt=pb=0", "Umbruch=pb=1", "Danach=pb=0"};
    QTest::newRow("Unicode half of upr") << QByteArray(
        "{\\rtf1\\ansi\\uc1 vor {\\upr{\\fs20 Stra?e}{\\*\\ud{\\fs20 Stra\\u223\\'dfe}}} nach\\par}")
                                         << QStringLiteral("vor Straße nach") << QStringList{"Straße=pt=10"};
    // \fcharset238 decodes font 0 as Central European despite \ansicpg1252. Font 1 goes back to
    // Windows-1252.
    QTest::newRow("Central European font in a Western document (older word processor)")
        << QByteArray(
               "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238{\\*\\fname Arial;}Arial CE;}"
               "{\\f1\\fswiss\\fcharset0 Arial;}}\\pard\\f0\\fs20 Za\\'bf\\'f3\\'b3\\'e6 g\\'ea\\'9cl\\'b9 ja\\'9f\\'f1"
               "\\f1  Gr\\'fc\\'dfe\\par}")
        << QStringLiteral("Zażółć gęślą jaźń Grüße") << QStringList{"Zażółć=font=Arial CE"};
    // Charsets 161, 204 and 162 decode as Greek, Cyrillic and Turkish. The final \'e1 is back in
    // font 0, so it is Greek α.
    QTest::newRow("Greek, Cyrillic and Turkish fonts") << QByteArray(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fnil\\fcharset161 Arial Greek;}{\\f1\\fnil\\fcharset204 Arial Cyr;}"
        "{\\f2\\fnil\\fcharset162 Arial Tur;}}\\f0 \\'c1\\'e8\\'DE\\'ED\\'E1 {\\f1 \\'cc\\'ee\\'f1\\'ea\\'e2\\'e0} "
        "{\\f2 \\'dd\\'fe\\'f0}\\'e1\\par}") << QStringLiteral("Αθήνα Москва İşğα")
                                                       << QStringList{};
    // Charset 128 pairs bytes. In \'83t the trail byte is a literal letter.
    QTest::newRow("Japanese font, double-byte") << QByteArray(
        "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS Mincho;}{\\f1\\fnil Arial;}}"
        "{\\f0 \\'93\\'fa\\'96\\'7b}{\\f1  und }{\\f0 \\'83\\'5c\\'83t\\'83g}\\par}")
                                                << QStringLiteral("日本 und ソフト") << QStringList{};
    // Under \mac the bytes are Mac Roman: \'9f is ü and \'a7 is ß.
    QTest::newRow("Macintosh document") << QByteArray(
        "{\\rtf1\\mac\\deff0{\\fonttbl{\\f0 Helvetica;}}\\f0 Gr\\'9f\\'a7e\\par}")
                                        << QStringLiteral("Grüße") << QStringList{};

    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    sampleImage().save(&buffer, "PNG");
    // The 120x60 twip goal size is what comes out as "image 8x4". The line break after \pngblip
    // must not count as hex data.
    const QByteArray pict = "{\\pict\\picscalex100\\picscaley100\\piccropl0\\piccropr0\\piccropt0\\piccropb0"
                            "\\picw8\\pich4\\picwgoal120\\pichgoal60\\pngblip\r\n"
                            + png.toHex() + "}";
    const QString picture(QChar::ObjectReplacementCharacter);
    QTest::newRow("floating picture (LibreOffice)")
        << lo
               + "\\pard\\plain vor{\\shp{\\*\\shpinst\\shpwr3\\shpbypara\\shpbyignore\\shptop0\\shpbottom60"
                 "\\shpleft0\\shpright120{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn wzName}{\\sv Bild1}}"
                 "{\\sp{\\sn pib}{\\sv "
               + pict + "}}}}nach\\par}"
        << QStringLiteral("vor") + picture + QStringLiteral("nach") << QStringList{picture + "=image 8x4"};
    // Word's \shprslt fallback metafile must add neither a second picture nor a skipped-picture
    // count.
    QTest::newRow("floating picture with its older form (Word)")
        << word
               + "\\pard vor{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright120\\shpbottom60\\shpfhdr0\\shpbxcolumn"
                 "{\\sp{\\sn shapeType}{\\sv 75}}{\\sp{\\sn pib}{\\sv "
               + pict
               + "}}}"
                 "{\\shprslt\\par\\pard\\ql {\\pict\\wmetafile8\\picw8\\pich4 0100090000}\\par}}nach\\par}"
        << QStringLiteral("vor") + picture + QStringLiteral("nach") << QStringList{picture + "=image 8x4"};
}

void TestRtf::readsWhatOthersWrite()
{
    QFETCH(QByteArray, rtf);
    QFETCH(QString, text);
    QFETCH(QStringList, formats);
    QTextDocument doc;
    const RtfReadReport report = readRtf(rtf, doc);
    QVERIFY(report.wellFormed);
    // No picture may be skipped, so a fallback that is read as broken also fails.
    QCOMPARE(report.picturesSkipped, 0);
    QCOMPARE(doc.toPlainText(), text);
    for (const QString &entry : formats) {
        const QString needle = entry.section(QLatin1Char('='), 0, 0);
        const QString expected = entry.section(QLatin1Char('='), 1);
        // The added newline lets an expected part pin the end of the description.
        const QString actual = formatAt(doc, needle) + QLatin1Char('\n');
        QVERIFY2(actual.contains(expected), qPrintable(needle + ": " + actual));
    }
}

// Documents as the editor makes them, written as RTF: another reader must
// see the same text, and the bytes must hold what that reader relies on.
void TestRtf::writtenForOtherReaders_data()
{
    QTest::addColumn<DocumentBuilder>("build");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArrayList>("bytes"); // parts the RTF must contain
    QTest::addColumn<QStringList>("office");   // formats LibreOffice must have read (its XML)

    // Runs of text in their formats; a run "\n" starts a new paragraph.
    const auto runs = [](std::initializer_list<std::pair<QString, QTextCharFormat>> list) {
        // The initializer list's array lives only as long as this call, so it is copied into a
        // vector that the builder captures by value.
        const std::vector<std::pair<QString, QTextCharFormat>> parts(list);
        return DocumentBuilder([parts](QTextDocument &doc) {
            QTextCursor cursor(&doc);
            for (const auto &[text, format] : parts) {
                if (text == QLatin1String("\n"))
                    cursor.insertBlock();
                else
                    cursor.insertText(text, format);
            }
        });
    };
    // LibreOffice reads the RTF of every row in one start.
    const auto row = [](const char *name, const DocumentBuilder &build, const QString &text,
                        const QByteArrayList &bytes, const QStringList &office) {
        // The RTF is announced as each row is added. Its XML is requested only where the row has
        // LibreOffice expectations.
        QTest::newRow(name) << build << text << bytes << office;
        const QByteArray rtf = rtfOf(build);
        secondreaders::announceLibreOffice(rtf, QStringLiteral("rtf"), secondreaders::OfficeReading::Text);
        if (!office.isEmpty())
            secondreaders::announceLibreOffice(rtf, QStringLiteral("rtf"), secondreaders::OfficeReading::Xml);
    };
    // plain stays a default format and resets the run after the super- and subscript.
    QTextCharFormat super, sub, plain;
    super.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    sub.setVerticalAlignment(QTextCharFormat::AlignSubScript);

    row("superscript and subscript",
        runs({{"E=mc", plain},
              {"2", super},
              {" und weiter H", plain},
              {"2", sub},
              {"O.", plain},
              {"\n", plain},
              {"Zweiter Absatz.", plain}}),
        QStringLiteral("E=mc2 und weiter H2O.\nZweiter Absatz."), QByteArrayList{"{\\plain", "\\super 2}"},
        QStringList{"style:text-position=\"super 58%\"", "style:text-position=\"sub 58%\""});
    // ť is U+0165, 357, followed by a ? as \'3f.
    row("beyond Windows-1252", runs({{"žluťoučký kůň, Ωmega Жук \U0001F600 Grüße", plain}}),
        QStringLiteral("žluťoučký kůň, Ωmega Жук \U0001F600 Grüße"), QByteArrayList{"lu\\u357\\'3fou"}, QStringList{});
    // HTML lists become a "•\t" or "1.\t" text with a hanging indent. \'95 is the bullet in
    // Windows-1252.
    row("lists from HTML", DocumentBuilder([](QTextDocument &doc) {
            doc.setHtml(QStringLiteral("<p>Liste:</p><ul><li>Äpfel</li><li>Birnen</li></ul>"
                                       "<ol><li>eins</li><li>zwei</li></ol><p>Ende</p>"));
        }),
        QStringLiteral("Liste:\n\u2022\tÄpfel\n\u2022\tBirnen\n1.\teins\n2.\tzwei\nEnde"),
        QByteArrayList{"\\li600\\fi-360", "\\'95\\tab \\'c4pfel", "2.\\tab zwei"},
        QStringList{"fo:margin-left=\"0.4165in\"", "fo:text-indent=\"-0.25in\"", "\u2022<text:tab/>\u00c4pfel"});
    // plainText joins cells with tabs. The cell spanning two columns gives "breit\t\t1", and an
    // empty paragraph follows the table.
    row("table from HTML", DocumentBuilder([](QTextDocument &doc) {
            doc.setHtml(QStringLiteral("<p>Vor</p><table><tr><th>Name</th><th>Ort</th><th>PLZ</th></tr>"
                                       "<tr><td>Halle</td><td>Köln</td><td>50667</td></tr>"
                                       "<tr><td colspan=\"2\">breit</td><td>1</td></tr></table><p>Nach</p>"));
        }),
        // a table is followed by a paragraph of its own
        QStringLiteral("Vor\nName\tOrt\tPLZ\nHalle\tKöln\t50667\nbreit\t\t1\n\nNach"),
        QByteArrayList{"\\trowd", "Halle\\cell", "50667\\cell\\row"}, QStringList{});
    row("page break, line spacing, background, capitals, soft hyphen", DocumentBuilder([](QTextDocument &doc) {
            QTextCursor cursor(&doc);
            QTextCharFormat marked;
            marked.setBackground(QColor(255, 255, 0));
            QTextCharFormat caps;
            caps.setFontCapitalization(QFont::SmallCaps);
            cursor.insertText(QStringLiteral("Seite "));
            cursor.insertText(QStringLiteral("gelb"), marked);
            cursor.insertText(QStringLiteral(" und "), QTextCharFormat());
            cursor.insertText(QStringLiteral("Kapit\u00e4lchen"), caps);
            QTextBlockFormat next;
            next.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            next.setLineHeight(150, QTextBlockFormat::ProportionalHeight);
            cursor.insertBlock(next);
            cursor.insertText(QStringLiteral("Zweite Sei\u00adte"), QTextCharFormat());
        }),
        QStringLiteral("Seite gelb und Kapit\u00e4lchen\nZweite Sei\u00adte"),
        QByteArrayList{"\\chcbpat1", "\\scaps", "\\sl360\\slmult1\\pagebb", "Sei\\-te"},
        QStringList{"fo:background-color=\"#ffff00\"", "fo:font-variant=\"small-caps\"", "fo:line-height=\"150%\"",
                    "fo:break-before=\"page\""});
    // The margin is 1440 and the indent -360, so the line starts at 1080. The right tab at 1800
    // from there is written as \tx2880, which LibreOffice shows as 2in.
    row("tab stops from the margin", DocumentBuilder([](QTextDocument &doc) {
            QTextBlockFormat format;
            format.setLeftMargin(twipsToDocumentUnits(1440));
            format.setTextIndent(twipsToDocumentUnits(-360));
            format.setTabPositions({QTextOption::Tab(twipsToDocumentUnits(1800), QTextOption::RightTab)});
            QTextOption option;
            option.setTabStopDistance(twipsToDocumentUnits(567));
            doc.setDefaultTextOption(option);
            // The text goes in first, and then the first block gets the format.
            QTextCursor(&doc).insertText(QStringLiteral("1.\tPreis"));
            QTextCursor(&doc).setBlockFormat(format);
        }),
        QStringLiteral("1.\tPreis"), QByteArrayList{"\\deftab567", "\\li1440\\fi-360\\tqr\\tx2880 "},
        QStringList{"style:tab-stop-distance=\"0.3937in\"", "style:position=\"2in\" style:type=\"right\"",
                    "fo:margin-left=\"1in\"", "fo:text-indent=\"-0.25in\""});
}

void TestRtf::writtenForOtherReaders()
{
    QFETCH(DocumentBuilder, build);
    QFETCH(QString, text);
    QFETCH(QByteArrayList, bytes);
    QFETCH(QStringList, office);
    const QByteArray rtf = rtfOf(build);
    for (const QByteArray &part : bytes)
        QVERIFY2(rtf.contains(part), rtf.constData());

    QTextDocument ours;
    // The text is compared with plainText, so a table row reads as one line of cells.
    QVERIFY(readRtf(rtf, ours).wellFormed);
    QCOMPARE(plainText(ours), text); // a table row as one line of cells

    // A soft hyphen shows only where a line breaks: a reader may drop it.
    const auto visible = [](QString s) { return s.remove(QChar(0x00AD)); };
    if (secondreaders::haveUnrtf()) {
        const secondreaders::TextResult unrtf = secondreaders::unrtfText(rtf);
        QVERIFY2(unrtf.ok, qPrintable(unrtf.error));
        if (rtf.contains("\\trowd")) {
            // unrtf lays a table out in cells of its own: the same characters in the same order.
            static const QRegularExpression space(QStringLiteral("\\s+"));
            // All whitespace is removed on both sides, so only the order of characters is
            // compared.
            QCOMPARE(visible(unrtf.text).remove(space), visible(text).remove(space));
        } else {
            QCOMPARE(visible(unrtf.text), visible(text));
        }
    }
    if (!secondreaders::haveLibreOffice())
        QSKIP("LibreOffice (soffice) is not installed: the RTF was checked by our reader and unrtf only");
    const secondreaders::TextResult officeText = secondreaders::libreOfficeText(rtf, QStringLiteral("rtf"));
    QVERIFY2(officeText.ok, qPrintable(officeText.error));
    if (rtf.contains("\\trowd")) {
        // LibreOffice's text export puts each cell on a line of its own, a merged one once.
        static const QRegularExpression tabs(QStringLiteral("\t+"));
        // Each run of tabs becomes one newline, so "breit\t\t1" becomes "breit\n1", with the
        // merged cell once.
        QCOMPARE(visible(officeText.text), visible(text).replace(tabs, QStringLiteral("\n")));
    } else {
        QCOMPARE(visible(officeText.text), visible(text));
    }
    // Rows without XML expectations end after the text checks.
    if (office.isEmpty())
        return;
    QString error;
    const QString xml = secondreaders::libreOfficeXml(rtf, QStringLiteral("rtf"), &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    for (const QString &part : office) {
        if (xml.contains(part))
            continue;
        // The first missing part writes LibreOffice's XML to a temporary file and names that file
        // in the failure.
        QFile dump(QDir::temp().filePath(QStringLiteral("libreoffice-reading.fodt")));
        if (dump.open(QIODevice::WriteOnly))
            dump.write(xml.toUtf8());
        QFAIL(qPrintable(part + QLatin1String(" is not in LibreOffice's reading, see ") + dump.fileName()));
    }
}

QTEST_MAIN(TestRtf)
#include "tst_richtext_rtf.moc"
