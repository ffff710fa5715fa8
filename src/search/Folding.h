#pragma once
// The form in which text and query are compared: lower case, umlauts and
// the pairs ae, oe, ue as a, o, u, ß as ss, other accents dropped. The same
// folding on both sides makes "Müller", "Mueller" and "muller" one word.

#include <QString>
#include <QStringList>
#include <vector>

namespace search {

// Folded text and, for every folded character, the position of the source
// character it came from; one more entry at the end for the source's length.
struct FoldedText {
    QString text;
    std::vector<qsizetype> origin;
};

QString fold(QStringView text);
FoldedText foldWithOrigin(QStringView text);
// Only as far as the folded character at `upTo`: where a hit found in the
// folded text stands in the source, without folding all of it again.
FoldedText foldWithOrigin(QStringView text, qsizetype upTo);

// The words of a query as they are looked up: split at white space,
// punctuation around a word dropped, folded, each once; words that fold to
// fewer than three characters are left out.
QStringList queryWords(QStringView query);

// Fewer characters than this cannot be looked up (the index keeps triples).
inline constexpr int MinimumWordLength = 3;

} // namespace search
