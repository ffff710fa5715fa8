// Workbooks written and read back, by us and by LibreOffice Calc: every cell
// comes back as the text it was, files saved by Calc read as the user sees
// them, and broken files give a German message instead of a crash.

#include "common/Progress.h"
#include "WorkbookCases.h"
#include "workbook/Workbook.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <zip.h>

// Lets QList<workbook::Sheet> serve as a QTest data column in the _data functions below.
Q_DECLARE_METATYPE(QList<workbook::Sheet>)

class TestWorkbook : public QObject {
    Q_OBJECT

private slots:
    void roundTrip_data();
    void roundTrip();
    void sameSheetsSameBytes();
    void replacesAtomically();
    void refusesWhatDoesNotFit_data();
    void refusesWhatDoesNotFit();
    void cancelledWriteLeavesNothing();
    void readsCellsAsTyped_data();
    void readsCellsAsTyped();
    void gapsAndShape();
    void calcFixtures_data();
    void calcFixtures();
    void calcResavedFixture();
    void brokenFiles_data();
    void brokenFiles();
    void unpackedSizeIsCapped();
};

using namespace cases;

namespace {

// FIXTURE_DIR is set by the build and names the folder that holds the workbooks saved by Calc.
const QString fixtureDir = QStringLiteral(FIXTURE_DIR);

// A workbook put together part by part, the way other programs may write it.
QByteArray zipOf(const QList<QPair<QString, QByteArray>> &parts)
{
    // Builds the archive in a temporary folder and returns its bytes, which are read before the
    // folder is removed on return; if the archive can't be created the result is empty.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("made.zip"));
    // APPEND_STATUS_CREATE starts a new archive at this path; each part below is deflated in the
    // order given.
    zipFile zip = zipOpen64(QFile::encodeName(path).constData(), APPEND_STATUS_CREATE);
    if (zip == nullptr)
        return {};
    for (const auto &[name, bytes] : parts) {
        zip_fileinfo info{};
        zipOpenNewFileInZip64(zip, name.toUtf8().constData(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED,
                              Z_DEFAULT_COMPRESSION, 1);
        zipWriteInFileInZip(zip, bytes.constData(), unsigned(bytes.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
    return fileBytes(path);
}

// The package root relationship, which points the reader at xl/workbook.xml.
const QByteArray rootRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="xl/workbook.xml"/>
</Relationships>)";

const QByteArray bookXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships">
<sheets><sheet name="Blatt" sheetId="1" r:id="rId1"/></sheets></workbook>)";

// The sheet target is absolute while the shared strings target is relative to xl/, so reading
// these books needs both forms resolved.
const QByteArray bookRels = R"(<?xml version="1.0" encoding="UTF-8"?>
<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">
<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet" Target="/xl/worksheets/sheet1.xml"/>
<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/sharedStrings" Target="sharedStrings.xml"/>
</Relationships>)";

// A one-sheet workbook with the given cells inside <sheetData> and the given
// shared strings inside <sst>.
QByteArray bookWith(const QByteArray &sheetData, const QByteArray &sharedStrings = {})
{
    // The caller's fragments go inside <sheetData> and <sst>; an empty sharedStrings still gives a
    // well-formed, empty <sst>.
    const QByteArray sheet = R"(<?xml version="1.0" encoding="UTF-8"?>
<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>)"
                             + sheetData + "</sheetData></worksheet>";
    const QByteArray sst =
        R"(<?xml version="1.0" encoding="UTF-8"?><sst xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">)"
        + sharedStrings + "</sst>";
    return zipOf({{QStringLiteral("_rels/.rels"), rootRels},
                  {QStringLiteral("xl/workbook.xml"), bookXml},
                  {QStringLiteral("xl/_rels/workbook.xml.rels"), bookRels},
                  {QStringLiteral("xl/sharedStrings.xml"), sst},
                  {QStringLiteral("xl/worksheets/sheet1.xml"), sheet}});
}

// Stops the task at its first report.
class Stopper final : public progress::Watcher {
public:
    // Throwing from the first report makes a task stop wherever it first reports progress.
    void report(const QString &, qint64, qint64) override { throw progress::Cancelled(); }
};

} // namespace

// Our own reader must keep the control texts as well, so both lists feed this round trip.
void TestWorkbook::roundTrip_data()
{
    QTest::addColumn<QString>("text");
    for (const auto &[label, text] : trickyTexts() + controlTexts())
        QTest::newRow(label.toUtf8().constData()) << text;
}

// Writes one sheet with the text in A2 beside 01067 and expects read to return every cell
// unchanged, header row included.
void TestWorkbook::roundTrip()
{
    QFETCH(QString, text);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    const QList<workbook::Sheet> sheets{
        {QStringLiteral("adressen"),
         {{QStringLiteral("Kopf"), QStringLiteral("PLZ")}, {text, QStringLiteral("01067")}}}};
    workbook::write(path, sheets);
    compareSheets(workbook::read(path), sheets);
}

// Two writes of the same sheets must give identical files, checked by the SHA-256 of both, and the
// first must still read back as written.
void TestWorkbook::sameSheetsSameBytes()
{
    QTemporaryDir dir;
    const QString first = dir.filePath(QStringLiteral("eins.xlsx"));
    const QString second = dir.filePath(QStringLiteral("zwei.xlsx"));
    workbook::write(first, trickyBook());
    QTest::qWait(1100); // a clock that moved on must not show in the bytes
    workbook::write(second, trickyBook());
    QCOMPARE(QCryptographicHash::hash(fileBytes(first), QCryptographicHash::Sha256),
             QCryptographicHash::hash(fileBytes(second), QCryptographicHash::Sha256));
    compareSheets(workbook::read(first), trickyBook());
}

// An existing file with group read and write is replaced: its permission bits survive, no
// temporary file stays beside it, and a new file gets default permissions, which the test expects
// to include reading by others.
void TestWorkbook::replacesAtomically()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    writeBytes(path, "alt");
    QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup));
    workbook::write(path, trickyBook());
    compareSheets(workbook::read(path), trickyBook());
    QCOMPARE(QFile::permissions(path) & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther),
             QFile::ReadGroup | QFile::WriteGroup);
    // QDir::Hidden makes hidden leftovers such as temporary files count too.
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mappe.xlsx")});

    const QString fresh = dir.filePath(QStringLiteral("neu.xlsx"));
    workbook::write(fresh, trickyBook());
    QVERIFY(QFile::permissions(fresh) & QFile::ReadOther);
}

void TestWorkbook::refusesWhatDoesNotFit_data()
{
    QTest::addColumn<QList<workbook::Sheet>>("sheets");
    QTest::addColumn<QString>("message");
    const QStringList header{QStringLiteral("A")};
    // A2 is the first row under the header; the count in the message uses a German thousands
    // point.
    QTest::newRow("cell too long") << QList<workbook::Sheet>{{QStringLiteral("adressen"),
                                                              {header, {QString(32768, QLatin1Char('x'))}}}}
                                   << QStringLiteral("Die Zelle A2 des Blatts „adressen“ hätte 32.768 Zeichen");
    // 32760 x's plus _x0041_ are 32767 characters, but the writer escapes the literal _x, giving
    // _x005F_x0041_, six more, so the stored cell would have 32773.
    QTest::newRow("escape makes it too long")
        << QList<workbook::Sheet>{{QStringLiteral("a"),
                                   {{QString(32760, QLatin1Char('x')) + QStringLiteral("_x0041_")}}}}
        << QStringLiteral("hätte 32.773 Zeichen");
    // An empty list is refused as well, since a workbook needs at least one sheet.
    QTest::newRow("no sheet") << QList<workbook::Sheet>{} << QStringLiteral("mindestens ein Blatt");
    QTest::newRow("bad name") << QList<workbook::Sheet>{{QStringLiteral("a/b"), {header}}}
                              << QStringLiteral("„a/b“ kann kein Blattname");
    QTest::newRow("long name") << QList<workbook::Sheet>{{QString(32, QLatin1Char('n')), {header}}}
                               << QStringLiteral("kann kein Blattname");
    // Names that differ only in case count as the same, and the message quotes the second
    // spelling.
    QTest::newRow("twice") << QList<workbook::Sheet>{{QStringLiteral("Bands"), {header}},
                                                     {QStringLiteral("bands"), {header}}}
                           << QStringLiteral("zwei Blätter namens „bands“");
}

// Whatever the refusal, the old file keeps its bytes and no other file appears in the folder.
void TestWorkbook::refusesWhatDoesNotFit()
{
    QFETCH(QList<workbook::Sheet>, sheets);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    writeBytes(path, "alt");
    try {
        workbook::write(path, sheets);
        QFAIL("written");
    } catch (const workbook::Error &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
    }
    QCOMPARE(fileBytes(path), QByteArray("alt"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mappe.xlsx")});
}

// A cancelled write must leave the old file as it was with no temporary file, and a cancelled read
// must throw as well.
void TestWorkbook::cancelledWriteLeavesNothing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    writeBytes(path, "alt");
    workbook::Sheet big{QStringLiteral("adressen"), {{QStringLiteral("Name")}}};
    for (int i = 0; i < 2000; ++i)
        big.rows.append({QString::number(i)});
    Stopper stopper;
    {
        // The Scope hands the stopper to the task only for this block; the write further down runs
        // outside any scope.
        progress::Scope scope(stopper);
        QVERIFY_THROWS_EXCEPTION(progress::Cancelled, workbook::write(path, {big}));
    }
    QCOMPARE(fileBytes(path), QByteArray("alt"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("mappe.xlsx")});

    // This full write outside any scope gives the read below a real file to cancel.
    workbook::write(path, {big});
    {
        progress::Scope scope(stopper);
        QVERIFY_THROWS_EXCEPTION(progress::Cancelled, workbook::read(path));
    }
}

void TestWorkbook::readsCellsAsTyped_data()
{
    QTest::addColumn<QByteArray>("cell");
    QTest::addColumn<QByteArray>("shared");
    QTest::addColumn<QString>("expected");
    const QByteArray none;
    // Numbers come back as their shortest plain text: 1067 without a leading zero, 12345.0 and
    // 1.2345E4 as 12345, and 0.10000000000000001 as 0.1.
    QTest::newRow("postal code as number")
        << QByteArray(R"(<c r="A1"><v>1067</v></c>)") << none << QStringLiteral("1067");
    QTest::newRow("typed n") << QByteArray(R"(<c r="A1" t="n"><v>12345</v></c>)") << none << QStringLiteral("12345");
    QTest::newRow("point zero") << QByteArray(R"(<c r="A1"><v>12345.0</v></c>)") << none << QStringLiteral("12345");
    QTest::newRow("exponent") << QByteArray(R"(<c r="A1"><v>1.0E4</v></c>)") << none << QStringLiteral("10000");
    QTest::newRow("exponent with digits")
        << QByteArray(R"(<c r="A1"><v>1.2345E4</v></c>)") << none << QStringLiteral("12345");
    QTest::newRow("long number") << QByteArray(R"(<c r="A1"><v>4930123456789</v></c>)") << none
                                 << QStringLiteral("4930123456789");
    // 21 digits are more than a double holds exactly, and they must still come back digit for
    // digit.
    QTest::newRow("longer than a double") << QByteArray(R"(<c r="A1"><v>123456789012345678901</v></c>)") << none
                                          << QStringLiteral("123456789012345678901");
    QTest::newRow("fraction") << QByteArray(R"(<c r="A1"><v>3.5</v></c>)") << none << QStringLiteral("3.5");
    QTest::newRow("binary fraction") << QByteArray(R"(<c r="A1"><v>0.10000000000000001</v></c>)") << none
                                     << QStringLiteral("0.1");
    QTest::newRow("negative") << QByteArray(R"(<c r="A1"><v>-7</v></c>)") << none << QStringLiteral("-7");
    // Boolean cells read as the German words WAHR and FALSCH.
    QTest::newRow("true") << QByteArray(R"(<c r="A1" t="b"><v>1</v></c>)") << none << QStringLiteral("WAHR");
    QTest::newRow("false") << QByteArray(R"(<c r="A1" t="b"><v>0</v></c>)") << none << QStringLiteral("FALSCH");
    // For formula cells only the cached value in <v> comes back, never the formula text.
    QTest::newRow("formula result") << QByteArray(R"(<c r="A1" t="str"><f>"a"&amp;"b"</f><v>ab</v></c>)") << none
                                    << QStringLiteral("ab");
    QTest::newRow("numeric formula") << QByteArray(R"(<c r="A1"><f>1+1</f><v>2</v></c>)") << none
                                     << QStringLiteral("2");
    QTest::newRow("inline") << QByteArray(R"(<c r="A1" t="inlineStr"><is><t xml:space="preserve"> 01067 </t></is></c>)")
                            << none << QStringLiteral(" 01067 ");
    QTest::newRow("inline runs") << QByteArray(
        R"(<c r="A1" t="inlineStr"><is><r><t>a</t></r><r><rPr><b/></rPr><t>b</t></r></is></c>)")
                                 << none << QStringLiteral("ab");
    QTest::newRow("shared") << QByteArray(R"(<c r="A1" t="s"><v>1</v></c>)")
                            << QByteArray("<si><t>null</t></si><si><t>01067</t></si>") << QStringLiteral("01067");
    // Runs join into one text, and the phonetic text in rPh is left out.
    QTest::newRow("shared runs and phonetics")
        << QByteArray(R"(<c r="A1" t="s"><v>0</v></c>)")
        << QByteArray(
               R"(<si><r><t xml:space="preserve">Halle </t></r><r><rPr><b val="true"/></rPr><t>Nord</t></r><rPh sb="0" eb="1"><t>HARE</t></rPh></si>)")
        << QStringLiteral("Halle Nord");
    // _x000D_ becomes CR and &#10; LF; _x005F_ escapes an underscore, so _x005F_x0041_ reads as
    // the literal _x0041_ while a bare _x0041_ becomes A; _xZZ41_ has no hex digits and stays as
    // written.
    QTest::newRow("escapes") << QByteArray(R"(<c r="A1" t="s"><v>0</v></c>)")
                             << QByteArray("<si><t>a_x000D_&#10;b _x005F_x0041_ _x0041_ _xZZ41_</t></si>")
                             << QStringLiteral("a\r\nb _x0041_ A _xZZ41_");
    QTest::newRow("character reference CR") << QByteArray(R"(<c r="A1" t="s"><v>0</v></c>)")
                                            << QByteArray("<si><t>a&#13;b</t></si>") << QStringLiteral("a\rb");
    QTest::newRow("date cell") << QByteArray(R"(<c r="A1" t="d"><v>2026-02-01</v></c>)") << none
                               << QStringLiteral("2026-02-01");
    // The styled empty A1 still takes a place in the row, so cell 0 is an empty string while B1
    // holds 1.
    QTest::newRow("styled empty cell") << QByteArray(R"(<c r="A1" s="3"/><c r="B1"><v>1</v></c>)") << none
                                       << QStringLiteral("");
}

// Puts the cell into row 1 of a one-sheet book and checks the first cell of the only row; value(0)
// gives an empty string if that row has no cells.
void TestWorkbook::readsCellsAsTyped()
{
    QFETCH(QByteArray, cell);
    QFETCH(QByteArray, shared);
    QFETCH(QString, expected);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    writeBytes(path, bookWith("<row r=\"1\">" + cell + "</row>", shared));
    const QList<workbook::Sheet> sheets = workbook::read(path);
    QCOMPARE(sheets.size(), 1);
    QCOMPARE(sheets[0].name, QStringLiteral("Blatt"));
    QCOMPARE(sheets[0].rows.size(), 1);
    QCOMPARE(sheets[0].rows[0].value(0), expected);
}

void TestWorkbook::gapsAndShape()
{
    // Cells and rows left out are empty; the rows have the width of the
    // widest; empty rows at the end, also ones with styled cells, go.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("mappe.xlsx"));
    // Row 1 sets the width to three columns through C1; row 2 is absent and reads empty; the
    // unnumbered row after row 3 becomes row 4, its cells without r filling A and B; row 6 holds
    // only a styled cell and row 7 only an empty string, so both are dropped.
    writeBytes(
        path,
        bookWith(
            R"(<row r="1"><c r="A1" t="inlineStr"><is><t>Name</t></is></c><c r="C1" t="inlineStr"><is><t>PLZ</t></is></c></row>
<row r="3"><c r="B3"><v>7</v></c></row>
<row><c t="inlineStr"><is><t>ohne</t></is></c><c><v>8</v></c></row>
<row r="6"><c r="D6" s="1"/></row><row r="7"><c r="A7" t="inlineStr"><is><t></t></is></c></row>)"));
    const QList<workbook::Sheet> sheets = workbook::read(path);
    QCOMPARE(sheets.size(), 1);
    const QList<QStringList> expected{{QStringLiteral("Name"), QString(), QStringLiteral("PLZ")},
                                      {QString(), QString(), QString()},
                                      {QString(), QStringLiteral("7"), QString()},
                                      {QStringLiteral("ohne"), QStringLiteral("8"), QString()}};
    QCOMPARE(sheets[0].rows, expected);

    // Our own writer: short rows come back at full width, an empty sheet
    // stays empty, an empty row inside stays.
    const QString ours = dir.filePath(QStringLiteral("ours.xlsx"));
    workbook::write(ours,
                    {{QStringLiteral("a"), {{QStringLiteral("x"), QStringLiteral("y")}, {}, {QStringLiteral("z")}}},
                     {QStringLiteral("leer"), {}}});
    const QList<workbook::Sheet> back = workbook::read(ours);
    QCOMPARE(back.size(), 2);
    // The empty row and the short row come back two cells wide, the width of the widest row.
    QCOMPARE(back[0].rows, (QList<QStringList>{{QStringLiteral("x"), QStringLiteral("y")},
                                               {QString(), QString()},
                                               {QStringLiteral("z"), QString()}}));
    QCOMPARE(back[1].name, QStringLiteral("leer"));
    QVERIFY(back[1].rows.isEmpty());
}

void TestWorkbook::calcFixtures_data()
{
    QTest::addColumn<QString>("fixture");
    // Numbers that Calc detected come back as text again: the postal code 01067 reads as 1067, and
    // the formula cell reads as its result 2.
    QTest::addColumn<QList<workbook::Sheet>>("expected");
    // Opened from typed.csv with Calc's usual detection: the postal codes,
    // the number and the booleans became numbers, =1+1 a formula.
    QTest::newRow("typed into Calc")
        << QStringLiteral("calc-typed.xlsx")
        << QList<workbook::Sheet>{
               {QStringLiteral("typed"),
                {{QStringLiteral("Name"), QStringLiteral("PLZ"), QStringLiteral("Ort"), QStringLiteral("Telefon"),
                  QStringLiteral("Zahl"), QStringLiteral("Wahr"), QStringLiteral("Formel")},
                 {QStringLiteral("Erste Halle"), QStringLiteral("1067"), QStringLiteral("Dresden"),
                  QStringLiteral("0351 1234"), QStringLiteral("3.5"), QStringLiteral("WAHR"), QStringLiteral("2")},
                 {QStringLiteral("Zweite"), QStringLiteral("12345"), QStringLiteral("Berlin"),
                  QStringLiteral("+49 30 1234"), QStringLiteral("10000"), QStringLiteral("FALSCH"),
                  QStringLiteral("-")},
                 {QStringLiteral("Dritte"), QStringLiteral("1010"), QStringLiteral("Wien"),
                  QStringLiteral("4930123456789"), QStringLiteral("12345"), QString(), QStringLiteral("@x")}}}};
    // Saved from rich.fods: rich text runs in shared strings, a cell of two
    // paragraphs, gaps, a second sheet.
    QTest::newRow("rich text") << QStringLiteral("calc-rich.xlsx")
                               << QList<workbook::Sheet>{
                                      {QStringLiteral("Adressen"),
                                       {{QStringLiteral("Name"), QStringLiteral("Zusatz"), QStringLiteral("PLZ")},
                                        {QStringLiteral("Halle Nord und Süd"),
                                         QStringLiteral("Zeile eins\n  Zeile zwei "), QStringLiteral("1067")},
                                        {QString(), QString(), QString()},
                                        {QString(), QString(), QString()},
                                        {QString(), QStringLiteral("nach Lücke"), QString()}}},
                                      {QStringLiteral("Zweites Blatt"), {{QStringLiteral("Nur Kopf")}}}};
}

void TestWorkbook::calcFixtures()
{
    QFETCH(QString, fixture);
    QFETCH(QList<workbook::Sheet>, expected);
    compareSheets(workbook::read(QDir(fixtureDir).filePath(fixture)), expected);
}

void TestWorkbook::calcResavedFixture()
{
    // Our workbook of tricky texts after Calc opened and saved it again.
    QList<workbook::Sheet> expected = trickyBook();
    for (workbook::Sheet &sheet : expected)
        sheet.rows = withLineFeeds(sheet.rows);
    // Apart from the line feeds, every tricky text, leading zeros and formula look-alikes
    // included, must survive Calc's re-save.
    compareSheets(workbook::read(QDir(fixtureDir).filePath(QStringLiteral("calc-resaved.xlsx"))), expected);
}

void TestWorkbook::brokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    QTemporaryDir dir;
    // A workbook from our own writer is the base for the truncated case; the folder goes when this
    // function ends, after its bytes are read.
    const QString good = dir.filePath(QStringLiteral("gut.xlsx"));
    workbook::write(good, trickyBook());
    const QByteArray whole = fileBytes(good);
    QTest::newRow("truncated") << whole.left(whole.size() / 2) << QStringLiteral("kein ZIP-Archiv oder unvollständig");
    QTest::newRow("empty") << QByteArray() << QStringLiteral("kein ZIP-Archiv");
    QTest::newRow("CSV") << QByteArray("Name;PLZ\r\nHalle;01067\r\n") << QStringLiteral("kein ZIP-Archiv");
    QTest::newRow("zip without workbook")
        << zipOf({{QStringLiteral("hallo.txt"), "hallo"}}) << QStringLiteral("kein Tabellendokument");
    QTest::newRow("broken workbook part") << zipOf(
        {{QStringLiteral("_rels/.rels"), rootRels}, {QStringLiteral("xl/workbook.xml"), "<workbook><sheets><sheet"}})
                                          << QStringLiteral("ist beschädigt");
    // The <c> is never closed, so the sheet XML is not well-formed.
    QTest::newRow("broken sheet") << bookWith("<row r=\"1\"><c r=\"A1\"><v>1</v></row>")
                                  << QStringLiteral("ist beschädigt");
    QTest::newRow("sheet missing") << zipOf({{QStringLiteral("_rels/.rels"), rootRels},
                                             {QStringLiteral("xl/workbook.xml"), bookXml},
                                             {QStringLiteral("xl/_rels/workbook.xml.rels"), bookRels}})
                                   << QStringLiteral("das Blatt „Blatt“ fehlt");
    // Index 5 points into an <sst> that holds no strings.
    QTest::newRow("shared string missing") << bookWith(R"(<row r="1"><c r="A1" t="s"><v>5</v></c></row>)")
                                           << QStringLiteral("verweist auf einen Text, den es nicht gibt");
    QTest::newRow("bad cell name") << bookWith(R"(<row r="1"><c r="1A"><v>5</v></c></row>)")
                                   << QStringLiteral("Zellbezeichnung „1A“ ist ungültig");
    // ZZZZZ lies beyond the last sheet column XFD, so the name is refused though it has the form
    // of letters then digits.
    QTest::newRow("cell far out") << bookWith(R"(<row r="1"><c r="ZZZZZ1"><v>5</v></c></row>)")
                                  << QStringLiteral("Zellbezeichnung „ZZZZZ1“ ist ungültig");
    // 99999999 is more than the 1048576 rows a sheet can have.
    QTest::newRow("row far out") << bookWith(R"(<row r="99999999"><c><v>5</v></c></row>)")
                                 << QStringLiteral("Zeilennummer „99999999“ ist ungültig");
    // Error cells are refused, and the message names both the cell and the part that holds it.
    QTest::newRow("error value") << bookWith(R"(<row r="1"><c r="B1" t="e"><v>#NAME?</v></c></row>)")
                                 << QStringLiteral("in Zelle B1 (Teil xl/worksheets/sheet1.xml) der Fehlerwert #NAME?");
    // Each entity repeats the one before some twenty times, so the seven &d; references would
    // expand to far more text than the file holds; the reader refuses it as damaged.
    QTest::newRow("entity bomb") << bookWith(
        "", R"(<!DOCTYPE sst [<!ENTITY a "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa">
<!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;"><!ENTITY c "&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;">
<!ENTITY d "&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;">]><si><t>&d;&d;&d;&d;&d;&d;&d;</t></si>)")
                                 << QStringLiteral("ist beschädigt");
}

// Every refusal must be a workbook::Error whose message holds the expected words and the file's
// path in native separators.
void TestWorkbook::brokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("kaputt.xlsx"));
    writeBytes(path, bytes);
    try {
        workbook::read(path);
        QFAIL("read");
    } catch (const workbook::Error &error) {
        QVERIFY2(error.message().contains(message), qPrintable(error.message()));
        QVERIFY2(error.message().contains(QDir::toNativeSeparators(path)), qPrintable(error.message()));
    }
}

void TestWorkbook::unpackedSizeIsCapped()
{
    // Eight megabytes of one cell's text pack into a few kilobytes.
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bombe.xlsx"));
    // 8 << 20 is 8388608 bytes of a, and the archive must hold them in under 100000 bytes.
    writeBytes(path, bookWith(R"(<row r="1"><c r="A1" t="inlineStr"><is><t>)" + QByteArray(8 << 20, 'a')
                              + "</t></is></c></row>"));
    QVERIFY(QFileInfo(path).size() < 100000);
    try {
        // The first ReadLimits field caps the unpacked size, here 1 << 20 bytes, reported as 1 MB;
        // with the default limits the same file reads in full.
        workbook::read(path, workbook::ReadLimits{1 << 20});
        QFAIL("read");
    } catch (const workbook::Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("entpackt sich zu mehr als 1 MB")),
                 qPrintable(error.message()));
    }
    QCOMPARE(workbook::read(path).value(0).rows.value(0).value(0).size(), 8 << 20);

    // Two cells at opposite corners of the sheet would mean 17 billion cells.
    const QString corners = dir.filePath(QStringLiteral("ecken.xlsx"));
    // A1 and XFD1048576 span 16384 columns by 1048576 rows, about 17.2 billion cells, which the
    // default limits refuse.
    writeBytes(
        corners,
        bookWith(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="1048576"><c r="XFD1048576"><v>2</v></c></row>)"));
    try {
        workbook::read(corners);
        QFAIL("read");
    } catch (const workbook::Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("hat zu viele Zellen")), qPrintable(error.message()));
    }
    // A1 and E2 make two rows five columns wide, 10 cells: a cell cap of 10 reads them and 9 is
    // refused, so the cap counts rows times the widest row.
    writeBytes(corners, bookWith(R"(<row r="1"><c r="A1"><v>1</v></c></row><row r="2"><c r="E2"><v>2</v></c></row>)"));
    QCOMPARE(workbook::read(corners, workbook::ReadLimits{qint64(1) << 30, 10}).value(0).rows.size(), 2);
    QVERIFY_THROWS_EXCEPTION(workbook::Error, workbook::read(corners, workbook::ReadLimits{qint64(1) << 30, 9}));

    try {
        // A file that doesn't exist is also reported through workbook::Error.
        workbook::read(dir.filePath(QStringLiteral("fehlt.xlsx")));
        QFAIL("read");
    } catch (const workbook::Error &error) {
        QVERIFY2(error.message().contains(QStringLiteral("gibt es nicht")), qPrintable(error.message()));
    }
}

QTEST_GUILESS_MAIN(TestWorkbook)
#include "tst_workbook.moc"
