// Reading and checking the input of an import: the tables of a CSV folder
// or a workbook, the description files and pictures beside them.
#include "transfer/ImportSteps.h"

#include "transfer/CsvFile.h"
#include "transfer/Dump.h"
#include "transfer/RtfScan.h"
#include "transfer/RtfText.h"
#include "transfer/TextTables.h"
#include "transfer/TransferFormat.h"

#include "controls/Picture.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <limits>
#include <optional>

namespace transfer::importing {

namespace {

// More rows than this in the address table and readAddresses reports a single fault for the whole
// table and reads none of its addresses.
constexpr int maxAddresses = 65536;
// Used as the highest number for all four category tables: a given number above it is a fault in
// numberIn, and assignNumbers starts again from the lowest free number once its count passes it.
constexpr int maxCategoryId = 65535; // the program's ranges end there
// Beyond this many input faults the rest are only counted.
constexpr int maxMessages = 100;

// Collects the input faults of every table in one place, so the import can read all tables first
// and then report everything together. Each Sheet holds a reference to the same Faults.
class Faults {
public:
    // Every fault is counted, but only the first maxMessages keep their text. For example, the
    // 101st fault raises the count to 101 while the message list stays at 100.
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
    // Throws and never returns. The stored messages go out with a closing line for the rest: 130
    // faults give 100 messages plus one line saying 30 more faults were found.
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
    // Every table that was read, each with the name it is looked up by and the place it is
    // reported under.
    std::vector<TextTable> tables;
    QDir beside;

    // Finds a table by a linear search on tableName(file). It returns null when the table is
    // absent. The pointer points into tables, so it stays valid only while that vector is
    // unchanged.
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
    // Without a table the sheet stays unusable and m_table stays null. Callers must check usable()
    // before records(), which dereferences m_table.
    Sheet(const Input &input, const QString &file, const QStringList &titles, Faults &faults)
        : m_titles(titles),
          m_faults(faults)
    {
        // A missing table is a fault readTables reported already.
        m_table = input.table(file);
        if (!m_table)
            return;
        // Faults name the table's own place, which may be a CSV file or a sheet of a workbook,
        // rather than the file name that was asked for.
        m_file = m_table->place;
        mapColumns();
    }

    // True only when the header names each expected title exactly once and has no unknown column.
    bool usable() const { return m_usable; }
    const std::vector<CsvRecord> &records() const { return m_table->records; }
    const QString &file() const { return m_file; }
    QString title(int column) const { return m_titles[column]; }

    // The field of a record in the column with this title's number.
    const QString &field(const CsvRecord &record, int column) const { return record.fields[m_columnOf[column]]; }

    // Reports the column as it stands in the file, counting from 1: a title found at header index
    // 2 is reported as column 3. It only works on a usable sheet, whose columns are all mapped.
    void fault(const CsvRecord &record, int column, const QString &text) const
    {
        m_faults.add({m_file, record.line, m_columnOf[column] + 1, m_titles[column], text});
    }
    // Column 0 and an empty title mark a fault of a whole line or table, not of one cell.
    void fault(int line, const QString &text) const { m_faults.add({m_file, line, 0, QString(), text}); }

private:
    // Titles are matched after trimming and without regard to case, so columns may come in any
    // order. Every unknown, doubled or missing column is reported before the sheet is marked
    // unusable, so one run shows all header faults.
    void mapColumns()
    {
        const QStringList &header = m_table->header;
        if (header.isEmpty()) {
            fault(1, QStringLiteral("Die Kopfzeile fehlt; erwartet wird \"%1\".").arg(m_titles.join(QLatin1Char(';'))));
            return;
        }
        // -1 marks a title not yet found, which the duplicate check and the missing check below
        // both rely on.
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
        // Any title still at -1 after the whole header was read is missing.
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
    // Maps the index of an expected title to its column index in the file.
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
    // Parsed as 64 bits so that large values are caught by the range check rather than cut down by
    // the cast. For example, "70000" with a high of 65535 becomes a fault.
    const qint64 value = text.toLongLong(&isNumber);
    if (!isNumber || value < low || value > high) {
        sheet.fault(record, column,
                    QStringLiteral("\"%1\" ist keine ganze Zahl von %2 bis %3.").arg(text).arg(low).arg(high));
        return std::nullopt;
    }
    // The callers' bounds all lie within int, so a value that passes the check keeps its value
    // through the cast.
    return int(value);
}

// The text a description or studio/band field stores: RTF as it is;
// plain text becomes a heading with the name and a paragraph per line.
std::optional<QString> richText(const QString &cell, const QString &name)
{
    // A blank cell stores no text at all, not an empty document.
    if (cell.trimmed().isEmpty())
        return std::nullopt;
    if (looksLikeRtf(cell))
        return cell;
    RtfText rtf;
    rtf.heading(name.trimmed());
    QString text = cell;
    // CRLF is replaced before a lone CR, so that one Windows line end yields one break, not two.
    // For example, "a\r\n\r\nb" becomes "a\n\nb"; the blank line is dropped below, and two
    // paragraphs remain.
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
    // Acts only on exactly four digits after trimming. For example, "1067" with country "d"
    // becomes "01067" and gives a hint, while "10677" or "1067a" are left alone.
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
    // The country is compared after trimming and without regard to case.
    if (country.compare(QLatin1String("D"), Qt::CaseInsensitive) == 0) {
        a.postalCode = QLatin1Char('0') + code;
        hint.newValue = a.postalCode;
        hint.note = QStringLiteral("vierstellige deutsche PLZ \"%1\": die führende Null ist ergänzt (\"%2\")")
                        .arg(code, a.postalCode);
    } else if (country.isEmpty()) {
        // The new value equals the old one, so the hint shows the code was kept as it is.
        hint.newValue = a.postalCode;
        hint.note = QStringLiteral("vierstellige PLZ \"%1\" ohne Land: bleibt, wie sie ist (Österreich oder "
                                   "Schweiz?)")
                        .arg(code);
    } else {
        // Any other country keeps four digits without a hint.
        return;
    }
    hints << hint;
}

// A long description or one with a picture stands in a file of its own:
// the cell holds its name ("1234.rtf").
bool namesDescriptionFile(const QString &cell)
{
    // The whole trimmed cell must be one name ending in .rtf, in any case, with no slash,
    // backslash, brace or whitespace. So "1234.RTF" counts as a file name, while "texte/1234.rtf"
    // or an RTF text starting with "{" does not.
    static const QRegularExpression name(QStringLiteral("^[^/\\\\{}\\s]+\\.rtf$"),
                                         QRegularExpression::CaseInsensitiveOption);
    return name.match(cell.trimmed()).hasMatch();
}

// The text of a description file: the Windows code page unless it is UTF-8.
std::optional<QString> readDescriptionFile(const Sheet &sheet, const CsvRecord &record, int column, const QDir &beside)
{
    const QString name = sheet.field(record, column).trimmed();
    // The file is looked up only inside descriptionFolder next to the tables.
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
    // A named file must exist, be readable and hold RTF. Each failure is a fault on this cell, and
    // the description is then left empty.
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
        // Otherwise the cell itself is used: RTF stays as it is, plain text is converted, and a
        // blank cell gives no text and no fault.
        text = richText(cell, name);
    }
    // Both routes end in the same check. A document that stops before its end, such as a cell cut
    // short by a spreadsheet, is refused rather than stored.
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
    // Given numbers are reserved first, so that no row without a number can take one that a later
    // row asks for. The entries and the given numbers are parallel vectors, as readEntries builds
    // them.
    QSet<int> used;
    for (const auto &g : given)
        if (g)
            used.insert(*g);
    // New numbers start above both the highest given number and the highest old one. For example,
    // given {3} and old {"A": 5} make next start at 6.
    int next = 1;
    for (const auto &g : given)
        if (g)
            next = std::max(next, *g + 1);
    for (auto it = oldIdByName.cbegin(); it != oldIdByName.cend(); ++it)
        next = std::max(next, it.value() + 1);
    // The rule for each row is: its given number; else the old number of the same trimmed name, if
    // no row has taken it; else next. Continuing the example, rows X(3), A, B get 3, 5 and 6.
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (given[i]) {
            entries[i].id = *given[i];
            continue;
        }
        const auto old = oldIdByName.constFind(entries[i].name.trimmed());
        if (old != oldIdByName.constEnd() && !used.contains(*old)) {
            entries[i].id = *old;
        } else {
            // Past the highest allowed number, counting starts again at the lowest number that is
            // not yet used.
            if (next > highest) {
                next = 1;
                while (used.contains(next))
                    ++next;
            }
            entries[i].id = next++;
        }
        // Every number handed out is reserved, so a later row with the same old name cannot take
        // it again.
        used.insert(entries[i].id);
    }
}

// Maps each trimmed name to its number. When two entries share a name, the later one wins the
// entry in the map.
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
    // Every record yields an entry, faulty or not. This keeps entries, given and rows parallel to
    // the records; any fault stops the import later anyway.
    for (const CsvRecord &record : sheet.records()) {
        // An empty number is no fault; assignNumbers chooses one later.
        const std::optional<int> number = numberIn(sheet, record, numberColumn, 1, highest);
        const QString name = sheet.field(record, nameColumn);
        const QString key = name.trimmed();
        // Name and number are checked independently. The first line of a name or number is
        // remembered, and each later repeat is reported with that line.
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
        // The name is stored untrimmed, as the cell holds it; all matching uses the trimmed form.
        e.name = name;
        entries.push_back(e);
        given.push_back(number);
        // These pointers point into the sheet's records and stay valid while the Input's tables
        // do.
        rows.push_back(&record);
    }
    return entries;
}

Categories readCategories(const Input &input, const QString &file, const std::vector<CategoryEntry> &old,
                          Faults &faults)
{
    Categories result;
    // With an unusable sheet the result is empty; the header fault has already been recorded.
    Sheet sheet(input, file, namedHeader(), faults);
    if (!sheet.usable())
        return result;
    std::vector<std::optional<int>> given;
    std::vector<const CsvRecord *> rows;
    result.entries = readEntries<CategoryEntry>(sheet, ColNumber, ColEntryName, maxCategoryId, given, rows);
    // A category that keeps its name gets its old number back, and with it the old choice copied
    // in below.
    assignNumbers(result.entries, given, idsByName(old), maxCategoryId);
    QHash<int, int> oldSel;
    for (const CategoryEntry &e : old)
        oldSel.insert(e.id, e.sel);
    // Choices of entries that stay are kept; new entries start chosen.
    for (CategoryEntry &e : result.entries)
        e.sel = oldSel.value(e.id, 1);
    // Sorted by number only after the numbers are assigned. The ids map is then rebuilt from the
    // final entries, and readAddresses resolves names through that map.
    std::sort(result.entries.begin(), result.entries.end(),
              [](const CategoryEntry &a, const CategoryEntry &b) { return a.id < b.id; });
    result.ids = idsByName(result.entries);
    return result;
}

std::optional<QByteArray> readPicture(const Sheet &sheet, const CsvRecord &record, const QDir &folder)
{
    const QString name = sheet.field(record, ColRelPicture).trimmed();
    // An empty cell means no picture and no fault.
    if (name.isEmpty())
        return std::nullopt;
    // cleanPath resolves "." and "..". For example, "bilder/../x.png" becomes "x.png", while
    // "a/../../x.png" becomes "../x.png" and is refused, so every picture stays inside
    // pictureFolder.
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
    // Decoded as the picture window decodes it, within its size limit: the
    // check of the new tables relies on this and decodes no picture again.
    QString problem;
    // The bytes must give a known picture extension and must also decode. Any problem text from
    // the decoder is added to the fault.
    if (pictureExtension(bytes).isEmpty() || controls::decodePicture(bytes, &problem).isNull()) {
        sheet.fault(record, ColRelPicture,
                    QStringLiteral("Die Datei \"%1/%2\" ist kein lesbares PNG- oder JPEG-Bild.%3")
                        .arg(pictureFolder, relative,
                             problem.isEmpty() ? QString() : QStringLiteral(" Das Bild ist %1.").arg(problem)));
        return std::nullopt;
    }
    return bytes;
}

Related readRelated(const Input &input, const QString &file, const std::vector<RelatedEntry> &old, Faults &faults)
{
    Related result;
    Sheet sheet(input, file, relatedHeader(), faults);
    if (!sheet.usable())
        return result;
    std::vector<std::optional<int>> given;
    std::vector<const CsvRecord *> rows;
    // The number range is the whole positive range of a 32-bit int.
    result.entries = readEntries<RelatedEntry>(sheet, ColRelNumber, ColRelName, std::numeric_limits<qint32>::max(),
                                               given, rows);
    // Text, picture and caption are read here, before numbering and sorting, while rows[i] still
    // belongs to entries[i].
    for (std::size_t i = 0; i < rows.size(); ++i) {
        RelatedEntry &e = result.entries[i];
        // The entry's name is the heading when the cell holds plain text.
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

// Labels always come from labelFile and carry only a number and a name.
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
    // Resolves one name to its number through an ids map. It returns 0 both for an empty cell and
    // for an unknown name; only the unknown name is reported as a fault.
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
    // Splits a cell into names with listSplit, trims them, skips empty parts and reports unknown
    // ones. It then sorts and removes duplicates, so a name given twice yields its number once.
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

    // Maps each reference to the first line that used it, so that later repeats can name that
    // line.
    QHash<int, int> refLine;
    result.reserve(records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        // Called for every row; Progress itself limits how often it reports.
        progress.step(QStringLiteral("Adressen lesen"), qsizetype(i), qsizetype(records.size()));
        const CsvRecord &record = records[i];
        CsvAddress address;
        address.line = record.line;
        AddressEntry &a = address.entry;
        // Any 32-bit value is read, including negative ones. Zero and repeated references are
        // refused, and only an accepted reference sets hasRef; an empty cell leaves the row
        // without one.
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
        // The country is read before the postal code is checked, because checkPostalCode decides
        // by the country.
        a.postalCode = sheet.field(record, ColPostalCode);
        checkPostalCode(sheet, record, a, hints);
        a.town = sheet.field(record, ColTown);
        a.phone = sheet.field(record, ColPhone);
        a.fax = sheet.field(record, ColFax);
        // The type is the one reference an address must have. Since lookup returns 0 for a blank
        // cell without a fault, the blank case is reported here.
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
        // The memo follows the same rules as the descriptions of studios and bands, with the
        // address name as its heading.
        a.memo = description(sheet, record, ColMemo, input.beside, a.name);
        result.push_back(std::move(address));
    }
    return result;
}

} // namespace

// Reads and checks the tables; throws ImportInputError with every fault.
Incoming readAndCheckInput(const ImportOptions &options, const Directory &old, ImportSummary &summary,
                           Progress &progress)
{
    progress.phase(QStringLiteral("CSV-Dateien lesen"));
    // Shared by every read below, so one run reports the faults of all tables together.
    Faults faults;
    Input input;
    {
        std::vector<InputError> errors;
        QList<Change> hints;
        // Faults of the files themselves go to faults, and hints go straight into the report. The
        // address table's postal-code hints are added later by readAddresses.
        input.tables = readTables(options.csvDirectory, errors, hints);
        input.beside = besideFolder(options.csvDirectory);
        faults.addAll(errors);
        summary.report << hints;
    }
    Incoming in;
    // The categories, studios, bands and labels are read before the addresses, because
    // readAddresses resolves names through their ids maps.
    in.types = readCategories(input, typeFile, old.types, faults);
    in.regions = readCategories(input, regionFile, old.regions, faults);
    in.styles = readCategories(input, styleFile, old.styles, faults);
    in.venueTypes = readCategories(input, venueTypeFile, old.venueTypes, faults);
    in.studios = readRelated(input, studioFile, old.studios, faults);
    in.bands = readRelated(input, bandFile, old.bands, faults);
    in.labels = readLabels(input, old.labels, faults);
    const TextTable *addresses = input.table(addressFile);
    // When the address table is missing, its file name still gives later steps a place to report.
    in.addressPlace = addresses ? addresses->place : addressFile;
    in.rows = readAddresses(input, in.types, in.regions, in.styles, in.venueTypes, in.studios, in.bands, in.labels,
                            faults, summary.report, progress);
    // The input is checked completely before anything is thrown. Incoming is only returned when no
    // fault was found.
    if (faults.any())
        faults.raise();
    return in;
}

} // namespace transfer::importing
