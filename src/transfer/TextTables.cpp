#include "transfer/TextTables.h"

#include "transfer/TransferFormat.h"
#include "transfer/WorkbookTables.h"

#include "common/Cp1252.h"
#include "data/DatabaseError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>

namespace transfer {

namespace {

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// --- a folder of CSV files ---

// A spreadsheet program evaluates a cell that begins like a formula: "=1+1"
// comes back as "2", "=HYPERLINK(...)" as its label. An apostrophe in front
// keeps it text, and it is what the spreadsheet shows and saves again.
bool startsLikeFormula(QStringView text)
{
    // A text that begins with apostrophes before such a sign gets one more,
    // so that reading it back removes exactly one.
    while (text.startsWith(QLatin1Char('\'')))
        text = text.mid(1);
    if (text.isEmpty())
        return false;
    const QChar c = text.front();
    return c == QLatin1Char('=') || c == QLatin1Char('+') || c == QLatin1Char('-') || c == QLatin1Char('@');
}

void protectFromFormula(QString &field)
{
    if (startsLikeFormula(field))
        field.prepend(QLatin1Char('\''));
}

// Removes exactly the apostrophe protectFromFormula() adds.
void unprotectFromFormula(QString &field)
{
    if (field.startsWith(QLatin1Char('\'')) && startsLikeFormula(field))
        field.remove(0, 1);
}

QStringList existingCsvFiles(const QString &folder)
{
    const QDir dir(folder);
    QStringList existing;
    for (const QString &file : allFiles())
        if (dir.exists(file))
            existing << file;
    return existing;
}

QStringList writeCsvFolder(const QString &folder, const std::vector<TextTable> &tables)
{
    if (!QDir().mkpath(folder))
        throw data::DatabaseError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.").arg(shown(folder)));
    const QDir dir(folder);
    QStringList written;
    for (const TextTable &table : tables) {
        CsvWriter csv(table.header);
        for (const CsvRecord &record : table.records) {
            QStringList fields = record.fields;
            for (QString &field : fields)
                protectFromFormula(field);
            csv.add(fields);
        }
        const QByteArray bytes = csv.bytes();
        const QString path = dir.filePath(table.name + csvSuffix);
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
            for (const QString &done : written)
                QFile::remove(done);
            throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                          .arg(shown(path), file.errorString()));
        }
        written << path;
    }
    return written;
}

std::vector<TextTable> readCsvFolder(const QString &folder, std::vector<InputError> &errors, QList<Change> &hints)
{
    const QDir dir(folder);
    std::vector<TextTable> tables;
    for (const QString &file : allFiles()) {
        QFile input(dir.filePath(file));
        if (!input.exists()) {
            errors.push_back({file, 0, 0, QString(), QStringLiteral("Die Datei fehlt in \"%1\".").arg(shown(folder))});
            continue;
        }
        if (!input.open(QIODevice::ReadOnly)) {
            errors.push_back({file, 0, 0, QString(),
                              QStringLiteral("Die Datei kann nicht gelesen werden: %1").arg(input.errorString())});
            continue;
        }
        CsvContent content = parseCsv(input.readAll(), file, errors);
        for (CsvRecord &record : content.records)
            for (QString &field : record.fields)
                unprotectFromFormula(field);
        if (content.windows1252) {
            Change hint;
            hint.kind = Change::Kind::Hint;
            hint.subject = QStringLiteral("Datei");
            hint.name = file;
            hint.where = file;
            hint.note = QStringLiteral("nicht in UTF-8 gespeichert; als Windows-1252 gelesen");
            hints << hint;
        }
        tables.push_back({tableName(file), file, std::move(content.header), std::move(content.records)});
    }
    return tables;
}

} // namespace

bool needsDescriptionFile(const QString &rtf)
{
    return rtf.size() > longestDescriptionInCell || rtf.contains(QLatin1String("\\pict"));
}

QByteArray encodeDescriptionFile(const QString &rtf)
{
    const QByteArray windows = cp1252::encode(rtf);
    return cp1252::decode(windows) == rtf ? windows : rtf.toUtf8();
}

QString decodeDescriptionFile(const QByteArray &bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(bytes);
    return utf8.hasError() ? cp1252::decode(bytes) : text;
}

bool isWorkbook(const QString &path)
{
    return path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive);
}

QDir besideFolder(const QString &path)
{
    return isWorkbook(path) ? QFileInfo(path).absoluteDir() : QDir(QFileInfo(path).absoluteFilePath());
}

QStringList existingTables(const QString &path)
{
    if (isWorkbook(path))
        return existingWorkbook(path);
    return existingCsvFiles(path);
}

QStringList writeTables(const QString &path, const std::vector<TextTable> &tables)
{
    if (isWorkbook(path))
        return writeWorkbook(path, tables);
    return writeCsvFolder(path, tables);
}

std::vector<TextTable> readTables(const QString &path, std::vector<InputError> &errors, QList<Change> &hints)
{
    if (isWorkbook(path))
        return readWorkbook(path, errors);
    return readCsvFolder(path, errors, hints);
}

} // namespace transfer
