// The list outputs with every address in the filter: the mail-merge file
// beside plain C++ over one SELECT, and the filter list in the preview
// beside a bare QTextEdit showing the same text.

#include "Database.h"
#include "Figures.h"
#include "Sql.h"

#include "data/Table.h"
#include "output/OutputDocument.h"
#include "output/PrePrint.h"
#include "richtext/DocumentFile.h"
#include "richtext/RichTextEditor.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QTextDocument>
#include <QTextEdit>
#include <cstdio>
#include <memory>
#include <sqlite3.h>
#include <string>

namespace bench {

namespace {

const QString AdreFile = QStringLiteral("ADRE.FFD");

// Every address in the filter for these rows; the marks of the benchmark's
// filter are made again afterwards.
class AllInFilter {
public:
    explicit AllInFilter(const QString &programDir) : m_dir(programDir)
    {
        SqlDatabase(m_dir + AdreFile).exec(QStringLiteral("UPDATE ADRE SET ADRE_SEL = 1"));
    }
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
    return field.find_first_of(";\"\t\r\n") != std::string::npos;
}

void appendField(std::string &out, const char *text)
{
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
    std::string out = "\xEF\xBB\xBFName;Zusatz;Stra\xC3\x9F"
                      "e;La;Plz;Ort;Telefon;Fax";
    while (select.step()) {
        out += "\r\n";
        for (int c = 0; c < 8; ++c) {
            if (c > 0)
                out += ';';
            appendField(out, reinterpret_cast<const char *>(sqlite3_column_text(select.get(), c)));
        }
    }
    std::FILE *file = std::fopen(QFile::encodeName(fileName).constData(), "wb");
    if (!file)
        throw SqlError("cannot write the peer's file");
    std::fwrite(out.data(), 1, out.size(), file);
    std::fclose(file);
}

QByteArray fileBytes(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

double laidOutHeight(QTextDocument *document)
{
    return document->documentLayout()->documentSize().height();
}

} // namespace

std::vector<Row> mailMergeFigure(const Context &context)
{
    const AllInFilter all(context.programDir);
    const QString oursFile = context.programDir + QStringLiteral("bench-ours.CSV");
    const QString peerFile = context.programDir + QStringLiteral("bench-peer.CSV");
    const PairTimes times = timePair(
        context.rounds, nullptr,
        [&] {
            const std::unique_ptr<data::Table> table = filteredView();
            QTextDocument document;
            output::PageWriter writer(document);
            writer.preparePage(true, output::Margins{});
            output::writeList(writer, output::Mode::MailMerge, *table);
            richtext::saveDocument(document, oursFile);
        },
        nullptr, [&] { peerMailMerge(context.programDir, peerFile); });
    Row row = ratioRow(QStringLiteral("mail-merge"), QStringLiteral("ms"), median(times.ours), median(times.peer), 5);
    const QByteArray ours = fileBytes(oursFile);
    if (ours.isEmpty() || ours != fileBytes(peerFile))
        row.failures << QStringLiteral("the two CSV files differ");
    if (ours.count("\r\n") < context.addresses)
        row.failures << QStringLiteral("the CSV file has fewer lines than addresses");
    QFile::remove(oursFile);
    QFile::remove(peerFile);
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
    QString text;
    {
        QTextDocument document;
        output::PageWriter writer(document);
        writer.preparePage(true, output::Margins{});
        output::writeList(writer, output::Mode::List, addresses);
        text = document.toPlainText();
    }

    std::unique_ptr<TfrmPrePrint> preview;
    std::unique_ptr<QTextEdit> peer;
    double oursHeight = 0, peerHeight = 0;
    const PairTimes times = timePair(
        context.rounds,
        [&] {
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
        [&] {
            peer = std::make_unique<QTextEdit>();
            peer->resize(630, 470);
            peer->setPlainText(text);
            peer->show();
            settle();
            peerHeight = laidOutHeight(peer->document());
        });
    Row row = ratioRow(QStringLiteral("preview"), QStringLiteral("ms"), median(times.ours), median(times.peer), 2);
    if (preview->findChild<richtext::RichTextEditor *>(QStringLiteral("WPRichText1"))->toPlainText() != text)
        row.failures << QStringLiteral("the preview shows another text");
    if (oursHeight <= 0 || peerHeight <= 0)
        row.failures << QStringLiteral("a document was not laid out");
    preview.reset();
    peer.reset();
    return {row};
}

} // namespace bench
