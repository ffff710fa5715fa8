// The list outputs with every address in the filter: the mail-merge file
// beside plain C++ over one SELECT, and the filter list in the preview
// beside a bare QTextEdit showing the same text.

#include "Database.h"
#include "Figures.h"
#include "Sql.h"

#include "data/Table.h"
#include "mainwin/TourbuchMain.h"
#include "output/OutputDocument.h"
#include "output/PrePrint.h"
#include "richtext/DocumentFile.h"
#include "richtext/RichTextEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace bench {

namespace {

// It is appended to programDir, which ends in '/'.
const QString AdreFile = QStringLiteral("ADRE.FFD");

// Every address in the filter for these rows; the marks of the benchmark's
// filter are made again afterwards.
class AllInFilter {
public:
    explicit AllInFilter(const QString &programDir) : m_dir(programDir)
    {
        // Every address is marked, so both outputs cover the whole table.
        SqlDatabase(m_dir + AdreFile).exec(QStringLiteral("UPDATE ADRE SET ADRE_SEL = 1"));
    }
    // Rerunning the pass restores the marks of the benchmark's filter for the figures that follow.
    // Copying is deleted so the pass cannot run twice from copies.
    ~AllInFilter() { filter::FilterPass(allFiveRestrictions()).run(); }
    AllInFilter(const AllInFilter &) = delete;
    AllInFilter &operator=(const AllInFilter &) = delete;

private:
    QString m_dir;
};

// The address table as the main window holds it with the filter on.
std::unique_ptr<data::Table> filteredView()
{
    auto table = std::make_unique<data::Table>();
    table->setTableName(QStringLiteral("ADRE"));
    table->open();
    table->setIndexName(QStringLiteral("AD_SEL"));
    table->setRange({1, 0}, {1, 65535});
    return table;
}

// --- the peer: what a developer writes with SQLite and the standard library

bool needsQuotes(const std::string &field)
{
    // A field is quoted when it contains the separator ';', a quote, a tab, or a line break.
    return field.find_first_of(";\"\t\r\n") != std::string::npos;
}

void appendField(std::string &out, const char *text)
{
    // A NULL column arrives as a null pointer and is written as an empty field.
    const std::string field = text ? text : "";
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (size_t i = 0; i < field.size(); ++i) {
        const char ch = field[i];
        if (ch == '"') {
            out += "\"\"";
        } else if (ch == '\r' || ch == '\n') {
            // CRLF is written once, and a lone CR or LF also becomes CRLF, so "a\nb" is written as
            // "a\r\nb" inside quotes.
            if (ch == '\r' && i + 1 < field.size() && field[i + 1] == '\n')
                ++i;
            out += "\r\n";
        } else {
            out += ch;
        }
    }
    out += '"';
}

void peerMailMerge(const QString &programDir, const QString &fileName)
{
    SqlDatabase db(programDir + AdreFile);
    SqlStatement select(db.handle(),
                        QStringLiteral("SELECT ADRE_NAME, ADRE_ZUS1, ADRE_STR, ADRE_LAND, ADRE_PLZ, ADRE_ORT, "
                                       "ADRE_TEL1, ADRE_FAX FROM ADRE WHERE ADRE_SEL = 1 ORDER BY ADRE_ID"));
    // The header, preceded by a UTF-8 byte-order mark, must match ours byte for byte, because the
    // figure compares the two files exactly.
    std::string out = "\xEF\xBB\xBFName;Zusatz;Stra\xC3\x9F"
                      "e;La;Plz;Ort;Telefon;Fax";
    while (select.step()) {
        // CRLF goes before each record, so the file ends without a line break. The records follow
        // in ADRE_ID order.
        out += "\r\n";
        for (int c = 0; c < 8; ++c) {
            if (c > 0)
                out += ';';
            appendField(out, reinterpret_cast<const char *>(sqlite3_column_text(select.get(), c)));
        }
    }
    // Binary mode writes "\r\n" unchanged on every platform.
    std::FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
    if (!file)
        throw SqlError("cannot write the peer's file");
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    // An unreadable file gives an empty array, which the comparison in mailMergeFigure counts as a
    // difference.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double laidOutHeight(QTextDocument *document)
{
    return document->documentLayout()->documentSize().height();
}

} // namespace

std::vector<Row> mailMergeFigure(const Context &context)
{
    // Every address stays marked for the whole function; the destructor restores the filter marks
    // on return.
    const AllInFilter all(context.programDir);
    const QString oursFile = context.programDir + QStringLiteral("bench-ours.CSV");
    const QString peerFile = context.programDir + QStringLiteral("bench-peer.CSV");
    const PairTimes times = timePair(
        context.rounds, nullptr,
        [&] {
            // Ours rebuilds the view, the document and the file in every round, so all of that is
            // timed.
            const std::unique_ptr<data::Table> table = filteredView();
            QTextDocument document;
            output::PageWriter writer(document);
            writer.preparePage(true, output::Margins{});
            output::writeList(writer, output::Mode::MailMerge, *table);
            richtext::saveDocument(document, oursFile);
        },
        nullptr, [&] { peerMailMerge(context.programDir, peerFile); });
    Row row = ratioRow(QStringLiteral("mail-merge"), QStringLiteral("ms"), times, 2.5);
    const QByteArray ours = fileBytes(oursFile);
    if (ours.isEmpty() || ours != fileBytes(peerFile))
        row.failures << QStringLiteral("the two CSV files differ");
    // The header plus N records gives exactly N line breaks, so 3 addresses need 3 CRLFs.
    if (ours.count("\r\n") < context.addresses)
        row.failures << QStringLiteral("the CSV file has fewer lines than addresses");
    QFile::remove(oursFile);
    QFile::remove(peerFile);
    return {row};
}

namespace {

// The filter list as plain text, the way the preview row's peer shows it.
QString listText()
{
    std::vector<output::Address> addresses;
    {
        // The inner scope closes the table before the document is built.
        const std::unique_ptr<data::Table> table = filteredView();
        addresses = output::viewAddresses(*table);
    }
    QTextDocument document;
    output::PageWriter writer(document);
    writer.preparePage(true, output::Margins{});
    output::writeList(writer, output::Mode::List, addresses);
    return document.toPlainText();
}

// A bare QTextEdit showing the text, laid out: the peer of the preview rows.
double showPlainText(std::unique_ptr<QTextEdit> &peer, const QString &text)
{
    // Assigning a new editor destroys the previous one inside the timed part. The callers
    // therefore reset it untimed before each call.
    peer = std::make_unique<QTextEdit>();
    // A fixed size keeps the layout width, and so the measured height, the same in every round.
    peer->resize(630, 470);
    peer->setPlainText(text);
    peer->show();
    // Settling lets the editor be shown and laid out before the height is read; a height of 0
    // marks a failed layout.
    settle();
    return laidOutHeight(peer->document());
}

QWidget *visibleWindow(const char *objectName)
{
    // It returns the first visible top-level window with that object name, or nullptr.
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->isVisible() && window->objectName() == QLatin1String(objectName))
            return window;
    return nullptr;
}

// A user's way through the windows: the output dialog, the choice "Alle
// Adressen im Filter", "Ausgabe", and the preview once it is shown and
// laid out. Answers with what the preview showed and how long the user
// waited for it; closing the preview afterwards is not part of the wait.
class ListOutputUser {
public:
    explicit ListOutputUser(TfrmMain &main) : m_main(main)
    {
        // A zero-interval timer fires whenever the event loop is idle, so step only runs while
        // pbDruckenClick is itself running an event loop.
        m_poll.setInterval(0);
        QObject::connect(&m_poll, &QTimer::timeout, [this] { step(); });
    }

    void run()
    {
        // The state is cleared so that a round in which the preview never shows reports an empty
        // text, a height of 0 and a wait of 0.
        m_chosen = false;
        m_text.clear();
        m_height = 0;
        m_waited = 0;
        // The clock starts before the click, so the wait includes opening the dialog and the
        // simulated choice.
        m_clock.start();
        m_poll.start();
        m_main.pbDruckenClick();
        m_poll.stop();
    }
    QString text() const { return m_text; }
    double height() const { return m_height; }
    double waitedMs() const { return m_waited; }

private:
    void step()
    {
        if (!m_chosen) {
            if (QWidget *dialog = visibleWindow("frmPrint")) {
                dialog->findChild<QRadioButton *>(QStringLiteral("rb3"))->click();
                dialog->findChild<QPushButton *>(QStringLiteral("pbDrucken"))->click();
                m_chosen = true;
            }
            // A tick that makes the choice returns, so the preview is looked for only on later
            // ticks.
            return;
        }
        if (QWidget *preview = visibleWindow("frmPrePrint")) {
            auto *editor = preview->findChild<richtext::RichTextEditor *>(QStringLiteral("WPRichText1"));
            m_height = laidOutHeight(editor->document());
            // The wait ends once the preview is visible and its height is read, before it is
            // closed.
            m_waited = double(m_clock.nsecsElapsed()) / 1e6;
            m_text = editor->toPlainText();
            // The poll is stopped before closing, so the closing cannot re-enter step.
            m_poll.stop();
            preview->close();
        }
    }

    TfrmMain &m_main;
    QTimer m_poll;
    bool m_chosen = false;
    QString m_text;
    double m_height = 0;
    QElapsedTimer m_clock;
    double m_waited = 0;
};

} // namespace

std::vector<Row> listOutputFigure(const Context &context)
{
    const AllInFilter all(context.programDir);
    const QString text = listText();
    TfrmMain main;
    main.show();
    settle();
    main.pbFilterOnClick();
    settle();
    ListOutputUser user(main);
    std::unique_ptr<QTextEdit> peer;
    double peerHeight = 0;
    std::vector<double> oursTimes, peerTimes;
    // timePair is not used because ours is timed inside ListOutputUser, not around the whole call.
    // Round 0 is still the warm-up.
    for (int round = 0; round <= context.rounds; ++round) {
        main.pbFilterOffClick();
        settle();
        user.run();
        // The previous peer editor is destroyed and settled here, outside the peer's timed call.
        peer.reset();
        settle();
        const double peerMs = timeMs([&] { peerHeight = showPlainText(peer, text); });
        if (round == 0)
            continue; // warm-up
        oursTimes.push_back(user.waitedMs());
        peerTimes.push_back(peerMs);
    }
    Row row = ratioRow(QStringLiteral("list output"), QStringLiteral("ms"), oursTimes, peerTimes, 1.5);
    // Only the last round's preview text is compared.
    if (user.text() != text)
        row.failures << QStringLiteral("the preview shows another text");
    if (user.height() <= 0 || peerHeight <= 0)
        row.failures << QStringLiteral("a document was not laid out");
    peer.reset();
    return {row};
}

std::vector<Row> previewFigure(const Context &context)
{
    const AllInFilter all(context.programDir);
    std::vector<output::Address> addresses;
    {
        const std::unique_ptr<data::Table> table = filteredView();
        addresses = output::viewAddresses(*table);
    }
    const QString text = listText();

    std::unique_ptr<TfrmPrePrint> preview;
    std::unique_ptr<QTextEdit> peer;
    double oursHeight = 0, peerHeight = 0;
    const PairTimes times = timePair(
        context.rounds,
        [&] {
            // Destroying the previous preview happens untimed in the prepare step.
            preview.reset();
            settle();
        },
        [&] {
            preview = std::make_unique<TfrmPrePrint>();
            preview->PreparePage(true);
            output::writeList(preview->writer(), output::Mode::List, addresses);
            preview->finishDocument();
            preview->show();
            settle();
            oursHeight = laidOutHeight(
                preview->findChild<richtext::RichTextEditor *>(QStringLiteral("WPRichText1"))->document());
        },
        [&] {
            peer.reset();
            settle();
        },
        [&] { peerHeight = showPlainText(peer, text); });
    Row row = ratioRow(QStringLiteral("preview"), QStringLiteral("ms"), times, 1.2);
    // The last round's preview is still alive, so its text can be checked.
    if (preview->findChild<richtext::RichTextEditor *>(QStringLiteral("WPRichText1"))->toPlainText() != text)
        row.failures << QStringLiteral("the preview shows another text");
    if (oursHeight <= 0 || peerHeight <= 0)
        row.failures << QStringLiteral("a document was not laid out");
    // Both windows are destroyed before AllInFilter's destructor reruns the filter pass.
    preview.reset();
    peer.reset();
    return {row};
}

} // namespace bench
