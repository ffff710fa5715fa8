// The settings file "Tourbuch.Ini": format rules of the reader and
// writer, the fourteen settings, window placements.
//
// The test runs on the offscreen platform with one screen of 1024 x 768
// pixels (the plugin's "configfile" option, set in main below).

#include "app/Globals.h"
#include "app/IniFile.h"
#include "SmallFilesystem.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <memory>

namespace {

// Must match the screen size written into the offscreen configuration in main. initTestCase checks
// it, and the placement rows derive their clamped coordinates from 1024 and 768.
constexpr int ScreenWidth = 1024;
constexpr int ScreenHeight = 768;

// Returns an empty array when the file cannot be opened, so an absent file and an empty file
// compare the same here. The write tests rely on the expected bytes to tell them apart.
QByteArray readBytes(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return f.readAll();
}

// Truncate discards earlier contents so the file holds exactly these bytes. On failure QVERIFY and
// QCOMPARE return only from this helper, and the calling test records the failure.
void writeBytes(const QString &fileName, const QByteArray &bytes)
{
    QFile f(fileName);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Lets test data name characters above 0x7F by their byte values, independent of the source file's
// own encoding.
QString latin(const char *s)
{
    return QString::fromLatin1(s);
}

// A sizeable top-level window and a fixed-size dialog.
std::unique_ptr<QWidget> sizeableWindow()
{
    // The 300 x 200 size is only a starting value; the placement tests expect LoadWindowPlacement
    // to replace it. The window is never shown here.
    auto w = std::make_unique<QWidget>();
    w->resize(300, 200);
    return w;
}

// A fixed size makes the minimum equal the maximum in both directions, which is the case
// isSizeable reports as not sizeable. The 320 x 240 size recurs in the expected dialog rectangles.
std::unique_ptr<QDialog> fixedDialog()
{
    auto d = std::make_unique<QDialog>();
    d->setFixedSize(320, 240);
    return d;
}

} // namespace

// QTest runs each private slot between init and cleanup, so every test gets its own empty
// temporary directory as Globals::ProgramDir and sees no settings file left by another test.
class TestSettings : public QObject {
    Q_OBJECT

private:
    // Created anew in init and dropped in cleanup; dropping it removes the directory with the
    // settings file in it.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Derived from Globals::ProgramDir at each call, so it follows whatever directory a test
    // assigns, such as a missing subdirectory or the small file system.
    QString iniName() const { return Globals::settingsFileName(); }
    // Writes raw bytes, line ends and single-byte characters included, so the reader sees exactly
    // what a row specifies.
    void setIni(const QByteArray &bytes) { writeBytes(iniName(), bytes); }

private slots:
    // Runs once before all tests. A wrong screen size would otherwise show up only as puzzling
    // clamping results in the placement rows.
    void initTestCase()
    {
        // Reports a missing or wrongly sized primary screen here, before the placement tests
        // depend on it.
        const QScreen *screen = QGuiApplication::primaryScreen();
        QVERIFY(screen);
        QCOMPARE(screen->geometry().size(), QSize(ScreenWidth, ScreenHeight));
    }

    // Order matters: resetProgramState empties ProgramDir along with the other globals, so the
    // directory is assigned afterwards. The trailing slash is needed because the file name is
    // appended directly, as the settingsFileName test expects.
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
        Globals::resetProgramState();
        Globals::ProgramDir = m_dir->path() + QLatin1Char('/');
    }

    void cleanup()
    {
        // A test may have made the file read-only; the directory must still go.
        QFile::setPermissions(iniName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        // Must come after the permissions are restored, since deleting the temporary directory
        // also deletes the settings file inside it.
        m_dir.reset();
    }

    // ------------------------------------------------------------ globals

    void valuesBeforeTheyAreSet()
    {
        // One member of each group gets a nonzero value. The chained assignments set two globals
        // at once, so the checks below can see resetProgramState clear them.
        Globals::ProgramDir = QStringLiteral("x/");
        Globals::AddressTotal = 5;
        Globals::NotesOnTop = Globals::Filter.allPLZ = true;
        Globals::Filter.plzTo = Globals::MarginBottom = 7;
        // Expected to bring every global back to zero, false or empty, the state LoadSettings
        // later starts from.
        Globals::resetProgramState();
        QVERIFY(Globals::ProgramDir.isEmpty());
        QCOMPARE(Globals::AddressTotal, 0);
        QVERIFY(!Globals::NotesOnTop && !Globals::TextOnTop && !Globals::PictureOnTop);
        QVERIFY(!Globals::Filter.allATyp && !Globals::Filter.allRaum && !Globals::Filter.allStil
                && !Globals::Filter.allLoka && !Globals::Filter.allPLZ);
        QCOMPARE(Globals::Filter.plzFrom, 0);
        QCOMPARE(Globals::Filter.plzTo, 0);
        // One comparison covers all four margins; with MarginBottom set to 7 above, a reset that
        // left it would make the sum 7.
        QCOMPARE(Globals::MarginLeft + Globals::MarginRight + Globals::MarginTop + Globals::MarginBottom, 0);
    }

    // ProgramDir ends in a slash, so the expected name is the directory, a slash, and Tourbuch.Ini
    // in exactly this spelling.
    void settingsFileName() { QCOMPARE(Globals::settingsFileName(), m_dir->path() + QStringLiteral("/Tourbuch.Ini")); }

    // ------------------------------------------------------------ reading

    void readString_data()
    {
        // Each row holds raw file bytes and the section and key to look up. Rows expecting dflt
        // pass only if readString found nothing and returned its "<default>" fallback.
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");

        const QString dflt = QStringLiteral("<default>");
        QTest::newRow("plain") << QByteArray("[A]\r\nk=v\r\n") << "A"
                               << "k"
                               << "v";
        // Blanks and tabs around key and value are dropped; the blank inside "some value" stays.
        QTest::newRow("blanks trimmed") << QByteArray("[A]\r\n  k \t=  some value \t \r\n") << "A"
                                        << "k"
                                        << "some value";
        // Blanks outside and inside the brackets are ignored when matching the section name.
        QTest::newRow("blanks around section name") << QByteArray("  [ A ]  \r\nk=v\r\n") << "A"
                                                    << "k"
                                                    << "v";
        QTest::newRow("section case-insensitive") << QByteArray("[Hauptfenster]\r\nk=v\r\n") << "HAUPTFENSTER"
                                                  << "k"
                                                  << "v";
        // Key matching ignores case, but the inner blank is part of the key and must match.
        QTest::newRow("key case-insensitive") << QByteArray("[A]\r\nPOSITION x=v\r\n") << "A"
                                              << "Position X"
                                              << "v";
        QTest::newRow("empty value") << QByteArray("[A]\r\nk=\r\n") << "A"
                                     << "k"
                                     << "";
        // Only the first equals sign separates key from value; later ones belong to the value.
        QTest::newRow("value with =") << QByteArray("[A]\r\nk=a=b\r\n") << "A"
                                      << "k"
                                      << "a=b";
        // Surrounding double quotes are removed, and the blanks inside them are kept, unlike
        // blanks around an unquoted value.
        QTest::newRow("quotes stripped") << QByteArray("[A]\r\nk=\" x \"\r\n") << "A"
                                         << "k"
                                         << " x ";
        QTest::newRow("LF lines") << QByteArray("[A]\nk=v\n") << "A"
                                  << "k"
                                  << "v";
        QTest::newRow("no final line end") << QByteArray("[A]\r\nk=v") << "A"
                                           << "k"
                                           << "v";
        // The same key in two sections; the lookup must stop at the section asked for.
        QTest::newRow("key in other section") << QByteArray("[A]\r\nk=a\r\n[B]\r\nk=b\r\n") << "B"
                                              << "k"
                                              << "b";
        // With duplicate keys the first line wins; the writer's tests replace that same first
        // line.
        QTest::newRow("first of duplicate keys") << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << "A"
                                                 << "k"
                                                 << "1";
        QTest::newRow("missing key") << QByteArray("[A]\r\nx=v\r\n") << "A"
                                     << "k" << dflt;
        QTest::newRow("missing section") << QByteArray("[B]\r\nk=v\r\n") << "A"
                                         << "k" << dflt;
        // A key above the first section header belongs to no section, so it is not found under A.
        QTest::newRow("key before any section") << QByteArray("k=v\r\n[A]\r\n") << "A"
                                                << "k" << dflt;
        // A line starting with a semicolon is a comment, so even asking for the key ";k" finds
        // nothing.
        QTest::newRow("comment is no key") << QByteArray("[A]\r\n;k=v\r\n") << "A"
                                           << ";k" << dflt;
        // An empty QByteArray still creates the file, with zero bytes, unlike the readMissing test
        // where there is no file at all.
        QTest::newRow("empty file") << QByteArray() << "A"
                                    << "k" << dflt;
        // Each byte is one Windows-1252 character, so 0x80 reads as U+20AC. The section is asked
        // for with \xD6 where the file has \xF6, so case-insensitive matching must also cover
        // letters above 0x7F.
        QTest::newRow("Windows-1252") << QByteArray("[Gr\xF6\xDF"
                                                    "e]\r\nMa\xDF=\x80 \xE4\r\n")
                                      << latin("GR\xD6\xDF"
                                               "E")
                                      << latin("ma\xDF") << QString(QChar(0x20AC)) + latin(" \xE4");
        // Values are capped at 2047 characters. A value of exactly 2047 survives whole, while the
        // next row's value of 2049 characters (exact plus "yz") keeps only the first 2047.
        const QByteArray exact(2047, 'x');
        QTest::newRow("2047 characters kept") << QByteArray("[A]\r\nk=" + exact + "\r\n") << "A"
                                              << "k" << QString::fromLatin1(exact);
        QTest::newRow("2048 characters cut to 2047") << QByteArray("[A]\r\nk=" + exact + "yz\r\n") << "A"
                                                     << "k" << QString::fromLatin1(exact);
    }

    void readString()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        setIni(file);
        // A new IniFile is built after the bytes are written, so each row reads the file as set up
        // for it.
        QCOMPARE(IniFile(iniName()).readString(section, key, QStringLiteral("<default>")), expected);
    }

    void readInteger_data()
    {
        // Each value is written after "PLZ von=" in section FILTER. dflt, -77, marks the rows
        // where parsing must fail and readInteger must fall back.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<int>("expected");

        const int dflt = -77;
        QTest::newRow("decimal") << QByteArray("12345") << 12345;
        QTest::newRow("zero") << QByteArray("0") << 0;
        QTest::newRow("negative") << QByteArray("-42") << -42;
        QTest::newRow("plus sign") << QByteArray("+42") << 42;
        QTest::newRow("leading zeros") << QByteArray("007") << 7;
        QTest::newRow("blanks around") << QByteArray("  99  ") << 99;
        // "$" introduces hexadecimal with digits in either case: "$fF" is 15*16+15 = 255, and
        // "0XAb" in the next rows is 10*16+11 = 171.
        QTest::newRow("$ hex") << QByteArray("$10") << 16;
        QTest::newRow("$ hex letters") << QByteArray("$fF") << 255;
        // The sign comes before the prefix: "-$10" is -(16).
        QTest::newRow("negative $ hex") << QByteArray("-$10") << -16;
        QTest::newRow("0x hex") << QByteArray("0x10") << 16;
        QTest::newRow("0X hex") << QByteArray("0XAb") << 171;
        // Hexadecimal text is taken as a 32-bit pattern: $FFFFFFFF gives -1, while $100000000
        // needs 33 bits and falls back to the default.
        QTest::newRow("$FFFFFFFF is -1") << QByteArray("$FFFFFFFF") << -1;
        QTest::newRow("largest") << QByteArray("2147483647") << 2147483647;
        // Written as -2147483647 - 1 because the literal 2147483648 does not fit in an int.
        QTest::newRow("smallest") << QByteArray("-2147483648") << int(-2147483647 - 1);
        // A prefix or sign with no digits after it is not a number.
        QTest::newRow("0x alone") << QByteArray("0x") << dflt;
        QTest::newRow("$ alone") << QByteArray("$") << dflt;
        QTest::newRow("sign alone") << QByteArray("-") << dflt;
        QTest::newRow("empty") << QByteArray("") << dflt;
        // The whole trimmed text must be the number; leftover letters, an inner blank or a decimal
        // point all give the default.
        QTest::newRow("trailing letters") << QByteArray("12abc") << dflt;
        QTest::newRow("inner blank") << QByteArray("1 2") << dflt;
        // Without "$" or "0x", hex letters are not digits.
        QTest::newRow("hex digits without prefix") << QByteArray("1F") << dflt;
        QTest::newRow("bad hex digit") << QByteArray("$1G") << dflt;
        QTest::newRow("decimal point") << QByteArray("1.5") << dflt;
        // One above the int maximum is rejected rather than wrapped.
        QTest::newRow("overflow") << QByteArray("2147483648") << dflt;
        QTest::newRow("hex overflow") << QByteArray("$100000000") << dflt;
        QTest::newRow("text") << QByteArray("ja") << dflt;
    }

    void readInteger()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, expected);
        // The row's bytes are spliced into the line unchanged, blanks included, so trimming is
        // tested by the reader.
        setIni("[FILTER]\r\nPLZ von=" + value + "\r\n");
        QCOMPARE(IniFile(iniName()).readInteger(QStringLiteral("FILTER"), QStringLiteral("PLZ von"), -77), expected);
    }

    void readMissing()
    {
        // Built for a file that does not exist. Every typed read then returns the default it was
        // given.
        const IniFile ini(iniName());
        QVERIFY(!QFile::exists(iniName()));
        QCOMPARE(ini.readString(QStringLiteral("A"), QStringLiteral("k"), QStringLiteral("d")), QStringLiteral("d"));
        QCOMPARE(ini.readInteger(QStringLiteral("A"), QStringLiteral("k"), 17), 17);
        // Both boolean defaults are tried, so a missing key cannot pass by matching a fixed
        // fallback.
        QCOMPARE(ini.readBool(QStringLiteral("A"), QStringLiteral("k"), true), true);
        QCOMPARE(ini.readBool(QStringLiteral("A"), QStringLiteral("k"), false), false);
        QVERIFY(!QFile::exists(iniName())); // reading never creates the file
    }

    void readBool_data()
    {
        // In the numeric rows the default is the opposite of the expected result, which proves the
        // value was read. Any integer other than 0, negative included, is true; text that is not
        // an integer leaves the default.
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        QTest::newRow("0") << QByteArray("0") << true << false;
        QTest::newRow("1") << QByteArray("1") << false << true;
        QTest::newRow("-1") << QByteArray("-1") << false << true;
        QTest::newRow("2") << QByteArray("2") << false << true;
        QTest::newRow("text, default true") << QByteArray("nein") << true << true;
        QTest::newRow("text, default false") << QByteArray("ja") << false << false;
    }

    void readBool()
    {
        QFETCH(QByteArray, value);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        setIni("[TEXTE]\r\nImmer im Vordergrund=" + value + "\r\n");
        QCOMPARE(
            IniFile(iniName()).readBool(QStringLiteral("TEXTE"), QStringLiteral("Immer im Vordergrund"), defaultValue),
            expected);
    }

    // ------------------------------------------------------------ writing

    void write_data()
    {
        // exists=false leaves the file absent; after holds the exact bytes expected once
        // writeString has run.
        QTest::addColumn<bool>("exists");
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");

        // A file created from scratch gets CR LF line ends.
        QTest::newRow("new file: CR LF") << false << QByteArray() << "FILTER"
                                         << "PLZ von"
                                         << "1" << QByteArray("[FILTER]\r\nPLZ von=1\r\n");
        QTest::newRow("empty file") << true << QByteArray() << "A"
                                    << "k"
                                    << "v" << QByteArray("[A]\r\nk=v\r\n");
        // Only the first "k=" line of A is rewritten. Comments, the line without an equals sign, "
        // x = 1 ", blank lines and bytes that are not text stay byte for byte, and ";k=comment" is
        // not taken for key k.
        QTest::newRow("replace, other lines byte-identical")
            << true
            << QByteArray("; Kommentar\r\n  odd line without equals  \r\n[A]\r\n x = 1 \r\n"
                          "k=old\r\n;k=comment\r\n\r\n[B]\r\nk=b\r\n\x01\xFF garbage\r\n")
            << "A"
            << "k"
            << "new"
            << QByteArray("; Kommentar\r\n  odd line without equals  \r\n[A]\r\n x = 1 \r\n"
                          "k=new\r\n;k=comment\r\n\r\n[B]\r\nk=b\r\n\x01\xFF garbage\r\n");
        // Header and key keep the file's spelling, but the line is rebuilt as key=value: "
        // position x = 5" becomes "position x=7", losing its blanks.
        QTest::newRow("replace, case-insensitive, file's spelling kept")
            << true << QByteArray("[hauptfenster]\r\n  position x = 5\r\nHoehe=3\r\n") << "HAUPTFENSTER"
            << "Position X"
            << "7" << QByteArray("[hauptfenster]\r\nposition x=7\r\nHoehe=3\r\n");
        QTest::newRow("replace first of duplicates") << true << QByteArray("[A]\r\nk=1\r\nk=2\r\n") << "A"
                                                     << "k"
                                                     << "3" << QByteArray("[A]\r\nk=3\r\nk=2\r\n");
        // The rewritten line keeps the file's LF line end.
        QTest::newRow("replace in LF file") << true << QByteArray("[A]\nk=1\n[B]\n") << "A"
                                            << "k"
                                            << "2" << QByteArray("[A]\nk=2\n[B]\n");
        // A last line without a line end stays without one; section and key are passed in the
        // other case.
        QTest::newRow("replace line without final end") << true << QByteArray("[A]\r\nk=1") << "a"
                                                        << "K"
                                                        << "2" << QByteArray("[A]\r\nk=2");
        // A new key goes after the last key line of its section, before the blank lines that
        // separate it from the next section.
        QTest::newRow("add key after last key, before blank lines")
            << true << QByteArray("[A]\r\nx=1\r\ny=2\r\n\r\n\r\n[B]\r\nz=3\r\n") << "A"
            << "k"
            << "v" << QByteArray("[A]\r\nx=1\r\ny=2\r\nk=v\r\n\r\n\r\n[B]\r\nz=3\r\n");
        // "b" finds section B; as the last section, the new key is appended after z=3.
        QTest::newRow("add key to last section") << true << QByteArray("[A]\r\nx=1\r\n[B]\r\nz=3\r\n") << "b"
                                                 << "k"
                                                 << "v" << QByteArray("[A]\r\nx=1\r\n[B]\r\nz=3\r\nk=v\r\n");
        // In a section with no keys the new line follows the header directly, ahead of the blank
        // line.
        QTest::newRow("add key to empty section") << true << QByteArray("[A]\r\n\r\n[B]\r\n") << "A"
                                                  << "k"
                                                  << "v" << QByteArray("[A]\r\nk=v\r\n\r\n[B]\r\n");
        QTest::newRow("add key to LF file") << true << QByteArray("[A]\nx=1\n\n") << "A"
                                            << "k"
                                            << "v" << QByteArray("[A]\nx=1\nk=v\n\n");
        // A missing final line end is added to the last line before the new key line, which gets
        // one too.
        QTest::newRow("add key after last line without end") << true << QByteArray("[A]\r\nx=1") << "A"
                                                             << "k"
                                                             << "v" << QByteArray("[A]\r\nx=1\r\nk=v\r\n");
        // An unknown section is appended at the very end, after trailing blank lines, with its
        // header and the key.
        QTest::newRow("add section at end") << true << QByteArray("[A]\r\nx=1\r\n\r\n") << "B"
                                            << "k"
                                            << "v" << QByteArray("[A]\r\nx=1\r\n\r\n[B]\r\nk=v\r\n");
        // New section lines use LF, like the rest of this file.
        QTest::newRow("add section to LF file") << true << QByteArray("[A]\nx=1\n") << "B"
                                                << "k"
                                                << "v" << QByteArray("[A]\nx=1\n[B]\nk=v\n");
        QTest::newRow("add section after last line without end") << true << QByteArray("[A]\r\nx=1") << "B"
                                                                 << "k"
                                                                 << "v" << QByteArray("[A]\r\nx=1\r\n[B]\r\nk=v\r\n");
        // Text is written as single Windows-1252 bytes, U+20AC as 0x80, and the new section and
        // key keep the spelling passed in.
        QTest::newRow("Windows-1252 single bytes") << true << QByteArray("[A]\r\nx=\xE4\r\n")
                                                   << latin("Gr\xF6\xDF"
                                                            "e")
                                                   << latin("Ma\xDF") << QString(QChar(0x20AC)) + latin("\xFC")
                                                   << QByteArray("[A]\r\nx=\xE4\r\n[Gr\xF6\xDF"
                                                                 "e]\r\nMa\xDF=\x80\xFC\r\n");
    }

    void write()
    {
        QFETCH(bool, exists);
        QFETCH(QByteArray, before);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        // For the new-file row nothing is written first, so writeString itself must create the
        // file.
        if (exists)
            setIni(before);
        IniFile ini(iniName());
        ini.writeString(section, key, value);
        QCOMPARE(readBytes(iniName()), after);
        // Reading back through the same IniFile object checks that it sees its own write.
        QCOMPARE(ini.readString(section, key, QStringLiteral("<default>")), value);
    }

    void writeInteger_data()
    {
        QTest::addColumn<int>("value");
        QTest::addColumn<QByteArray>("text");
        // Integers are written in plain decimal, never in the hex forms the reader accepts; the
        // smallest int is written in full.
        QTest::newRow("0") << 0 << QByteArray("0");
        QTest::newRow("positive") << 99999 << QByteArray("99999");
        QTest::newRow("negative") << -12 << QByteArray("-12");
        QTest::newRow("smallest") << int(-2147483647 - 1) << QByteArray("-2147483648");
    }

    void writeInteger()
    {
        QFETCH(int, value);
        QFETCH(QByteArray, text);
        IniFile ini(iniName());
        ini.writeInteger(QStringLiteral("A"), QStringLiteral("k"), value);
        QCOMPARE(readBytes(iniName()), QByteArray("[A]\r\nk=" + text + "\r\n"));
        // The default 1 differs from every row's value, so a failed read cannot pass.
        QCOMPARE(ini.readInteger(QStringLiteral("A"), QStringLiteral("k"), 1), value);
    }

    void writeBool()
    {
        IniFile ini(iniName());
        ini.writeBool(QStringLiteral("A"), QStringLiteral("t"), true);
        ini.writeBool(QStringLiteral("A"), QStringLiteral("f"), false);
        // Booleans are stored as 1 and 0, and the second key is added after the first in the same
        // section.
        QCOMPARE(readBytes(iniName()), QByteArray("[A]\r\nt=1\r\nf=0\r\n"));
    }

    // The section name also serves as the key, so the byte check shows both name and value written
    // one byte per character, and the read-back in upper case exercises case-insensitive matching
    // of those letters.
    void umlautRoundTrip()
    {
        const QString section = latin("Gr\xF6\xDF"
                                      "e");
        const QString value = latin("\xC4rger \xFC"
                                    "ber Stra\xDF"
                                    "en");
        IniFile ini(iniName());
        ini.writeString(section, section, value);
        const QByteArray bytes = readBytes(iniName());
        QCOMPARE(bytes, QByteArray("[Gr\xF6\xDF"
                                   "e]\r\nGr\xF6\xDF"
                                   "e=\xC4rger \xFC"
                                   "ber Stra\xDF"
                                   "en\r\n"));
        QCOMPARE(ini.readString(latin("GR\xD6\xDF"
                                      "E"),
                                section, QString()),
                 value);
    }

    // ------------------------------------------------------------ write failures

    void readOnlyFile()
    {
        const QByteArray before("[A]\r\nk=1\r\n");
        setIni(before);
        // Read permission only, so writing must fail (the check assumes the process cannot bypass
        // file permissions).
        QVERIFY(
            QFile::setPermissions(iniName(), QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
        // The message embeds the file name with native separators, so it carries backslashes on
        // Windows.
        const QString expected =
            QStringLiteral("nach %1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(iniName()));
        try {
            IniFile(iniName()).writeInteger(QStringLiteral("A"), QStringLiteral("k"), 2);
            // Reached only when no exception was thrown; QFAIL ends the test there.
            QFAIL("no error");
        } catch (const SettingsWriteError &e) {
            QCOMPARE(e.message(), expected);
            // message() and what() must carry the same text.
            QCOMPARE(QString::fromStdString(e.what()), expected);
        }
        // The failed write must leave the file byte-identical.
        QCOMPARE(readBytes(iniName()), before);
        // Reading still works.
        QCOMPARE(IniFile(iniName()).readInteger(QStringLiteral("A"), QStringLiteral("k"), 0), 1);
    }

    void directoryMissing()
    {
        // Points ProgramDir at a subdirectory that does not exist; writing must throw rather than
        // create it.
        Globals::ProgramDir = m_dir->path() + QStringLiteral("/nicht da/");
        QVERIFY_THROWS_EXCEPTION(SettingsWriteError,
                                 Globals::WriteSettingInt(QStringLiteral("A"), QStringLiteral("k"), 1));
        // Repeats the failing write, since QVERIFY_THROWS_EXCEPTION does not expose the caught
        // exception's message.
        try {
            Globals::WriteSettingInt(QStringLiteral("A"), QStringLiteral("k"), 1);
        } catch (const SettingsWriteError &e) {
            QCOMPARE(e.message(), QStringLiteral("nach %1 kann nicht geschrieben werden")
                                      .arg(QDir::toNativeSeparators(Globals::settingsFileName())));
        }
        // Returns the default, so the failed writes created no file.
        QCOMPARE(Globals::ReadSettingInt(QStringLiteral("A"), QStringLiteral("k"), 4), 4);
    }

    void saveSettingsStopsAtFirstFailure()
    {
        setIni(QByteArray("[X]\r\n"));
        // With only owner read permission the first write of SaveSettings fails.
        QFile::setPermissions(iniName(), QFileDevice::ReadOwner);
        // Makes at least one saved value differ from any default, so SaveSettings has something to
        // write.
        Globals::NotesOnTop = true;
        QVERIFY_THROWS_EXCEPTION(SettingsWriteError, Globals::SaveSettings());
        // SaveSettings passes the SettingsWriteError on, and the file still holds only its
        // original bytes.
        QCOMPARE(readBytes(iniName()), QByteArray("[X]\r\n"));
    }

    // A write that cannot be completed leaves the old file as it was and
    // says so; the old file of a full disk must not end up empty.
    void writeFailureKeepsOldFile_data()
    {
        QTest::addColumn<QString>("fixture");
        QTest::newRow("full disk") << "space";
        QTest::newRow("full inode table") << "inodes";
        QTest::newRow("read-only file system") << "read-only";
    }

    void writeFailureKeepsOldFile()
    {
        QFETCH(QString, fixture);
        // The arguments are passed as shown; when the file system cannot be mounted the test is
        // skipped rather than failed.
        SmallFilesystem fs(256, 64);
        if (!fs.available())
            QSKIP("a small file system needs root to be mounted");
        Globals::ProgramDir = fs.path();
        // Holds a user comment, and with the 2000-character key line the file runs past 2000
        // bytes, so a lost or truncated file would show in the byte comparisons below.
        QByteArray before("[FILTER]\r\nPLZ von=10\r\n; a comment the user wrote\r\n");
        before += QByteArray("[X]\r\n") + QByteArray(2000, 'k') + "=1\r\n";
        setIni(before);
        // The fixture is applied after the file exists, so only the later rewrite meets the full
        // or read-only file system.
        if (fixture == "space")
            fs.fillSpace();
        else if (fixture == "inodes")
            fs.fillInodes();
        else
            QVERIFY(fs.remountReadOnly());
        // Loading must still work on the crippled file system; changing plzFrom then gives
        // SaveSettings a value that differs from the file.
        Globals::LoadSettings();
        Globals::Filter.plzFrom = 4711;
        try {
            Globals::SaveSettings();
            QFAIL("no error");
        } catch (const SettingsWriteError &e) {
            QCOMPARE(e.message(),
                     QStringLiteral("nach %1 kann nicht geschrieben werden").arg(QDir::toNativeSeparators(iniName())));
        }
        // The failed save must leave the original bytes, comment included.
        QCOMPARE(readBytes(iniName()), before);
        // A single-key write through Globals must fail the same way and leave the file untouched.
        QVERIFY_THROWS_EXCEPTION(
            SettingsWriteError,
            Globals::WriteSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 300));
        QCOMPARE(readBytes(iniName()), before);
        // Hidden files are listed too, so any leftover file whose name starts with Tourbuch.Ini,
        // besides the settings file itself, makes this fail.
        QCOMPARE(QDir(fs.path()).entryList({QStringLiteral("Tourbuch.Ini*")}, QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("Tourbuch.Ini")});
    }

    // A settings file of many megabytes is read and written whole, once per
    // operation: every other line stays as it was, the values land where
    // they belong.
    void largeFile()
    {
        // Builds 100000 two-line sections, each with a key containing the byte 0xFC, between the
        // window section at the head and FILTER at the tail.
        QByteArray junk;
        for (int i = 0; i < 100000; ++i)
            junk += "[Abschnitt " + QByteArray::number(i)
                    + "]\r\nSchl\xFC"
                      "ssel=Wert "
                    + QByteArray::number(i) + "\r\n";
        const QByteArray head("[HAUPTFENSTER]\r\nPosition X=40\r\n");
        const QByteArray tail("[FILTER]\r\nPLZ von=10\r\n; Ende\r\n");
        setIni(head + junk + tail);
        // plzFrom comes from the last section of the file; plzTo, absent, takes its default of
        // 99999.
        Globals::LoadSettings();
        QCOMPARE(Globals::Filter.plzFrom, 10);
        QCOMPARE(Globals::Filter.plzTo, 99999);
        auto w = sizeableWindow();
        Globals::LoadWindowPlacement(QStringLiteral("HAUPTFENSTER"), w.get(), 12, 9, 634, 342);
        // X comes from the file (40) and Y from the default (9); 40 + 634 = 674 fits the
        // 1024-pixel screen, so nothing is clamped.
        QCOMPARE(w->frameGeometry().topLeft(), QPoint(40, 9));
        Globals::Filter.plzFrom = 4711;
        // Both saves rewrite the same large file; the checks below find the results of both in it.
        Globals::SaveSettings();
        Globals::SaveWindowPlacement(QStringLiteral("HAUPTFENSTER"), w.get());
        const QByteArray after = readBytes(iniName());
        // Position Y, Breite and Hoehe are new keys, so they must land after Position X inside the
        // first section, before the first junk section.
        QVERIFY2(after.startsWith("[HAUPTFENSTER]\r\nPosition X=40\r\nPosition Y=9\r\nBreite=634\r\nHoehe=342\r\n"
                                  "[Abschnitt 0]\r\n"),
                 after.left(120).constData());
        // The whole junk block, every byte, must survive both rewrites.
        QVERIFY(after.contains(junk));
        QVERIFY(after.contains("[FILTER]\r\nPLZ von=4711\r\n"));
        // The last junk section is still readable at the far end of the file.
        QCOMPARE(IniFile(iniName()).readString(QStringLiteral("Abschnitt 99999"), latin("Schl\xFCssel"), QString()),
                 QStringLiteral("Wert 99999"));
    }

    // ------------------------------------------------------------ the fourteen settings

    void loadSettingsDefaults()
    {
        // Starts with no file, so every value below is LoadSettings' own default: booleans true,
        // postal code range 1 to 99999, margins 5.
        QVERIFY(!QFile::exists(iniName()));
        Globals::LoadSettings();
        QVERIFY(Globals::NotesOnTop);
        QVERIFY(Globals::TextOnTop);
        QVERIFY(Globals::PictureOnTop);
        QVERIFY(Globals::Filter.allATyp);
        QVERIFY(Globals::Filter.allRaum);
        QVERIFY(Globals::Filter.allStil);
        QVERIFY(Globals::Filter.allLoka);
        QVERIFY(Globals::Filter.allPLZ);
        QCOMPARE(Globals::Filter.plzFrom, 1);
        QCOMPARE(Globals::Filter.plzTo, 99999);
        QCOMPARE(Globals::MarginLeft, 5);
        QCOMPARE(Globals::MarginRight, 5);
        QCOMPARE(Globals::MarginTop, 5);
        QCOMPARE(Globals::MarginBottom, 5);
        // Loading must not create the file, even with every value defaulted.
        QVERIFY(!QFile::exists(iniName())); // nothing written at start-up
        // A key LoadSettings does not handle also falls back to the caller's default.
        QCOMPARE(Globals::ReadSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 200),
                 200);
    }

    void loadSettingsFromFile()
    {
        // Section "[filter]" and key "plz VON" differ in case and still match; "0x10" reads as 16;
        // "kaputt" is not a number, so Alle Lokaltypen keeps its default; missing sections and
        // keys default as well.
        setIni("[TEXTE]\r\nImmer im Vordergrund=0\r\n"
               "[filter]\r\nplz VON=0x10\r\nPLZ bis=500\r\nAlle PLZ=0\r\nAlle Lokaltypen=kaputt\r\n"
               "[DRUCKER]\r\nRand links=0\r\nRand rechts=500\r\nRand oben=-3\r\n");
        Globals::LoadSettings();
        QVERIFY(Globals::NotesOnTop);
        QVERIFY(!Globals::TextOnTop);
        QVERIFY(Globals::PictureOnTop);
        QVERIFY(Globals::Filter.allATyp);
        QVERIFY(Globals::Filter.allLoka); // not a number: default
        QVERIFY(!Globals::Filter.allPLZ);
        QCOMPARE(Globals::Filter.plzFrom, 16);
        QCOMPARE(Globals::Filter.plzTo, 500);
        // Margins are taken as read: 0, 500 and -3 are all accepted.
        QCOMPARE(Globals::MarginLeft, 0); // no checks
        QCOMPARE(Globals::MarginRight, 500);
        QCOMPARE(Globals::MarginTop, -3);
        QCOMPARE(Globals::MarginBottom, 5);
    }

    void saveSettingsFormatAndOrder()
    {
        // Adjacent booleans alternate, so writing a value under a neighbouring key would change
        // the expected bytes.
        Globals::NotesOnTop = true;
        Globals::TextOnTop = false;
        Globals::PictureOnTop = true;
        Globals::Filter.allATyp = false;
        Globals::Filter.allRaum = true;
        Globals::Filter.allStil = false;
        Globals::Filter.allLoka = true;
        Globals::Filter.allPLZ = false;
        Globals::Filter.plzFrom = 10000;
        Globals::Filter.plzTo = 39999;
        Globals::MarginLeft = 10;
        Globals::MarginRight = -1;
        Globals::MarginTop = 0;
        Globals::MarginBottom = 25;
        Globals::SaveSettings();
        // A new file holds five sections in a fixed order, each key in a fixed order, booleans as
        // 1 or 0.
        QCOMPARE(readBytes(iniName()), QByteArray("[NOTIZEN]\r\nImmer im Vordergrund=1\r\n"
                                                  "[TEXTE]\r\nImmer im Vordergrund=0\r\n"
                                                  "[BILDER]\r\nImmer im Vordergrund=1\r\n"
                                                  "[FILTER]\r\nAlle Adresstypen=0\r\nAlle Grossraeume=1\r\n"
                                                  "Alle Stilrichtungen=0\r\nAlle Lokaltypen=1\r\nAlle PLZ=0\r\n"
                                                  "PLZ von=10000\r\nPLZ bis=39999\r\n"
                                                  "[DRUCKER]\r\nRand links=10\r\nRand rechts=-1\r\nRand oben=0\r\n"
                                                  "Rand unten=25\r\n"));

        // Reset empties ProgramDir too, so it is set again before reloading, as init does.
        Globals::resetProgramState();
        Globals::ProgramDir = m_dir->path() + QLatin1Char('/');
        Globals::LoadSettings();
        QVERIFY(Globals::NotesOnTop && !Globals::TextOnTop && Globals::PictureOnTop);
        QVERIFY(!Globals::Filter.allATyp && Globals::Filter.allRaum && !Globals::Filter.allStil
                && Globals::Filter.allLoka && !Globals::Filter.allPLZ);
        QCOMPARE(Globals::Filter.plzFrom, 10000);
        QCOMPARE(Globals::Filter.plzTo, 39999);
        QCOMPARE(Globals::MarginLeft, 10);
        QCOMPARE(Globals::MarginRight, -1);
        QCOMPARE(Globals::MarginTop, 0);
        QCOMPARE(Globals::MarginBottom, 25);
    }

    void saveSettingsKeepsOtherLines()
    {
        // Position X under both sections has the name of a window key, not of a key SaveSettings
        // writes; these lines stay, while PLZ von is rewritten in place.
        const QByteArray before("[HAUPTFENSTER]\r\nPosition X=3\r\nBreite Verzeichnis=250\r\n"
                                "[FILTER]\r\nPosition X=258\r\nPLZ von=7\r\n");
        setIni(before);
        Globals::LoadSettings();
        Globals::Filter.plzFrom = 8;
        Globals::SaveSettings();
        const QByteArray after = readBytes(iniName());
        // The rest of the saved keys may follow, but the file must start with the original lines,
        // changed only in PLZ von.
        QVERIFY2(after.startsWith("[HAUPTFENSTER]\r\nPosition X=3\r\nBreite Verzeichnis=250\r\n"
                                  "[FILTER]\r\nPosition X=258\r\nPLZ von=8\r\n"),
                 after.constData());
        // A key written by neither LoadSettings nor SaveSettings keeps its stored value.
        QCOMPARE(Globals::ReadSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 200),
                 250);
    }

    void settingIntRoundTrip()
    {
        Globals::WriteSettingInt(QStringLiteral("HAUPTFENSTER"), QStringLiteral("Breite Verzeichnis"), 321);
        // Reading in lower case finds the key written in upper case.
        QCOMPARE(Globals::ReadSettingInt(QStringLiteral("hauptfenster"), QStringLiteral("breite verzeichnis"), 200),
                 321);
        // WriteSettingInt stores the value in decimal, in the section and key spelling it was
        // given.
        QCOMPARE(readBytes(iniName()), QByteArray("[HAUPTFENSTER]\r\nBreite Verzeichnis=321\r\n"));
    }

    // ------------------------------------------------------------ window placement

    void placement_data()
    {
        QTest::addColumn<QByteArray>("file");
        // Compared with frameGeometry. Every row loads with defaults 12, 9, 634, 342 on the 1024 x
        // 768 screen.
        QTest::addColumn<QRect>("expected"); // outer geometry

        const QByteArray h("[HAUPTFENSTER]\r\n");
        QTest::newRow("no file: defaults") << QByteArray() << QRect(12, 9, 634, 342);
        QTest::newRow("stored values") << QByteArray(h
                                                     + "Position X=100\r\nPosition Y=50\r\nBreite=700\r\nHoehe=500\r\n")
                                       << QRect(100, 50, 700, 500);
        QTest::newRow("only position stored")
            << QByteArray(h + "Position X=20\r\nPosition Y=30\r\n") << QRect(20, 30, 634, 342);
        // X is pulled left until the right edge fits: 1024 - 634 = 390.
        QTest::newRow("Position X 2000 on 1024 screen")
            << QByteArray(h + "Position X=2000\r\n") << QRect(390, 9, 634, 342);
        // Y is pulled up until the bottom edge fits: 768 - 342 = 426.
        QTest::newRow("Position Y beyond the bottom")
            << QByteArray(h + "Position Y=700\r\n") << QRect(12, 768 - 342, 634, 342);
        // A width above the screen's is cut to 1024, and a positive left edge moves to 0 so the
        // window fits.
        QTest::newRow("Breite larger than screen, positive left -> 0")
            << QByteArray(h + "Position X=100\r\nBreite=3000\r\n") << QRect(0, 9, 1024, 342);
        QTest::newRow("Breite larger than screen, left 0 unchanged")
            << QByteArray(h + "Position X=0\r\nBreite=3000\r\n") << QRect(0, 9, 1024, 342);
        // A negative left edge is kept after the width is cut.
        QTest::newRow("Breite larger than screen, negative left unchanged")
            << QByteArray(h + "Position X=-20\r\nBreite=3000\r\n") << QRect(-20, 9, 1024, 342);
        // Height is cut to 768 and Y drops from 40 to 0.
        QTest::newRow("Hoehe larger than screen")
            << QByteArray(h + "Position Y=40\r\nHoehe=2000\r\n") << QRect(12, 0, 634, 768);
        // Partly visible windows keep negative coordinates.
        QTest::newRow("negative position not corrected")
            << QByteArray(h + "Position X=-50\r\nPosition Y=-60\r\n") << QRect(-50, -60, 634, 342);
        // The largest int is clamped to 390 like any other X too far right.
        QTest::newRow("Position X at the largest integer")
            << QByteArray(h + "Position X=2147483647\r\n") << QRect(390, 9, 634, 342);
        QTest::newRow("Position Y at the largest integer")
            << QByteArray(h + "Position Y=2147483647\r\n") << QRect(12, 768 - 342, 634, 342);
        // A window wholly left of the screen moves back to X 0.
        QTest::newRow("Position X at the smallest integer: back on screen")
            << QByteArray(h + "Position X=-2147483648\r\n") << QRect(0, 9, 634, 342);
        // With Y = -342 the bottom edge is at 0 and no row is visible, so Y becomes 0.
        QTest::newRow("Position Y wholly above the screen: back on screen")
            << QByteArray(h + "Position Y=-342\r\n") << QRect(12, 0, 634, 342);
        // At X = -633 one column, x = 0, of the 634-wide window is still on screen, so X is kept.
        QTest::newRow("one column still on screen stays")
            << QByteArray(h + "Position X=-633\r\n") << QRect(-633, 9, 634, 342);
        // Both sizes are cut to the screen, which leaves only 0 for each position: 1024 - 1024 and
        // 768 - 768.
        QTest::newRow("largest sizes") << QByteArray(
            h
            + "Position X=2147483647\r\nPosition Y=2147483647\r\nBreite=2147483647\r\n"
              "Hoehe=2147483647\r\n") << QRect(0, 0, 1024, 768);
        // "$80000000" is the smallest int, which brings X back to 0; "$FFFFFFFF" is -1 and stays,
        // as most of the window is visible.
        QTest::newRow("hex at the smallest integer")
            << QByteArray(h + "Position X=$80000000\r\nPosition Y=$FFFFFFFF\r\n") << QRect(0, -1, 634, 342);
        // "$20" is 32; "oben" is not a number, so Y keeps the default 9.
        QTest::newRow("hex and garbage") << QByteArray(h + "Position X=$20\r\nPosition Y=oben\r\n")
                                         << QRect(32, 9, 634, 342);
    }

    void placement()
    {
        QFETCH(QByteArray, file);
        QFETCH(QRect, expected);
        // Rows with no file bytes skip setIni, so the settings file does not exist.
        if (!file.isEmpty())
            setIni(file);
        auto w = sizeableWindow();
        Globals::LoadWindowPlacement(QStringLiteral("HAUPTFENSTER"), w.get(), 12, 9, 634, 342);
        QCOMPARE(w->frameGeometry(), expected);
    }

    void placementOfShownWindowUsesOuterSize()
    {
        setIni("[NOTIZEN]\r\nPosition X=30\r\nPosition Y=64\r\nBreite=634\r\nHoehe=342\r\n");
        auto w = sizeableWindow();
        w->move(5, 5);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        // Outer size minus inner size, the frame the window system adds after showing.
        const QSize extra = w->frameGeometry().size() - w->geometry().size();
        // All four values are stored, so the defaults passed here are not used.
        Globals::LoadWindowPlacement(QStringLiteral("NOTIZEN"), w.get(), 1, 1, 100, 100);
        QCOMPARE(w->frameGeometry(), QRect(30, 64, 634, 342));
        // The stored Breite and Hoehe are outer sizes, so the inner size is that much smaller.
        QCOMPARE(w->geometry().size(), QSize(634, 342) - extra);

        w->move(40, 50);
        // An inner size chosen so the outer size is exactly 500 x 300, the values
        // SaveWindowPlacement must write.
        w->resize(500 - extra.width(), 300 - extra.height());
        Globals::SaveWindowPlacement(QStringLiteral("NOTIZEN"), w.get());
        QCOMPARE(readBytes(iniName()),
                 QByteArray("[NOTIZEN]\r\nPosition X=40\r\nPosition Y=50\r\nBreite=500\r\nHoehe=300\r\n"));
    }

    void saveSizeableWindow()
    {
        auto w = sizeableWindow();
        w->move(-10, 20);
        w->resize(640, 480);
        Globals::SaveWindowPlacement(QStringLiteral("DRUCKVORSCHAU"), w.get());
        // A sizeable window saves all four keys, the negative X included.
        QCOMPARE(readBytes(iniName()), QByteArray("[DRUCKVORSCHAU]\r\nPosition X=-10\r\nPosition Y=20\r\n"
                                                  "Breite=640\r\nHoehe=480\r\n"));
        auto again = sizeableWindow();
        // All four stored values win over the defaults.
        Globals::LoadWindowPlacement(QStringLiteral("DRUCKVORSCHAU"), again.get(), 10, 10, 630, 470);
        QCOMPARE(again->frameGeometry(), QRect(-10, 20, 640, 480));
    }

    void fixedDialogIgnoresSize()
    {
        setIni("[RAENDER]\r\nPosition X=100\r\nPosition Y=200\r\nBreite=900\r\nHoehe=700\r\n");
        auto d = fixedDialog();
        // fixedDialog's fixed size makes isSizeable false, which the following lines depend on.
        QVERIFY(!Globals::isSizeable(d.get()));
        Globals::LoadWindowPlacement(QStringLiteral("RAENDER"), d.get(), 236, 148, 0, 0);
        // Stored position is used, while the stored 900 x 700 is ignored and the dialog keeps 320
        // x 240.
        QCOMPARE(d->frameGeometry(), QRect(100, 200, 320, 240));

        d->move(110, 210);
        Globals::SaveWindowPlacement(QStringLiteral("RAENDER"), d.get());
        // Only the position lines are rewritten; Breite and Hoehe keep their old 900 and 700.
        QCOMPARE(readBytes(iniName()),
                 QByteArray("[RAENDER]\r\nPosition X=110\r\nPosition Y=210\r\nBreite=900\r\nHoehe=700\r\n"));
    }

    void fixedDialogWritesNoSize()
    {
        auto d = fixedDialog();
        Globals::LoadWindowPlacement(QStringLiteral("DRUCKEN"), d.get(), 172, 147, 634, 342);
        // With no file the default position is used, and the default size 634 x 342 is ignored for
        // a fixed dialog.
        QCOMPARE(d->frameGeometry(), QRect(172, 147, 320, 240));
        Globals::SaveWindowPlacement(QStringLiteral("DRUCKEN"), d.get());
        // A fixed dialog writes no size keys at all.
        QCOMPARE(readBytes(iniName()), QByteArray("[DRUCKEN]\r\nPosition X=172\r\nPosition Y=147\r\n"));
    }

    void fixedDialogClampedToScreen()
    {
        setIni("[FILTER]\r\nPosition X=900\r\nPosition Y=-5\r\n");
        auto d = fixedDialog();
        Globals::LoadWindowPlacement(QStringLiteral("FILTER"), d.get(), 258, 130, 0, 0);
        // X 900 is pulled left to 1024 - 320 = 704; Y -5 leaves most of the dialog visible, so it
        // stays.
        QCOMPARE(d->frameGeometry(), QRect(1024 - 320, -5, 320, 240));
    }

    void sizeableMeansNotFixed()
    {
        QWidget w;
        // A widget is sizeable unless both width and height are fixed; a minimum size alone or one
        // fixed dimension does not change that.
        QVERIFY(Globals::isSizeable(&w));
        w.setMinimumSize(100, 100);
        QVERIFY(Globals::isSizeable(&w));
        w.setFixedWidth(200); // height still free
        QVERIFY(Globals::isSizeable(&w));
        w.setFixedSize(200, 150);
        QVERIFY(!Globals::isSizeable(&w));
    }
};

int main(int argc, char **argv)
{
    // One primary screen of 1024 x 768 on the offscreen platform.
    QTemporaryDir configDir;
    // Exit code 2 reports a failed setup before any test runs.
    if (!configDir.isValid())
        return 2;
    // configDir lives until main returns, so the file stays available while the application runs.
    const QString config = configDir.filePath(QStringLiteral("screens.json"));
    {
        QFile f(config);
        if (!f.open(QIODevice::WriteOnly))
            return 2;
        // A single 1024 x 768 screen at the origin; logical DPI 96 and device pixel ratio 1 make
        // the widget coordinates in the tests equal to screen pixels.
        f.write(QStringLiteral(R"({"screens":[{"name":"s","x":0,"y":0,"width":%1,"height":%2,)"
                               R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})")
                    .arg(ScreenWidth)
                    .arg(ScreenHeight)
                    .toUtf8());
    }
    // Must be set before QApplication is constructed, because the platform plugin and its options
    // are chosen when the application starts.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config));

    QApplication app(argc, argv);
    TestSettings test;
    // The test object is run against the application created above, which now has the configured
    // screen.
    return QTest::qExec(&test, argc, argv);
}

#include "tst_settings.moc"
