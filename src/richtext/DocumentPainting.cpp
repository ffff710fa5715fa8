#include "DocumentPainting.h"

#include "PageLayout.h"
#include "common/Progress.h"

#include <QAbstractTextDocumentLayout>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>
#include <memory>
#include <vector>

namespace richtext {

bool applyPageLayout(const QTextDocument &document, QPagedPaintDevice &device, QPageLayout::Orientation orientation)
{
    return device.setPageLayout(pageLayoutOf(document).toPageLayout(orientation));
}

namespace {
// Qt's layout scales fonts, tab stops, spacing and list indents to the
// device's resolution, but takes a paragraph's side margins and first-line
// indent as device pixels: give them in the device's pixels.
void scaleIndents(QTextDocument &document, double factor)
{
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (format.leftMargin() == 0 && format.rightMargin() == 0 && format.textIndent() == 0)
            continue;
        format.setLeftMargin(format.leftMargin() * factor);
        format.setRightMargin(format.rightMargin() * factor);
        format.setTextIndent(format.textIndent() * factor);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    cursor.endEditBlock();
}
} // namespace

namespace {
// One line of the laid-out document, in layout coordinates.
struct Line {
    double top;
    double bottom;
    bool breakBefore; // the paragraph asks for a new page
    int position;     // in the document, where the line's text begins
    bool first;       // the paragraph's first line
    bool mainFlow;    // not in a table cell or other frame
};

// Every line of the document, in ascending order of their tops. Reading
// the lines lays the document out, block by block: the watcher sees how far.
std::vector<Line> documentLines(const QTextDocument &document)
{
    std::vector<Line> lines;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    const int blocks = document.blockCount();
    bool breakAfter = false;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (block.blockNumber() % 256 == 0)
            progress::report(QStringLiteral("Absatz"), block.blockNumber(), blocks);
        // The rectangle's top is the layout's position in the document,
        // whatever the first line's offset.
        const double origin = layout->blockBoundingRect(block).top();
        const QTextLayout *text = block.layout();
        const bool mainFlow = document.frameAt(block.position()) == document.rootFrame();
        const auto policy = block.blockFormat().pageBreakPolicy();
        bool breakBefore = breakAfter || (policy & QTextFormat::PageBreak_AlwaysBefore);
        breakAfter = policy & QTextFormat::PageBreak_AlwaysAfter;
        for (int i = 0; text && i < text->lineCount(); ++i) {
            const QTextLine line = text->lineAt(i);
            lines.push_back({origin + line.y(), origin + line.y() + line.height(), breakBefore,
                             block.position() + line.textStart(), i == 0, mainFlow});
            breakBefore = false;
        }
    }
    std::stable_sort(lines.begin(), lines.end(), [](const Line &a, const Line &b) { return a.top < b.top; });
    return lines;
}

// Where each page begins and ends in the laid-out document, with the part
// its painting may touch. Pages are cut between lines: a line that does not
// fit whole begins the next page, and each page begins with its first
// line, not with the space after the last paragraph of the page before.
struct Page {
    double start;
    double end;
    double clipTop;     // below every line of the pages before
    int continued = -1; // a main-flow paragraph begun on a page before
};

std::vector<Page> cutPages(const std::vector<Line> &lines, double height)
{
    std::vector<Page> pages{{0, height, 0, -1}};
    double lowest = 0; // the lowest bottom of the lines placed so far
    double lowestBefore = 0;
    constexpr double tolerance = 0.01;
    for (const Line &line : lines) {
        Page &page = pages.back();
        const bool starts = line.top > page.start + tolerance;
        if (starts && (line.breakBefore || line.bottom > page.start + height + tolerance)) {
            page.end = line.top;
            lowestBefore = std::max(lowestBefore, lowest);
            pages.push_back({line.top, line.top + height, std::max(line.top, lowestBefore), -1});
        }
        lowest = std::max(lowest, line.bottom);
    }
    return pages;
}

// The index of the page a line with this top lies on.
size_t pageIndex(const std::vector<Page> &pages, double top)
{
    const auto after = std::upper_bound(pages.begin(), pages.end(), top + 0.01,
                                        [](double y, const Page &page) { return y < page.start; });
    return size_t(std::max<qsizetype>(after - pages.begin() - 1, 0));
}

// Whether the line continues its paragraph from an earlier page.
bool continues(const QTextDocument &document, const Line &line, const std::vector<Page> &pages)
{
    return !line.first
           && pageIndex(pages, line.top)
                  != pageIndex(pages,
                               document.documentLayout()->blockBoundingRect(document.findBlock(line.position)).top());
}

// Qt draws a paragraph's line just above the part of the page asked for
// too, so a paragraph on two pages would leave its last line of the one
// page, invisible, on top of the next. A page that begins inside a
// paragraph of the main flow draws that paragraph's lines itself (see
// drawContinued). In a table cell or frame, where other text shares the
// lines' height, such a paragraph becomes one per page, cut between lines
// with nothing added: same lines, same spacing. Returns whether any was cut.
bool splitAtPages(QTextDocument &document, const std::vector<Line> &lines, const std::vector<Page> &pages)
{
    std::vector<int> cuts;
    for (const Line &line : lines)
        if (!line.mainFlow && continues(document, line, pages))
            cuts.push_back(line.position);
    if (cuts.empty())
        return false;
    std::sort(cuts.begin(), cuts.end(), std::greater<>());
    // Each cut is a change of its own: the layout shapes the cut paragraph
    // again and only moves the others, where one change over all the cuts,
    // or a new page size, would shape the whole document again.
    QTextCursor cursor(&document);
    for (const int position : cuts) {
        cursor.beginEditBlock();
        const QTextBlock block = document.findBlock(position);
        QTextBlockFormat head = block.blockFormat();
        QTextBlockFormat rest = head;
        rest.setTopMargin(0);
        rest.setTextIndent(0);
        rest.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
        if (const QTextList *list = block.textList()) {
            // The rest is no new item: no marker, but the item's indent.
            rest.setObjectIndex(-1);
            rest.setIndent(rest.indent() + list->format().indent());
        }
        head.setBottomMargin(0);
        head.setPageBreakPolicy(head.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysAfter);
        cursor.setPosition(position);
        cursor.insertBlock(rest, block.charFormat());
        cursor.setPosition(block.position());
        cursor.setBlockFormat(head);
        cursor.endEditBlock();
    }
    return true;
}

// Notes on each page that begins inside a paragraph of the main flow which
// paragraph it is.
void markContinued(const QTextDocument &document, const std::vector<Line> &lines, std::vector<Page> &pages)
{
    for (const Line &line : lines)
        if (line.mainFlow && continues(document, line, pages))
            pages[pageIndex(pages, line.top)].continued = document.findBlock(line.position).position();
}

// Draws the lines on the page of the main-flow paragraph the page begins
// inside, and returns the paragraph's bottom.
double drawContinued(QPainter &painter, const QTextDocument &document, const Page &page)
{
    const QTextBlock block = document.findBlock(page.continued);
    const QRectF rect = document.documentLayout()->blockBoundingRect(block);
    const QBrush background = block.blockFormat().background();
    if (background.style() != Qt::NoBrush) {
        const double top = std::max(rect.top(), page.start);
        painter.fillRect(QRectF(rect.left(), top, rect.width(), std::min(rect.bottom(), page.end) - top), background);
    }
    painter.setPen(Qt::black);
    const QTextLayout *text = block.layout();
    constexpr double tolerance = 0.01;
    for (int i = 0; i < text->lineCount(); ++i) {
        const QTextLine line = text->lineAt(i);
        const double top = rect.top() + line.y();
        if (top > page.start - tolerance && top < page.end - tolerance)
            line.draw(&painter, rect.topLeft());
    }
    return rect.bottom();
}
} // namespace

int paintDocument(const QTextDocument &document, QPagedPaintDevice &device, const std::function<void()> &withdraw)
{
    const std::unique_ptr<QTextDocument> copy(document.clone());
    scaleIndents(*copy, device.logicalDpiY() / 96.0);
    QPainter painter;
    if (!painter.begin(&device))
        return -1;
    try {
        const QPageLayout layout = device.pageLayout();
        const int dpi = device.logicalDpiY();
        const QRectF full = layout.fullRectPixels(dpi);
        const QMargins margins = layout.marginsPixels(dpi);
        const QRectF body(margins.left(), margins.top(), std::max(1.0, full.width() - margins.left() - margins.right()),
                          std::max(1.0, full.height() - margins.top() - margins.bottom()));

        copy->documentLayout()->setPaintDevice(&device);
        copy->setDocumentMargin(0);
        // One endless page: the pages are cut below, between whole lines.
        copy->setPageSize(QSizeF(body.width(), -1));
        std::vector<Line> lines = documentLines(*copy);
        std::vector<Page> pages = cutPages(lines, body.height());
        // Cutting paragraphs keeps every line where it was; a second look
        // makes sure.
        for (int round = 0; round < 2 && splitAtPages(*copy, lines, pages); ++round) {
            lines = documentLines(*copy);
            pages = cutPages(lines, body.height());
        }
        markContinued(*copy, lines, pages);
        // Qt draws every line that touches the clip: half a device pixel
        // inside keeps the neighbours' lines off the page.
        const double edge = 0.5;
        const auto count = qint64(pages.size());
        for (qint64 i = 0; i < count; ++i) {
            progress::report(QStringLiteral("Seite"), i + 1, count);
            const Page &page = pages[size_t(i)];
            if (i > 0)
                device.newPage();
            painter.save();
            painter.translate(body.left(), body.top() - page.start);
            painter.setClipRect(QRectF(0, page.start, body.width(), body.height()));
            // Qt leaves out a paragraph that ends above the part asked for.
            const double top = page.continued < 0 ? page.clipTop
                                                  : std::max(page.clipTop, drawContinued(painter, *copy, page));
            if (page.end - top > 2 * edge) {
                QAbstractTextDocumentLayout::PaintContext context;
                context.clip = QRectF(0, top + edge, body.width(), page.end - top - 2 * edge);
                context.palette.setColor(QPalette::Text, Qt::black);
                copy->documentLayout()->draw(&painter, context);
            }
            painter.restore();
        }
        painter.end();
        return int(count);
    } catch (const progress::Cancelled &) {
        if (withdraw)
            withdraw();
        painter.end();
        throw;
    }
}

QString documentTitle(const QTextDocument &document)
{
    const QString title = document.metaInformation(QTextDocument::DocumentTitle);
    return title.isEmpty() ? QStringLiteral("Orbenland") : title;
}

} // namespace richtext
