#include "transfer/Import.h"

#include "transfer/CheckRules.h"
#include "transfer/CsvFile.h"
#include "transfer/Directory.h"
#include "transfer/Dump.h"
#include "transfer/RtfScan.h"
#include "transfer/RtfText.h"
#include "transfer/TextTables.h"
#include "transfer/TransferFormat.h"

#include "app/FilterSettings.h"
#include "app/IniFile.h"
#include "search/IndexFile.h"
#include "data/DatabaseError.h"
#include "data/DirectoryLock.h"
#include "data/NameOrder.h"
#include "data/Schema.h"
#include "data/SafetyCopy.h"
#include "data/Session.h"
#include "data/TableSwap.h"
#include "filter/FilterRun.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QRegularExpression>
#include <QSaveFile>
#include <QSet>
#include <QTemporaryDir>
#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <sqlite3.h>

namespace transfer {

namespace {


constexpr int maxAddresses = 65536;
constexpr int maxCategoryId = 65535; // the program's ranges end there
// Beyond this many input faults the rest are only counted.
constexpr int maxMessages = 100;

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// --- progress ---

class Progress {
public:
    explicit Progress(std::function<void(const QString &)> report) : m_report(std::move(report)) { m_clock.start(); }
    ~Progress()
    {
        if (m_report)
            m_report(QString());
    }
    void step(const QString &what, qsizetype done, qsizetype total)
    {
        if (!m_report || (m_clock.elapsed() < 200 && done != 0 && done != total))
            return;
        m_clock.restart();
        m_report(QStringLiteral("%1: %2 von %3").arg(what).arg(done).arg(total));
    }
    void phase(const QString &what)
    {
        if (m_report)
            m_report(what);
        m_clock.restart();
    }

private:
    std::function<void(const QString &)> m_report;
    QElapsedTimer m_clock;
};

// --- reading the CSV files ---

class Faults {
public:
    void add(InputError error)
    {
        if (int(m_messages.size()) < maxMessages)
            m_messages << error.message();
        ++m_count;
    }
    void addAll(const std::vector<InputError> &errors)
    {
        for (const InputError &e : errors)
            add(e);
    }
    bool any() const { return m_count > 0; }
    [[noreturn]] void raise() const
    {
        QStringList messages = m_messages;
        if (m_count > int(m_messages.size()))
            messages << QStringLiteral("... und %1 weitere Fehler.").arg(m_count - int(m_messages.size()));
        throw ImportInputError(messages);
    }

private:
    QStringList m_messages;
    int m_count = 0;
};

// What import reads: the tables, and the folder beside them with the
// pictures.
struct Input {
    std::vector<TextTable> tables;
    QDir beside;

    const TextTable *table(const QString &file) const
    {
        const QString name = tableName(file);
        for (const TextTable &t : tables)
            if (t.name == name)
                return &t;
        return nullptr;
    }
};

// One table with its columns found by their titles.
class Sheet {
public:
    Sheet(const Input &input, const QString &file, const QStringList &titles, Faults &faults)
        : m_titles(titles),
          m_faults(faults)
    {
        // A missing table is a fault readTables reported already.
        m_table = input.table(file);
        if (!m_table)
            return;
        m_file = m_table->place;
        mapColumns();
    }

    bool usable() const { return m_usable; }
    const std::vector<CsvRecord> &records() const { return m_table->records; }
    const QString &file() const { return m_file; }
    QString title(int column) const { return m_titles[column]; }

    // The field of a record in the column with this title's number.
    const QString &field(const CsvRecord &record, int column) const { return record.fields[m_columnOf[column]]; }

    void fault(const CsvRecord &record, int column, const QString &text) const
    {
        m_faults.add({m_file, record.line, m_columnOf[column] + 1, m_titles[column], text});
    }
    void fault(int line, const QString &text) const { m_faults.add({m_file, line, 0, QString(), text}); }

private:
    void mapColumns()
    {
        const QStringList &header = m_table->header;
        if (header.isEmpty()) {
            fault(1, QStringLiteral("Die Kopfzeile fehlt; erwartet wird \"%1\".").arg(m_titles.join(QLatin1Char(';'))));
            return;
        }
        m_columnOf.assign(m_titles.size(), -1);
        bool ok = true;
        for (qsizetype i = 0; i < header.size(); ++i) {
            const QString title = header[i].trimmed();
            qsizetype known = -1;
            for (qsizetype t = 0; t < m_titles.size(); ++t)
                if (title.compare(m_titles[t], Qt::CaseInsensitive) == 0)
                    known = t;
            if (known < 0) {
                m_faults.add({m_file, 1, int(i) + 1, title,
                              QStringLiteral("Unbekannte Spalte; erwartet werden %1.")
                                  .arg(m_titles.join(QStringLiteral(", ")))});
                ok = false;
            } else if (m_columnOf[known] >= 0) {
                m_faults.add({m_file, 1, int(i) + 1, title, QStringLiteral("Die Spalte kommt zweimal vor.")});
                ok = false;
            } else {
                m_columnOf[known] = int(i);
            }
        }
        for (qsizetype t = 0; t < m_titles.size(); ++t)
            if (m_columnOf[t] < 0) {
                fault(1, QStringLiteral("Die Spalte \"%1\" fehlt in der Kopfzeile.").arg(m_titles[t]));
                ok = false;
            }
        m_usable = ok;
    }

    QString m_file;
    QStringList m_titles;
    Faults &m_faults;
    const TextTable *m_table = nullptr;
    std::vector<int> m_columnOf;
    bool m_usable = false;
};

// A whole number in a field; nothing for an empty field or a fault.
std::optional<int> numberIn(const Sheet &sheet, const CsvRecord &record, int column, qint64 low, qint64 high)
{
    const QString text = sheet.field(record, column).trimmed();
    if (text.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const qint64 value = text.toLongLong(&isNumber);
    if (!isNumber || value < low || value > high) {
        sheet.fault(record, column,
                    QStringLiteral("\"%1\" ist keine ganze Zahl von %2 bis %3.").arg(text).arg(low).arg(high));
        return std::nullopt;
    }
    return int(value);
}

// The text a description or studio/band field stores: RTF as it is;
// plain text becomes a heading with the name and a paragraph per line.
std::optional<QString> richText(const QString &cell, const QString &name)
{
    if (cell.trimmed().isEmpty())
        return std::nullopt;
    if (looksLikeRtf(cell))
        return cell;
    RtfText rtf;
    rtf.heading(name.trimmed());
    QString text = cell;
    text.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    for (const QString &line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            rtf.paragraph(line.trimmed());
    return rtf.document();
}

// "adressen.csv, Zeile 12, Spalte PLZ"
QString placeOf(const Sheet &sheet, const CsvRecord &record, int column)
{
    return QStringLiteral("%1, Zeile %2, Spalte %3").arg(sheet.file()).arg(record.line).arg(sheet.title(column));
}

// A spreadsheet reads "01067" as the number 1067 and saves it so. In
// Germany a postal code has five digits: the zero goes back in front. Four
// digits without a country may be Austrian or Swiss and stay.
void checkPostalCode(const Sheet &sheet, const CsvRecord &record, AddressEntry &a, QList<Change> &hints)
{
    const QString code = a.postalCode.trimmed();
    if (code.size() != 4 || !std::all_of(code.cbegin(), code.cend(), [](QChar c) { return c.isDigit(); }))
        return;
    const QString country = a.country.trimmed();
    Change hint;
    hint.kind = Change::Kind::Hint;
    hint.subject = QStringLiteral("Adresse");
    hint.name = a.name;
    hint.field = sheet.title(ColPostalCode);
    hint.oldValue = a.postalCode;
    hint.where = placeOf(sheet, record, ColPostalCode);
    if (country.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0) {
        a.postalCode = QLatin1Char('0') + code;
        hint.newValue = a.postalCode;
        hint.note = QStringLiteral("vierstellige deutsche PLZ \"%1\": die führende Null ist ergänzt (\"%2\")")
                        .arg(code, a.postalCode);
    } else if (country.isEmpty()) {
        hint.newValue = a.postalCode;
        hint.note = QStringLiteral("vierstellige PLZ \"%1\" ohne Land: bleibt, wie sie ist (Österreich oder "
                                   "Schweiz?)")
                        .arg(code);
    } else {
        return;
    }
    hints << hint;
}

// A long description or one with a picture stands in a file of its own:
// the cell holds its name ("1234.rtf").
bool namesDescriptionFile(const QString &cell)
{
    static const QRegularExpression name(QStringLiteral("^[^/\\\\{}\\s]+\\.rtf$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(cell.trimmed()).hasMatch();
}

// The text of a description file: the Windows code page unless it is UTF-8.
std::optional<QString> readDescriptionFile(const Sheet &sheet, const CsvRecord &record, int column, const QDir &beside)
{
    const QString name = sheet.field(record, column).trimmed();
    const QString relative = descriptionFolder + QLatin1Char('/') + name;
    QFile file(beside.filePath(relative));
    if (!file.exists()) {
        sheet.fault(record, column, QStringLiteral("Die Datei \"%1\" gibt es nicht.").arg(relative));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        sheet.fault(record, column,
                    QStringLiteral("Die Datei \"%1\" kann nicht gelesen werden: %2").arg(relative, file.errorString()));
        return std::nullopt;
    }
    return decodeDescriptionFile(file.readAll());
}

// A description as stored: from its file or its cell; RTF that does not
// read to its end is refused.
std::optional<QString> description(const Sheet &sheet, const CsvRecord &record, int column, const QDir &beside,
                                   const QString &name)
{
    const QString &cell = sheet.field(record, column);
    std::optional<QString> text;
    if (namesDescriptionFile(cell)) {
        text = readDescriptionFile(sheet, record, column, beside);
        if (!text)
            return std::nullopt;
        if (!looksLikeRtf(*text)) {
            sheet.fault(
                record, column,
                QStringLiteral("Die Datei \"%1/%2\" ist kein RTF-Dokument.").arg(descriptionFolder, cell.trimmed()));
            return std::nullopt;
        }
    } else {
        text = richText(cell, name);
    }
    if (text && looksLikeRtf(*text)) {
        const RtfScan scan = scanRtf(*text, false);
        if (!scan.complete) {
            sheet.fault(record, column,
                        QStringLiteral("Die Beschreibung ist abgeschnitten oder beschädigt: %1 Ein Tabellenprogramm "
                                       "kürzt lange Zellen; bitte die Beschreibung aus der Datenbank neu ausgeben.")
                            .arg(scan.fault));
            return std::nullopt;
        }
    }
    return text;
}

// Numbers for the entries of one file: the given ones, else the number of
// an existing entry of that name, else a new one.
template <typename Entry>
void assignNumbers(std::vector<Entry> &entries, const std::vector<std::optional<int>> &given,
                   const QHash<QString, int> &oldIdByName, int highest)
{
    QSet<int> used;
    for (const auto &g : given)
        if (g)
            used.insert(*g);
    int next = 1;
    for (const auto &g : given)
        if (g)
            next = std::max(next, *g + 1);
    for (auto it = oldIdByName.cbegin(); it != oldIdByName.cend(); ++it)
        next = std::max(next, it.value() + 1);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (given[i]) {
            entries[i].id = *given[i];
            continue;
        }
        const auto old = oldIdByName.constFind(entries[i].name.trimmed());
        if (old != oldIdByName.constEnd() && !used.contains(*old)) {
            entries[i].id = *old;
        } else {
            if (next > highest) {
                next = 1;
                while (used.contains(next))
                    ++next;
            }
            entries[i].id = next++;
        }
        used.insert(entries[i].id);
    }
}

template <typename Entry>
QHash<QString, int> idsByName(const std::vector<Entry> &entries)
{
    QHash<QString, int> ids;
    for (const Entry &e : entries)
        ids.insert(e.name.trimmed(), e.id);
    return ids;
}

// Number and name of every row; faults for empty, doubled or unusable names
// and doubled numbers.
template <typename Entry>
std::vector<Entry> readEntries(const Sheet &sheet, int numberColumn, int nameColumn, qint64 highest,
                               std::vector<std::optional<int>> &given, std::vector<const CsvRecord *> &rows)
{
    std::vector<Entry> entries;
    QHash<QString, int> nameLine;
    QHash<int, int> numberLine;
    for (const CsvRecord &record : sheet.records()) {
        const std::optional<int> number = numberIn(sheet, record, numberColumn, 1, highest);
        const QString name = sheet.field(record, nameColumn);
        const QString key = name.trimmed();
        if (key.isEmpty())
            sheet.fault(record, nameColumn, QStringLiteral("Der Name fehlt."));
        else if (key.contains(listSplit))
            sheet.fault(record, nameColumn, QStringLiteral("Ein Name darf kein \"|\" enthalten."));
        else if (nameLine.contains(key))
            sheet.fault(
                record, nameColumn,
                QStringLiteral("Den Namen \"%1\" gibt es schon in Zeile %2.").arg(key).arg(nameLine.value(key)));
        else
            nameLine.insert(key, record.line);
        if (number && numberLine.contains(*number))
            sheet.fault(
                record, numberColumn,
                QStringLiteral("Die Nummer %1 gibt es schon in Zeile %2.").arg(*number).arg(numberLine.value(*number)));
        else if (number)
            numberLine.insert(*number, record.line);
        Entry e;
        e.name = name;
        entries.push_back(e);
        given.push_back(number);
        rows.push_back(&record);
    }
    return entries;
}

struct Categories {
    std::vector<CategoryEntry> entries;
    QHash<QString, int> ids;
};

Categories readCategories(const Input &input, const QString &file, const std::vector<CategoryEntry> &old,
                          Faults &faults)
{
    Categories result;
    Sheet sheet(input, file, namedHeader(), faults);
    if (!sheet.usable())
        return result;
    std::vector<std::optional<int>> given;
    std::vector<const CsvRecord *> rows;
    result.entries = readEntries<CategoryEntry>(sheet, ColNumber, ColEntryName, maxCategoryId, given, rows);
    assignNumbers(result.entries, given, idsByName(old), maxCategoryId);
    QHash<int, int> oldSel;
    for (const CategoryEntry &e : old)
        oldSel.insert(e.id, e.sel);
    // Choices of entries that stay are kept; new entries start chosen.
    for (CategoryEntry &e : result.entries)
        e.sel = oldSel.value(e.id, 1);
    std::sort(result.entries.begin(), result.entries.end(),
              [](const CategoryEntry &a, const CategoryEntry &b) { return a.id < b.id; });
    result.ids = idsByName(result.entries);
    return result;
}

std::optional<QByteArray> readPicture(const Sheet &sheet, const CsvRecord &record, const QDir &folder)
{
    const QString name = sheet.field(record, ColRelPicture).trimmed();
    if (name.isEmpty())
        return std::nullopt;
    const QString relative = QDir::cleanPath(name);
    if (QDir::isAbsolutePath(relative) || relative.startsWith(QLatin1String(".."))) {
        sheet.fault(record, ColRelPicture,
                    QStringLiteral("\"%1\" liegt nicht im Ordner \"%2\"; bitte nur den Dateinamen angeben.")
                        .arg(name, pictureFolder));
        return std::nullopt;
    }
    const QString path = folder.filePath(pictureFolder + QLatin1Char('/') + relative);
    QFile file(path);
    if (!file.exists()) {
        sheet.fault(record, ColRelPicture,
                    QStringLiteral("Die Bilddatei \"%1/%2\" gibt es nicht.").arg(pictureFolder, relative));
        return std::nullopt;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        sheet.fault(record, ColRelPicture,
                    QStringLiteral("Die Bilddatei \"%1/%2\" kann nicht gelesen werden: %3")
                        .arg(pictureFolder, relative, file.errorString()));
        return std::nullopt;
    }
    const QByteArray bytes = file.readAll();
    const QString extension = pictureExtension(bytes);
    QImage image;
    if (extension.isEmpty() || !image.loadFromData(bytes, extension == QLatin1String("png") ? "PNG" : "JPEG")) {
        sheet.fault(
            record, ColRelPicture,
            QStringLiteral("Die Datei \"%1/%2\" ist kein lesbares PNG- oder JPEG-Bild.").arg(pictureFolder, relative));
        return std::nullopt;
    }
    return bytes;
}

struct Related {
    std::vector<RelatedEntry> entries;
    QHash<QString, int> ids;
};

Related readRelated(const Input &input, const QString &file, const std::vector<RelatedEntry> &old, Faults &faults)
{
    Related result;
    Sheet sheet(input, file, relatedHeader(), faults);
    if (!sheet.usable())
        return result;
    std::vector<std::optional<int>> given;
    std::vector<const CsvRecord *> rows;
    result.entries = readEntries<RelatedEntry>(sheet, ColRelNumber, ColRelName, std::numeric_limits<qint32>::max(),
                                               given, rows);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RelatedEntry &e = result.entries[i];
        e.text = description(sheet, *rows[i], ColRelText, input.beside, e.name);
        e.picture = readPicture(sheet, *rows[i], input.beside);
        e.caption = sheet.field(*rows[i], ColRelCaption);
    }
    assignNumbers(result.entries, given, idsByName(old), std::numeric_limits<qint32>::max());
    std::sort(result.entries.begin(), result.entries.end(),
              [](const RelatedEntry &a, const RelatedEntry &b) { return a.id < b.id; });
    result.ids = idsByName(result.entries);
    return result;
}

struct Labels {
    std::vector<LabelEntry> entries;
    QHash<QString, int> ids;
};

Labels readLabels(const Input &input, const std::vector<LabelEntry> &old, Faults &faults)
{
    Labels result;
    Sheet sheet(input, labelFile, namedHeader(), faults);
    if (!sheet.usable())
        return result;
    std::vector<std::optional<int>> given;
    std::vector<const CsvRecord *> rows;
    result.entries = readEntries<LabelEntry>(sheet, ColNumber, ColEntryName, std::numeric_limits<qint32>::max(), given,
                                             rows);
    assignNumbers(result.entries, given, idsByName(old), std::numeric_limits<qint32>::max());
    std::sort(result.entries.begin(), result.entries.end(),
              [](const LabelEntry &a, const LabelEntry &b) { return a.id < b.id; });
    result.ids = idsByName(result.entries);
    return result;
}

// An address as the CSV file gives it.
struct CsvAddress {
    AddressEntry entry;
    bool hasRef = false;
    int line = 0;
};

std::vector<CsvAddress> readAddresses(const Input &input, const Categories &types, const Categories &regions,
                                      const Categories &styles, const Categories &venueTypes, const Related &studios,
                                      const Related &bands, const Labels &labels, Faults &faults, QList<Change> &hints,
                                      Progress &progress)
{
    std::vector<CsvAddress> result;
    Sheet sheet(input, addressFile, addressHeader(), faults);
    if (!sheet.usable())
        return result;
    const std::vector<CsvRecord> &records = sheet.records();
    if (records.size() > std::size_t(maxAddresses)) {
        sheet.fault(0, QStringLiteral("Die Datei hat %1 Adressen; höchstens %2 sind möglich.")
                           .arg(records.size())
                           .arg(maxAddresses));
        return result;
    }
    const auto lookup = [&sheet](const CsvRecord &record, int column, const QHash<QString, int> &ids,
                                 const QString &file) {
        const QString name = sheet.field(record, column).trimmed();
        if (name.isEmpty())
            return 0;
        const auto it = ids.constFind(name);
        if (it == ids.constEnd()) {
            sheet.fault(record, column, QStringLiteral("\"%1\" gibt es in %2 nicht.").arg(name, file));
            return 0;
        }
        return *it;
    };
    const auto list = [&sheet](const CsvRecord &record, int column, const Categories &categories, const QString &file) {
        std::vector<int> ids;
        const QString text = sheet.field(record, column);
        if (text.trimmed().isEmpty())
            return ids;
        for (const QString &part : text.split(listSplit)) {
            const QString name = part.trimmed();
            if (name.isEmpty())
                continue;
            const auto it = categories.ids.constFind(name);
            if (it == categories.ids.constEnd())
                sheet.fault(record, column, QStringLiteral("\"%1\" gibt es in %2 nicht.").arg(name, file));
            else
                ids.push_back(*it);
        }
        std::sort(ids.begin(), ids.end());
        ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
        return ids;
    };

    QHash<int, int> refLine;
    result.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        progress.step(QStringLiteral("Adressen lesen"), qsizetype(i), qsizetype(records.size()));
        const CsvRecord &record = records[i];
        CsvAddress address;
        address.line = record.line;
        AddressEntry &a = address.entry;
        const std::optional<int> ref = numberIn(sheet, record, ColRef, std::numeric_limits<qint32>::min(),
                                                std::numeric_limits<qint32>::max());
        if (ref && *ref == 0) {
            sheet.fault(
                record, ColRef,
                QStringLiteral("Die Referenz 0 ist nicht erlaubt; für eine neue Adresse bleibt das Feld leer."));
        } else if (ref && refLine.contains(*ref)) {
            sheet.fault(
                record, ColRef,
                QStringLiteral("Die Referenz %1 gibt es schon in Zeile %2.").arg(*ref).arg(refLine.value(*ref)));
        } else if (ref) {
            refLine.insert(*ref, record.line);
            a.ref = *ref;
            address.hasRef = true;
        }
        a.name = sheet.field(record, ColName);
        if (a.name.trimmed().isEmpty())
            sheet.fault(record, ColName, QStringLiteral("Der Name fehlt."));
        a.addition = sheet.field(record, ColAddition);
        a.street = sheet.field(record, ColStreet);
        a.country = sheet.field(record, ColCountry);
        a.postalCode = sheet.field(record, ColPostalCode);
        checkPostalCode(sheet, record, a, hints);
        a.town = sheet.field(record, ColTown);
        a.phone = sheet.field(record, ColPhone);
        a.fax = sheet.field(record, ColFax);
        if (sheet.field(record, ColType).trimmed().isEmpty())
            sheet.fault(record, ColType,
                        QStringLiteral("Der Adresstyp fehlt; jede Adresse braucht einen aus %1.").arg(typeFile));
        a.type = lookup(record, ColType, types.ids, typeFile);
        a.regions = list(record, ColRegions, regions, regionFile);
        a.styles = list(record, ColStyles, styles, styleFile);
        a.venueTypes = list(record, ColVenueTypes, venueTypes, venueTypeFile);
        a.studio = lookup(record, ColStudio, studios.ids, studioFile);
        a.band = lookup(record, ColBand, bands.ids, bandFile);
        a.label = lookup(record, ColLabel, labels.ids, labelFile);
        a.memo = description(sheet, record, ColMemo, input.beside, a.name);
        result.push_back(std::move(address));
    }
    return result;
}

// --- descriptions the user changed ---

// Line ends and trailing blanks do not make a description different:
// spreadsheets change them when they save.
QByteArray fingerprint(const std::optional<QString> &text)
{
    QStringView t = text ? QStringView(*text) : QStringView();
    while (!t.isEmpty() && t.back().isSpace())
        t.chop(1);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    const auto add = [&hash](QStringView part) {
        hash.addData(
            QByteArrayView(reinterpret_cast<const char *>(part.data()), part.size() * qsizetype(sizeof(QChar))));
    };
    static const QChar newline = QLatin1Char('\n');
    qsizetype start = 0;
    for (qsizetype cr = t.indexOf(QLatin1Char('\r')); cr >= 0; cr = t.indexOf(QLatin1Char('\r'), start)) {
        add(t.mid(start, cr - start));
        add(QStringView(&newline, 1));
        start = cr + 1;
        if (start < t.size() && t[start] == newline)
            ++start;
    }
    add(t.mid(start));
    return hash.result().toHex();
}

using ImportState = QHash<int, QByteArray>; // ADRE_REF -> fingerprint of the imported description

ImportState readImportState(const QDir &directory)
{
    ImportState state;
    QFile file(directory.filePath(importStateFileName()));
    if (!file.open(QIODevice::ReadOnly))
        return state;
    while (!file.atEnd()) {
        const QByteArray line = file.readLine().trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QList<QByteArray> parts = line.split(';');
        bool ok = false;
        const int ref = parts.value(0).toInt(&ok);
        if (ok && parts.size() == 2)
            state.insert(ref, parts[1]);
    }
    return state;
}

void writeImportState(const QString &path, const std::vector<AddressEntry> &addresses, const ImportState &state)
{
    QByteArray text = "# tourbuch-db import: Stand jeder Beschreibung beim letzten Einlesen (ADRE_REF;SHA-1)\n";
    for (const AddressEntry &a : addresses)
        text += QByteArray::number(a.ref) + ';' + state.value(a.ref) + '\n';
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden.").arg(shown(path)));
}

// Marks the new tables with the filter, as the filter definition's OK
// does. They are reached under a database name of their own: the program's
// name keeps its directory.
int runFilter(const FilterSettings &settings, const QString &tablesDirectory)
{
    const QString staging = QStringLiteral("TourbuchImport");
    data::Session::instance().setAlias(staging, QFileInfo(tablesDirectory).absoluteFilePath() + QLatin1Char('/'));
    return filter::FilterPass(filter::flagsFromSettings(settings, staging), staging).run().passed;
}

// --- what changed ---

// The names of one table's entries by number, for the report.
template <typename Entry>
QHash<int, QString> namesById(const std::vector<Entry> &entries)
{
    QHash<int, QString> names;
    for (const Entry &e : entries)
        names.insert(e.id, e.name);
    return names;
}

struct Names {
    QHash<int, QString> types, regions, styles, venueTypes, studios, bands, labels;
    explicit Names(const Directory &d)
        : types(namesById(d.types)),
          regions(namesById(d.regions)),
          styles(namesById(d.styles)),
          venueTypes(namesById(d.venueTypes)),
          studios(namesById(d.studios)),
          bands(namesById(d.bands)),
          labels(namesById(d.labels))
    {
    }
};

QString namesOf(const std::vector<int> &ids, const QHash<int, QString> &names)
{
    QStringList list;
    for (int id : ids)
        list << names.value(id);
    return list.join(listSeparator);
}

// A description as the reader sees it, on one line.
QString descriptionText(const std::optional<QString> &text)
{
    if (!text)
        return QString();
    return shortened(looksLikeRtf(*text) ? scanRtf(*text).plainText : *text);
}

bool sameDescription(const std::optional<QString> &a, const std::optional<QString> &b)
{
    return a.value_or(QString()) == b.value_or(QString()) || fingerprint(a) == fingerprint(b);
}

// One record per field that differs.
void addressChanges(const AddressEntry &a, const Names &oldNames, const AddressEntry &b, const Names &newNames,
                    QList<Change> &report)
{
    const QStringList titles = addressHeader();
    const auto field = [&](int column, const QString &before, const QString &after) {
        Change c;
        c.subject = QStringLiteral("Adresse");
        c.name = b.name;
        c.number = b.ref;
        c.field = titles[column];
        c.oldValue = before;
        c.newValue = after;
        report << c;
    };
    const auto text = [&](int column, const QString &before, const QString &after) {
        if (before != after)
            field(column, before, after);
    };
    const auto one = [&](int column, int before, int after, const QHash<int, QString> &o,
                         const QHash<int, QString> &n) {
        if (before != after)
            field(column, o.value(before), n.value(after));
    };
    const auto many = [&](int column, const std::vector<int> &before, const std::vector<int> &after,
                          const QHash<int, QString> &o, const QHash<int, QString> &n) {
        if (before != after)
            field(column, namesOf(before, o), namesOf(after, n));
    };
    text(ColName, a.name, b.name);
    text(ColAddition, a.addition, b.addition);
    text(ColStreet, a.street, b.street);
    text(ColCountry, a.country, b.country);
    text(ColPostalCode, a.postalCode, b.postalCode);
    text(ColTown, a.town, b.town);
    text(ColPhone, a.phone, b.phone);
    text(ColFax, a.fax, b.fax);
    one(ColType, a.type, b.type, oldNames.types, newNames.types);
    many(ColRegions, a.regions, b.regions, oldNames.regions, newNames.regions);
    many(ColStyles, a.styles, b.styles, oldNames.styles, newNames.styles);
    many(ColVenueTypes, a.venueTypes, b.venueTypes, oldNames.venueTypes, newNames.venueTypes);
    one(ColStudio, a.studio, b.studio, oldNames.studios, newNames.studios);
    one(ColBand, a.band, b.band, oldNames.bands, newNames.bands);
    one(ColLabel, a.label, b.label, oldNames.labels, newNames.labels);
    if (!sameDescription(a.memo, b.memo))
        field(ColMemo, descriptionText(a.memo), descriptionText(b.memo));
}

Change entryRecord(Change::Kind kind, const QString &subject, int number, const QString &name)
{
    Change c;
    c.kind = kind;
    c.subject = subject;
    c.number = number;
    c.name = name;
    return c;
}

template <typename Entry>
void entryChanges(const QString &what, const std::vector<Entry> &before, const std::vector<Entry> &after,
                  QList<Change> &report)
{
    QHash<int, QString> old;
    for (const Entry &e : before)
        old.insert(e.id, e.name);
    QSet<int> kept;
    for (const Entry &e : after) {
        kept.insert(e.id);
        const auto it = old.constFind(e.id);
        if (it == old.constEnd()) {
            report << entryRecord(Change::Kind::Added, what, e.id, e.name);
        } else if (*it != e.name) {
            Change c = entryRecord(Change::Kind::Renamed, what, e.id, e.name);
            c.field = QStringLiteral("Name");
            c.oldValue = *it;
            c.newValue = e.name;
            report << c;
        }
    }
    for (const Entry &e : before)
        if (!kept.contains(e.id))
            report << entryRecord(Change::Kind::Removed, what, e.id, e.name);
}

void relatedChanges(const QString &what, const std::vector<RelatedEntry> &before,
                    const std::vector<RelatedEntry> &after, QList<Change> &report)
{
    entryChanges(what, before, after, report);
    QHash<int, const RelatedEntry *> old;
    for (const RelatedEntry &e : before)
        old.insert(e.id, &e);
    for (const RelatedEntry &e : after)
        if (const RelatedEntry *o = old.value(e.id)) {
            const auto field = [&](const QString &title, const QString &was, const QString &is) {
                Change c = entryRecord(Change::Kind::Changed, what, e.id, e.name);
                c.field = title;
                c.oldValue = was;
                c.newValue = is;
                report << c;
            };
            if (!sameDescription(o->text, e.text))
                field(QStringLiteral("Text"), descriptionText(o->text), descriptionText(e.text));
            if (o->picture != e.picture)
                field(QStringLiteral("Bild"), o->picture ? QStringLiteral("Bild") : QString(),
                      e.picture ? QStringLiteral("neues Bild") : QString());
            if (o->caption != e.caption)
                field(QStringLiteral("Bildunterschrift"), o->caption, e.caption);
        }
}

// The notes are taken over as a file: one damaged by a crash of the
// program must not be carried on unnoticed.
void requireIntact(const QString &copy, const QString &original)
{
    sqlite3 *db = nullptr;
    const int rc = sqlite3_open_v2(QFile::encodeName(copy).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    const data::Connection connection(db, copy);
    const QStringList damage = rc == SQLITE_OK ? data::findDamage(db, false, 1) : QStringList{data::sqliteMessage(db)};
    if (!damage.isEmpty())
        throw data::DatabaseError(
            QStringLiteral("Die Notizdatei \"%1\" ist beschädigt (%2); es wird nichts eingelesen.")
                .arg(shown(original), damage.first()));
}

// The directory's state before the import: which table files are there.
bool existingDatabase(const QDir &directory)
{
    QStringList present, missing;
    for (const QString &file : tableFileNames())
        (QFileInfo::exists(directory.filePath(file)) ? present : missing) << file;
    if (present.isEmpty())
        return false;
    if (!missing.isEmpty())
        throw data::DatabaseError(
            QStringLiteral("In \"%1\" fehlen die Tabellendateien %2. Eine unvollständige Datenbank "
                           "wird nicht ergänzt; bitte die fehlenden Dateien zurückholen oder ein "
                           "leeres Verzeichnis angeben.")
                .arg(shown(directory.path()), missing.join(QStringLiteral(", "))));
    return true;
}

// --- the phases of an import ---

// The program directory for the import: made when missing, and held
// against the program and other commands until the import ends.
class TargetDirectory {
public:
    explicit TargetDirectory(const ImportOptions &options) : m_dryRun(options.dryRun)
    {
        const QFileInfo info(options.directory);
        if (info.exists() && !info.isDir())
            throw data::DatabaseError(QStringLiteral("\"%1\" ist kein Verzeichnis.").arg(shown(options.directory)));
        m_existed = info.exists();
        if (!m_dryRun && !m_existed && !QDir().mkpath(options.directory))
            throw data::DatabaseError(
                QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden.").arg(shown(options.directory)));
        m_dir = QDir(QFileInfo(options.directory).absoluteFilePath());
        if (m_dryRun || options.lockHeldByCaller)
            return;
        // The program must not hold the files while they are replaced, nor
        // open them half-way through.
        m_lock = std::make_unique<data::DirectoryLock>(m_dir.path());
        switch (m_lock->tryLock()) {
        case data::DirectoryLock::State::Locked:
            return;
        case data::DirectoryLock::State::HeldByOther:
            removeMade();
            throw data::DatabaseError(
                QStringLiteral("Das Programm Tourbuch hat die Datenbank in \"%1\" geöffnet. Bitte das "
                               "Programm beenden und den Befehl dann wiederholen.")
                    .arg(shown(m_dir.path())));
        case data::DirectoryLock::State::NotWritable:
            removeMade();
            throw data::DatabaseError(
                QStringLiteral("In das Verzeichnis \"%1\" kann nicht geschrieben werden.").arg(shown(m_dir.path())));
        }
    }
    ~TargetDirectory() { removeMade(); }
    TargetDirectory(const TargetDirectory &) = delete;
    TargetDirectory &operator=(const TargetDirectory &) = delete;

    const QDir &dir() const { return m_dir; }
    bool existed() const { return m_existed; }
    // The import is done: a directory it made stays.
    void keep() { m_keep = true; }

private:
    void removeMade()
    {
        m_lock.reset();
        if (!m_keep && !m_dryRun && !m_existed)
            QDir().rmdir(m_dir.path());
    }

    QDir m_dir;
    bool m_dryRun = false;
    bool m_existed = false;
    bool m_keep = false;
    std::unique_ptr<data::DirectoryLock> m_lock;
};

// The database as it is before the import, with the record of the last import.
struct Before {
    Directory tables;
    ImportState state;
    QHash<int, const AddressEntry *> byRef;
};

void readDatabaseBefore(const TargetDirectory &target, const ImportOptions &options, Before &before,
                        ImportSummary &summary, Progress &progress)
{
    if (!options.dryRun && target.existed())
        summary.interruptedImport = data::TableSwap::recover(target.dir()).message;
    if (target.existed() && existingDatabase(target.dir())) {
        summary.newDatabase = false;
        progress.phase(QStringLiteral("Datenbank lesen"));
        before.tables = readDirectory(target.dir(), options.dryRun ? Access::ReadOnly : Access::ReadWrite);
        before.state = readImportState(target.dir());
        for (const QString &file : tableFileNames())
            if (QFileInfo::exists(target.dir().filePath(file + QStringLiteral("-journal"))))
                throw data::DatabaseError(
                    QStringLiteral("Zu \"%1\" gibt es ein unvollständig geschriebenes Journal; bitte "
                                   "das Programm einmal starten und beenden.")
                        .arg(shown(target.dir().filePath(file))));
    }
    for (const AddressEntry &a : before.tables.addresses)
        before.byRef.insert(a.ref, &a);
}

// Everything the input holds, checked against itself and numbered.
struct Incoming {
    Categories types, regions, styles, venueTypes;
    Related studios, bands;
    Labels labels;
    std::vector<CsvAddress> rows;
    QString addressPlace; // "adressen.csv", or the sheet of a workbook
};

// Reads and checks the tables; throws ImportInputError with every fault.
Incoming readAndCheckInput(const ImportOptions &options, const Directory &old, ImportSummary &summary,
                           Progress &progress)
{
    progress.phase(QStringLiteral("CSV-Dateien lesen"));
    Faults faults;
    Input input;
    {
        std::vector<InputError> errors;
        QList<Change> hints;
        input.tables = readTables(options.csvDirectory, errors, hints);
        input.beside = besideFolder(options.csvDirectory);
        faults.addAll(errors);
        summary.report << hints;
    }
    Incoming in;
    in.types = readCategories(input, typeFile, old.types, faults);
    in.regions = readCategories(input, regionFile, old.regions, faults);
    in.styles = readCategories(input, styleFile, old.styles, faults);
    in.venueTypes = readCategories(input, venueTypeFile, old.venueTypes, faults);
    in.studios = readRelated(input, studioFile, old.studios, faults);
    in.bands = readRelated(input, bandFile, old.bands, faults);
    in.labels = readLabels(input, old.labels, faults);
    const TextTable *addresses = input.table(addressFile);
    in.addressPlace = addresses ? addresses->place : addressFile;
    in.rows = readAddresses(input, in.types, in.regions, in.styles, in.venueTypes, in.studios, in.bands, in.labels,
                            faults, summary.report, progress);
    if (faults.any())
        faults.raise();
    return in;
}

// References: kept where the input names them, new ones never used before.
void assignReferences(std::vector<CsvAddress> &rows, const Before &before)
{
    qint64 highestRef = 0;
    QSet<int> usedRefs;
    usedRefs.reserve(qsizetype(rows.size() + before.tables.addresses.size() + before.tables.noteRefs.size()));
    const auto use = [&](int ref) {
        usedRefs.insert(ref);
        highestRef = std::max<qint64>(highestRef, ref);
    };
    QSet<int> claimed;
    claimed.reserve(qsizetype(rows.size()));
    for (const CsvAddress &row : rows)
        if (row.hasRef) {
            use(row.entry.ref);
            claimed.insert(row.entry.ref);
        }
    for (const AddressEntry &a : before.tables.addresses)
        use(a.ref);
    for (int ref : before.tables.noteRefs)
        use(ref);
    // A row without a reference is an address of the directory when one of
    // that name is not named otherwise: importing the same file twice must
    // not part an address from its note.
    QMultiHash<QString, int> unclaimedByName;
    for (auto it = before.tables.addresses.crbegin(); it != before.tables.addresses.crend(); ++it)
        if (!claimed.contains(it->ref))
            unclaimedByName.insert(it->name, it->ref);
    qint64 nextRef = highestRef + 1;
    for (CsvAddress &row : rows) {
        if (row.hasRef)
            continue;
        if (const auto it = unclaimedByName.find(row.entry.name); it != unclaimedByName.end()) {
            row.entry.ref = it.value();
            unclaimedByName.erase(it);
            continue;
        }
        if (nextRef > std::numeric_limits<qint32>::max()) {
            nextRef = 1;
            while (usedRefs.contains(int(nextRef)))
                ++nextRef;
        }
        row.entry.ref = int(nextRef++);
        usedRefs.insert(row.entry.ref);
    }
}

// Descriptions: the user's edits against the input's changes. Returns the
// record of this import for the next one.
ImportState settleDescriptions(std::vector<CsvAddress> &rows, const QString &place, const Before &before,
                               const ImportOptions &options, ImportSummary &summary)
{
    ImportState newState;
    newState.reserve(qsizetype(rows.size()));
    const QString column = addressHeader()[ColMemo];
    for (CsvAddress &row : rows) {
        AddressEntry &a = row.entry;
        const QByteArray csvPrint = fingerprint(a.memo);
        newState.insert(a.ref, csvPrint);
        const AddressEntry *old = before.byRef.value(a.ref);
        if (!old)
            continue;
        const QByteArray dbPrint = fingerprint(old->memo);
        if (dbPrint == csvPrint) {
            // Line ends a spreadsheet changed are no change: the stored text stays.
            a.memo = old->memo;
            continue;
        }
        // Without a record of the last import nobody can tell which side
        // changed the text: that is a conflict too, never a silent overwrite.
        const auto base = before.state.constFind(a.ref);
        const bool known = base != before.state.constEnd();
        if (known && dbPrint == *base)
            continue; // only the input changed it
        if (known && csvPrint == *base) {
            a.memo = old->memo; // only the user changed it
            ++summary.keptEdits;
            continue;
        }
        ++summary.conflicts;
        const bool keepDatabase = options.prefer == Prefer::Database;
        Change c;
        c.kind = Change::Kind::Conflict;
        c.subject = QStringLiteral("Adresse");
        c.name = a.name;
        c.number = a.ref;
        c.field = column;
        c.oldValue = descriptionText(old->memo);
        c.newValue = descriptionText(a.memo);
        c.where = QStringLiteral("%1, Zeile %2, Spalte %3").arg(place).arg(row.line).arg(column);
        c.note = QStringLiteral("%1: %2").arg(
            known ? QStringLiteral("in beiden geändert") : QStringLiteral("weicht ab, ohne Stand vom letzten Einlesen"),
            keepDatabase ? QStringLiteral("die der Datenbank bleibt") : QStringLiteral("die der CSV-Datei gilt"));
        summary.report << c;
        if (keepDatabase)
            a.memo = old->memo;
    }
    return newState;
}

// The new tables: addresses numbered in name order, the filter marks
// they had.
Directory planTables(std::vector<CsvAddress> &rows, Incoming &in, const Before &before, Progress &progress)
{
    progress.phase(QStringLiteral("Adressen sortieren"));
    Directory next;
    std::vector<std::pair<QCollatorSortKey, std::size_t>> keys;
    keys.reserve(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        keys.emplace_back(data::nameSortKey(rows[i].entry.name), i);
    std::stable_sort(keys.begin(), keys.end(),
                     [](const auto &a, const auto &b) { return a.first.compare(b.first) < 0; });
    next.addresses.reserve(rows.size());
    for (const auto &key : keys) {
        AddressEntry a = std::move(rows[key.second].entry);
        a.id = int(next.addresses.size());
        // The filter run writes only the marks that change: start from the old ones.
        const AddressEntry *old = before.byRef.value(a.ref);
        a.sel = old ? old->sel : 1;
        next.addresses.push_back(std::move(a));
    }
    next.types = std::move(in.types.entries);
    next.regions = std::move(in.regions.entries);
    next.styles = std::move(in.styles.entries);
    next.venueTypes = std::move(in.venueTypes.entries);
    next.studios = std::move(in.studios.entries);
    next.bands = std::move(in.bands.entries);
    next.labels = std::move(in.labels.entries);
    return next;
}

// Every change as a record, and the counts of the summary.
void reportChanges(const Before &before, const Directory &next, ImportSummary &summary)
{
    const Names oldNames(before.tables);
    const Names newNames(next);
    QSet<int> newRefs;
    newRefs.reserve(qsizetype(next.addresses.size()));
    for (const AddressEntry &a : next.addresses) {
        newRefs.insert(a.ref);
        const AddressEntry *old = before.byRef.value(a.ref);
        if (!old) {
            ++summary.added;
            summary.report << entryRecord(Change::Kind::Added, QStringLiteral("Adresse"), a.ref, a.name);
            continue;
        }
        const qsizetype was = summary.report.size();
        addressChanges(*old, oldNames, a, newNames, summary.report);
        if (summary.report.size() > was)
            ++summary.changed;
    }
    for (const AddressEntry &a : before.tables.addresses)
        if (!newRefs.contains(a.ref)) {
            ++summary.removed;
            summary.report << entryRecord(Change::Kind::Removed, QStringLiteral("Adresse"), a.ref, a.name);
        }
    for (int ref : before.tables.noteRefs)
        ++(newRefs.contains(ref) ? summary.keptNotes : summary.orphanNotes);
    if (!summary.newDatabase) {
        entryChanges(QStringLiteral("Adresstyp"), before.tables.types, next.types, summary.report);
        entryChanges(QStringLiteral("Großraum"), before.tables.regions, next.regions, summary.report);
        entryChanges(QStringLiteral("Stilrichtung"), before.tables.styles, next.styles, summary.report);
        entryChanges(QStringLiteral("Lokaltyp"), before.tables.venueTypes, next.venueTypes, summary.report);
        relatedChanges(QStringLiteral("Studio"), before.tables.studios, next.studios, summary.report);
        relatedChanges(QStringLiteral("Band"), before.tables.bands, next.bands, summary.report);
        entryChanges(QStringLiteral("Label"), before.tables.labels, next.labels, summary.report);
    }
    summary.addresses = int(next.addresses.size());
}

// The new table files in a work folder beside the old ones (away from the
// directory for a dry run), with the notes and the record of this import.
std::unique_ptr<QTemporaryDir> writeStagingTables(const TargetDirectory &target, const Directory &next,
                                                  const ImportState &state, const ImportOptions &options,
                                                  const ImportSummary &summary, Progress &progress)
{
    progress.phase(QStringLiteral("Tabellen schreiben"));
    auto staging = options.dryRun ? std::make_unique<QTemporaryDir>()
                                  : std::make_unique<QTemporaryDir>(target.dir().filePath(
                                      data::TableSwap::workFolderPrefix() + QStringLiteral("XXXXXX")));
    if (!staging->isValid())
        throw data::DatabaseError(
            QStringLiteral("Der Arbeitsordner für die neuen Dateien kann nicht angelegt werden: %1")
                .arg(staging->errorString()));
    const QDir stagingDir(staging->path());
    writeDirectory(stagingDir, next);
    const QString noteFile = QStringLiteral("NOTE") + QLatin1String(data::tableFileExtension);
    if (summary.newDatabase) {
        data::createTableFile(stagingDir.filePath(noteFile), *data::findTableDef(QStringLiteral("NOTE")));
    } else if (!QFile::copy(target.dir().filePath(noteFile), stagingDir.filePath(noteFile))) {
        throw data::DatabaseError(QStringLiteral("Die Notizen \"%1\" können nicht übernommen werden.")
                                      .arg(shown(target.dir().filePath(noteFile))));
    } else {
        requireIntact(stagingDir.filePath(noteFile), target.dir().filePath(noteFile));
    }
    writeImportState(stagingDir.filePath(importStateFileName()), next.addresses, state);
    return staging;
}

// The new tables must pass every rule of check before they replace the old.
void checkStagingTables(const QDir &staging, const QDir &target, Progress &progress)
{
    progress.phase(QStringLiteral("Prüfen"));
    CheckReport report;
    checkDatabase(staging, report);
    if (report.errors() > 0)
        throw data::DatabaseError(
            QStringLiteral("Die neue Datenbank besteht die Prüfung nicht; \"%1\" bleibt unverändert:\n%2")
                .arg(shown(target.path()), report.errorTexts().mid(0, 20).join(QLatin1Char('\n'))));
}

// A safety copy of the old tables, then all files at once; a kill from here
// on is finished or undone by the next start.
void swapInNewTables(const TargetDirectory &target, QTemporaryDir &staging, const ImportSummary &summary,
                     Progress &progress)
{
    if (!summary.newDatabase) {
        progress.phase(QStringLiteral("Sicherung anlegen"));
        data::SafetyCopy::make(target.dir(), data::SafetyCopy::Kind::BeforeImport);
    }
    progress.phase(QStringLiteral("Dateien ersetzen"));
    staging.setAutoRemove(false);
    data::TableSwap::replace(target.dir(), QDir(staging.path()), tableFileNames() << importStateFileName());
    // The search index of the old tables goes with them; the first search builds the new one.
    search::discardIndex(target.dir().path());
}

} // namespace

QString importStateFileName()
{
    return QStringLiteral("Tourbuch.imp");
}

ImportSummary importDatabase(const ImportOptions &options)
{
    Progress progress(options.progress);
    if (isWorkbook(options.csvDirectory) ? !QFileInfo(options.csvDirectory).isFile()
                                         : !QFileInfo(options.csvDirectory).isDir())
        throw data::DatabaseError((isWorkbook(options.csvDirectory)
                                       ? QStringLiteral("Die Datei \"%1\" gibt es nicht.")
                                       : QStringLiteral("Den Ordner \"%1\" gibt es nicht."))
                                      .arg(shown(options.csvDirectory)));
    TargetDirectory target(options);
    ImportSummary summary;
    summary.prefer = options.prefer;
    Before before;
    readDatabaseBefore(target, options, before, summary, progress);
    Incoming incoming = readAndCheckInput(options, before.tables, summary, progress);
    assignReferences(incoming.rows, before);
    const ImportState state = settleDescriptions(incoming.rows, incoming.addressPlace, before, options, summary);
    const Directory next = planTables(incoming.rows, incoming, before, progress);
    reportChanges(before, next, summary);
    const std::unique_ptr<QTemporaryDir> staging = writeStagingTables(target, next, state, options, summary, progress);
    progress.phase(QStringLiteral("Filter setzen"));
    summary.inFilter = runFilter(options.filter ? *options.filter
                                                : readFilterSettings(IniBatch(settingsFileIn(target.dir().path()))),
                                 staging->path());
    checkStagingTables(QDir(staging->path()), target.dir(), progress);
    if (options.dryRun)
        return summary;
    swapInNewTables(target, *staging, summary, progress);
    target.keep();
    return summary;
}

} // namespace transfer
