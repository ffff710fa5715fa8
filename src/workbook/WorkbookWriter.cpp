#include "Workbook.h"

#include "common/FileErrors.h"
#include "common/Progress.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QTemporaryFile>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>
#include <xlsxwriter.h>

namespace workbook {

namespace {

// The creation time in the document's properties: a fixed one, so that the
// same sheets give the same bytes (the archive's entry times are fixed by
// the library already).
constexpr time_t fixedCreationTime = 946684800; // 2000-01-01 00:00 UTC

QString german(qint64 number)
{
    return QLocale(QLocale::German, QLocale::Germany).toString(number);
}

bool isHex(QChar c)
{
    return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'))
           || (c >= QLatin1Char('A') && c <= QLatin1Char('F'));
}

// Spreadsheet programs read "_x0041_" in a cell as the character it names;
// text that only looks like it gets its underscore escaped, so it comes back
// as typed. A NUL, which the library cannot pass, is escaped the same way.
QString escaped(const QString &text)
{
    if (!text.contains(QLatin1String("_x")) && !text.contains(QChar(0)))
        return text;
    QString out;
    out.reserve(text.size() + 16);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(0)) {
            out += QLatin1String("_x0000_");
            continue;
        }
        if (c == QLatin1Char('_') && i + 6 < text.size() && (text[i + 1] == QLatin1Char('x')) && isHex(text[i + 2])
            && isHex(text[i + 3]) && isHex(text[i + 4]) && isHex(text[i + 5]) && text[i + 6] == QLatin1Char('_')) {
            out += QLatin1String("_x005F");
        }
        out += c;
    }
    return out;
}

// A sheet name as the format allows it: 1 to 31 characters, none of []:*?/\,
// not beginning or ending with an apostrophe, unique regardless of case.
void checkSheetName(const QString &name, QSet<QString> &seen)
{
    static const QString forbidden = QStringLiteral("[]:*?/\\");
    bool bad = name.isEmpty() || name.size() > 31 || name.startsWith(QLatin1Char('\''))
               || name.endsWith(QLatin1Char('\''));
    for (QChar c : name)
        bad = bad || forbidden.contains(c);
    if (bad)
        throw Error(QStringLiteral("„%1“ kann kein Blattname einer Arbeitsmappe sein: erlaubt sind 1 bis 31 Zeichen "
                                   "ohne [ ] : * ? / \\ und ohne Apostroph am Anfang oder Ende.")
                        .arg(name));
    if (seen.contains(name.toCaseFolded()))
        throw Error(QStringLiteral("Die Arbeitsmappe hätte zwei Blätter namens „%1“.").arg(name));
    seen.insert(name.toCaseFolded());
}

void checkSheet(const Sheet &sheet)
{
    if (sheet.rows.size() > maxRows)
        throw Error(QStringLiteral("Das Blatt „%1“ hätte %2 Zeilen; eine Arbeitsmappe fasst höchstens %3 je Blatt.")
                        .arg(sheet.name, german(sheet.rows.size()), german(maxRows)));
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QStringList &row = sheet.rows[r];
        if (row.size() > maxColumns)
            throw Error(QStringLiteral("Zeile %1 des Blatts „%2“ hätte %3 Spalten; eine Arbeitsmappe fasst höchstens "
                                       "%4 je Blatt.")
                            .arg(german(r + 1), sheet.name, german(row.size()), german(maxColumns)));
        for (qsizetype c = 0; c < row.size(); ++c) {
            const qsizetype length = escaped(row[c]).size();
            if (length > maxCellLength)
                throw Error(QStringLiteral("Die Zelle %1 des Blatts „%2“ hätte %3 Zeichen; eine Zelle einer "
                                           "Arbeitsmappe fasst höchstens %4.")
                                .arg(cellName(r, c), sheet.name, german(length), german(maxCellLength)));
        }
    }
}

// The library's own temporary files go to the system's folder; the
// workbook itself is written beside its target and only then renamed.
class LibraryWorkbook {
public:
    explicit LibraryWorkbook(const QByteArray &fileName)
    {
        lxw_workbook_options options{};
        // Rows go to disk as they are written instead of piling up in memory.
        options.constant_memory = LXW_TRUE;
        m_book = workbook_new_opt(fileName.constData(), &options);
        if (m_book == nullptr)
            throw Error(QStringLiteral("Für die Arbeitsmappe reicht der Speicher nicht."));
    }
    ~LibraryWorkbook()
    {
        // The library frees everything only when it closes the book, which
        // writes the file; a dropped book's file is removed by its owner.
        if (m_book != nullptr)
            workbook_close(m_book);
    }
    LibraryWorkbook(const LibraryWorkbook &) = delete;
    LibraryWorkbook &operator=(const LibraryWorkbook &) = delete;

    lxw_workbook *get() const { return m_book; }
    lxw_error close()
    {
        lxw_workbook *book = m_book;
        m_book = nullptr;
        return workbook_close(book);
    }

private:
    lxw_workbook *m_book = nullptr;
};

void failed(const QString &path, const QString &what)
{
    throw Error(QStringLiteral("Die Arbeitsmappe „%1“ kann nicht geschrieben werden: %2")
                    .arg(QDir::toNativeSeparators(path), what));
}

void check(lxw_error error, const QString &path)
{
    if (error != LXW_NO_ERROR)
        failed(path, QString::fromUtf8(lxw_strerror(error)));
}

// Puts the written file on the disk before it replaces the old one, so that
// a power failure leaves the old or the new workbook, never a torn one.
bool syncToDisk(const QString &fileName)
{
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::fsync(fd) == 0;
    ::close(fd);
    return ok;
}

void writeSheet(lxw_workbook *book, const Sheet &sheet, lxw_format *text, lxw_format *header, qint64 &done,
                qint64 total, const QString &path)
{
    lxw_worksheet *worksheet = workbook_add_worksheet(book, sheet.name.toUtf8().constData());
    if (worksheet == nullptr)
        failed(path, QStringLiteral("das Blatt „%1“ lässt sich nicht anlegen.").arg(sheet.name));
    qsizetype columns = 0;
    for (const QStringList &row : sheet.rows)
        columns = std::max(columns, row.size());
    // Text format for whole columns: what a user types into a new row stays
    // text too, so a postal code keeps its leading zero.
    if (columns > 0)
        check(worksheet_set_column(worksheet, 0, lxw_col_t(columns - 1), 18, text), path);
    if (!sheet.rows.isEmpty())
        worksheet_freeze_panes(worksheet, 1, 0);
    for (qsizetype r = 0; r < sheet.rows.size(); ++r) {
        const QStringList &row = sheet.rows[r];
        lxw_format *format = r == 0 ? header : text;
        for (qsizetype c = 0; c < row.size(); ++c) {
            if (row[c].isEmpty())
                continue;
            check(worksheet_write_string(worksheet, lxw_row_t(r), lxw_col_t(c), escaped(row[c]).toUtf8().constData(),
                                         format),
                  path);
        }
        if (++done % 512 == 0)
            progress::report(QStringLiteral("Zeile"), done, total);
    }
}

} // namespace

void write(const QString &path, const QList<Sheet> &sheets)
{
    if (sheets.isEmpty())
        throw Error(QStringLiteral("Eine Arbeitsmappe braucht mindestens ein Blatt."));
    QSet<QString> names;
    qint64 total = 0;
    for (const Sheet &sheet : sheets) {
        checkSheetName(sheet.name, names);
        checkSheet(sheet);
        total += sheet.rows.size();
    }

    const QFileInfo target(path);
    QTemporaryFile temporary(target.absoluteDir().filePath(QStringLiteral(".%1-XXXXXX.part").arg(target.fileName())));
    if (!temporary.open())
        throw Error(common::writeFailedMessage(path, errno));
    const QString temporaryName = temporary.fileName();
    temporary.close();
    // A temporary file is private to its owner; the workbook gets the
    // permissions of the file it replaces, or the usual ones.
    temporary.setPermissions(target.exists()
                                 ? QFile::permissions(target.absoluteFilePath())
                                 : QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);

    {
        LibraryWorkbook book(QFile::encodeName(temporaryName));
        lxw_doc_properties properties{};
        properties.created = fixedCreationTime;
        check(workbook_set_properties(book.get(), &properties), path);
        lxw_format *text = workbook_add_format(book.get());
        format_set_num_format(text, "@");
        lxw_format *header = workbook_add_format(book.get());
        format_set_num_format(header, "@");
        format_set_bold(header);

        qint64 done = 0;
        for (const Sheet &sheet : sheets)
            writeSheet(book.get(), sheet, text, header, done, total, path);
        progress::report(QStringLiteral("Zeile"), total, total);
        const lxw_error closed = book.close();
        if (closed == LXW_ERROR_CREATING_XLSX_FILE || closed == LXW_ERROR_CREATING_TMPFILE
            || closed == LXW_ERROR_ZIP_FILE_OPERATION)
            throw Error(common::writeFailedMessage(path, errno));
        check(closed, path);
    }

    if (!syncToDisk(temporaryName)
        || std::rename(QFile::encodeName(temporaryName).constData(),
                       QFile::encodeName(target.absoluteFilePath()).constData())
               != 0)
        throw Error(common::writeFailedMessage(path, errno));
    temporary.setAutoRemove(false);
}

} // namespace workbook
