// Pictures, links, tables and footnotes of a description, read as other
// word processors write them and carried into every window and output,
// each saved form read back by another program. No text may make the
// program read a file: only the pictures a text carries are shown.

#include "SecondReaders.h"
#include "TableCells.h"
#include "output/OutputDocument.h"
#include "richtext/DocumentFile.h"
#include "richtext/ResourcePolicy.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextFrame>
#include <QXmlStreamReader>
#include <atomic>
#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QByteArray readFile(const QString &path)
{
    QFile file(path);
    // Empty when the file cannot be opened.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fixture(const QString &name)
{
    // FIXTURE_DIR must be a string literal; it is joined with "/" at compile time.
    return readFile(QStringLiteral(FIXTURE_DIR "/") + name);
}

QByteArray saved(const QTextDocument &doc, const QString &name)
{
    // The saved form is chosen only by the extension of name. The directory and file are deleted
    // on return, after the bytes are read, and an unwritten file reads back as empty.
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    richtext::saveDocument(doc, path);
    return readFile(path);
}

// Writes input to a file called inputName and replaces every @IN@ argument with its path; without
// inputName, input is unused. Returns whatever the program printed, even after a failure or
// timeout. The result is empty if the input cannot be written or the program is missing, so
// callers check the content.
QByteArray runProgram(const QString &program, const QStringList &arguments, const QByteArray &input = {},
                      const QString &inputName = {})
{
    QTemporaryDir dir;
    QStringList args = arguments;
    if (!inputName.isEmpty()) {
        const QString path = dir.filePath(inputName);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(input) != input.size())
            return {};
        file.close();
        args.replaceInStrings(QStringLiteral("@IN@"), path);
    }
    QProcess process;
    process.setWorkingDirectory(dir.path()); // unrtf drops the pictures it finds here
    process.start(program, args);
    // After 30 s the process is killed; the second wait reaps it in either case.
    if (!process.waitForFinished(30000))
        process.kill();
    process.waitForFinished();
    return process.readAllStandardOutput();
}

bool have(const QString &program)
{
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The pictures of a document: (name, size shown) in text order.
struct ShownPicture {
    // The image format's name, the key of the resource.
    QString name;
    // The resource under that name; a null image when the document has none.
    QImage image;
};
QList<ShownPicture> picturesOf(const QTextDocument &doc)
{
    QList<ShownPicture> out;
    // Iterating from doc.begin() visits the blocks inside table cells as well, so pictures in
    // tables count too.
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                out.append({name, doc.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>()});
            }
    return out;
}

// The links of a document as "text=target", a run of one target once.
QStringList linksOf(const QTextDocument &doc)
{
    QStringList out;
    QString text, target;
    // Emits the collected run and resets it. A run with an empty target is never emitted, so plain
    // text adds nothing.
    const auto flush = [&] {
        if (!target.isEmpty())
            out << text + QLatin1Char('=') + target;
        text.clear();
        target.clear();
    };
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            // Fragments without an anchor count as an empty target, which ends a run.
            const QString href = format.isAnchor() ? format.anchorHref() : QString();
            // Adjacent fragments with the same href join into one entry. For example, "Pro" and
            // "gramm" both linking to X give "Programm=X".
            if (href != target)
                flush();
            target = href;
            if (!href.isEmpty())
                text += it.fragment().text();
        }
        // Flushing at each block end means a link never spans paragraphs in the result.
        flush();
    }
    return out;
}

// The full-text output of a description, as the preview and the export build it.
void buildFullText(QTextDocument &out, const QTextDocument &description)
{
    output::PageWriter writer(out);
    // The page is prepared before writeFullText fills it, with 20 as every margin.
    writer.preparePage(false, output::Margins{20, 20, 20, 20});
    output::writeFullText(writer, description);
}

// ODT members through unzip.
QByteArray odtMember(const QByteArray &odt, const QString &member)
{
    // An ODT is a ZIP archive. unzip -p prints the member to standard output, which is empty when
    // the member is missing.
    return runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("@IN@"), member}, odt,
                      QStringLiteral("a.odt"));
}
QString odtListing(const QByteArray &odt)
{
    // unzip -l lists member names, which tests search for picture entries.
    return QString::fromUtf8(runProgram(QStringLiteral("unzip"), {QStringLiteral("-l"), QStringLiteral("@IN@")}, odt,
                                        QStringLiteral("a.odt")));
}

// The (width height) pairs of the pictures pdfimages finds.
QStringList pdfImageSizes(const QByteArray &pdf)
{
    const QString list = QString::fromUtf8(runProgram(
        QStringLiteral("pdfimages"), {QStringLiteral("-list"), QStringLiteral("@IN@")}, pdf, QStringLiteral("a.pdf")));
    QStringList sizes;
    const QStringList lines = list.split(QLatin1Char('\n'));
    // pdfimages -list starts with two header lines, skipped by starting at 2.
    for (qsizetype i = 2; i < lines.size(); ++i) {
        // After simplified(), columns are split on single blanks. Column 2 is the type and columns
        // 3 and 4 are width and height. For example, a row "1 0 image 37 23 ..." gives "37x23".
        const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
        // Only rows of type "image" count, so other entry types are left out.
        if (cols.size() > 4 && cols[2] == QLatin1String("image"))
            sizes << cols[3] + QLatin1Char('x') + cols[4];
    }
    return sizes;
}

// The attributes of every element of that name, from an XML or XHTML text.
QList<QXmlStreamAttributes> elements(const QByteArray &xml, const QString &name)
{
    QList<QXmlStreamAttributes> out;
    QXmlStreamReader reader(xml);
    // atEnd also turns true at the first XML error, so a malformed text yields the elements read
    // up to that point.
    while (!reader.atEnd())
        if (reader.readNext() == QXmlStreamReader::StartElement && reader.qualifiedName() == name)
            out << reader.attributes();
    return out;
}

} // namespace

class TestContent : public QObject {
    Q_OBJECT
private slots:
    void initTestCase();
    void reader_data();
    void reader();
    void fullTextOutputKeepsPictures_data();
    void fullTextOutputKeepsPictures();
    void noTextReadsAFile();
    void plainTextLinks_data();
    void plainTextLinks();
    void savedFormsKeepLinks_data();
    void savedFormsKeepLinks();
    void ctrlClickOpensOnlyWebAndMail();
    void footnotesKept();
    void tableRead();
    void tableWritten_data();
    void tableWritten();
};

void TestContent::initTestCase()
{
    // Runs once before the first test function, so every document below is loaded with the policy
    // installed.
    richtext::installResourcePolicy();
}

// How each kind of content is read: the text, the pictures it carries
// (width x height, or "frame" for a reference shown as an empty frame).
void TestContent::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pictures");
    // Each link is given as "text=target".
    QTest::addColumn<QStringList>("links"); // "text=target"

    QTest::newRow("LibreOffice shppict PNG")
        << fixture(QStringLiteral("picture-shppict.rtf")) << QStringLiteral("Vor dem Bild \uFFFC nach dem Bild.")
        << QStringList{"37x23"} << QStringList();
    QTest::newRow("plain pict JPEG") << fixture(QStringLiteral("picture-plain-jpeg.rtf"))
                                     << QStringLiteral("Ein Foto: \uFFFC Ende.") << QStringList{"29x17"}
                                     << QStringList();
    // The PNG is built in memory, so the data URI carries a 5 by 4 picture, the size this row
    // expects.
    QImage red(5, 4, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        red.save(&buffer, "PNG");
    }
    QTest::newRow("HTML data URI") << ("<html><body><p>Bild <img src=\"data:image/png;base64," + png.toBase64()
                                       + "\" alt=\"Rot\"></p></body></html>")
                                   << QStringLiteral("Bild \uFFFC") << QStringList{"5x4"} << QStringList();
    // A file reference must show as a placeholder frame, never as the file's content.
    QTest::newRow("HTML file reference") << QByteArray("<html><body><p>Bild <img src=\"file:///etc/passwd\" "
                                                       "alt=\"Plan\"></p></body></html>")
                                         << QStringLiteral("Bild \uFFFC") << QStringList{"frame"} << QStringList();
    // The file link is still read as a link; ctrlClickOpensOnlyWebAndMail checks that it is never
    // opened.
    QTest::newRow("LibreOffice HYPERLINK fields")
        << fixture(QStringLiteral("hyperlinks.rtf"))
        << QStringLiteral("Programm unter Programmseite, Post an Booking, Plan in Datei.") << QStringList()
        << QStringList{"Programmseite=https://www.example.org/programm", "Booking=mailto:booking@example.org",
                       "Datei=file:///etc/passwd"};
    // The &amp; in the href must be decoded to & in the expected target.
    QTest::newRow("HTML a href") << QByteArray(
        "<html><body><p>Zur <a href=\"https://example.org/x?a=1&amp;b=2\">Seite</a> "
        "und <a href=\"javascript:alert(1)\">hier</a>.</p></body></html>")
                                 << QStringLiteral("Zur Seite und hier.") << QStringList()
                                 << QStringList{"Seite=https://example.org/x?a=1&b=2", "hier=javascript:alert(1)"};
}

void TestContent::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QStringList, pictures);
    QFETCH(QStringList, links);
    QTextDocument doc;
    // loadDocument returns an empty string on success, which is how every test here reads it.
    QVERIFY(richtext::loadDocument(bytes, doc).isEmpty());
    QCOMPARE(linksOf(doc), links);
    QCOMPARE(doc.toPlainText(), text);
    QStringList shown;
    for (const ShownPicture &p : picturesOf(doc))
        shown << (richtext::isPlaceholderPicture(p.image)
                      ? QStringLiteral("frame")
                      : QStringLiteral("%1x%2").arg(p.image.width()).arg(p.image.height()));
    QCOMPARE(shown, pictures);
}

// A picture of a description goes with it into the full-text output and
// from there into every saved form, read back by another program.
void TestContent::fullTextOutputKeepsPictures_data()
{
    QTest::addColumn<QString>("fixtureName");
    QTest::addColumn<QSize>("size");
    QTest::newRow("PNG") << QStringLiteral("picture-shppict.rtf") << QSize(37, 23);
    QTest::newRow("JPEG") << QStringLiteral("picture-plain-jpeg.rtf") << QSize(29, 17);
}

void TestContent::fullTextOutputKeepsPictures()
{
    QFETCH(QString, fixtureName);
    QFETCH(QSize, size);
    QTextDocument description;
    QVERIFY(richtext::loadDocument(fixture(fixtureName), description).isEmpty());
    QTextDocument out;
    buildFullText(out, description);

    // Shown, and in a copy of the copy (print and preview copy again).
    const std::unique_ptr<QTextDocument> copy(out.clone());
    for (const QTextDocument *doc :
         {static_cast<const QTextDocument *>(&out), static_cast<const QTextDocument *>(copy.get())}) {
        const QList<ShownPicture> shown = picturesOf(*doc);
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].image.size(), size);
        QVERIFY(!richtext::isPlaceholderPicture(shown[0].image));
    }

    const QByteArray rtf = saved(out, QStringLiteral("a.rtf"));
    // Both rows expect \pngblip, the JPEG fixture included, so the written RTF carries its
    // pictures as PNG.
    QVERIFY(rtf.contains("\\pict") && rtf.contains("\\pngblip"));
    QTextDocument back;
    richtext::readRtf(rtf, back);
    QCOMPARE(picturesOf(back).size(), 1);
    QCOMPARE(picturesOf(back)[0].image.size(), size);
    if (have(QStringLiteral("unrtf"))) {
        const QString html = QString::fromUtf8(runProgram(
            QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("@IN@")}, rtf, QStringLiteral("a.rtf")));
        // Only the first 2000 characters go into the failure message.
        QVERIFY2(html.contains(QLatin1String("<img")), qPrintable(html.left(2000)));
    }

    const QByteArray odt = saved(out, QStringLiteral("a.odt"));
    // The archive must hold Pictures/1.png, and its bytes must decode to the original size.
    QVERIFY2(odtListing(odt).contains(QLatin1String("Pictures/1.png")), qPrintable(odtListing(odt)));
    QCOMPARE(QImage::fromData(odtMember(odt, QStringLiteral("Pictures/1.png"))).size(), size);
    // One picture in the document means exactly one draw:image in content.xml.
    QCOMPARE(elements(odtMember(odt, QStringLiteral("content.xml")), QStringLiteral("draw:image")).size(), 1);

    const QByteArray htm = saved(out, QStringLiteral("a.htm"));
    // Captures the base64 payload of the first embedded image, so its decoded size can be
    // compared.
    static const QRegularExpression source(
        QStringLiteral("<img[^>]*src=\"data:image/[a-z]+;base64,([A-Za-z0-9+/=]+)\""));
    const QRegularExpressionMatch match = source.match(QString::fromUtf8(htm));
    QVERIFY2(match.hasMatch(), htm.left(400).constData());
    QCOMPARE(QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1())).size(), size);

    const QString txt = QString::fromUtf8(saved(out, QStringLiteral("a.txt")));
    QVERIFY(!txt.contains(QChar::ObjectReplacementCharacter));
    // The rows use different fixtures, so either fixture's closing words satisfy the check.
    QVERIFY(txt.contains(QLatin1String("Ende.")) || txt.contains(QLatin1String("nach dem Bild.")));

    if (have(QStringLiteral("pdfimages"))) {
        const QStringList sizes = pdfImageSizes(saved(out, QStringLiteral("a.pdf")));
        // The PDF must contain exactly one image, of the original size.
        QCOMPARE(sizes, QStringList{QStringLiteral("%1x%2").arg(size.width()).arg(size.height())});
    }
}

// A description naming a local picture, a private file and an endless
// device: shown in an editor (the description pane, notes, text window and
// preview are all one), built into the full-text output and saved in
// every form, it opens none of them and embeds nothing.
void TestContent::noTextReadsAFile()
{
    QTemporaryDir dir;
    const QString picture = dir.filePath(QStringLiteral("privat.png"));
    QImage secret(41, 19, QImage::Format_RGB32);
    secret.fill(Qt::green);
    QVERIFY(secret.save(picture));
    const QString fifo = dir.filePath(QStringLiteral("wache"));
    // mkfifo returns 0 on success. The FIFO is named in the HTML to reveal any attempt to read it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Whoever opens the FIFO to read it can be seen: a writer can then open it.
    std::atomic<bool> stop{false};
    std::atomic<bool> opened{false};
    std::thread watcher([&] {
        const QByteArray path = QFile::encodeName(fifo);
        while (!stop) {
            // Opening a FIFO for writing with O_NONBLOCK fails while no reader holds it open, so a
            // successful open proves that something opened it for reading.
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    // Stops and joins the watcher on every exit path, including a failing QVERIFY that returns
    // early; a std::thread destroyed while still joinable ends the program.
    const auto join = qScopeGuard([&] {
        stop = true;
        watcher.join();
    });

    // %1 is the picture path, %2 the FIFO as a file URL and %3 its plain path. The text also has a
    // relative name and a CSS background image.
    const QString html = QStringLiteral("<html><body><p>A <img src=\"%1\" alt=\"Bühne\"> B <img src=\"%2\"> C "
                                        "<img src=\"file:///etc/passwd\"> D <img src=\"file:///dev/zero\"> E "
                                        "<img src=\"%3\"> F <img src=\"privat.png\"></p>"
                                        "<p style=\"background-image: url(%1)\">G</p></body></html>")
                             .arg(picture, QUrl::fromLocalFile(fifo).toString(), fifo);
    richtext::RichTextEditor editor;
    editor.resize(500, 300);
    QVERIFY(editor.setContent(html.toUtf8()).isEmpty());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    // grab paints the widget, so rendering runs as well as loading.
    editor.grab();

    QTextDocument out;
    buildFullText(out, *editor.document());
    for (const ShownPicture &p : picturesOf(out))
        QVERIFY2(richtext::isPlaceholderPicture(p.image), qPrintable(p.name));
    // Six img elements give six pictures, and every one must be a placeholder; the paragraph
    // background adds none.
    QCOMPARE(picturesOf(out).size(), 6);
    QVERIFY(picturesOf(out)[0].image.width() > 48); // the frame names "Bühne"

    const QByteArray rtf = saved(out, QStringLiteral("a.rtf"));
    QVERIFY(!rtf.contains("\\pict"));
    const QByteArray odt = saved(out, QStringLiteral("a.odt"));
    QVERIFY(!odtListing(odt).contains(QLatin1String("Pictures/")));
    const QByteArray htm = saved(out, QStringLiteral("a.htm"));
    // The HTML must carry no data URI, no file URL, no picture name and no path of the temporary
    // directory.
    QVERIFY2(!htm.contains("data:image") && !htm.contains("file:") && !htm.contains("privat.png")
                 && !htm.contains(QFile::encodeName(dir.path())),
             htm.constData());
    // Lines of /etc/passwd begin with user names such as root, so "root:" would show that file's
    // content.
    QVERIFY(!saved(out, QStringLiteral("a.txt")).contains("root:"));
    const QByteArray pdf = saved(out, QStringLiteral("a.pdf"));
    if (have(QStringLiteral("pdfimages")))
        QVERIFY(!pdfImageSizes(pdf).contains(QStringLiteral("41x19")));

    // Gives the watcher time for a last poll before the check.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    QVERIFY2(!opened, "a text opened the FIFO it names");
}

void TestContent::plainTextLinks_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("link");
    QTest::newRow("www") << QStringLiteral("Siehe www.example.org/plan.") << 10
                         << QStringLiteral("http://www.example.org/plan");
    // The surrounding parentheses are not part of the link.
    QTest::newRow("https") << QStringLiteral("(https://example.org/a?b=1)") << 5
                           << QStringLiteral("https://example.org/a?b=1");
    QTest::newRow("e-mail") << QStringLiteral("Post: info@club-beispiel.de, bitte") << 8
                            << QStringLiteral("mailto:info@club-beispiel.de");
    // Position 2 falls in "Siehe", outside the address, so the link is empty.
    QTest::newRow("beside the address") << QStringLiteral("Siehe www.example.org") << 2 << QString();
    QTest::newRow("no address") << QStringLiteral("Kein Link hier") << 3 << QString();
}

void TestContent::plainTextLinks()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, link);
    // A null QUrl gives an empty string, matching the rows without a link.
    QCOMPARE(richtext::plainTextLinkAt(text, position).toString(), link);
}

// The links of the full-text output in every saved form, as another
// reader sees them.
void TestContent::savedFormsKeepLinks_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::newRow("RTF") << QStringLiteral("a.rtf");
    QTest::newRow("ODT") << QStringLiteral("a.odt");
    QTest::newRow("HTM") << QStringLiteral("a.htm");
    QTest::newRow("PDF") << QStringLiteral("a.pdf");
}

void TestContent::savedFormsKeepLinks()
{
    QFETCH(QString, fileName);
    QTextDocument description;
    QVERIFY(richtext::loadDocument(fixture(QStringLiteral("hyperlinks.rtf")), description).isEmpty());
    QTextDocument out;
    buildFullText(out, description);
    const QByteArray bytes = saved(out, fileName);
    // found is compared with targets in this order, so the HTML and ODT readers must report links
    // in document order.
    const QStringList targets{QStringLiteral("https://www.example.org/programm"),
                              QStringLiteral("mailto:booking@example.org"), QStringLiteral("file:///etc/passwd")};
    QStringList found;
    if (fileName.endsWith(QLatin1String(".rtf"))) {
        QTextDocument back;
        richtext::readRtf(bytes, back);
        // Our own reader must give back exactly the links read from the fixture.
        QCOMPARE(linksOf(back), linksOf(description));
        if (!have(QStringLiteral("unrtf")))
            return;
        const QByteArray html = runProgram(QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("@IN@")},
                                           bytes, QStringLiteral("a.rtf"));
        // unrtf is checked only for the link texts, not for targets.
        QVERIFY2(html.contains("Programmseite") && html.contains("Booking"), html.constData());
        return;
    }
    if (fileName.endsWith(QLatin1String(".odt"))) {
        for (const QXmlStreamAttributes &a :
             elements(odtMember(bytes, QStringLiteral("content.xml")), QStringLiteral("text:a")))
            found << a.value(QLatin1String("xlink:href")).toString();
    } else if (fileName.endsWith(QLatin1String(".htm"))) {
        // Python's HTML parser, a reader that is not ours.
        const QByteArray script = "import sys, html.parser\n"
                                  "class P(html.parser.HTMLParser):\n"
                                  "    def handle_starttag(self, tag, attrs):\n"
                                  "        if tag == 'a': print(dict(attrs).get('href'))\n"
                                  "P().feed(open(sys.argv[1], encoding='utf-8').read())\n";
        // Skipped, not failed, when python3 is missing.
        if (!have(QStringLiteral("python3")))
            QSKIP("python3 is not installed");
        found = QString::fromUtf8(
                    runProgram(QStringLiteral("python3"),
                               {QStringLiteral("-c"), QString::fromLatin1(script), QStringLiteral("@IN@")}, bytes,
                               QStringLiteral("a.htm")))
                    .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    } else {
        if (!have(QStringLiteral("pdfinfo")))
            QSKIP("pdfinfo is not installed");
        const QString list = QString::fromUtf8(runProgram(QStringLiteral("pdfinfo"),
                                                          {QStringLiteral("-url"), QStringLiteral("@IN@")}, bytes,
                                                          QStringLiteral("a.pdf")));
        // Each target only needs to appear in pdfinfo's URL list. Since found is built in the
        // order of targets, PDF order is not checked.
        for (const QString &target : targets)
            if (list.contains(target))
                found << target;
    }
    QCOMPARE(found, targets);
}

// Ctrl+click opens web and e-mail links, marked up or written as text,
// through the seam; a file or script link never; a plain click edits.
void TestContent::ctrlClickOpensOnlyWebAndMail()
{
    QStringList opened;
    // Replaces the real opener with one that records each URL and reports success, so nothing is
    // opened during the test.
    richtext::setLinkOpener([&opened](const QUrl &url) {
        opened << url.toString();
        return true;
    });
    // Resets the opener on every exit path, so a failing check leaves no recorder behind.
    const auto restore = qScopeGuard([] { richtext::setLinkOpener({}); });

    richtext::RichTextEditor editor;
    editor.resize(700, 300);
    const QByteArray html = "<html><body><p>Web <a href=\"https://example.org/a\">Seite</a> Datei "
                            "<a href=\"file:///etc/passwd\">Plan</a> Skript <a href=\"javascript:alert(1)\">Los</a></p>"
                            "<p>Text www.example.org/b und post@example.org hier</p></body></html>";
    QVERIFY(editor.setContent(html).isEmpty());
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const auto pointOf = [&editor](const QString &word) {
        // One past the word's start and 2 pixels right of that cursor's centre. The click lands
        // inside the word, not on its edge.
        const int at = editor.document()->find(word).selectionStart() + 1;
        QTextCursor cursor(editor.document());
        cursor.setPosition(at);
        return editor.cursorRect(cursor).center() + QPoint(2, 0);
    };
    const auto ctrlClick = [&](const QString &word) {
        QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::ControlModifier, pointOf(word));
    };
    ctrlClick(QStringLiteral("Seite"));
    ctrlClick(QStringLiteral("Plan"));
    ctrlClick(QStringLiteral("Los"));
    ctrlClick(QStringLiteral("example.org/b"));
    ctrlClick(QStringLiteral("post@"));
    // "hier" is plain text with no address, so this click must open nothing.
    ctrlClick(QStringLiteral("hier"));
    QCOMPARE(opened, (QStringList{QStringLiteral("https://example.org/a"), QStringLiteral("http://www.example.org/b"),
                                  QStringLiteral("mailto:post@example.org")}));
    // openLink itself refuses these schemes, not only the click handler.
    QVERIFY(!richtext::openLink(QUrl(QStringLiteral("file:///etc/passwd"))));
    QVERIFY(!richtext::openLink(QUrl(QStringLiteral("javascript:alert(1)"))));

    // The tooltip names the target and the way to open it.
    QCOMPARE(editor.linkAt(pointOf(QStringLiteral("Seite"))), QUrl(QStringLiteral("https://example.org/a")));
    // The tooltip text is compared literally, German wording included.
    QCOMPARE(richtext::linkToolTip(QUrl(QStringLiteral("https://example.org/a"))),
             QStringLiteral("https://example.org/a\nStrg+Klick öffnet den Link"));
    // A link that will not be opened gets no hint about opening it.
    QVERIFY(!richtext::linkToolTip(QUrl(QStringLiteral("file:///etc/passwd"))).contains(QLatin1String("öffnet")));

    // A plain click puts the cursor into the link text, which stays editable;
    // Ctrl+Enter there opens it from the keyboard.
    opened.clear();
    QTest::mouseClick(editor.viewport(), Qt::LeftButton, Qt::NoModifier, pointOf(QStringLiteral("Seite")));
    QVERIFY(opened.isEmpty());
    editor.setFocus();
    QTest::keyClick(editor.viewport(), Qt::Key_X);
    // Any of these spellings shows that the click placed the cursor inside "Seite".
    QVERIFY(editor.toPlainText().contains(QLatin1String("SxEite"))
            || editor.toPlainText().contains(QLatin1String("Sxeite"))
            || editor.toPlainText().contains(QLatin1String("Sexite")));
    // Ctrl+Return with the cursor in the link opens the same target.
    QTest::keyClick(editor.viewport(), Qt::Key_Return, Qt::ControlModifier);
    QCOMPARE(opened, QStringList{QStringLiteral("https://example.org/a")});
}

namespace {
// plainText separates cells with tabs and rows with newlines. The spanned cell leaves an empty
// field, hence the double tab before "8 €".
const QString tableText = QStringLiteral("Preise:\nEintritt\tAbendkasse\tVorverkauf\nErwachsene\t12 €\t10 €\n"
                                         "Gruppen ab 10 Personen (verbunden)\t\t8 €\nDanach.");

// A table as LibreOffice writes it, read as the same table.
void checkTable(const QTextDocument &doc)
{
    const QTextTable *table = firstTable(doc);
    QVERIFY(table);
    QCOMPARE(table->rows(), 3);
    QCOMPARE(table->columns(), 3);
    // LibreOffice's table must keep a visible border.
    QVERIFY(table->format().border() > 0);
    QCOMPARE(cellText(*table, 0, 1), QStringLiteral("Abendkasse"));
    const QTextTableCell header = table->cellAt(0, 1);
    QCOMPARE(header.firstCursorPosition().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    QCOMPARE(header.firstCursorPosition().block().begin().fragment().charFormat().fontWeight(), int(QFont::Bold));
    // The merged cell at row 2, column 0 covers two columns, so "8 €" sits in column 2.
    QCOMPARE(table->cellAt(2, 0).columnSpan(), 2);
    QCOMPARE(cellText(*table, 2, 2), QStringLiteral("8 €"));
    QCOMPARE(richtext::plainText(doc), tableText);
}
} // namespace

void TestContent::tableRead()
{
    QTextDocument doc;
    QVERIFY(richtext::loadDocument(fixture(QStringLiteral("table.rtf")), doc).isEmpty());
    checkTable(doc);
    QTextDocument out;
    buildFullText(out, doc);
    // The full-text output must carry the same table as the description.
    checkTable(out);
}

// The table of the full-text output in every saved form.
void TestContent::tableWritten_data()
{
    QTest::addColumn<QString>("fileName");
    for (const char *name : {"a.rtf", "a.odt", "a.htm", "a.pdf", "a.txt"})
        QTest::newRow(name) << QString::fromLatin1(name);
}

void TestContent::tableWritten()
{
    QFETCH(QString, fileName);
    QTextDocument doc;
    QVERIFY(richtext::loadDocument(fixture(QStringLiteral("table.rtf")), doc).isEmpty());
    QTextDocument out;
    buildFullText(out, doc);
    const QByteArray bytes = saved(out, fileName);
    // mid(2) drops "a." and leaves the extension.
    const QString kind = fileName.mid(2);
    if (kind == QLatin1String("rtf")) {
        QTextDocument back;
        richtext::readRtf(bytes, back);
        checkTable(back);
        // The RTF must contain real table rows, not only text that reads back as a table.
        QVERIFY(bytes.contains("\\trowd") && bytes.contains("\\cellx") && bytes.contains("\\row"));
        if (have(QStringLiteral("unrtf"))) {
            const QByteArray html = runProgram(QStringLiteral("unrtf"),
                                               {QStringLiteral("--html"), QStringLiteral("@IN@")}, bytes,
                                               QStringLiteral("a.rtf"));
            QVERIFY2(html.contains("<table") && html.contains("Abendkasse"), html.constData());
        }
    } else if (kind == QLatin1String("odt")) {
        const QByteArray xml = odtMember(bytes, QStringLiteral("content.xml"));
        QCOMPARE(elements(xml, QStringLiteral("table:table")).size(), 1);
        QCOMPARE(elements(xml, QStringLiteral("table:table-row")).size(), 3);
        // A 3 by 3 table has 9 places; the span covers one, leaving 8 table-cell elements and 1
        // covered-table-cell.
        QCOMPARE(elements(xml, QStringLiteral("table:table-cell")).size(), 8);
        QCOMPARE(elements(xml, QStringLiteral("table:covered-table-cell")).size(), 1);
    } else if (kind == QLatin1String("htm")) {
        if (!have(QStringLiteral("python3")))
            QSKIP("python3 is not installed");
        const QByteArray script =
            "import sys, html.parser\n"
            "class P(html.parser.HTMLParser):\n"
            "    def handle_starttag(self, tag, attrs):\n"
            "        if tag in ('table', 'tr', 'td'): print(tag, dict(attrs).get('colspan', '1'))\n"
            "P().feed(open(sys.argv[1], encoding='utf-8').read())\n";
        const QStringList tags = QString::fromUtf8(runProgram(QStringLiteral("python3"),
                                                              {QStringLiteral("-c"), QString::fromLatin1(script),
                                                               QStringLiteral("@IN@")},
                                                              bytes, QStringLiteral("a.htm")))
                                     .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        // Each tag is printed with its colspan, 1 when absent, so there must be one table, three
        // rows and one cell spanning two columns.
        QCOMPARE(tags.count(QStringLiteral("table 1")), 1);
        // filter matches substrings, and only the "tr 1" lines contain "tr".
        QCOMPARE(tags.filter(QStringLiteral("tr")).size(), 3);
        QVERIFY(tags.contains(QStringLiteral("td 2")));
    } else if (kind == QLatin1String("pdf")) {
        if (!secondreaders::havePdfToText())
            QSKIP("pdftotext is not installed");
        QString error;
        const QList<secondreaders::PdfWord> words = secondreaders::pdfWords(bytes, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        // Returns the box of the first word with that exact text, or a null rectangle when there
        // is none.
        const auto find = [&words](const QString &text) {
            for (const auto &w : words)
                if (w.text == text)
                    return w.box;
            return QRectF();
        };
        // The header row on one line, each title in its column.
        const QRectF a = find(QStringLiteral("Eintritt")), b = find(QStringLiteral("Abendkasse")),
                     c = find(QStringLiteral("Vorverkauf")), d = find(QStringLiteral("Erwachsene"));
        QVERIFY(!a.isNull() && !b.isNull() && !c.isNull() && !d.isNull());
        // A top within one point counts as the same line.
        QVERIFY(qAbs(a.top() - b.top()) < 1 && qAbs(b.top() - c.top()) < 1);
        QVERIFY(a.right() < b.left() && b.right() < c.left());
        // "Erwachsene" starts the next row, so it must lie below the header.
        QVERIFY(d.top() > a.bottom());
    } else {
        QString text = QString::fromUtf8(bytes);
        // The byte-order mark and CRLF line ends are removed, so the comparison tests only the
        // text.
        text.remove(QChar(0xFEFF)).replace(QLatin1String("\r\n"), QLatin1String("\n"));
        QCOMPARE(text, tableText);
    }
}

// Footnotes stay: a raised number in the text, the numbered notes at the
// end; written back as RTF footnotes, as text in every other form.
void TestContent::footnotesKept()
{
    // The note numbers follow their words with no space, because they are raised marks in the
    // text.
    const QString text = QStringLiteral("Die Bühne1 ist klein, der Saal2 fasst 300.\n1 Laut Betreiber 6 × 4 m.\n"
                                        "2 Stehplätze. Sitzplätze auf Anfrage.");
    QTextDocument doc;
    QVERIFY(richtext::loadDocument(fixture(QStringLiteral("footnote.rtf")), doc).isEmpty());
    QCOMPARE(richtext::plainText(doc), text);
    // The first "1" in the text is the mark after "Bühne", since nothing before it contains that
    // digit.
    QTextCursor mark = doc.find(QStringLiteral("1"));
    QCOMPARE(mark.charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);

    QTextDocument out;
    buildFullText(out, doc);
    QCOMPARE(richtext::plainText(out), text);
    const QByteArray rtf = saved(out, QStringLiteral("a.rtf"));
    // Both notes must be written back as RTF footnotes, not as plain text.
    QCOMPARE(rtf.count("\\footnote"), 2);
    QTextDocument back;
    richtext::readRtf(rtf, back);
    QCOMPARE(richtext::plainText(back), text);
    if (have(QStringLiteral("unrtf"))) {
        const QString html = QString::fromUtf8(runProgram(
            QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("@IN@")}, rtf, QStringLiteral("a.rtf")));
        QVERIFY2(html.contains(QLatin1String("Laut Betreiber")) && html.contains(QLatin1String("fasst 300")),
                 qPrintable(html));
    }
    if (secondreaders::havePdfToText()) {
        QString error;
        QStringList words;
        // The error is not checked. A failed run gives no words, and the check below then fails
        // with the word list as its message.
        for (const auto &w : secondreaders::pdfWords(saved(out, QStringLiteral("a.pdf")), &error))
            words << w.text;
        QVERIFY2(words.contains(QStringLiteral("Betreiber")) && words.contains(QStringLiteral("Anfrage.")),
                 qPrintable(words.join(' ')));
    }
}

// The editor tests show widgets, so the test needs a QApplication.
QTEST_MAIN(TestContent)
#include "tst_richtext_content.moc"
