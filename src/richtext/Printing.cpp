#include "Printing.h"

#include "PageLayout.h"
#include "controls/Modal.h"
#include "controls/WaitCursor.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>
#include <vector>
#include <memory>

namespace richtext {

bool printerInstalled()
{
    return controls::Modal::printRedirected() || !QPrinterInfo::availablePrinters().isEmpty();
}

void showNoPrinter(QWidget *parent)
{
    controls::Modal::information(parent, QStringLiteral("Es ist kein Drucker eingerichtet."));
}

namespace {
bool printerAvailable(const QPrinter &printer)
{
    if (controls::Modal::printRedirected())
        return true;
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return true;
    return printerInstalled() && printer.outputFormat() == QPrinter::NativeFormat;
}
} // namespace

namespace {
std::unique_ptr<QPrinter> &printerSlot()
{
    static std::unique_ptr<QPrinter> printer;
    return printer;
}
} // namespace

QPrinter &programPrinter()
{
    std::unique_ptr<QPrinter> &printer = printerSlot();
    if (!printer) {
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The print system goes down with the application: the printer first.
        qAddPostRoutine([] { printerSlot().reset(); });
    }
    return *printer;
}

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
// The top of every line, in layout coordinates, in ascending order.
std::vector<double> lineTops(const QTextDocument &document)
{
    std::vector<double> tops;
    QAbstractTextDocumentLayout *layout = document.documentLayout();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        const QTextLayout *lines = block.layout();
        if (!lines)
            continue;
        // The layout's position in the document (the rectangle's top is
        // the position, whatever the first line's offset).
        const double origin = layout->blockBoundingRect(block).top();
        for (int i = 0; i < lines->lineCount(); ++i)
            tops.push_back(origin + lines->lineAt(i).y());
    }
    std::sort(tops.begin(), tops.end());
    return tops;
}
} // namespace

int paintDocument(const QTextDocument &document, QPagedPaintDevice &device)
{
    const std::unique_ptr<QTextDocument> copy(document.clone());
    scaleIndents(*copy, device.logicalDpiY() / 96.0);
    QPainter painter;
    if (!painter.begin(&device))
        return -1;
    const QPageLayout layout = device.pageLayout();
    const int dpi = device.logicalDpiY();
    const QRectF full = layout.fullRectPixels(dpi);
    const QMargins margins = layout.marginsPixels(dpi);
    const QRectF body(margins.left(), margins.top(), std::max(1.0, full.width() - margins.left() - margins.right()),
                      std::max(1.0, full.height() - margins.top() - margins.bottom()));

    copy->documentLayout()->setPaintDevice(&device);
    copy->setDocumentMargin(0);
    copy->setPageSize(body.size());
    const int pages = std::max(1, copy->pageCount());
    const std::vector<double> tops = lineTops(*copy);
    // Lines that touch a page boundary belong to one page only, and each
    // page begins with its first line: the space after the last paragraph
    // of the page before, which the layout carries over, is not shown.
    const double edge = 0.5;
    for (int page = 0; page < pages; ++page) {
        const double pageTop = page * body.height();
        const double pageBottom = pageTop + body.height();
        double start = pageTop;
        const auto first = std::lower_bound(tops.begin(), tops.end(), pageTop - edge);
        if (first != tops.end() && *first < pageBottom - edge)
            start = std::max(pageTop, *first);
        if (page > 0)
            device.newPage();
        painter.save();
        painter.translate(body.left(), body.top() - start);
        painter.setClipRect(QRectF(0, start, body.width(), pageBottom - start));
        QAbstractTextDocumentLayout::PaintContext context;
        context.clip = QRectF(0, start + edge, body.width(), pageBottom - start - 2 * edge);
        context.palette.setColor(QPalette::Text, Qt::black);
        copy->documentLayout()->draw(&painter, context);
        painter.restore();
    }
    painter.end();
    return pages;
}

bool printDocument(QWidget *parent, const QTextDocument &document)
{
    QPrinter &printer = programPrinter();
    if (!printerAvailable(printer)) {
        showNoPrinter(parent);
        return false;
    }
    const controls::WaitCursor wait;
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    const bool printed = controls::Modal::print(parent, printer, [&document](QPrinter &target) {
        applyPageLayout(document, target, target.pageLayout().orientation());
        return paintDocument(document, target) > 0;
    });
    if (!printed)
        controls::Modal::error(parent, QStringLiteral("Das Dokument konnte nicht gedruckt werden."));
    return printed;
}

bool printerSetup(QWidget *parent)
{
    return controls::Modal::printerSetup(parent, programPrinter());
}

} // namespace richtext
