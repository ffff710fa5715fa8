/*
 * Stores a document's page size and margins as a QTextDocument property and turns them into a
 * QPageLayout for printing. setPageLayout always writes the sanitized form, and pageLayoutOf reads
 * the six values back in the same order, falling back to the A4 default when the property is
 * missing or malformed. sanitized() clamps page sides first and then limits each margin by the
 * clamped side, so a page always leaves at least minimumText between its margins.
 */
#include "PageLayout.h"

#include <QPageSize>
#include <QTextDocument>
#include <QVariant>
#include <algorithm>

namespace richtext {

namespace {
constexpr const char *propertyName = "richtext_pageLayout";
// Wide margins are the user's choice: 99 mm on each side of a 21 cm page
// leave about a centimetre, which must stay. Only less than that is refused.
constexpr int minimumText = twipsPerInch / 4;
// 288000 twips.
constexpr int largestPage = 200 * twipsPerInch; // far beyond any paper
} // namespace

int PageLayout::textWidth() const
{
    // Guards layouts that were never sanitized, where the margins could exceed the page and give a
    // negative width.
    return std::max(minimumText, pageWidth - marginLeft - marginRight);
}

int PageLayout::textHeight() const
{
    return std::max(minimumText, pageHeight - marginTop - marginBottom);
}

PageLayout PageLayout::sanitized() const
{
    PageLayout out = *this;
    out.pageWidth = std::clamp(pageWidth, 2 * minimumText, largestPage);
    out.pageHeight = std::clamp(pageHeight, 2 * minimumText, largestPage);
    // Each margin may take at most half the page less 180 twips, so two margins leave at least
    // 360. A4 width 11906: the limit is 5953 - 180 = 5773, so a 9000-twip margin becomes 5773 and
    // 360 twips of text remain.
    const auto margin = [](int value, int page) { return std::clamp(value, 0, page / 2 - minimumText / 2); };
    out.marginLeft = margin(marginLeft, out.pageWidth);
    out.marginRight = margin(marginRight, out.pageWidth);
    out.marginTop = margin(marginTop, out.pageHeight);
    out.marginBottom = margin(marginBottom, out.pageHeight);
    return out;
}

QPageLayout PageLayout::toPageLayout(QPageLayout::Orientation orientation) const
{
    const PageLayout page = sanitized();
    // Twips to points: A4's 11906 × 16838 twips become 595.3 × 841.9 pt.
    const double shortSide = std::min(page.pageWidth, page.pageHeight) / double(twipsPerPoint);
    const double longSide = std::max(page.pageWidth, page.pageHeight) / double(twipsPerPoint);
    // QPageSize wants the portrait form; the orientation turns it.
    const QPageSize size(QSizeF(shortSide, longSide), QPageSize::Point, QString(), QPageSize::ExactMatch);
    // QMarginsF takes left, top, right, bottom, unlike PageLayout's left, right, top, bottom
    // order.
    const QMarginsF margins(page.marginLeft / double(twipsPerPoint), page.marginTop / double(twipsPerPoint),
                            page.marginRight / double(twipsPerPoint), page.marginBottom / double(twipsPerPoint));
    // ExactMatch above keeps the size as given instead of snapping it to a nearby standard paper.
    QPageLayout layout(size, orientation, QMarginsF(), QPageLayout::Point);
    layout.setMode(QPageLayout::FullPageMode); // our margins may be smaller than the paper's minimum
    layout.setMargins(margins);
    return layout;
}

PageLayout pageLayoutOf(const QTextDocument &document)
{
    const QVariant value = document.property(propertyName);
    if (!value.isValid())
        return PageLayout{};
    const QList<QVariant> v = value.toList();
    // The list order is width, height, left, right, top, bottom, matching setPageLayout; any other
    // length gives the default.
    if (v.size() != 6)
        return PageLayout{};
    return PageLayout{v[0].toInt(), v[1].toInt(), v[2].toInt(), v[3].toInt(), v[4].toInt(), v[5].toInt()};
}

void setPageLayout(QTextDocument &document, const PageLayout &layout)
{
    const PageLayout page = layout.sanitized();
    // This order must stay in step with pageLayoutOf.
    document.setProperty(propertyName, QVariantList{page.pageWidth, page.pageHeight, page.marginLeft, page.marginRight,
                                                    page.marginTop, page.marginBottom});
}

} // namespace richtext
