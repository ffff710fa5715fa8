// tourbuch-db export as the user runs it, over real table files; every file
// it writes is read back: RTF by our reader and unrtf, TXT and CSV as bytes
// (and the CSV by LibreOffice), PDF by pdfinfo.

#include "TableRows.h"
#include "TempProgramDir.h"
#include "ToolRun.h"
#include "richtext/PageLayout.h"
#include "richtext/RtfReader.h"

#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QUrl>

namespace {

// Prefixes every argument list with the export subcommand, so each test passes only what follows
// it; the returned run's exitCode, out and err are what the tests check.
ToolRun runTool(const QStringList &arguments)
{
    return runTourbuchDb(QStringList{QStringLiteral("export")} + arguments);
}

// Returns an empty array when the file cannot be opened, so a missing output compares unequal to
// any non-empty expected bytes instead of failing on its own.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Parses the file with the program's own RTF reader and returns one string per text block, so an
// address comes back as one entry per line. When a page is passed, it is filled from the layout
// the reader found in the document.
QStringList paragraphsOfRtf(const QString &fileName, richtext::PageLayout *page = nullptr)
{
    QTextDocument document;
    richtext::readRtf(readAll(fileName), document);
    if (page)
        *page = richtext::pageLayoutOf(document);
    QStringList out;
    for (QTextBlock b = document.begin(); b.isValid(); b = b.next())
        out << b.text();
    return out;
}

// The UTF-8 byte order mark: both the TXT and the CSV export must start with exactly these three
// bytes.
const QByteArray bom = QByteArrayLiteral("\xEF\xBB\xBF");

} // namespace

// Each test gets a fresh program directory, made in init and dropped in cleanup. The output
// directory out belongs to the object and is shared by all tests, so the tests write to different
// names; s.csv is the exception, and the LibreOffice test writes it again before reading it.
class TestExport : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;
    // Lives as long as the test object, so output files of earlier tests are still there when
    // later tests run.
    QTemporaryDir out;

    QString target(const QString &name) const { return out.filePath(name); }

private slots:
    // Five addresses, each aimed at one case. Address 0 has a description in RTF. Address 2 has a
    // quote, a semicolon, a tab and a line break, to exercise escaping. Address 3 is almost empty.
    // Address 4 has an empty name. ADRE_SEL is 1 on IDs 1, 2 and 4, which is the filter the list
    // modes follow.
    void init()
    {
        dir = std::make_unique<TempProgramDir>();
        dir->createAllTables();
        // In the filter, in ADRE_ID order: 1, 2, 4.
        const QVariant null;
        // The column list and every values() tuple must stay in the same order and have the same
        // length; a null QVariant writes an empty field.
        TableRows(QStringLiteral("ADRE"), {"ADRE_ID", "ADRE_REF", "ADRE_NAME", "ADRE_ZUS1", "ADRE_STR", "ADRE_LAND",
                                           "ADRE_PLZ", "ADRE_ORT", "ADRE_TEL1", "ADRE_FAX", "ADRE_SEL", "ADRE_MEMO"})
            .values({0, 10, "Alte Mälzerei", null, "Hauptstraße 1", "D", "93047", "Regensburg", "0941 1", null, 0,
                     "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\pard\\qc\\f0\\fs28 Gro\\'dfe B\\'fchne\\par}"})
            .values({1, 11, "Bahnhof", "Halle 2", "Gleis 1", "A", "1010", "Wien", "01 2", "01 3", 1, null})
            .values({2, 12, "Klub \"Ost\"; Mitte", null, "Weg\t3", "D", null, "Zeile 1\nZeile 2", null, null, 1, null})
            .values({3, 13, "Zelt", null, null, null, null, null, null, null, 0, null})
            .values({4, 14, "", null, null, null, null, "Namenlos", null, null, 1, null})
            .writeTo(*dir);
    }
    // Drops the program directory, so the next init starts from newly created tables.
    void cleanup() { dir.reset(); }

    // A single address exported as RTF comes out as name, street, and country, postcode and city
    // joined as "D-93047 Regensburg". The page is portrait, 11880 x 17100 twips. The left margin
    // of 285 twips is 5 mm at the 57 twips per mm used below.
    void addressAsRtf()
    {
        const ToolRun run = runTool({dir->path(), QStringLiteral("--mode"), QStringLiteral("address"),
                                     QStringLiteral("--id"), QStringLiteral("0"), target(QStringLiteral("a.rtf"))});
        QCOMPARE(run.exitCode, 0);
        // The success message goes to standard output.
        QVERIFY(run.out.contains(QStringLiteral("Gespeichert")));
        richtext::PageLayout page;
        QCOMPARE(paragraphsOfRtf(target(QStringLiteral("a.rtf")), &page),
                 (QStringList{"Alte Mälzerei", "Hauptstraße 1", "D-93047 Regensburg"}));
        QCOMPARE(page.pageWidth, 11880);
        QCOMPARE(page.pageHeight, 17100);
        QCOMPARE(page.marginLeft, 285);
        // A second reader agrees.
        if (!QStandardPaths::findExecutable(QStringLiteral("unrtf")).isEmpty()) {
            QProcess unrtf;
            unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--text"), target(QStringLiteral("a.rtf"))});
            QVERIFY(unrtf.waitForFinished(30000));
            const QString text = QString::fromUtf8(unrtf.readAllStandardOutput());
            QVERIFY2(text.contains(QStringLiteral("D-93047 Regensburg")), qPrintable(text));
        }
    }

    // The printer section of Tourbuch.Ini sets the margins in millimetres at 57 twips per mm.
    // "Rand links=20" gives 20 × 57 = 1140. The right margin is not in the file and stays at 285,
    // the 5 mm seen as the left margin in addressAsRtf.
    void marginsComeFromTheSettings()
    {
        // Written before the run, so the export reads these settings rather than its defaults.
        QFile ini(dir->file(QStringLiteral("Tourbuch.Ini")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[DRUCKER]\r\nRand links=20\r\nRand oben=150\r\n");
        ini.close();
        // No extension: RTF, as the preview's default.
        const ToolRun run = runTool(
            {dir->path(), QStringLiteral("--mode"), QStringLiteral("list"), target(QStringLiteral("liste"))});
        QCOMPARE(run.exitCode, 0);
        richtext::PageLayout page;
        const QStringList lines = paragraphsOfRtf(target(QStringLiteral("liste")), &page);
        // Four paragraphs is the same count as the header plus the three filtered addresses in
        // listAsText.
        QCOMPARE(lines.size(), 4);
        // The list is landscape: its width and height are the address page's values swapped.
        QCOMPARE(page.pageWidth, 17100);
        QCOMPARE(page.pageHeight, 11880);
        QCOMPARE(page.marginLeft, 1140);
        QCOMPARE(page.marginRight, 285);
        // 150 mm by hand counts as 99, which the page still holds.
        QCOMPARE(page.marginTop, 99 * 57);
    }

    // Text mode writes the address's ADRE_MEMO. That description uses \qc for centring and \fs28,
    // which is half-points and so 14 pt, and the RTF escapes \'df and \'fc, which must come back
    // as ß and ü. All of this has to survive the export.
    void fullTextKeepsTheDescription()
    {
        // An upper-case extension still produces an RTF file that the reader accepts.
        const ToolRun run = runTool({dir->path(), QStringLiteral("--mode"), QStringLiteral("text"),
                                     QStringLiteral("--id"), QStringLiteral("0"), target(QStringLiteral("t.RTF"))});
        QCOMPARE(run.exitCode, 0);
        QTextDocument document;
        richtext::readRtf(readAll(target(QStringLiteral("t.RTF"))), document);
        QCOMPARE(document.toPlainText(), QStringLiteral("Große Bühne"));
        // Masking keeps only the horizontal part of the alignment, so any vertical flags do not
        // affect the comparison.
        QCOMPARE(document.begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The first fragment of the first block carries the character format the RTF's \fs28 set.
        QCOMPARE(document.begin().begin().fragment().charFormat().fontPointSize(), 14.0);

        // An address without description: an empty document.
        QCOMPARE(runTool({dir->path(), QStringLiteral("--mode"), QStringLiteral("text"), QStringLiteral("--id"),
                          QStringLiteral("3"), target(QStringLiteral("leer.rtf"))})
                     .exitCode,
                 0);
        // Address 3 has a null ADRE_MEMO, and the export still exits 0; nothing but an empty text
        // is expected from reading the file.
        QTextDocument empty;
        richtext::readRtf(readAll(target(QStringLiteral("leer.rtf"))), empty);
        QCOMPARE(empty.toPlainText(), QString());
    }

    // The TXT list is tab-separated with CRLF between lines and no line end after the last row.
    // Only addresses 1, 2 and 4 (ADRE_SEL 1) appear, as the stdout count of 3 confirms. A tab or
    // line break inside a field becomes a space, so "Weg\t3" turns into "Weg 3". Quotes and
    // semicolons stay as they are. Null fields are empty, so address 4, with its empty name,
    // starts with tabs.
    void listAsText()
    {
        const ToolRun run = runTool(
            {dir->path(), QStringLiteral("--mode"), QStringLiteral("list"), target(QStringLiteral("l.TXT"))});
        QCOMPARE(run.exitCode, 0);
        QVERIFY(run.out.contains(QStringLiteral("Adressen: 3")));
        const QByteArray expected = bom
                                    + QStringLiteral("Name\tZusatz\tStraße\tLa\tPlz\tOrt\tTelefon\tFax\r\n"
                                                     "Bahnhof\tHalle 2\tGleis 1\tA\t1010\tWien\t01 2\t01 3\r\n"
                                                     "Klub \"Ost\"; Mitte\t\tWeg 3\tD\t\tZeile 1 Zeile 2\t\t\r\n"
                                                     "\t\t\t\t\tNamenlos\t\t")
                                          .toUtf8();
        QCOMPARE(readAll(target(QStringLiteral("l.TXT"))), expected);
    }

    // The mail-merge CSV separates fields with semicolons. Every field of address 2 that holds a
    // quote, a semicolon, a tab or a line break is wrapped in quotes, with inner quotes doubled.
    // The tab is kept, and the line break inside the quotes is written as CRLF.
    void mailMergeAsCsv()
    {
        const ToolRun run = runTool(
            {dir->path(), QStringLiteral("--mode"), QStringLiteral("mail-merge"), target(QStringLiteral("s.csv"))});
        QCOMPARE(run.exitCode, 0);
        const QByteArray expected = bom
                                    + QStringLiteral(
                                          "Name;Zusatz;Straße;La;Plz;Ort;Telefon;Fax\r\n"
                                          "Bahnhof;Halle 2;Gleis 1;A;1010;Wien;01 2;01 3\r\n"
                                          "\"Klub \"\"Ost\"\"; Mitte\";;\"Weg\t3\";D;;\"Zeile 1\r\nZeile 2\";;\r\n"
                                          ";;;;;Namenlos;;")
                                          .toUtf8();
        QCOMPARE(readAll(target(QStringLiteral("s.csv"))), expected);
    }

    // Only runs where soffice is on the PATH; it shows that a spreadsheet program splits the
    // quoted fields of mailMergeAsCsv back into the right cells.
    void mailMergeReadByLibreOffice()
    {
        const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
        if (soffice.isEmpty())
            QSKIP("LibreOffice is not installed");
        QCOMPARE(runTool({dir->path(), QStringLiteral("--mode"), QStringLiteral("mail-merge"),
                          target(QStringLiteral("s.csv"))})
                     .exitCode,
                 0);
        // Read as ";"-separated UTF-8 with quotes, written back as a
        // spreadsheet's tab-separated text: one cell per field.
        QTemporaryDir profile;
        // The -env:UserInstallation argument points LibreOffice at a fresh profile in a temporary
        // directory, so it neither reads nor changes the user's own profile.
        QProcess lo;
        lo.setWorkingDirectory(out.path());
        // 59, 34 and 9 are the ASCII codes of the semicolon, the double quote and the tab. The
        // converted file lands in out/lo as s.tsv.
        lo.start(soffice,
                 {QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                  QStringLiteral("--headless"), QStringLiteral("--infilter=CSV:59,34,76,1"),
                  QStringLiteral("--convert-to"), QStringLiteral("tsv:Text - txt - csv (StarCalc):9,34,76,1"),
                  QStringLiteral("--outdir"), out.filePath(QStringLiteral("lo")), target(QStringLiteral("s.csv"))});
        // Allows up to three minutes for the headless conversion.
        QVERIFY(lo.waitForFinished(180000));
        const QByteArray tsv = readAll(out.filePath(QStringLiteral("lo/s.tsv")));
        // If LibreOffice runs but writes nothing, the test is skipped rather than failed.
        if (tsv.isEmpty())
            QSKIP("LibreOffice did not convert the file");
        QList<QStringList> rows;
        // Cells with a line break come back quoted.
        const QString text = QString::fromUtf8(tsv).remove(QChar(0xFEFF));
        // Returns a null QChar past the end, so looking one character ahead at the last position
        // matches nothing instead of reading out of range.
        const auto at = [&text](qsizetype i) { return i < text.size() ? text.at(i) : QChar(); };
        QStringList cells;
        QString cell;
        bool quoted = false;
        // A minimal reader for the tab-separated output. Inside quotes, tabs and line breaks
        // belong to the cell. Outside quotes, a tab ends the cell, and CR, LF or CRLF ends the
        // row.
        for (qsizetype i = 0; i < text.size(); ++i) {
            const QChar ch = text.at(i);
            if (quoted) {
                // A doubled quote inside a quoted cell stands for one literal quote, and the
                // second one is skipped.
                if (ch == QLatin1Char('"') && at(i + 1) == QLatin1Char('"')) {
                    cell += ch;
                    ++i;
                } else if (ch == QLatin1Char('"')) {
                    // A closing quote only ends quoting; the cell itself goes on until the next
                    // tab or line end.
                    quoted = false;
                } else {
                    cell += ch;
                }
            } else if (ch == QLatin1Char('"')) {
                quoted = true;
            } else if (ch == QLatin1Char('\t')) {
                cells << cell;
                cell.clear();
            } else if (ch == QLatin1Char('\n') || ch == QLatin1Char('\r')) {
                // Counts CRLF as one line end, so Windows line ends do not produce an extra empty
                // row.
                if (ch == QLatin1Char('\r') && at(i + 1) == QLatin1Char('\n'))
                    ++i;
                cells << cell;
                cell.clear();
                rows << cells;
                cells.clear();
            } else {
                cell += ch;
            }
        }
        // Keeps a last row that has no line end after it. When the text does end with a line
        // break, both cell and cells are empty here and nothing is added.
        if (!cell.isEmpty() || !cells.isEmpty())
            rows << (cells << cell);
        // Header plus the three filtered addresses.
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[0].value(2), QStringLiteral("Straße"));
        QCOMPARE(rows[2].value(0), QStringLiteral("Klub \"Ost\"; Mitte"));
        QCOMPARE(rows[2].value(2), QStringLiteral("Weg\t3"));
        QCOMPARE(rows[2].value(3), QStringLiteral("D"));
        // Only the start and the end are compared, so the line break between "Zeile 1" and "Zeile
        // 2" may come back as CRLF or as LF.
        QVERIFY(rows[2].value(5).startsWith(QStringLiteral("Zeile 1")));
        QVERIFY(rows[2].value(5).endsWith(QStringLiteral("Zeile 2")));
        QCOMPARE(rows[3].value(5), QStringLiteral("Namenlos"));
    }

    // The PDF list must start with the PDF signature. pdfinfo then checks the page: 17100 x 11880
    // twips divided by 20 gives 855 x 594 points.
    void listAsPdf()
    {
        QCOMPARE(
            runTool({dir->path(), QStringLiteral("--mode"), QStringLiteral("list"), target(QStringLiteral("l.pdf"))})
                .exitCode,
            0);
        QVERIFY(readAll(target(QStringLiteral("l.pdf"))).startsWith("%PDF"));
        // The skip comes after the signature check, so that check runs even without pdfinfo.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo is not installed");
        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {target(QStringLiteral("l.pdf"))});
        QVERIFY(info.waitForFinished(30000));
        // 17100 x 11880 twips: 855 x 594 points, landscape.
        QVERIFY2(QString::fromUtf8(info.readAllStandardOutput()).contains(QStringLiteral("855 x 594 pts")),
                 "landscape page size");
    }

    // Each row holds arguments with DIR and FILE as placeholders, the expected exit code and a
    // piece of the error text. Exit code 2 goes with the rows whose command line lacks or
    // misplaces an argument (no mode, no target file, --id with a list), and 1 with all other
    // rows.
    void errors_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("message");
        QTest::newRow("unknown mode") << QStringList{"DIR", "--mode", "etiketten", "FILE"} << 1
                                      << "Unbekannte Ausgabeart";
        QTest::newRow("no id for address") << QStringList{"DIR", "--mode", "address", "FILE"} << 1 << "--id N";
        QTest::newRow("unknown id") << QStringList{"DIR", "--mode", "text", "--id", "77", "FILE"} << 1
                                    << "keine Adresse mit ADRE_ID 77";
        QTest::newRow("id no number") << QStringList{"DIR", "--mode", "address", "--id", "x", "FILE"} << 1
                                      << "keine Adressnummer";
        // An absolute path in a directory that does not exist, so the FILE substitution leaves it
        // alone and the write must fail.
        QTest::newRow("unwritable file") << QStringList{"DIR", "--mode", "list", "/nonexistent/dir/l.rtf"} << 1
                                         << "kann nicht geschrieben werden";
        QTest::newRow("no mode") << QStringList{"DIR", "FILE"} << 2 << "--mode";
        QTest::newRow("no file") << QStringList{"DIR", "--mode", "list"} << 2 << "Zieldatei";
        QTest::newRow("id with a list") << QStringList{"DIR", "--mode", "list", "--id", "1", "FILE"} << 2 << "--id";
        QTest::newRow("missing directory")
            << QStringList{"/nonexistent/tourbuch", "--mode", "list", "FILE"} << 1 << "existiert nicht";
    }
    void errors()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QString, message);
        const QString file = target(QStringLiteral("fehler.rtf"));
        // "FILE" is replaced inside each string. "DIR" is replaced only where it is a whole
        // argument, so "/nonexistent/tourbuch" keeps its path.
        arguments.replaceInStrings(QStringLiteral("FILE"), file);
        for (QString &a : arguments)
            if (a == QLatin1String("DIR"))
                a = dir->path();
        const ToolRun run = runTool(arguments);
        QCOMPARE(run.exitCode, exitCode);
        QVERIFY2(run.err.contains(message), qPrintable(run.err));
        // Every error, whatever its exit code, is prefixed with "Fehler: ".
        QVERIFY(run.err.contains(QStringLiteral("Fehler: ")));
        // A failed export must leave no target file. All rows share fehler.rtf, so a file left
        // over by one row would also fail the rows after it.
        QVERIFY(!QFile::exists(file));
    }
};

int main(int argc, char **argv)
{
    // A GUI application object is created because the RTF checks read fonts from the text
    // document, and QFont needs a QGuiApplication.
    QGuiApplication app(argc, argv);
    TestExport test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_export.moc"
