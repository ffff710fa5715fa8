#include "transfer/Import.h"

#include "transfer/CheckRules.h"
#include "transfer/CsvFile.h"
#include "transfer/Directory.h"
#include "transfer/Dump.h"
#include "transfer/RtfText.h"
#include "transfer/TextTables.h"
#include "transfer/TransferFormat.h"

#include "app/Globals.h"
#include "search/SearchIndex.h"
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
#include <QScopeGuard>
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
        if (header.size() == 1 && header.first().contains(QRegularExpression(QStringLiteral("[,\t]")))) {
            fault(1, QStringLiteral(
                         "Die Spalten sind nicht durch \";\" getrennt. Bitte als CSV mit dem Trennzeichen \";\" "
                         "speichern."));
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
    qsizetype start = 0;
    while (start < cell.size() && cell[start].isSpace())
        ++start;
    if (start == cell.size())
        return std::nullopt;
    if (QStringView(cell).mid(start).startsWith(QLatin1String("{\\rtf")))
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
        e.text = richText(sheet.field(*rows[i], ColRelText), e.name);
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
};

std::vector<CsvAddress> readAddresses(const Input &input, const Categories &types, const Categories &regions,
                                      const Categories &styles, const Categories &venueTypes, const Related &studios,
                                      const Related &bands, const Labels &labels, Faults &faults, Progress &progress)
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
        a.memo = richText(sheet.field(record, ColMemo), a.name);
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

// Runs the filter of the directory's settings over the new tables, as the
// filter definition's OK does; leaves the program-wide values as they were.
int runStoredFilter(const QString &settingsDirectory, const QString &tablesDirectory)
{
    const QString programDir = Globals::ProgramDir;
    const bool allATyp = Globals::AllATyp, allRaum = Globals::AllRaum, allStil = Globals::AllStil,
               allLoka = Globals::AllLoka, allPlz = Globals::AllPLZ;
    const int plzFrom = Globals::PLZFrom, plzTo = Globals::PLZTo;
    QString alias;
    try {
        alias = QFileInfo(data::Session::instance().tableFilePath(QStringLiteral("Tourbuch"), QStringLiteral("ADRE")))
                    .absolutePath();
    } catch (const data::DatabaseError &) {
    }
    const auto restore = qScopeGuard([&] {
        Globals::ProgramDir = programDir;
        Globals::AllATyp = allATyp;
        Globals::AllRaum = allRaum;
        Globals::AllStil = allStil;
        Globals::AllLoka = allLoka;
        Globals::AllPLZ = allPlz;
        Globals::PLZFrom = plzFrom;
        Globals::PLZTo = plzTo;
        if (!alias.isEmpty())
            data::Session::instance().setAlias(QStringLiteral("Tourbuch"), alias + QLatin1Char('/'));
    });
    Globals::ProgramDir = QFileInfo(settingsDirectory).absoluteFilePath() + QLatin1Char('/');
    Globals::LoadSettings();
    data::Session::instance().setAlias(QStringLiteral("Tourbuch"),
                                       QFileInfo(tablesDirectory).absoluteFilePath() + QLatin1Char('/'));
    const filter::FilterFlags flags = filter::flagsFromSettings(Globals::AllATyp, Globals::AllRaum, Globals::AllStil,
                                                                Globals::AllLoka, Globals::AllPLZ, Globals::PLZFrom,
                                                                Globals::PLZTo);
    return filter::FilterPass(flags).run().passed;
}

// --- what changed ---

QStringList changedFields(const AddressEntry &a, const AddressEntry &b)
{
    const QStringList titles = addressHeader();
    QStringList fields;
    const auto differs = [&](bool different, int column) {
        if (different)
            fields << titles[column];
    };
    differs(a.name != b.name, ColName);
    differs(a.addition != b.addition, ColAddition);
    differs(a.street != b.street, ColStreet);
    differs(a.country != b.country, ColCountry);
    differs(a.postalCode != b.postalCode, ColPostalCode);
    differs(a.town != b.town, ColTown);
    differs(a.phone != b.phone, ColPhone);
    differs(a.fax != b.fax, ColFax);
    differs(a.type != b.type, ColType);
    differs(a.regions != b.regions, ColRegions);
    differs(a.styles != b.styles, ColStyles);
    differs(a.venueTypes != b.venueTypes, ColVenueTypes);
    differs(a.studio != b.studio, ColStudio);
    differs(a.band != b.band, ColBand);
    differs(a.label != b.label, ColLabel);
    differs(a.memo.value_or(QString()) != b.memo.value_or(QString()), ColMemo);
    return fields;
}

template <typename Entry>
void entryChanges(const QString &what, const std::vector<Entry> &before, const std::vector<Entry> &after,
                  QStringList &changes)
{
    QHash<int, QString> old;
    for (const Entry &e : before)
        old.insert(e.id, e.name);
    QSet<int> kept;
    for (const Entry &e : after) {
        kept.insert(e.id);
        const auto it = old.constFind(e.id);
        if (it == old.constEnd())
            changes << QStringLiteral("%1 neu: %2 \"%3\"").arg(what).arg(e.id).arg(e.name);
        else if (*it != e.name)
            changes << QStringLiteral("%1 umbenannt: %2 \"%3\" in \"%4\"").arg(what).arg(e.id).arg(*it, e.name);
    }
    for (const Entry &e : before)
        if (!kept.contains(e.id))
            changes << QStringLiteral("%1 entfällt: %2 \"%3\"").arg(what).arg(e.id).arg(e.name);
}

void relatedChanges(const QString &what, const std::vector<RelatedEntry> &before,
                    const std::vector<RelatedEntry> &after, QStringList &changes)
{
    entryChanges(what, before, after, changes);
    QHash<int, const RelatedEntry *> old;
    for (const RelatedEntry &e : before)
        old.insert(e.id, &e);
    for (const RelatedEntry &e : after)
        if (const RelatedEntry *o = old.value(e.id)) {
            QStringList fields;
            if (o->text != e.text)
                fields << QStringLiteral("Text");
            if (o->picture != e.picture)
                fields << QStringLiteral("Bild");
            if (o->caption != e.caption)
                fields << QStringLiteral("Bildunterschrift");
            if (!fields.isEmpty())
                changes << QStringLiteral("%1 geändert: %2 \"%3\" (%4)")
                               .arg(what)
                               .arg(e.id)
                               .arg(e.name, fields.join(QStringLiteral(", ")));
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
    const QFileInfo targetInfo(options.directory);
    if (targetInfo.exists() && !targetInfo.isDir())
        throw data::DatabaseError(QStringLiteral("\"%1\" ist kein Verzeichnis.").arg(shown(options.directory)));

    // The program must not hold the files while they are replaced, nor
    // open them half-way through.
    const bool targetExisted = targetInfo.exists();
    if (!options.dryRun && !targetExisted && !QDir().mkpath(options.directory))
        throw data::DatabaseError(
            QStringLiteral("Das Verzeichnis \"%1\" kann nicht angelegt werden.").arg(shown(options.directory)));
    const QDir target(QFileInfo(options.directory).absoluteFilePath());
    std::unique_ptr<data::DirectoryLock> lock;
    const auto removeMadeDirectory = qScopeGuard([&] {
        lock.reset();
        if (!options.dryRun && !targetExisted)
            QDir().rmdir(target.path());
    });
    if (!options.dryRun && !options.lockHeldByCaller) {
        lock = std::make_unique<data::DirectoryLock>(target.path());
        switch (lock->tryLock()) {
        case data::DirectoryLock::State::Locked:
            break;
        case data::DirectoryLock::State::HeldByOther:
            throw data::DatabaseError(
                QStringLiteral("Das Programm Tourbuch hat die Datenbank in \"%1\" geöffnet. Bitte das "
                               "Programm beenden und den Befehl dann wiederholen.")
                    .arg(shown(target.path())));
        case data::DirectoryLock::State::NotWritable:
            throw data::DatabaseError(
                QStringLiteral("In das Verzeichnis \"%1\" kann nicht geschrieben werden.").arg(shown(target.path())));
        }
    }

    ImportSummary summary;
    summary.prefer = options.prefer;
    if (!options.dryRun && targetExisted)
        summary.interruptedImport = data::TableSwap::recover(target).message;
    Directory old;
    ImportState oldState;
    if (targetExisted && existingDatabase(target)) {
        summary.newDatabase = false;
        progress.phase(QStringLiteral("Datenbank lesen"));
        old = readDirectory(target, options.dryRun ? Access::ReadOnly : Access::ReadWrite);
        oldState = readImportState(target);
        for (const QString &file : tableFileNames())
            if (QFileInfo::exists(target.filePath(file + QStringLiteral("-journal"))))
                throw data::DatabaseError(
                    QStringLiteral("Zu \"%1\" gibt es ein unvollständig geschriebenes Journal; bitte "
                                   "das Programm einmal starten und beenden.")
                        .arg(shown(target.filePath(file))));
    }

    // --- the CSV files ---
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
    const Categories types = readCategories(input, typeFile, old.types, faults);
    const Categories regions = readCategories(input, regionFile, old.regions, faults);
    const Categories styles = readCategories(input, styleFile, old.styles, faults);
    const Categories venueTypes = readCategories(input, venueTypeFile, old.venueTypes, faults);
    const Related studios = readRelated(input, studioFile, old.studios, faults);
    const Related bands = readRelated(input, bandFile, old.bands, faults);
    const Labels labels = readLabels(input, old.labels, faults);
    std::vector<CsvAddress> rows = readAddresses(input, types, regions, styles, venueTypes, studios, bands, labels,
                                                 faults, progress);
    if (faults.any())
        faults.raise();

    // --- references: kept where the CSV names them, new ones never used before ---
    QHash<int, const AddressEntry *> oldByRef;
    for (const AddressEntry &a : old.addresses)
        oldByRef.insert(a.ref, &a);
    qint64 highestRef = 0;
    QSet<int> usedRefs;
    usedRefs.reserve(qsizetype(rows.size() + old.addresses.size() + old.noteRefs.size()));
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
    for (const AddressEntry &a : old.addresses)
        use(a.ref);
    for (int ref : old.noteRefs)
        use(ref);
    // A row without a reference is an address of the directory when one of
    // that name is not named otherwise: importing the same file twice must
    // not part an address from its note.
    QMultiHash<QString, int> unclaimedByName;
    for (auto it = old.addresses.crbegin(); it != old.addresses.crend(); ++it)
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

    // --- descriptions: the user's edits against the CSV's changes ---
    ImportState newState;
    newState.reserve(qsizetype(rows.size()));
    for (CsvAddress &row : rows) {
        AddressEntry &a = row.entry;
        const QByteArray csvPrint = fingerprint(a.memo);
        newState.insert(a.ref, csvPrint);
        const AddressEntry *before = oldByRef.value(a.ref);
        if (!before)
            continue;
        const QByteArray dbPrint = fingerprint(before->memo);
        if (dbPrint == csvPrint)
            continue;
        // Without a record of the last import nobody can tell which side
        // changed the text: that is a conflict too, never a silent overwrite.
        const auto base = oldState.constFind(a.ref);
        const bool known = base != oldState.constEnd();
        if (known && dbPrint == *base)
            continue; // only the CSV file changed it
        if (known && csvPrint == *base) {
            a.memo = before->memo; // only the user changed it
            ++summary.keptEdits;
            continue;
        }
        ++summary.conflicts;
        const bool keepDatabase = options.prefer == Prefer::Database;
        if (keepDatabase)
            a.memo = before->memo;
        summary.conflictLines << QStringLiteral("Beschreibung von \"%1\" %2: %3")
                                     .arg(a.name,
                                          known ? QStringLiteral("in beiden geändert")
                                                : QStringLiteral("weicht ab, ohne Stand vom letzten Einlesen"),
                                          keepDatabase ? QStringLiteral("die der Datenbank bleibt")
                                                       : QStringLiteral("die der CSV-Datei gilt"));
    }

    // --- numbers in name order ---
    progress.phase(QStringLiteral("Adressen sortieren"));
    Directory next;
    {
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
            const AddressEntry *before = oldByRef.value(a.ref);
            a.sel = before ? before->sel : 1;
            next.addresses.push_back(std::move(a));
        }
    }
    next.types = types.entries;
    next.regions = regions.entries;
    next.styles = styles.entries;
    next.venueTypes = venueTypes.entries;
    next.studios = studios.entries;
    next.bands = bands.entries;
    next.labels = labels.entries;

    // --- what changes ---
    QSet<int> newRefs;
    newRefs.reserve(qsizetype(next.addresses.size()));
    for (const AddressEntry &a : next.addresses) {
        newRefs.insert(a.ref);
        const AddressEntry *before = oldByRef.value(a.ref);
        if (!before) {
            ++summary.added;
            if (!summary.newDatabase)
                summary.changes << QStringLiteral("Adresse neu: \"%1\"").arg(a.name);
            continue;
        }
        const QStringList fields = changedFields(*before, a);
        if (!fields.isEmpty()) {
            ++summary.changed;
            summary.changes << QStringLiteral("Adresse geändert: \"%1\" (%2)")
                                   .arg(before->name == a.name ? a.name
                                                               : before->name + QStringLiteral("\" -> \"") + a.name,
                                        fields.join(QStringLiteral(", ")));
        }
    }
    for (const AddressEntry &a : old.addresses)
        if (!newRefs.contains(a.ref)) {
            ++summary.removed;
            summary.changes << QStringLiteral("Adresse entfällt: \"%1\"").arg(a.name);
        }
    for (int ref : old.noteRefs)
        ++(newRefs.contains(ref) ? summary.keptNotes : summary.orphanNotes);
    if (!summary.newDatabase) {
        entryChanges(QStringLiteral("Adresstyp"), old.types, next.types, summary.changes);
        entryChanges(QStringLiteral("Großraum"), old.regions, next.regions, summary.changes);
        entryChanges(QStringLiteral("Stilrichtung"), old.styles, next.styles, summary.changes);
        entryChanges(QStringLiteral("Lokaltyp"), old.venueTypes, next.venueTypes, summary.changes);
        relatedChanges(QStringLiteral("Studio"), old.studios, next.studios, summary.changes);
        relatedChanges(QStringLiteral("Band"), old.bands, next.bands, summary.changes);
        entryChanges(QStringLiteral("Label"), old.labels, next.labels, summary.changes);
    }
    summary.addresses = int(next.addresses.size());

    // --- the new files, beside the old ones ---
    progress.phase(QStringLiteral("Tabellen schreiben"));
    // A dry run builds and checks the database all the same, away from the directory.
    const auto staging = options.dryRun ? std::make_unique<QTemporaryDir>()
                                        : std::make_unique<QTemporaryDir>(target.filePath(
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
    } else if (!QFile::copy(target.filePath(noteFile), stagingDir.filePath(noteFile))) {
        throw data::DatabaseError(
            QStringLiteral("Die Notizen \"%1\" können nicht übernommen werden.").arg(shown(target.filePath(noteFile))));
    } else {
        requireIntact(stagingDir.filePath(noteFile), target.filePath(noteFile));
    }
    writeImportState(stagingDir.filePath(importStateFileName()), next.addresses, newState);

    progress.phase(QStringLiteral("Filter setzen"));
    summary.inFilter = runStoredFilter(target.path(), stagingDir.path());

    progress.phase(QStringLiteral("Prüfen"));
    CheckReport report;
    checkDatabase(stagingDir, report);
    if (report.errors() > 0)
        throw data::DatabaseError(
            QStringLiteral("Die neue Datenbank besteht die Prüfung nicht; \"%1\" bleibt unverändert:\n%2")
                .arg(shown(target.path()), report.errorTexts().mid(0, 20).join(QLatin1Char('\n'))));
    if (options.dryRun)
        return summary;

    if (!summary.newDatabase) {
        progress.phase(QStringLiteral("Sicherung anlegen"));
        data::SafetyCopy::make(target, data::SafetyCopy::Kind::BeforeImport);
    }
    progress.phase(QStringLiteral("Dateien ersetzen"));
    // From here the swap owns the work folder: a kill must leave it for the next start.
    staging->setAutoRemove(false);
    data::TableSwap::replace(target, stagingDir, tableFileNames() << importStateFileName());
    // The search index of the old tables goes with them; the first search builds the new one.
    search::SearchIndex::discard(target.path());
    return summary;
}

} // namespace transfer
