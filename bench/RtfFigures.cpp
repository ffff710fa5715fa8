// RTF writing and reading beside Qt's own HTML for the same document: the
// size of a mail-merge list of every address.

#include "Figures.h"

#include "richtext/RtfReader.h"
#include "richtext/RtfWriter.h"

#include <QFont>
#include <QTextCursor>
#include <QTextDocument>
#include <memory>

namespace bench {

namespace {

// Each paragraph is one line of semicolon-separated fields built from its index; for i = 5 it
// reads "Name 5;Straße 5;10005;Köln", and the street number wraps every 200 lines.
void fillListDocument(QTextDocument &document, int paragraphs)
{
    document.setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    QTextCursor cursor(&document);
    // All inserts form one edit block, so they make a single undo step in the document.
    cursor.beginEditBlock();
    for (int i = 0; i < paragraphs; ++i) {
        // A block is started only before every paragraph but the first, so the document ends
        // without an empty block.
        if (i > 0)
            cursor.insertBlock();
        cursor.insertText(QStringLiteral("Name %1;Straße %2;%3;Köln").arg(i).arg(i % 200).arg(10000 + i % 90000));
    }
    cursor.endEditBlock();
}

} // namespace

std::vector<Row> rtfFigures(const Context &context)
{
    QTextDocument source;
    fillListDocument(source, context.addresses);

    QByteArray rtf;
    QString html;
    const PairTimes writes = timePair(
        context.rounds, nullptr, [&] { rtf = richtext::writeRtf(source); }, nullptr, [&] { html = source.toHtml(); });

    // Each read gets a fresh empty document from the lambda before it, so no round reads into text
    // left by the one before.
    std::unique_ptr<QTextDocument> fromRtf, fromHtml;
    const PairTimes reads = timePair(
        context.rounds, [&] { fromRtf = std::make_unique<QTextDocument>(); }, [&] { richtext::readRtf(rtf, *fromRtf); },
        [&] { fromHtml = std::make_unique<QTextDocument>(); }, [&] { fromHtml->setHtml(html); });

    Row write = ratioRow(QStringLiteral("RTF write"), QStringLiteral("ms"), writes, 1);
    Row read = ratioRow(QStringLiteral("RTF read"), QStringLiteral("ms"), reads, 1);
    const QString text = source.toPlainText();
    // The documents checked are those of the last read round, compared by plain text only, so
    // formatting differences go unnoticed.
    if (fromRtf->toPlainText() != text)
        read.failures << QStringLiteral("RTF gives another text back");
    if (fromHtml->toPlainText() != text)
        read.failures << QStringLiteral("HTML gives another text back");
    return {write, read};
}

} // namespace bench
