// The four output documents without a window: lines, runs, paragraph and
// page formats, and the addresses read from a real table file.

#include "TempProgramDir.h"
#include "data/Table.h"
#include "output/OutputDocument.h"
#include "richtext/PageLayout.h"
#include "richtext/RtfReader.h"

#include <QGuiApplication>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>

using output::Address;
using output::Mode;

// Tests the output documents without any window. placeLine and writeAddress build address lines;
// PageWriter writes paragraphs into a QTextDocument after preparePage clears it and sets its page;
// writeFullText copies a rich-text description with its formats; writeList renders either the
// filter list (mode 3) or the mail-merge text (mode 4). Page sizes and margins are checked in
// twips for every mode. The table-backed tests insert rows into a temporary program directory and
// check that writing straight from the table gives the same document as writing from addresses
// read first, and that neither moves the table's current row. Address is declared as a metatype so
// it can travel in QTest data columns.
Q_DECLARE_METATYPE(output::Address)

namespace {

// A QTextDocument always has at least one block, so an empty document gives one empty string, not
// an empty list.
QStringList paragraphs(const QTextDocument &document)
{
    QStringList out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// Every run of the document in Arial of the size, bold only where asked.
void checkRuns(const QTextDocument &document, double points, int boldParagraph)
{
    // The block index is compared with boldParagraph, so -1 means no paragraph may be bold.
    int index = 0;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next(), ++index) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            // Exactly one family, Arial, is expected, with no fallbacks.
            QCOMPARE(f.fontFamilies().toStringList(), QStringList{QStringLiteral("Arial")});
            QCOMPARE(f.fontPointSize(), points);
            QCOMPARE(f.fontWeight() == QFont::Bold, index == boldParagraph);
        }
    }
}

// Every other field stays empty, which the list rows use to check that all separators are still
// written.
Address nameOnly(const QString &name)
{
    Address a;
    a.name = name;
    return a;
}

} // namespace

class TestOutputDocument : public QObject {
    Q_OBJECT

private slots:
    // The country joins the postal code with a hyphen, and the postal code joins the town with a
    // blank. A missing town keeps the blank ("D-12345 "), and a missing postal code joins country
    // and town directly ("D-Berlin").
    void placeLine_data()
    {
        QTest::addColumn<QString>("land");
        QTest::addColumn<QString>("plz");
        QTest::addColumn<QString>("ort");
        QTest::addColumn<QString>("line");
        QTest::newRow("all three") << "D"
                                   << "12345"
                                   << "Berlin"
                                   << "D-12345 Berlin";
        QTest::newRow("no country") << ""
                                    << "12345"
                                    << "Berlin"
                                    << "12345 Berlin";
        QTest::newRow("no postal code") << "D"
                                        << ""
                                        << "Berlin"
                                        << "D-Berlin";
        QTest::newRow("no town: trailing blank") << "D"
                                                 << "12345"
                                                 << ""
                                                 << "D-12345 ";
        QTest::newRow("town only") << ""
                                   << ""
                                   << "Wien"
                                   << "Wien";
        QTest::newRow("none") << ""
                              << ""
                              << ""
                              << "";
    }
    void placeLine()
    {
        QFETCH(QString, land);
        QFETCH(QString, plz);
        QFETCH(QString, ort);
        QFETCH(QString, line);
        QCOMPARE(output::placeLine(land, plz, ort), line);
    }

    void addressLines_data()
    {
        QTest::addColumn<QString>("zus1");
        QTest::addColumn<QString>("land");
        QTest::addColumn<QString>("ort");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("four lines") << "c/o Kulturamt"
                                    << "D"
                                    << "Berlin"
                                    << QStringList{"Alte Mälzerei", "c/o Kulturamt", "Hauptstraße 1", "D-12345 Berlin"};
        QTest::newRow("no Zusatz: three consecutive lines")
            << ""
            << "D"
            << "Berlin" << QStringList{"Alte Mälzerei", "Hauptstraße 1", "D-12345 Berlin"};
        QTest::newRow("no country") << ""
                                    << ""
                                    << "Berlin" << QStringList{"Alte Mälzerei", "Hauptstraße 1", "12345 Berlin"};
    }
    void addressLines()
    {
        QFETCH(QString, zus1);
        QFETCH(QString, land);
        QFETCH(QString, ort);
        QFETCH(QStringList, lines);
        // The fields are in the order name, Zusatz, street, country, postal code, town, phone,
        // fax, which is the order of the list header.
        Address a{QStringLiteral("Alte Mälzerei"), zus1, QStringLiteral("Hauptstraße 1"), land,
                  QStringLiteral("12345"),         ort,  QStringLiteral("030 1"),         QStringLiteral("030 2")};
        QTextDocument document;
        output::PageWriter writer(document);
        // preparePage comes before any writing; false gives a portrait page.
        writer.preparePage(false, output::Margins{});
        output::writeAddress(writer, a);
        QCOMPARE(paragraphs(document), lines);
        // Address lines use 10 pt and no bold.
        checkRuns(document, 10, -1);
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            QCOMPARE(b.blockFormat().alignment(), Qt::AlignLeft);
            QCOMPARE(b.blockFormat().leftMargin(), 0.0);
            QVERIFY(b.blockFormat().tabPositions().isEmpty());
        }
    }

    void addressWithoutPlaceHasNoFourthLine()
    {
        QTextDocument document;
        output::PageWriter writer(document);
        writer.preparePage(false, output::Margins{});
        // Without country, postal code or town, the place line would be empty, and no paragraph is
        // written for it.
        output::writeAddress(writer, Address{QStringLiteral("Zelt"), {}, QStringLiteral("Weg 2"), {}, {}, {}, {}, {}});
        QCOMPARE(paragraphs(document), (QStringList{"Zelt", "Weg 2"}));
    }

    void preparePageClearsTheDocument()
    {
        QTextDocument document;
        document.setPlainText(QStringLiteral("alt\nalt"));
        output::PageWriter writer(document);
        writer.preparePage(true, output::Margins{});
        QVERIFY(document.isEmpty());
        // addText continues the paragraph that addLine started.
        writer.addLine(QStringLiteral("neu"), 10, false);
        writer.addText(QStringLiteral(" und mehr"), 10, true);
        writer.addLine(QString(), 10, false); // nothing at all
        // The empty addLine adds no paragraph, so a single paragraph remains.
        QCOMPARE(paragraphs(document), QStringList{"neu und mehr"});
    }

    void fullTextOfEmptyDescriptionIsEmpty()
    {
        QTextDocument description;
        QTextDocument document;
        // Old text in the document must not survive into the output.
        document.setPlainText(QStringLiteral("vorher"));
        output::PageWriter writer(document);
        writer.preparePage(false, output::Margins{});
        output::writeFullText(writer, description);
        // An empty description adds nothing, not even an empty paragraph.
        QVERIFY(document.isEmpty());
        QCOMPARE(document.toPlainText(), QString());
    }

    void fullTextKeepsItsFormats()
    {
        QTextDocument description;
        // Success shows as an empty problem() on the result of readRtf.
        QVERIFY(richtext::readRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}{\\f1 Times New Roman;}}"
                                  "{\\colortbl;\\red200\\green0\\blue0;}"
                                  "\\pard\\qc\\f0\\fs32\\b Kopf\\b0\\par"
                                  "\\pard\\li567\\f1\\fs20\\cf1 Rot und {\\i schr\\'e4g}\\par}",
                                  description)
                    .problem()
                    .isEmpty());
        QTextDocument document;
        output::PageWriter writer(document);
        writer.preparePage(false, output::Margins{});
        output::writeFullText(writer, description);
        QCOMPARE(paragraphs(document), (QStringList{"Kopf", "Rot und schräg"}));
        const QTextBlock head = document.begin();
        // The alignment is masked because it may also carry vertical flags.
        QCOMPARE(head.blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // RTF \fs counts half-points, so \fs32 is 16 pt.
        QCOMPARE(head.begin().fragment().charFormat().fontPointSize(), 16.0);
        QCOMPARE(head.begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
        const QTextBlock body = head.next();
        // \li567 is in twips and must come back as 567 after the conversion to document units.
        QCOMPARE(richtext::documentUnitsToTwips(body.blockFormat().leftMargin()), 567);
        const QTextCharFormat red = body.begin().fragment().charFormat();
        QCOMPARE(red.foreground().color(), QColor(200, 0, 0));
        QCOMPARE(red.fontFamilies().toStringList().value(0), QStringLiteral("Times New Roman"));
        bool italic = false;
        // The italic word is searched for in every fragment, because the way the line is split
        // into runs is not fixed.
        for (auto it = body.begin(); !it.atEnd(); ++it)
            italic = italic
                     || (it.fragment().text() == QStringLiteral("schräg") && it.fragment().charFormat().fontItalic());
        QVERIFY(italic);
        // The page is the output's, not the description's.
        QCOMPARE(richtext::pageLayoutOf(document).pageWidth, 11880);
    }

    void lists_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QList<Address>>("addresses");
        QTest::addColumn<QStringList>("lines");
        // The same eight columns are used in both: tab-separated for the list, semicolon-separated
        // for the mail merge.
        const QString listHead = QStringLiteral("Name\tZusatz\tStraße\tLa\tPlz\tOrt\tTelefon\tFax");
        const QString mailHead = QStringLiteral("Name;Zusatz;Straße;La;Plz;Ort;Telefon;Fax");
        const Address full{"Bahnhof", "Halle 2", "Gleis 1", "D", "10115", "Berlin", "030 11", "030 12"};
        QTest::newRow("list: empty view, header alone") << 3 << QList<Address>{} << QStringList{listHead};
        QTest::newRow("mail: empty view, header alone") << 4 << QList<Address>{} << QStringList{mailHead};
        QTest::newRow("list: full address")
            << 3 << QList<Address>{full}
            << QStringList{listHead, "Bahnhof\tHalle 2\tGleis 1\tD\t10115\tBerlin\t030 11\t030 12"};
        QTest::newRow("mail: full address")
            << 4 << QList<Address>{full}
            << QStringList{mailHead, "Bahnhof;Halle 2;Gleis 1;D;10115;Berlin;030 11;030 12"};
        // An address with only a name still writes seven separators, so every row has eight
        // columns.
        QTest::newRow("list: name only, seven tabs")
            << 3 << QList<Address>{nameOnly("Zelt")} << QStringList{listHead, "Zelt\t\t\t\t\t\t\t"};
        QTest::newRow("mail: name only, seven semicolons")
            << 4 << QList<Address>{nameOnly("Zelt")} << QStringList{mailHead, "Zelt;;;;;;;"};
        Address noName = full;
        noName.name.clear();
        QTest::newRow("list: empty name starts with the separator")
            << 3 << QList<Address>{noName, nameOnly("Zelt")}
            << QStringList{listHead, "\tHalle 2\tGleis 1\tD\t10115\tBerlin\t030 11\t030 12", "Zelt\t\t\t\t\t\t\t"};
        QTest::newRow("mail: empty name starts with the separator")
            << 4 << QList<Address>{noName} << QStringList{mailHead, ";Halle 2;Gleis 1;D;10115;Berlin;030 11;030 12"};
        QTest::newRow("mail: empty address") << 4 << QList<Address>{Address{}} << QStringList{mailHead, ";;;;;;;"};
        // The mail merge quotes any field containing a quote, semicolon, tab or line break,
        // doubles inner quotes, and turns CR LF or LF inside quotes into U+2028. The list keeps
        // quotes and semicolons but turns tabs and line breaks into one blank each.
        const Address awkward{"Klub \"Ost\"", "A;B", "Weg\t3", "D", "1", "Zeile 1\nZeile 2", "x\r\ny", "plain"};
        QTest::newRow("mail: fields quoted where they must be")
            << 4 << QList<Address>{awkward}
            << QStringList{mailHead,
                           QStringLiteral("\"Klub \"\"Ost\"\"\";\"A;B\";\"Weg\t3\";D;1;\"Zeile 1\u2028Zeile 2\";"
                                          "\"x\u2028y\";plain")};
        QTest::newRow("list: tab and line breaks become one blank")
            << 3 << QList<Address>{awkward}
            << QStringList{listHead, "Klub \"Ost\"\tA;B\tWeg 3\tD\t1\tZeile 1 Zeile 2\tx y\tplain"};
    }
    void lists()
    {
        QFETCH(int, mode);
        QFETCH(QList<Address>, addresses);
        QFETCH(QStringList, lines);
        QTextDocument document;
        output::PageWriter writer(document);
        writer.preparePage(true, output::Margins{});
        // writeList takes a std::vector, so the QList from the data row is copied into one.
        output::writeList(writer, Mode(mode), std::vector<Address>(addresses.begin(), addresses.end()));
        QCOMPARE(paragraphs(document), lines);
        // The block count must match the line count, so there is no extra empty paragraph at the
        // end.
        QCOMPARE(document.blockCount(), lines.size());
        const bool list = mode == 3;
        // The list uses 8 pt with a bold header (block 0); the mail merge uses 10 pt with no bold.
        checkRuns(document, list ? 8 : 10, list ? 0 : -1);
        QList<int> expectedStops;
        if (list)
            expectedStops = {3100, 6200, 9300, 9700, 10400, 12600, 14600};
        for (QTextBlock b = document.begin(); b.isValid(); b = b.next()) {
            QList<int> stops;
            for (const QTextOption::Tab &t : b.blockFormat().tabPositions()) {
                QCOMPARE(t.type, QTextOption::LeftTab);
                stops << richtext::documentUnitsToTwips(t.position);
            }
            QCOMPARE(stops, expectedStops);
        }
        // The mail-merge text is its lines, one per address, line breaks of
        // a quoted field inside it.
        if (!list)
            QCOMPARE(document.toPlainText().count(QLatin1Char('\n'))
                         - lines.join(QString()).count(QChar::LineSeparator),
                     lines.size() - 1);
    }

    // A margin in millimetres becomes 57 twips per millimetre, after clamping to 1–99. For
    // example, 20 mm gives 1140, 150 is treated as 99 (5643), and 0 or a negative value is treated
    // as 1 (57). Modes 3 and 4 swap width and height.
    void pages_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<int>("marginMm");
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("height");
        QTest::addColumn<int>("marginTwips");
        QTest::newRow("address portrait, defaults") << 1 << 5 << 11880 << 17100 << 285;
        QTest::newRow("full text portrait") << 2 << 5 << 11880 << 17100 << 285;
        QTest::newRow("list landscape") << 3 << 5 << 17100 << 11880 << 285;
        QTest::newRow("mail-merge landscape") << 4 << 5 << 17100 << 11880 << 285;
        QTest::newRow("20 mm") << 1 << 20 << 11880 << 17100 << 1140;
        QTest::newRow("99 mm, landscape sides") << 3 << 99 << 17100 << 11880 << 5643;
        QTest::newRow("0 from a hand-edited file counts as 1") << 1 << 0 << 11880 << 17100 << 57;
        QTest::newRow("150 counts as 99") << 3 << 150 << 17100 << 11880 << 5643;
        QTest::newRow("30 mm") << 4 << 30 << 17100 << 11880 << 1710;
        QTest::newRow("negative counts as 1") << 4 << -7 << 17100 << 11880 << 57;
    }
    void pages()
    {
        QFETCH(int, mode);
        QFETCH(int, marginMm);
        QFETCH(int, width);
        QFETCH(int, height);
        QFETCH(int, marginTwips);
        QTextDocument document;
        output::PageWriter writer(document);
        // isLandscape chooses the orientation from the mode, and each side gets the same margin
        // here.
        writer.preparePage(output::isLandscape(Mode(mode)), output::Margins{marginMm, marginMm, marginMm, marginMm});
        const richtext::PageLayout page = richtext::pageLayoutOf(document);
        QCOMPARE(page.pageWidth, width);
        QCOMPARE(page.pageHeight, height);
        QCOMPARE(page.marginLeft, marginTwips);
        QCOMPARE(page.marginRight, marginTwips);
        QCOMPARE(page.marginTop, marginTwips);
        QCOMPARE(page.marginBottom, marginTwips);
    }

    void largestMarginsLeaveTheirTextArea()
    {
        const richtext::PageLayout page = output::outputPage(false, output::Margins{99, 99, 99, 99});
        // 11880 − 2 × 5643 = 594 wide, and 17100 − 2 × 5643 = 5814 high, so even the largest
        // margins leave some text area.
        QCOMPARE(page.pageWidth - page.marginLeft - page.marginRight, 594);
        QCOMPARE(page.pageHeight - page.marginTop - page.marginBottom, 5814);
    }

    void marginsEachOnItsSide()
    {
        // The Margins fields are in the order left, right, top, bottom: 20, 3, 7 and 11 mm give
        // 1140, 171, 399 and 627 twips.
        const richtext::PageLayout page = output::outputPage(true, output::Margins{20, 3, 7, 11});
        QCOMPARE(page.marginLeft, 1140);
        QCOMPARE(page.marginRight, 171);
        QCOMPARE(page.marginTop, 399);
        QCOMPARE(page.marginBottom, 627);
    }

    void viewAddressesInViewOrderWithoutMoving()
    {
        TempProgramDir dir;
        dir.createAllTables();
        // "Beta" has mark 0 and falls outside the range set below; the empty name of row 2 must
        // still be listed.
        dir.exec(QStringLiteral("ADRE"),
                 {QStringLiteral("INSERT INTO ADRE (ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_ORT, ADRE_SEL) VALUES "
                                 "(0, 10, 'Alpha', 'A-Stadt', 1), (1, 11, 'Beta', NULL, 0), "
                                 "(2, 12, '', 'Namenlos', 1), (3, 13, 'Delta', 'D', 1)")});
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        // The AD_SEL index with the range (1, 0) to (1, 65535) limits the view to the marked rows.
        table.setIndexName(QStringLiteral("AD_SEL"));
        table.setRange({1, 0}, {1, 65535});
        // The table is placed on "Delta" to show that reading the view leaves the current row
        // there.
        QVERIFY(table.findKey({1, 3}));
        const quint64 rowid = table.currentRowId();
        const std::vector<Address> view = output::viewAddresses(table);
        QCOMPARE(view.size(), size_t(3));
        QCOMPARE(view[0].name, QStringLiteral("Alpha"));
        // An empty name is kept as an address, not skipped.
        QCOMPARE(view[1].name, QString());
        QCOMPARE(view[1].ort, QStringLiteral("Namenlos"));
        QCOMPARE(view[2].name, QStringLiteral("Delta"));
        QCOMPARE(table.currentRowId(), qint64(rowid));
        QCOMPARE(output::currentAddress(table).ort, QStringLiteral("D"));
    }

    // The lists read straight from the table: the lines of the addresses
    // as read into fields first, with the same paragraphs and runs.
    void listsFromTheTable_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("mail merge")
            << 4
            << QStringList{QStringLiteral("Name;Zusatz;Straße;La;Plz;Ort;Telefon;Fax"),
                           QStringLiteral("Bahnhof;Halle 2;Gleis 1;D;10115;Berlin;030 11;030 12"),
                           QStringLiteral("\"Klub \"\"Ost\"\"\";\"A;B\";\"Weg\t3\";;1234;\"Zeile 1\u2028Zeile 2\";"
                                          "\"x\u2028y\";ä"),
                           QStringLiteral("Grüße;;;;;\"a\u2028b\";;")};
        QTest::newRow("filter list")
            << 3
            << QStringList{QStringLiteral("Name\tZusatz\tStraße\tLa\tPlz\tOrt\tTelefon\tFax"),
                           QStringLiteral("Bahnhof\tHalle 2\tGleis 1\tD\t10115\tBerlin\t030 11\t030 12"),
                           QStringLiteral("Klub \"Ost\"\tA;B\tWeg 3\t\t1234\tZeile 1 Zeile 2\tx y\tä"),
                           QStringLiteral("Grüße\t\t\t\t\ta b\t\t")};
    }
    void listsFromTheTable()
    {
        QFETCH(int, mode);
        QFETCH(QStringList, lines);
        TempProgramDir dir;
        dir.createAllTables();
        // The rows contain a tab, CR LF, LF and U+2028 inside fields, NULLs, a number as postal
        // code and a blob value. "Versteckt" has mark 0 and stays out of the view, which leaves 3
        // addresses.
        dir.exec(QStringLiteral("ADRE"),
                 {QStringLiteral("INSERT INTO ADRE (ADRE_ID, ADRE_NAME, ADRE_ZUS1, ADRE_STR, ADRE_LAND, ADRE_PLZ, "
                                 "ADRE_ORT, ADRE_TEL1, ADRE_FAX, ADRE_SEL) VALUES "
                                 "(0, 'Bahnhof', 'Halle 2', 'Gleis 1', 'D', '10115', 'Berlin', '030 11', '030 12', 1), "
                                 "(1, 'Klub \"Ost\"', 'A;B', 'Weg' || char(9) || '3', NULL, 1234, "
                                 "'Zeile 1' || char(13, 10) || 'Zeile 2', 'x' || char(10) || 'y', X'C3A4', 1), "
                                 "(2, 'Versteckt', '', '', '', '', '', '', '', 0), "
                                 "(3, 'Grüße', '', NULL, NULL, NULL, 'a' || char(8232) || 'b', NULL, NULL, 1)")});
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        table.setIndexName(QStringLiteral("AD_SEL"));
        table.setRange({1, 0}, {1, 65535});
        // Placed on the "Klub" row, which must still be current after both writes.
        QVERIFY(table.findKey({1, 1}));

        QTextDocument fromTable;
        output::PageWriter tableWriter(fromTable);
        tableWriter.preparePage(true, output::Margins{});
        // Writing from the table returns the number of addresses written, without the header.
        QCOMPARE(output::writeList(tableWriter, Mode(mode), table), 3);
        QCOMPARE(paragraphs(fromTable), lines);
        checkRuns(fromTable, mode == 3 ? 8 : 10, mode == 3 ? 0 : -1);

        QTextDocument fromFields;
        output::PageWriter fieldWriter(fromFields);
        fieldWriter.preparePage(true, output::Margins{});
        output::writeList(fieldWriter, Mode(mode), output::viewAddresses(table));
        // Identical HTML shows the same paragraphs, runs and tab stops from both paths.
        QCOMPARE(fromTable.toHtml(), fromFields.toHtml());
        QCOMPARE(table.fieldByName(QStringLiteral("ADRE_NAME")).asString(), QStringLiteral("Klub \"Ost\""));
    }

    void emptyViewGivesTheHeaderAlone()
    {
        TempProgramDir dir;
        dir.createAllTables();
        // No index or range is set, and the table is empty, so writeList writes only the header
        // and returns 0.
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        QTextDocument document;
        output::PageWriter writer(document);
        writer.preparePage(true, output::Margins{});
        QCOMPARE(output::writeList(writer, Mode::MailMerge, table), 0);
        QCOMPARE(paragraphs(document), QStringList{output::mailMergeHeader()});
    }
};

int main(int argc, char **argv)
{
    // A QGuiApplication is enough, because only documents are built and no widgets.
    QGuiApplication app(argc, argv);
    TestOutputDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_outputdocument.moc"
