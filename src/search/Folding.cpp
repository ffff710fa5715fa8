#include "Folding.h"

namespace search {

namespace {

// Letters without a canonical decomposition that still carry an accent or
// stand for two letters.
QStringView specialFolding(char16_t ch)
{
    switch (ch) {
    case u'ß':
        return u"ss";
    case u'ø':
        return u"o";
    case u'æ':
        return u"ae";
    case u'œ':
        return u"oe";
    case u'ł':
        return u"l";
    case u'đ':
        return u"d";
    default:
        return {};
    }
}

// The base letter of an accented one: é -> e, ǖ -> u.
QChar baseLetter(QChar ch)
{
    while (ch.decompositionTag() == QChar::Canonical) {
        const QString parts = ch.decomposition();
        if (parts.isEmpty() || parts.at(0) == ch)
            break;
        ch = parts.at(0);
    }
    return ch;
}

class Folder {
public:
    explicit Folder(FoldedText &out, bool keepOrigin) : m_out(out), m_keepOrigin(keepOrigin) {}

    void add(QChar ch, qsizetype from)
    {
        // a, o, u followed by e is the spelling of an umlaut without one.
        const char16_t code = ch.unicode();
        if (code == u'e' && m_pairOpen) {
            m_pairOpen = false;
            return;
        }
        m_out.text.append(ch);
        if (m_keepOrigin)
            m_out.origin.push_back(from);
        m_pairOpen = code == u'a' || code == u'o' || code == u'u';
    }

private:
    FoldedText &m_out;
    bool m_keepOrigin;
    bool m_pairOpen = false;
};

FoldedText foldText(QStringView text, bool keepOrigin)
{
    FoldedText folded;
    folded.text.reserve(text.size());
    if (keepOrigin)
        folded.origin.reserve(size_t(text.size()) + 1);
    Folder folder(folded, keepOrigin);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar lower = text.at(i).toLower();
        if (lower.unicode() < 0x80) {
            folder.add(lower, i);
            continue;
        }
        if (const QStringView special = specialFolding(lower.unicode()); !special.isEmpty()) {
            for (const QChar part : special)
                folder.add(part, i);
            continue;
        }
        // A combining accent of decomposed text goes with its letter.
        if (lower.category() == QChar::Mark_NonSpacing)
            continue;
        folder.add(baseLetter(lower).toLower(), i);
    }
    if (keepOrigin)
        folded.origin.push_back(text.size());
    return folded;
}

bool isWordCharacter(QChar ch)
{
    return ch.isLetterOrNumber() || ch == QLatin1Char('@');
}

} // namespace

QString fold(QStringView text)
{
    return foldText(text, false).text;
}

FoldedText foldWithOrigin(QStringView text)
{
    return foldText(text, true);
}

QStringList queryWords(QStringView query)
{
    QStringList words;
    const QString simple = query.toString().simplified();
    for (QStringView word : QStringView(simple).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // Quotes, commas and brackets around a word are no part of it.
        while (!word.isEmpty() && !isWordCharacter(word.front()))
            word = word.mid(1);
        while (!word.isEmpty() && !isWordCharacter(word.back()))
            word.chop(1);
        const QString folded = fold(word);
        if (folded.size() >= MinimumWordLength && !words.contains(folded))
            words << folded;
    }
    return words;
}

} // namespace search
