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

// Writes into a buffer made large enough beforehand: a folded character
// appended one by one to a QString costs more than the folding.
class Folder {
public:
    Folder(QChar *out, std::vector<qsizetype> *origin) : m_begin(out), m_out(out), m_origin(origin) {}

    void add(char16_t code, qsizetype from)
    {
        // a, o, u followed by e is the spelling of an umlaut without one.
        if (code == u'e' && m_pairOpen) {
            m_pairOpen = false;
            return;
        }
        *m_out++ = QChar(code);
        if (m_origin)
            m_origin->push_back(from);
        m_pairOpen = code == u'a' || code == u'o' || code == u'u';
    }
    qsizetype written() const { return m_out - m_begin; }

private:
    QChar *m_begin;
    QChar *m_out;
    std::vector<qsizetype> *m_origin;
    bool m_pairOpen = false;
};

// The longest folding of one character (ß -> ss).
constexpr qsizetype MaxFoldedLength = 2;

FoldedText foldText(QStringView text, bool keepOrigin, qsizetype upTo = -1)
{
    FoldedText folded;
    folded.text.resize(text.size() * MaxFoldedLength);
    if (keepOrigin)
        folded.origin.reserve(size_t(text.size()) + 1);
    Folder folder(folded.text.data(), keepOrigin ? &folded.origin : nullptr);
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (upTo >= 0 && folder.written() > upTo)
            break; // the origins so far are final
        const char16_t code = text.at(i).unicode();
        if (code < 0x80) {
            folder.add(code >= u'A' && code <= u'Z' ? char16_t(code + (u'a' - u'A')) : code, i);
            continue;
        }
        const QChar lower = text.at(i).toLower();
        if (lower.unicode() < 0x80) {
            folder.add(lower.unicode(), i);
            continue;
        }
        if (const QStringView special = specialFolding(lower.unicode()); !special.isEmpty()) {
            for (const QChar part : special)
                folder.add(part.unicode(), i);
            continue;
        }
        // A combining accent of decomposed text goes with its letter.
        if (lower.category() == QChar::Mark_NonSpacing)
            continue;
        folder.add(baseLetter(lower).toLower().unicode(), i);
    }
    folded.text.truncate(folder.written());
    if (keepOrigin && (upTo < 0 || folder.written() <= upTo))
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

FoldedText foldWithOrigin(QStringView text, qsizetype upTo)
{
    return foldText(text, true, upTo);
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
