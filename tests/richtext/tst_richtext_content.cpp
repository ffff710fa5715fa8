// Pictures, links, tables and footnotes of a description, read as other
// word processors write them and carried into every window and output,
// each saved form read back by another program. No text may make the
// program read a file: only the pictures a text carries are shown.

#include "SecondReaders.h"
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
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray fixture(const QString &name)
{
    return readFile(QStringLiteral(FIXTURE_DIR "/") + name);
}

QByteArray saved(const QTextDocument &doc, const QString &name)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    richtext::saveDocument(doc, path);
    return readFile(path);
}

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
    QString name;
    QImage image;
};
QList<ShownPicture> picturesOf(const QTextDocument &doc)
{
    QList<ShownPicture> out;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat()) {
                const QString name = it.fragment().charFormat().toImageFormat().name();
                out.append({name, doc.resource(QTextDocument::ImageResource, QUrl(name)).value<QImage>()});
            }
    return out;
}

// The full-text output of a description, as the preview and the export build it.
void buildFullText(QTextDocument &out, const QTextDocument &description)
{
    output::PageWriter writer(out);
    writer.preparePage(false, output::Margins{20, 20, 20, 20});
    output::writeFullText(writer, description);
}

// ODT members through unzip.
QByteArray odtMember(const QByteArray &odt, const QString &member)
{
    return runProgram(QStringLiteral("unzip"), {QStringLiteral("-p"), QStringLiteral("@IN@"), member}, odt,
                      QStringLiteral("a.odt"));
}
QString odtListing(const QByteArray &odt)
{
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
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(QLatin1Char(' '));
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
};

void TestContent::initTestCase()
{
    richtext::installResourcePolicy();
}

// How each kind of content is read: the text, the pictures it carries
// (width x height, or "frame" for a reference shown as an empty frame).
void TestContent::reader_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("pictures");

    QTest::newRow("LibreOffice shppict PNG")
        << fixture(QStringLiteral("picture-shppict.rtf")) << QStringLiteral("Vor dem Bild \uFFFC nach dem Bild.")
        << QStringList{"37x23"};
    QTest::newRow("plain pict JPEG") << fixture(QStringLiteral("picture-plain-jpeg.rtf"))
                                     << QStringLiteral("Ein Foto: \uFFFC Ende.") << QStringList{"29x17"};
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
                                   << QStringLiteral("Bild \uFFFC") << QStringList{"5x4"};
    QTest::newRow("HTML file reference") << QByteArray("<html><body><p>Bild <img src=\"file:///etc/passwd\" "
                                                       "alt=\"Plan\"></p></body></html>")
                                         << QStringLiteral("Bild \uFFFC") << QStringList{"frame"};
}

void TestContent::reader()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QStringList, pictures);
    QTextDocument doc;
    QVERIFY(richtext::loadDocument(bytes, doc).isEmpty());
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
    QVERIFY(rtf.contains("\\pict") && rtf.contains("\\pngblip"));
    QTextDocument back;
    richtext::readRtf(rtf, back);
    QCOMPARE(picturesOf(back).size(), 1);
    QCOMPARE(picturesOf(back)[0].image.size(), size);
    if (have(QStringLiteral("unrtf"))) {
        const QString html = QString::fromUtf8(runProgram(
            QStringLiteral("unrtf"), {QStringLiteral("--html"), QStringLiteral("@IN@")}, rtf, QStringLiteral("a.rtf")));
        QVERIFY2(html.contains(QLatin1String("<img")), qPrintable(html.left(2000)));
    }

    const QByteArray odt = saved(out, QStringLiteral("a.odt"));
    QVERIFY2(odtListing(odt).contains(QLatin1String("Pictures/1.png")), qPrintable(odtListing(odt)));
    QCOMPARE(QImage::fromData(odtMember(odt, QStringLiteral("Pictures/1.png"))).size(), size);
    QCOMPARE(elements(odtMember(odt, QStringLiteral("content.xml")), QStringLiteral("draw:image")).size(), 1);

    const QByteArray htm = saved(out, QStringLiteral("a.htm"));
    static const QRegularExpression source(
        QStringLiteral("<img[^>]*src=\"data:image/[a-z]+;base64,([A-Za-z0-9+/=]+)\""));
    const QRegularExpressionMatch match = source.match(QString::fromUtf8(htm));
    QVERIFY2(match.hasMatch(), htm.left(400).constData());
    QCOMPARE(QImage::fromData(QByteArray::fromBase64(match.captured(1).toLatin1())).size(), size);

    const QString txt = QString::fromUtf8(saved(out, QStringLiteral("a.txt")));
    QVERIFY(!txt.contains(QChar::ObjectReplacementCharacter));
    QVERIFY(txt.contains(QLatin1String("Ende.")) || txt.contains(QLatin1String("nach dem Bild.")));

    if (have(QStringLiteral("pdfimages"))) {
        const QStringList sizes = pdfImageSizes(saved(out, QStringLiteral("a.pdf")));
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
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    // Whoever opens the FIFO to read it can be seen: a writer can then open it.
    std::atomic<bool> stop{false};
    std::atomic<bool> opened{false};
    std::thread watcher([&] {
        const QByteArray path = QFile::encodeName(fifo);
        while (!stop) {
            const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                opened = true;
                ::close(fd);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    });
    const auto join = qScopeGuard([&] {
        stop = true;
        watcher.join();
    });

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
    editor.grab();

    QTextDocument out;
    buildFullText(out, *editor.document());
    for (const ShownPicture &p : picturesOf(out))
        QVERIFY2(richtext::isPlaceholderPicture(p.image), qPrintable(p.name));
    QCOMPARE(picturesOf(out).size(), 6);
    QVERIFY(picturesOf(out)[0].image.width() > 48); // the frame names "Bühne"

    const QByteArray rtf = saved(out, QStringLiteral("a.rtf"));
    QVERIFY(!rtf.contains("\\pict"));
    const QByteArray odt = saved(out, QStringLiteral("a.odt"));
    QVERIFY(!odtListing(odt).contains(QLatin1String("Pictures/")));
    const QByteArray htm = saved(out, QStringLiteral("a.htm"));
    QVERIFY2(!htm.contains("data:image") && !htm.contains("file:") && !htm.contains("privat.png")
                 && !htm.contains(QFile::encodeName(dir.path())),
             htm.constData());
    QVERIFY(!saved(out, QStringLiteral("a.txt")).contains("root:"));
    const QByteArray pdf = saved(out, QStringLiteral("a.pdf"));
    if (have(QStringLiteral("pdfimages")))
        QVERIFY(!pdfImageSizes(pdf).contains(QStringLiteral("41x19")));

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
    QTest::newRow("https") << QStringLiteral("(https://example.org/a?b=1)") << 5
                           << QStringLiteral("https://example.org/a?b=1");
    QTest::newRow("e-mail") << QStringLiteral("Post: info@club-beispiel.de, bitte") << 8
                            << QStringLiteral("mailto:info@club-beispiel.de");
    QTest::newRow("beside the address") << QStringLiteral("Siehe www.example.org") << 2 << QString();
    QTest::newRow("no address") << QStringLiteral("Kein Link hier") << 3 << QString();
}

void TestContent::plainTextLinks()
{
    QFETCH(QString, text);
    QFETCH(int, position);
    QFETCH(QString, link);
    QCOMPARE(richtext::plainTextLinkAt(text, position).toString(), link);
}

QTEST_MAIN(TestContent)
#include "tst_richtext_content.moc"
