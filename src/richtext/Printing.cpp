/*
 * Prints rich-text documents on one program-wide QPrinter that keeps its settings between jobs.
 * programPrinter creates that printer on first use and registers a post routine that destroys it
 * when the application shuts down. printDocument first checks that output is possible, a
 * redirected print, a PDF file or an installed printer, and otherwise explains why printing cannot
 * happen, telling a stopped CUPS apart from having no printer at all. It then prints through
 * Modal::print, applying the page layout with the orientation the printer has at that moment and
 * painting the pages. A cancelled job ends quietly, and any other failure shows an error.
 */
#include "Printing.h"

#include "PrintService.h"
#include "common/Progress.h"
#include "controls/Modal.h"
#include "controls/ProgressWindow.h"
#include "controls/WaitCursor.h"

#include <QApplication>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTextDocument>
#include <memory>

namespace richtext {

bool printerInstalled()
{
    return controls::Modal::printRedirected() || !QPrinterInfo::availablePrinters().isEmpty();
}

void showNoPrinter(QWidget *parent)
{
    // Absent and Reachable both lead to the "no printer set up" message; only a service that is
    // set up but silent gets the CUPS hint.
    if (printService() == PrintService::Unreachable)
        controls::Modal::information(parent, QStringLiteral("Der Druckdienst des Systems (CUPS) antwortet nicht, daher "
                                                            "sind die Drucker nicht erreichbar. Bitte starten Sie den "
                                                            "Druckdienst und versuchen Sie es noch einmal."));
    else
        controls::Modal::information(parent, QStringLiteral("Es ist kein Drucker eingerichtet."));
}

namespace {
bool printerAvailable(const QPrinter &printer)
{
    if (controls::Modal::printRedirected())
        return true;
    // A PDF printer needs a file name to write to; without one it is not usable.
    if (printer.outputFormat() == QPrinter::PdfFormat && !printer.outputFileName().isEmpty())
        return true;
    return printerInstalled() && printer.outputFormat() == QPrinter::NativeFormat;
}
} // namespace

namespace {
std::unique_ptr<QPrinter> &printerSlot()
{
    // A function-local static, so the printer is created only when first asked for and shared by
    // every call.
    static std::unique_ptr<QPrinter> printer;
    return printer;
}
} // namespace

QPrinter &programPrinter()
{
    std::unique_ptr<QPrinter> &printer = printerSlot();
    if (!printer) {
        // The post routine is registered together with the creation, so there is one for each
        // printer made.
        printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        // The print system goes down with the application: the printer first.
        qAddPostRoutine([] { printerSlot().reset(); });
    }
    return *printer;
}

bool printDocument(QWidget *parent, const QTextDocument &document)
{
    QPrinter &printer = programPrinter();
    if (!printerAvailable(printer)) {
        showNoPrinter(parent);
        return false;
    }
    const controls::WaitCursor wait;
    // Copy count and page range are reset before each job, so earlier choices on the shared
    // printer do not carry over.
    printer.setCopyCount(1);
    printer.setPrintRange(QPrinter::AllPages);
    // The print queue and a PDF printer's file name show it.
    printer.setDocName(documentTitle(document));
    try {
        const controls::ProgressWindow progress(parent, QStringLiteral("Drucken…"));
        const bool printed = controls::Modal::print(parent, printer, [&document](QPrinter &target) {
            // The orientation is read from the target inside the callback, so the printer's
            // current setting decides which side of the page is the width.
            applyPageLayout(document, target, target.pageLayout().orientation());
            // A print job stopped half-way is withdrawn, not sent.
            return paintDocument(document, target, [&target] { target.abort(); }) > 0;
        });
        if (!printed)
            controls::Modal::error(parent, QStringLiteral("Das Dokument konnte nicht gedruckt werden."));
        return printed;
    } catch (const progress::Cancelled &) {
        return false; // the job was withdrawn
    }
}

bool printerSetup(QWidget *parent)
{
    // Changes made here stay on the shared printer and apply to later printDocument calls.
    return controls::Modal::printerSetup(parent, programPrinter());
}

} // namespace richtext
