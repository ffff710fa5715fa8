#pragma once
// Printing of rich-text documents on the one printer object of the whole
// program; the pages are painted as for any paged device.

#include "DocumentPainting.h"

#include <QString>

class QPrinter;
class QTextDocument;
class QWidget;

namespace richtext {

// The program-wide printer, made on first use. Windows set its orientation.
QPrinter &programPrinter();

// Whether the system has a printer; in a test, also while print jobs go to
// queued files.
bool printerInstalled();
// The information box for printing or setting up without a printer.
void showNoPrinter(QWidget *parent);

// Prints the whole document on the program printer, in the printer's
// orientation, through the modal seam. Shows a German message and returns
// false when there is no printer or printing fails.
bool printDocument(QWidget *parent, const QTextDocument &document);

// The printer set-up dialog on the program printer; true when accepted.
bool printerSetup(QWidget *parent);

} // namespace richtext
