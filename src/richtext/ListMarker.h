#pragma once
// The marker of a list item as the text it shows ("•", "3.", "iv."), for
// writers of formats in which lists are written as plain text.

#include <QString>

class QTextBlock;
class QTextList;

namespace richtext {

// Empty for a list style without a marker.
QString listMarker(const QTextList &list, const QTextBlock &block);

} // namespace richtext
