#include "transfer/RtfScan.h"

#include "common/Cp1252.h"

#include <QList>
#include <algorithm>
#include <array>

namespace transfer {

namespace {

// Destinations whose content is no text a reader sees.
bool hiddenDestination(QStringView word)
{
    static const std::array<QLatin1StringView, 17> hidden = {
        QLatin1StringView("fonttbl"),      QLatin1StringView("colortbl"),  QLatin1StringView("stylesheet"),
        QLatin1StringView("info"),         QLatin1StringView("pict"),      QLatin1StringView("object"),
        QLatin1StringView("themedata"),    QLatin1StringView("datastore"), QLatin1StringView("listtable"),
        QLatin1StringView("rsidtbl"),      QLatin1StringView("generator"), QLatin1StringView("xmlnstbl"),
        QLatin1StringView("header"),       QLatin1StringView("footer"),    QLatin1StringView("listoverridetable"),
        QLatin1StringView("latentstyles"), QLatin1StringView("pgdsctbl")};
    for (QLatin1StringView h : hidden)
        if (word == h)
            return true;
    return false;
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// The characters that end a run of text or picture data.
bool isControl(QChar c)
{
    return c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}');
}

struct Group {
    bool hidden = false;
    bool picture = false;
    int unicodeSkip = 1;
};

} // namespace

bool looksLikeRtf(QStringView text)
{
    qsizetype start = 0;
    while (start < text.size() && text[start].isSpace())
        ++start;
    return text.mid(start).startsWith(QLatin1String("{\\rtf"));
}

QString shortened(const QString &text, qsizetype length)
{
    // simplified() first folds line breaks and runs of blanks into single spaces; with length 10,
    // a 15-character line keeps 9 characters, loses blanks at the cut and gets "…", at most 10 in
    // all.
    QString line = text.simplified();
    if (line.size() > length)
        line = line.left(length - 1).trimmed() + QChar(0x2026);
    return line;
}

RtfScan scanRtf(QStringView rtf, bool withText)
{
    RtfScan scan;
    QList<Group> groups;
    qsizetype i = 0;
    while (i < rtf.size() && rtf[i].isSpace())
        ++i;
    bool ended = false;
    int pendingSkip = 0; // characters after \uN that stand in for it
    const auto put = [&](QChar c) {
        if (!withText)
            return;
        if (pendingSkip > 0) {
            --pendingSkip;
            return;
        }
        if (!groups.isEmpty() && !groups.last().hidden)
            scan.plainText += c;
    };
    while (i < rtf.size()) {
        const QChar c = rtf[i];
        if (ended) {
            if (!c.isSpace() && c != QChar(0)) {
                scan.fault = QStringLiteral("Nach dem Ende des RTF-Textes folgt noch Text.");
                return scan;
            }
            ++i;
            continue;
        }
        if (c == QLatin1Char('{')) {
            groups.append(groups.isEmpty() ? Group() : groups.last());
            ++i;
            continue;
        }
        if (c == QLatin1Char('}')) {
            if (groups.isEmpty()) {
                scan.fault = QStringLiteral("Eine Gruppe wird geschlossen, die nie geöffnet wurde.");
                return scan;
            }
            groups.removeLast();
            ended = groups.isEmpty();
            ++i;
            continue;
        }
        // Text before the first "{" has no group to hold it; only the brace is checked here, not
        // the word rtf.
        if (groups.isEmpty()) {
            scan.fault = QStringLiteral("Der Text beginnt nicht mit \"{\\rtf\".");
            return scan;
        }
        Group &group = groups.last();
        // Picture data and text nobody reads are the bulk of a description:
        // they change nothing but the position, so they are passed in one go.
        if (c != QLatin1Char('\\') && group.picture && (pendingSkip == 0 || !withText)) {
            while (i < rtf.size() && (isHex(rtf[i]) || rtf[i].isSpace()))
                ++i;
            if (i == rtf.size() || isControl(rtf[i]))
                continue;
            scan.fault = QStringLiteral("Ein Bild enthält Zeichen, die keine Bilddaten sind.");
            return scan;
        } else if (!withText && c != QLatin1Char('\\')) {
            while (i < rtf.size() && !isControl(rtf[i]))
                ++i;
            continue;
        }
        if (c != QLatin1Char('\\')) {
            if (group.picture && !c.isSpace() && !isHex(c)) {
                scan.fault = QStringLiteral("Ein Bild enthält Zeichen, die keine Bilddaten sind.");
                return scan;
            }
            // Raw line breaks are layout of the file, not text; line ends come from \par and its
            // kin.
            if (c != QLatin1Char('\r') && c != QLatin1Char('\n'))
                put(c);
            ++i;
            continue;
        }
        ++i;
        if (i >= rtf.size())
            break;
        const QChar s = rtf[i];
        if (s.isLetter() && s.unicode() < 128) {
            const qsizetype start = i;
            // A control word is ASCII letters, an optional minus and digits, and one delimiting
            // space that is consumed: "\fs20 Text" gives word fs, number 20, and text from T.
            while (i < rtf.size() && rtf[i].unicode() < 128 && rtf[i].isLetter())
                ++i;
            const QStringView word = rtf.mid(start, i - start);
            const qsizetype numberStart = i;
            if (i < rtf.size() && rtf[i] == QLatin1Char('-'))
                ++i;
            while (i < rtf.size() && rtf[i].isDigit())
                ++i;
            bool hasNumber = false;
            const int number = rtf.mid(numberStart, i - numberStart).toInt(&hasNumber);
            if (i < rtf.size() && rtf[i] == QLatin1Char(' '))
                ++i;
            if (!withText) {
                // Only a picture and binary data matter to the check.
                if (word == QLatin1String("pict")) {
                    group.hidden = group.picture = true;
                    scan.hasPicture = true;
                } else if (word == QLatin1String("bin") && hasNumber && number > 0) {
                    // The N raw bytes after \binN may hold braces or backslashes, so they are
                    // stepped over unread.
                    i += number;
                }
                continue;
            }
            if (hiddenDestination(word)) {
                group.hidden = true;
                if (word == QLatin1String("pict")) {
                    group.picture = true;
                    scan.hasPicture = true;
                }
            } else if (word == QLatin1String("par") || word == QLatin1String("line") || word == QLatin1String("row")) {
                put(QLatin1Char('\n'));
            } else if (word == QLatin1String("tab") || word == QLatin1String("cell")) {
                put(QLatin1Char('\t'));
            } else if (word == QLatin1String("uc") && hasNumber) {
                group.unicodeSkip = std::max(0, number);
            } else if (word == QLatin1String("u") && hasNumber) {
                put(QChar(ushort(number < 0 ? number + 65536 : number)));
                pendingSkip = group.unicodeSkip;
            } else if (word == QLatin1String("bin") && hasNumber && number > 0) {
                i += number;
            }
            continue;
        }
        if (s == QLatin1Char('\'')) {
            // The quote at i needs hex digits at i+1 and i+2, so i+2 must lie inside the text.
            if (i + 2 >= rtf.size() || !isHex(rtf[i + 1]) || !isHex(rtf[i + 2])) {
                scan.fault = QStringLiteral("Ein Sonderzeichen ist unvollständig.");
                return scan;
            }
            put(QChar(cp1252::toUnicode(static_cast<unsigned char>(rtf.mid(i + 1, 2).toUInt(nullptr, 16)))));
            i += 3;
            continue;
        }
        // \* marks a destination a reader may ignore, so its group is hidden whatever word
        // follows; control symbols not listed here are stepped over.
        if (s == QLatin1Char('*'))
            group.hidden = true;
        else if (s == QLatin1Char('~'))
            put(QChar(0xA0));
        else if (s == QLatin1Char('\\') || s == QLatin1Char('{') || s == QLatin1Char('}'))
            put(s);
        else if (s == QLatin1Char('\r') || s == QLatin1Char('\n'))
            put(QLatin1Char('\n'));
        ++i;
    }
    if (!ended) {
        // One open group means only the outer "}" is lacking; with more, the message names a
        // picture when the innermost open group is one.
        scan.fault = groups.size() == 1
                         ? QStringLiteral("Der Text endet, bevor seine äußere Gruppe geschlossen ist.")
                         : QStringLiteral("Der Text endet mitten in einer Gruppe%1.")
                               .arg(groups.last().picture ? QStringLiteral(" (in einem Bild)") : QString());
        return scan;
    }
    scan.complete = true;
    return scan;
}

} // namespace transfer
