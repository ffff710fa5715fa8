// The filter list of every address saved as PDF, beside Qt's own printing
// of the same plain text document to a PDF writer.

#include "Figures.h"

#include "data/Table.h"
#include "output/OutputDocument.h"
#include "richtext/DocumentFile.h"
#include "richtext/PageLayout.h"
#include "richtext/Printing.h"

#include <QFile>
#include <QPdfWriter>
#include <QTextDocument>
#include <memory>

namespace bench {

namespace {

bool isPdf(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) && file.size() > 1000 && file.read(5) == "%PDF-";
}

} // namespace

std::vector<Row> pdfSaveFigure(const Context &context)
{
    // Every address, as the list with the filter on for all of them shows it.
    std::vector<output::Address> addresses;
    {
        data::Table table;
        table.setTableName(QStringLiteral("ADRE"));
        table.open();
        addresses = output::viewAddresses(table);
    }
    QTextDocument ours;
    output::PageWriter writer(ours);
    writer.preparePage(true, output::Margins{});
    output::writeList(writer, output::Mode::List, addresses);
    const richtext::PageLayout page = richtext::pageLayoutOf(ours);

    const QString oursFile = context.programDir + QStringLiteral("bench-ours.PDF");
    const QString peerFile = context.programDir + QStringLiteral("bench-peer.PDF");
    const PairTimes times = timePair(
        context.rounds, nullptr, [&] { richtext::saveDocument(ours, oursFile); }, nullptr,
        [&] {
            // What a developer writes with Qt alone: the text, the page and print().
            QTextDocument peer;
            peer.setPlainText(ours.toPlainText());
            QFont font(QStringLiteral("Arial"));
            font.setPointSize(8);
            peer.setDefaultFont(font);
            QPdfWriter pdf(peerFile);
            pdf.setResolution(1200);
            pdf.setPageLayout(page.toPageLayout(QPageLayout::Landscape));
            peer.print(&pdf);
        });
    Row row = ratioRow(QStringLiteral("PDF save"), QStringLiteral("ms"), median(times.ours), median(times.peer), 1.2);
    if (!isPdf(oursFile) || !isPdf(peerFile))
        row.failures << QStringLiteral("a PDF file was not written");
    if (int(addresses.size()) < context.addresses)
        row.failures << QStringLiteral("the list has fewer lines than addresses");
    QFile::remove(oursFile);
    QFile::remove(peerFile);
    return {row};
}

} // namespace bench
