#include "DocumentFile.h"

#include "DocumentPicture.h"
#include "FormatDetection.h"
#include "OdtWriter.h"
#include "PageLayout.h"
#include "DocumentPainting.h"
#include "ResourcePolicy.h"
#include "RtfReader.h"
#include "RtfWriter.h"
#include "common/FileErrors.h"
#include "common/Progress.h"

#include <QBuffer>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QTextBlock>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QUrl>
#include <QFileInfo>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextDocument>
#include <QTextOption>
#include <QTextTable>
#include <algorithm>
#include <cerrno>
#include <cstring>

namespace richtext {

FileKind fileKindFor(const QString &fileName)
{
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (suffix == QLatin1String("htm") || suffix == QLatin1String("html"))
        return FileKind::Html;
    if (suffix == QLatin1String("txt"))
        return FileKind::PlainText;
    if (suffix == QLatin1String("csv"))
        return FileKind::Csv;
    if (suffix == QLatin1String("pdf"))
        return FileKind::Pdf;
    if (suffix == QLatin1String("odt"))
        return FileKind::OpenDocument;
    return FileKind::Rtf;
}

namespace {
// The picture's bytes as a data URI, or empty when it is gone.
QString pictureDataUri(const QTextDocument &document, const QString &name)
{
    const std::optional<PngPicture> picture = documentPictureAsPng(document, name);
    if (!picture)
        return QString();
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(picture->png.toBase64());
}

// Qt's HTML names pictures by their resource names, which mean nothing to
// a browser: the pictures go into the file itself. Tabs are kept as they
// are (white-space: pre-wrap).
QByteArray htmlBytes(const QTextDocument &document)
{
    // Qt's export tells nothing while it runs (it makes objects of the
    // document's thread, so it cannot run beside the window): the window
    // shows before it and counts the paragraphs after it.
    const int blocks = document.blockCount();
    progress::report(QStringLiteral("Absatz"), 0, blocks);
    QString html = document.toHtml();
    QSet<QString> names;
    int done = 0;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        if (++done % 256 == 0)
            progress::report(QStringLiteral("Absatz"), done, blocks);
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                names.insert(it.fragment().charFormat().toImageFormat().name());
    }
    for (const QString &name : std::as_const(names)) {
        if (isEmbeddedPictureName(name))
            continue; // already in the file
        // A picture the text does not carry is neither embedded nor referenced.
        const QString uri = pictureDataUri(document, name);
        html.replace(QStringLiteral("src=\"%1\"").arg(name.toHtmlEscaped()), QStringLiteral("src=\"%1\"").arg(uri));
    }
    if (!html.contains(QLatin1String("white-space: pre-wrap")))
        html.replace(QLatin1String("</head>"),
                     QLatin1String("<style>p, li, td { white-space: pre-wrap; }</style></head>"));
    return html.toUtf8();
}
} // namespace

namespace {
// A block's text as a reader of plain text sees it: a picture leaves no
// object character, a line break within the paragraph is a line end.
void appendBlockText(QString &out, const QTextBlock &block)
{
    for (const QChar ch : block.text()) {
        if (ch == QChar::ObjectReplacementCharacter)
            continue;
        out += ch == QChar::LineSeparator ? QChar(u'\n') : ch == QChar::Nbsp ? QChar(u' ') : ch;
    }
}

void appendFrameText(QString &out, const QTextFrame &frame, bool &first);

// A table row is one line, its cells separated by tabs; a merged cell
// keeps the columns after it in place.
void appendTableText(QString &out, const QTextTable &table, bool &first)
{
    for (int row = 0; row < table.rows(); ++row) {
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        for (int column = 0; column < table.columns(); ++column) {
            if (column > 0)
                out += QLatin1Char('\t');
            const QTextTableCell cell = table.cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            QString text;
            bool cellFirst = true;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                if (!cellFirst)
                    text += QLatin1Char(' ');
                cellFirst = false;
                if (const QTextBlock block = it.currentBlock(); block.isValid())
                    appendBlockText(text, block);
            }
            text.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\t'), QLatin1Char(' '));
            out += text;
        }
    }
}

void appendFrameText(QString &out, const QTextFrame &frame, bool &first)
{
    for (auto it = frame.begin(); !it.atEnd(); ++it) {
        if (const QTextFrame *child = it.currentFrame()) {
            if (const auto *table = qobject_cast<const QTextTable *>(child))
                appendTableText(out, *table, first);
            else
                appendFrameText(out, *child, first);
            continue;
        }
        if (!first)
            out += QLatin1Char('\n');
        first = false;
        appendBlockText(out, it.currentBlock());
    }
}

// UTF-8 with a byte-order mark and CR LF line ends. A list of many thousand
// lines is encoded in one pass and copied once, not widened line by line.
QByteArray plainTextBytes(const QTextDocument &document)
{
    const QByteArray utf8 = plainText(document).toUtf8();
    const QByteArrayView bom("\xEF\xBB\xBF");
    const char *const begin = utf8.constData();
    const char *const end = begin + utf8.size();
    qsizetype lines = 0;
    for (const char *at = begin; (at = static_cast<const char *>(std::memchr(at, '\n', size_t(end - at)))); ++at)
        ++lines;
    QByteArray out(bom.size() + utf8.size() + lines, Qt::Uninitialized);
    char *to = std::copy(bom.begin(), bom.end(), out.data());
    const char *from = begin;
    while (from < end) {
        const auto *lineEnd = static_cast<const char *>(std::memchr(from, '\n', size_t(end - from)));
        const char *stop = lineEnd ? lineEnd : end;
        to = std::copy(from, stop, to);
        if (!lineEnd)
            break;
        *to++ = '\r';
        *to++ = '\n';
        from = lineEnd + 1;
    }
    return out;
}
} // namespace

QString plainText(const QTextDocument &document)
{
    QString out;
    bool first = true;
    appendFrameText(out, *document.rootFrame(), first);
    return out;
}

QByteArray encodeDocument(const QTextDocument &document, FileKind kind)
{
    switch (kind) {
    case FileKind::Html:
        return htmlBytes(document);
    case FileKind::PlainText:
    case FileKind::Csv:
        return plainTextBytes(document);
    case FileKind::Rtf:
    case FileKind::Pdf:
    case FileKind::OpenDocument:
        break;
    }
    return writeRtf(document);
}

namespace {
QByteArray pdfBytes(const QTextDocument &document)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setResolution(1200);
    writer.setCreator(QStringLiteral("Tourbuch"));
    writer.setTitle(documentTitle(document));
    const PageLayout page = pageLayoutOf(document);
    applyPageLayout(document, writer, page.landscape() ? QPageLayout::Landscape : QPageLayout::Portrait);
    if (paintDocument(document, writer) < 0)
        return {};
    return bytes;
}

QByteArray odtBytes(const QTextDocument &document)
{
    return writeOdt(document);
}
} // namespace

void saveDocument(const QTextDocument &document, const QString &fileName)
{
    saveDocument(document, fileName, fileKindFor(fileName));
}

void saveDocument(const QTextDocument &document, const QString &fileName, FileKind kind)
{
    const QString shown = QFileInfo(fileName).fileName();
    QByteArray bytes;
    switch (kind) {
    case FileKind::Pdf:
        bytes = pdfBytes(document);
        break;
    case FileKind::OpenDocument:
        bytes = odtBytes(document);
        break;
    default:
        bytes = encodeDocument(document, kind);
        break;
    }
    if (bytes.isEmpty())
        throw SaveError(QStringLiteral("Das Dokument konnte nicht für die Datei „%1“ aufbereitet werden.").arg(shown));

    // Unbuffered, so that a full disk fails in write, where errno tells it.
    QSaveFile file(fileName);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        throw SaveError(common::writeFailedMessage(fileName, errno));
    if (file.write(bytes) != bytes.size()) {
        const int cause = errno;
        file.cancelWriting();
        throw SaveError(common::writeFailedMessage(fileName, cause));
    }
    if (!file.commit())
        throw SaveError(common::writeFailedMessage(fileName, errno));
}

namespace {

// Qt lays out nested elements in time that grows steeply with the depth
// (nested tables roughly double per level) and recursively, so a stored
// text nested thousands deep would hang or overflow the stack at every
// start. Real descriptions stay far below these bounds.
constexpr int maxHtmlDepth = 100;
constexpr int maxHtmlTableDepth = 8;

bool isVoidElement(QStringView name)
{
    static const QStringList names = {"area",  "base", "br",   "col",   "embed",  "hr",    "img",
                                      "input", "link", "meta", "param", "source", "track", "wbr"};
    return names.contains(name.toString(), Qt::CaseInsensitive);
}

// Elements a parser closes by itself: a run of siblings is no nesting.
// Tables, their rows and cells nest only through "table".
bool isSelfClosing(QStringView name)
{
    static const QStringList names = {"p",  "li",    "dt",    "dd",    "option",   "tr",     "td",
                                      "th", "tbody", "thead", "tfoot", "colgroup", "caption"};
    return names.contains(name.toString(), Qt::CaseInsensitive);
}

// Whether the elements of the HTML nest deeper than Qt can lay out.
bool nestedTooDeep(const QString &html)
{
    QStringList open;
    int tables = 0;
    qsizetype i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        if (html.mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            if (end < 0)
                break;
            i = end + 3;
            continue;
        }
        const qsizetype end = html.indexOf(QLatin1Char('>'), i + 1);
        if (end < 0)
            break;
        const QStringView tag = QStringView(html).mid(i + 1, end - i - 1);
        i = end + 1;
        const bool closing = tag.startsWith(QLatin1Char('/'));
        qsizetype n = closing ? 1 : 0;
        while (n < tag.size() && (tag[n].isLetterOrNumber() || tag[n] == QLatin1Char('-')))
            ++n;
        const QString name = tag.mid(closing ? 1 : 0, n - (closing ? 1 : 0)).toString().toLower();
        if (name.isEmpty() || isVoidElement(name) || isSelfClosing(name) || tag.endsWith(QLatin1Char('/')))
            continue;
        if (closing) {
            const qsizetype at = open.lastIndexOf(name);
            if (at < 0)
                continue;
            for (qsizetype k = at; k < open.size(); ++k)
                if (open[k] == QLatin1String("table"))
                    --tables;
            open.resize(at);
            continue;
        }
        open << name;
        if (name == QLatin1String("table"))
            ++tables;
        if (open.size() > maxHtmlDepth || tables > maxHtmlTableDepth)
            return true;
    }
    return false;
}

// The text of HTML without its markup, one line per block.
QString htmlAsPlainText(const QString &html)
{
    QString text = html;
    static const QRegularExpression hidden(QStringLiteral("<!--.*?-->|<(style|script|head)\\b.*?</\\1\\s*>"),
                                           QRegularExpression::CaseInsensitiveOption
                                               | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression breaks(QStringLiteral("<(br|/p|/div|/tr|/li|/h[1-6]|/table|/blockquote)\\b[^>]*>"),
                                           QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression cells(QStringLiteral("</t[dh]\\s*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression tags(QStringLiteral("<[^>]*>"));
    static const QRegularExpression blankLines(QStringLiteral("\n\\s*\n(\\s*\n)+"));
    text.remove(hidden);
    text.replace(breaks, QStringLiteral("\n"));
    text.replace(cells, QStringLiteral("\t"));
    text.remove(tags);
    text.replace(blankLines, QStringLiteral("\n\n"));
    QTextDocument entities;
    entities.setHtml(
        QStringLiteral("<pre>%1</pre>").arg(text.toHtmlEscaped().replace(QLatin1String("&amp;"), QLatin1String("&"))));
    return entities.toPlainText().trimmed();
}

} // namespace

QString loadDocument(const QByteArray &bytes, QTextDocument &document)
{
    installResourcePolicy();
    const PageLayout page = pageLayoutOf(document);
    switch (detectFormat(bytes)) {
    case TextFormat::Rtf:
        return readRtf(bytes, document).problem();
    case TextFormat::Html: {
        const QString html = decodePlainText(bytes);
        if (nestedTooDeep(html)) {
            const QString note = QStringLiteral("Die Formatierung dieses Textes ist zu tief verschachtelt, um sie "
                                                "anzuzeigen; er erscheint hier als reiner Text.");
            document.setPlainText(QStringLiteral("[%1]\n\n%2").arg(note, htmlAsPlainText(html)));
            setPageLayout(document, page);
            return note;
        }
        document.setHtml(html);
        neutralisePictureReferences(document);
        break;
    }
    case TextFormat::Plain:
        document.setPlainText(decodePlainText(bytes));
        break;
    }
    setPageLayout(document, page); // only RTF carries a page of its own
    QTextOption option = document.defaultTextOption();
    option.setTabStopDistance(twipsToDocumentUnits(720)); // so do its default tab stops
    document.setDefaultTextOption(option);
    return QString();
}

namespace {
// Plain text as setPlainText splits it into paragraphs and plainText
// gives it back.
QString plainTextAsShown(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t ch = text.at(i).unicode();
        switch (ch) {
        case u'\r':
            if (i + 1 < text.size() && text.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += QLatin1Char('\n');
            break;
        case u'\n':
        case QChar::ParagraphSeparator:
        case QChar::LineSeparator:
        case 0xFDD0: // the document's frame marks
        case 0xFDD1:
            out += QLatin1Char('\n');
            break;
        case QChar::Nbsp:
            out += QLatin1Char(' ');
            break;
        case QChar::ObjectReplacementCharacter:
            break;
        default:
            out += QChar(ch);
            break;
        }
    }
    return out;
}
} // namespace

QString storedPlainText(const QString &stored)
{
    if (stored.isEmpty())
        return QString(); // most notes
    const QByteArray bytes = storedTextBytes(stored);
    switch (detectFormat(bytes)) {
    case TextFormat::Rtf:
        return rtfPlainText(bytes);
    case TextFormat::Plain:
        return plainTextAsShown(decodePlainText(bytes));
    case TextFormat::Html:
        break;
    }
    QTextDocument document;
    loadDocument(bytes, document);
    return plainText(document);
}

} // namespace richtext
