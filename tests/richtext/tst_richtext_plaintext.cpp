// The text read without a document is the text of the document: every
// description and note of a demo database, the RTF fixtures and a table of
// documents built to reach the reader's corners.

#include "ToolRun.h"
#include "richtext/DocumentFile.h"
#include "richtext/FormatDetection.h"
#include "richtext/RtfReader.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <sqlite3.h>

namespace {

// The text as the reader shows it, through the document.
QString documentText(const QString &stored)
{
    // Goes the long way for comparison: the stored text is turned into bytes, loaded into a real
    // document and flattened with plainText. What loadDocument returns is not checked, so a failed
    // load shows up only as a difference in text.
    QTextDocument document;
    richtext::loadDocument(richtext::storedTextBytes(stored), document);
    return richtext::plainText(document);
}

// Reads the bytes with readRtf directly, with no format detection, because every fixture is
// already RTF. The read report is dropped; only the text counts here.
QString rtfDocumentText(const QByteArray &rtf)
{
    QTextDocument document;
    richtext::readRtf(rtf, document);
    return richtext::plainText(document);
}

// Where two texts part, for a readable failure.
QByteArray difference(const QString &fast, const QString &shown)
{
    // Advances to the first index where the texts differ. If one text is a prefix of the other,
    // this is the shorter length. For "abc" and "abd" it stops at 2.
    qsizetype at = 0;
    while (at < fast.size() && at < shown.size() && fast[at] == shown[at])
        ++at;
    // Shows up to 60 characters starting 30 before the split, clamped at 0. For a split at 2, this
    // is each whole short text.
    const auto around = [at](const QString &s) { return s.mid(qMax<qsizetype>(0, at - 30), 60).toUtf8(); };
    return "at " + QByteArray::number(at) + ": without document [" + around(fast) + "], document [" + around(shown)
           + "]";
}

// Reads column 0 of every row the query yields, opening the file read-only. If opening or
// preparing fails, the list comes back empty, and the callers' size checks catch that.
QStringList storedColumn(const QString &file, const char *sql)
{
    sqlite3 *db = nullptr;
    QStringList values;
    if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK)
            while (sqlite3_step(statement) == SQLITE_ROW)
                values << QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(statement, 0)),
                                            sqlite3_column_bytes(statement, 0));
        // sqlite3_finalize accepts a null statement, so this runs whether or not prepare
        // succeeded.
        sqlite3_finalize(statement);
    }
    // Closed even when the open failed, since sqlite3_open_v2 can hand back a handle on failure
    // and close ignores a null one.
    sqlite3_close(db);
    return values;
}

// A 12x8 solid picture saved in the given format and hex-encoded, which is the form RTF's \pict
// groups carry.
QByteArray pictureHex(const char *format)
{
    QImage image(12, 8, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes.toHex();
}

} // namespace

class TestRichTextPlainText : public QObject {
    Q_OBJECT

private slots:
    // Builds the demo database with the tool and compares both paths on every memo of the ADRE and
    // NOTE tables.
    void demoDescriptionsAndNotes()
    {
        QTemporaryDir demo;
        const ToolRun made = runTourbuchDb({QStringLiteral("demo"), demo.path()});
        QCOMPARE(made.exitCode, 0);
        const QDir dir(demo.path());
        QStringList texts = storedColumn(dir.filePath(QStringLiteral("ADRE.FFD")), "SELECT ADRE_MEMO FROM ADRE");
        // The size before the notes are appended lets the two checks below prove that each table
        // gave rows: more than 100 descriptions, then at least one note.
        const qsizetype descriptions = texts.size();
        texts << storedColumn(dir.filePath(QStringLiteral("NOTE.FFD")), "SELECT NOTE_MEMO FROM NOTE");
        QVERIFY(descriptions > 100);
        QVERIFY(texts.size() > descriptions);
        int withTable = 0;
        for (const QString &stored : std::as_const(texts)) {
            const QString fast = richtext::storedPlainText(stored);
            const QString shown = documentText(stored);
            QVERIFY2(fast == shown, difference(fast, shown).constData());
            // Counts texts holding an RTF row, so the test fails if no table went through both
            // paths.
            if (stored.contains(QLatin1String("\\trowd")))
                ++withTable;
        }
        QVERIFY(withTable > 0); // the demo's rich descriptions were among them
    }

    // Every .rtf fixture is compared, with its file name in the failure message. The empty-list
    // check stops a wrong FIXTURE_DIR from passing silently.
    void fixtures()
    {
        const QDir dir(QStringLiteral(FIXTURE_DIR));
        const QStringList files = dir.entryList({QStringLiteral("*.rtf")}, QDir::Files);
        QVERIFY(!files.isEmpty());
        for (const QString &name : files) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            const QByteArray rtf = file.readAll();
            const QString fast = richtext::rtfPlainText(rtf);
            const QString shown = rtfDocumentText(rtf);
            QVERIFY2(fast == shown, (name.toUtf8() + ' ' + difference(fast, shown)).constData());
        }
    }

    // A null expected text means only that the two paths must agree. The "empty" row uses
    // QString() as its expected value, so it too only compares.
    void sameText_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("expected"); // where the text is known; else only the comparison
        const QString png = QString::fromLatin1(pictureHex("png"));
        // Wraps a body in a minimal RTF header and closing brace.
        const auto rtf = [](const char *body) {
            return QStringLiteral("{\\rtf1\\ansi\\deff0") + QLatin1String(body) + u'}';
        };
        QTest::newRow("empty") << QString() << QString();
        QTest::newRow("blank") << QStringLiteral("  \n") << QStringLiteral("  \n");
        // CRLF, CR, LF, U+2028 and U+2029 each become one newline. The no-break space becomes a
        // plain space, and the trailing U+FFFC leaves nothing.
        QTest::newRow("plain") << QStringLiteral("eins\r\nzwei\rdrei\nvier\u00a0f\u00fcnf\u2028sechs\u2029sieben\ufffc")
                               << QStringLiteral("eins\nzwei\ndrei\nvier f\u00fcnf\nsechs\nsieben");
        QTest::newRow("html") << QStringLiteral("<html><body><p>Open <b>Air</b></p><p>B&uuml;hne</p></body></html>")
                              << QStringLiteral("Open Air\nB\u00fchne");
        QTest::newRow("empty rtf") << rtf("") << QString();
        QTest::newRow("paragraphs") << rtf("\\pard eins\\par zwei\\par\\par drei\\par")
                                    << QStringLiteral("eins\nzwei\n\ndrei");
        // Under \ansi the bytes are Windows-1252: \'80 is € and \'9f is Ÿ, where Latin-1 would
        // give control codes.
        QTest::newRow("bytes") << rtf("Gr\\'fc\\'dfe \\'80 \\'9f\\'e9") << QStringLiteral("Grüße € Ÿé");
        // Non-ASCII characters stored unescaped inside RTF come through as they stand.
        QTest::newRow("8-bit as stored") << QStringLiteral("{\\rtf1\\ansi Stra\u00dfe \u20ac}")
                                         << QStringLiteral("Straße €");
        QTest::newRow("unicode") << rtf("\\uc1\\u8364?\\u-3913?x{\\uc0\\u228 a}\\uc2\\u246\\'f6\\'f6b\\u252 u")
                                 << QStringLiteral("€\uf0b7xäaöbü");
        QTest::newRow("symbols") << rtf("a\\emdash b\\endash c\\bullet\\lquote\\rquote\\ldblquote\\rdblquote "
                                        "\\~d\\_e\\-f\\{\\}\\\\\\tab g\\line h\\zwj\\zwnj\\emspace\\enspace\\qmspace")
                                 << QString();
        // Font, colour and style tables, info, generator, an unknown \* group, the header and \v
        // hidden text all add nothing. The trailing \par adds no newline.
        QTest::newRow("destinations") << rtf(
            "{\\fonttbl{\\f0\\fswiss Arial;}{\\f1 Zapf;}}{\\colortbl;\\red255\\green0\\blue0;}"
            "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Titel}{\\author Wer}}{\\*\\generator Writer;}"
            "{\\*\\unbekannt versteckt}{\\header Kopf}\\f1\\cf1 sichtbar{\\v verborgen}\\par")
                                      << QStringLiteral("sichtbar");
        // The field instruction is dropped and only its result text is kept.
        QTest::newRow("field") << rtf(
            "Netz: {\\field{\\*\\fldinst HYPERLINK \"https://x.example/\"}{\\fldrslt {\\ul www.x.example}}}.")
                               << QStringLiteral("Netz: www.x.example.");
        QTest::newRow("page breaks") << rtf("\\page eins\\page\\sect zwei\\par\\page\\par drei") << QString();
        QTest::newRow("footnotes") << rtf(
            "Text{\\super\\chftn{\\footnote\\pard\\plain{\\super\\chftn} Erste\\par Zeile}} mehr"
            "{\\footnote \\u8364? zwei}\\par")
                                   << QString();
        QTest::newRow("table") << rtf(
            "vorher\\par\\trowd\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl a\\cell b\\tab c\\cell\\cell\\row"
            "\\trowd\\cellx3000\\pard\\intbl ganz\\par zwei\\line drei\\cell\\row\\pard nachher\\par")
                               << QString();
        QTest::newRow("table first and last")
            << rtf("\\trowd\\cellx1000\\pard\\intbl eins\\cell\\row\\trowd\\cellx1000\\cellx2000\\cellx3000\\intbl "
                   "a\\cell b\\cell c\\cell d\\cell e\\row")
            << QString();
        // Cell and row marks with no \trowd before them.
        QTest::newRow("table without rows")
            << rtf("\\intbl a\\cell b\\row\\intbl c\\par d\\cell\\row\\pard\\page x") << QString();
        QTest::newRow("table then picture")
            << (rtf("\\trowd\\cellx1000\\intbl a\\cell\\row\\pard{\\pict\\pngblip ") + png + QStringLiteral("}}"))
            << QString();
        // The \shppict picture is taken and the \nonshppict fallback adds nothing. As in the plain
        // row, the picture itself leaves no character, so only "x\n" remains.
        QTest::newRow("picture only") << (QStringLiteral("{\\rtf1 x\\par{\\*\\shppict{\\pict\\pngblip ") + png
                                          + QStringLiteral("}}{\\nonshppict{\\pict\\wmetafile8 0102}}}"))
                                      << QStringLiteral("x\n");
        QTest::newRow("picture then page")
            << (QStringLiteral("{\\rtf1 x\\par{\\pict\\pngblip ") + png + QStringLiteral("}\\page y}")) << QString();
        QTest::newRow("picture in a cell")
            << (QStringLiteral("{\\rtf1\\trowd\\cellx900\\intbl{\\pict\\jpegblip ")
                + QString::fromLatin1(pictureHex("jpeg")) + QStringLiteral("}\\cell\\row}"))
            << QString();
        // A truncated PNG and a metafile: both must fail in the same way on both paths.
        QTest::newRow("broken picture") << rtf("x\\par{\\pict\\pngblip 0011}\\par{\\pict\\wmetafile8 0102}\\page y")
                                        << QString();
        QTest::newRow("shape") << (QStringLiteral("{\\rtf1{\\shp{\\*\\shpinst{\\sp{\\sn pib}{\\sv{\\pict\\pngblip ")
                                   + png + QStringLiteral("}}}}{\\shprslt{\\pict\\wmetafile8 0102}}}z}"))
                               << QString();
        QTest::newRow("upr") << rtf("{\\upr{ansi}{\\*\\ud{\\u228 a}}}") << QStringLiteral("ä");
        // The bytes after \bin3 and its delimiting space are data, so the braces among them close
        // no group.
        QTest::newRow("bin") << rtf("a{\\*\\blob\\bin3 }}\\}b") << QString();
        // Shift-JIS for font 1: \'82\'a0 is a byte pair, \'82x is a lead byte followed by a plain
        // letter, and \f0 switches back to single bytes.
        QTest::newRow("shift-jis") << rtf("{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'82\\'a0\\'82x\\f0\\'e4")
                                   << QString();
        QTest::newRow("unbalanced") << QStringLiteral("{\\rtf1 eins{\\b zwei\\par drei") << QString();
        // Text after the outer group closes is ignored, so only "eins" remains.
        QTest::newRow("closed early") << QStringLiteral("{\\rtf1 eins}zwei\\par drei}") << QStringLiteral("eins");
        QTest::newRow("control characters")
            << QStringLiteral("{\\rtf1 a\\'01\\'0b\\u65534?\\u64976?\\u8233?b\\u8232?c\\u160?d}") << QString();
        // 300 nested groups around one word, which both paths must still read.
        QTest::newRow("deep") << QStringLiteral("{\\rtf1 ") + QString(300, u'{') + QStringLiteral("tief")
                                     + QString(300, u'}') + QStringLiteral(" x}")
                              << QString();
    }

    // The two paths are compared first, so a wrong expected text cannot hide a disagreement
    // between them.
    void sameText()
    {
        QFETCH(QString, stored);
        QFETCH(QString, expected);
        const QString fast = richtext::storedPlainText(stored);
        const QString shown = documentText(stored);
        QVERIFY2(fast == shown, difference(fast, shown).constData());
        if (!expected.isNull())
            QCOMPARE(fast, expected);
    }
};

QTEST_MAIN(TestRichTextPlainText)
#include "tst_richtext_plaintext.moc"
