#pragma once
// The painting of a rich-text document onto the pages of any paged device
// (printer or PDF writer) with the document's page layout.

#include <QPageLayout>
#include <QString>
#include <functional>

class QPagedPaintDevice;
class QTextDocument;

namespace richtext {

// Gives the device the document's page size and margins in the given
// orientation. False when the device refuses them.
bool applyPageLayout(const QTextDocument &document, QPagedPaintDevice &device, QPageLayout::Orientation orientation);

// Lays the document out on the device's pages and paints every page.
// Returns the number of pages, or -1 when painting could not begin. When the
// painting is cancelled, `withdraw` runs before the painter ends, so that a
// print job stopped half-way can be withdrawn rather than sent.
int paintDocument(const QTextDocument &document, QPagedPaintDevice &device, const std::function<void()> &withdraw = {});

// The title a print job or PDF of the document carries: its own title, else
// the program's name.
QString documentTitle(const QTextDocument &document);

} // namespace richtext
