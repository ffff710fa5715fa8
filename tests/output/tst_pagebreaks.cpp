// Printed and saved pages as another reader sees them: each word of a PDF
// lies inside the text area of its page and appears exactly once, however
// lines and wrapped lines meet the page foot; every job carries the
// output's title; a print service that does not answer is named as such.

#include "SecondReaders.h"
#include "controls/Modal.h"
#include "output/OutputDocument.h"
#include "richtext/DocumentFile.h"
#include "richtext/PageLayout.h"
#include "richtext/Printing.h"

#include "richtext/PrintService.h"

#include <QApplication>
#include <QFile>
#include <QHash>
#include <QPrinter>
#include <QProcess>
#include <QStandardPaths>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using output::Mode;

namespace {

// A word the test can count: every marker is written exactly once.
QString marker(char kind, int n)
{
    return QStringLiteral("%1%2x").arg(QLatin1Char(kind)).arg(n, 4, 10, QLatin1Char('0'));
}

// Addresses whose names now and then run over several lines, so that
// wrapped entries meet the foot of some page.
std::vector<output::Address> addresses(int count)
{
    std::vector<output::Address> out;
    for (int i = 0; i < count; ++i) {
        output::Address a;
        a.name = marker('N', i);
        const int extra = i % 7 == 3 ? 14 + i % 5 * 9 : 0;
        for (int w = 0; w < extra; ++w)
            a.name += QLatin1Char(' ') + marker('W', i * 100 + w);
        a.zus1 = QStringLiteral("Kulturverein");
        a.str = QStringLiteral("Hauptstraße 1");
        a.land = QStringLiteral("D");
        a.plz = QStringLiteral("90402");
        a.ort = QStringLiteral("Nürnberg");
        a.tel1 = QStringLiteral("0911 65563");
        out.push_back(a);
    }
    return out;
}

// Paragraphs of growing length: some wrap once, some many times.
void describe(QTextDocument &description, int paragraphs)
{
    QTextCursor cursor(&description);
    int word = 0;
    for (int p = 0; p < paragraphs; ++p) {
        if (p > 0)
            cursor.insertBlock();
        QStringList words;
        for (int w = 0; w < 3 + p * 7 % 40; ++w)
            words << marker('T', word++);
        cursor.insertText(words.join(QLatin1Char(' ')));
    }
}

// Two-column table rows whose cells hold paragraphs of growing length,
// justified: cell paragraphs and whole rows meet the page foot.
void describeTable(QTextDocument &description, int rows)
{
    QTextCursor cursor(&description);
    cursor.insertText(QStringLiteral("Preise"));
    QTextTable *table = cursor.insertTable(rows, 2);
    int word = 0;
    for (int row = 0; row < rows; ++row)
        for (int column = 0; column < 2; ++column) {
            QTextCursor cell = table->cellAt(row, column).firstCursorPosition();
            QTextBlockFormat format = cell.blockFormat();
            format.setAlignment(Qt::AlignJustify);
            cell.setBlockFormat(format);
            QStringList words;
            for (int w = 0; w < 4 + (row * 11 + column * 5) % 60; ++w)
                words << marker('T', word++);
            cell.insertText(words.join(QLatin1Char(' ')));
        }
}

// The text area of a page in points, origin top left.
QRectF textArea(const richtext::PageLayout &page)
{
    const double pt = richtext::twipsPerPoint;
    return QRectF(page.marginLeft / pt, page.marginTop / pt, (page.pageWidth - page.marginLeft - page.marginRight) / pt,
                  (page.pageHeight - page.marginTop - page.marginBottom) / pt);
}

void fill(QTextDocument &document, const QString &kind, int margin)
{
    output::PageWriter writer(document);
    const output::Margins margins{margin, margin, margin, margin};
    if (kind == QLatin1String("Liste") || kind == QLatin1String("Serienbrief")) {
        const Mode mode = kind == QLatin1String("Liste") ? Mode::List : Mode::MailMerge;
        writer.preparePage(true, margins);
        output::writeList(writer, mode, addresses(185));
    } else {
        writer.preparePage(false, margins);
        QTextDocument description;
        if (kind == QLatin1String("Tabelle"))
            describeTable(description, 40);
        else
            describe(description, 90);
        output::writeFullText(writer, description);
    }
}

// Every marker of the document once in the PDF, every word in the text area.
void checkPages(const QByteArray &pdf, const QTextDocument &document)
{
    QString error;
    const QList<secondreaders::PdfWord> words = secondreaders::pdfWords(pdf, &error);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QVERIFY(!words.isEmpty());
    const QRectF area = textArea(richtext::pageLayoutOf(document));
    // pdftotext measures a word by its font's ascent and descent, which
    // may stand out of the line by a fraction of a point.
    const QRectF allowed = area.adjusted(-1, -1, 1, 1);
    static const QRegularExpression markers(QStringLiteral("[NWT]\\d{4,}x"));
    QHash<QString, int> seen;
    int pages = 0;
    for (const secondreaders::PdfWord &word : words) {
        pages = std::max(pages, word.page + 1);
        QVERIFY2(allowed.contains(word.box), qPrintable(QStringLiteral("„%1“ on page %2 at %3,%4–%5,%6 outside %7–%8")
                                                            .arg(word.text)
                                                            .arg(word.page + 1)
                                                            .arg(word.box.left())
                                                            .arg(word.box.top())
                                                            .arg(word.box.right())
                                                            .arg(word.box.bottom())
                                                            .arg(area.top())
                                                            .arg(area.bottom())));
        for (auto it = markers.globalMatch(word.text); it.hasNext();)
            ++seen[it.next().captured(0)];
    }
    QVERIFY2(pages > 2, "the case must cross pages");
    int expected = 0;
    for (auto it = markers.globalMatch(document.toPlainText()); it.hasNext();) {
        const QString m = it.next().captured(0);
        ++expected;
        QVERIFY2(seen.value(m) == 1, qPrintable(QStringLiteral("%1 appears %2 times").arg(m).arg(seen.value(m))));
    }
    QCOMPARE(seen.size(), expected);
}

// The title pdfinfo reads from the file.
QString pdfTitle(const QString &path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000))
        return QStringLiteral("(pdfinfo failed)");
    for (const QString &line : QString::fromUtf8(info.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1String("Title:")))
            return line.mid(6).trimmed();
    return QString();
}

// CUPS_SERVER for the length of a scope.
class ServerName {
public:
    explicit ServerName(const QByteArray &name) { qputenv("CUPS_SERVER", name); }
    ~ServerName() { qunsetenv("CUPS_SERVER"); }
    ServerName(const ServerName &) = delete;
    ServerName &operator=(const ServerName &) = delete;
};

} // namespace

class TestPageBreaks : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    void everyLineOnOnePage_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("margin");
        for (const char *kind : {"Liste", "Serienbrief", "Volltext", "Tabelle"})
            for (const int margin : {5, 20, 40})
                QTest::addRow("%s, %d mm", kind, margin) << QString::fromLatin1(kind) << margin;
    }

    void everyLineOnOnePage()
    {
        QFETCH(QString, kind);
        QFETCH(int, margin);
        if (!secondreaders::havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed: the pages cannot be read back");
        QTextDocument document;
        fill(document, kind, margin);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("out.pdf"));
        richtext::saveDocument(document, path);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        checkPages(file.readAll(), document);
    }

    // The printer takes the same pages as the saved file.
    void printedPages()
    {
        if (!secondreaders::havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed: the pages cannot be read back");
        QTextDocument document;
        fill(document, QStringLiteral("Liste"), 20);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("printed.pdf"));
        controls::Modal::setNextPrintFile(path);
        richtext::programPrinter().setPageOrientation(QPageLayout::Landscape);
        QVERIFY(richtext::printDocument(nullptr, document));
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        checkPages(file.readAll(), document);
    }

    void titles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("Liste") << "Liste"
                               << "Orbenland – Liste";
        QTest::newRow("Serienbrief") << "Serienbrief"
                                     << "Orbenland – Serienbrief";
        QTest::newRow("Volltext") << "Volltext"
                                  << "Orbenland – Volltext";
    }
    void titles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, title);
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo (poppler-utils) is not installed");
        QTextDocument document;
        fill(document, kind, 20);
        QCOMPARE(richtext::documentTitle(document), title);
        QTemporaryDir dir;
        const QString saved = dir.filePath(QStringLiteral("saved.pdf"));
        richtext::saveDocument(document, saved);
        QCOMPARE(pdfTitle(saved), title);
        const QString printed = dir.filePath(QStringLiteral("printed.pdf"));
        controls::Modal::setNextPrintFile(printed);
        QVERIFY(richtext::printDocument(nullptr, document));
        QCOMPARE(richtext::programPrinter().docName(), title);
        QCOMPARE(pdfTitle(printed), title);
        // A document of its own, a note say, carries the program's name.
        QTextDocument note;
        note.setPlainText(QStringLiteral("Notiz"));
        QCOMPARE(richtext::documentTitle(note), QStringLiteral("Orbenland"));
    }

    // The print service asked where CUPS_SERVER points: a socket nobody
    // listens on, one that answers, and none set up at all.
    void printServiceMessage()
    {
        QTemporaryDir dir;
        const QByteArray dead = QFile::encodeName(dir.filePath(QStringLiteral("cups.sock")));
        {
            const ServerName server(dead);
            QCOMPARE(richtext::printService(), richtext::PrintService::Unreachable);
            controls::Modal::takeShown();
            richtext::showNoPrinter(nullptr);
            const auto shown = controls::Modal::takeShown();
            QCOMPARE(shown.size(), 1);
            QVERIFY2(shown[0].text.contains(QStringLiteral("Druckdienst")), qPrintable(shown[0].text));
            QVERIFY(!shown[0].text.contains(QStringLiteral("kein Drucker")));
        }
        {
            // A listening socket stands in for the running service.
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            QVERIFY(fd >= 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("live.sock")));
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
            const bool listening = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0
                                   && ::listen(fd, 1) == 0;
            const ServerName server(path);
            const richtext::PrintService state = richtext::printService();
            ::close(fd);
            QVERIFY(listening);
            QCOMPARE(state, richtext::PrintService::Reachable);
        }
        {
            const ServerName server("127.0.0.1:1"); // nothing listens on port 1
            QCOMPARE(richtext::printService(), richtext::PrintService::Unreachable);
        }
        if (richtext::printService() == richtext::PrintService::Absent) {
            controls::Modal::takeShown();
            richtext::showNoPrinter(nullptr);
            const auto shown = controls::Modal::takeShown();
            QCOMPARE(shown.size(), 1);
            QCOMPARE(shown[0].text, QStringLiteral("Es ist kein Drucker eingerichtet."));
        }
    }
};

QTEST_MAIN(TestPageBreaks)
#include "tst_pagebreaks.moc"
