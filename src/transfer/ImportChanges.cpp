// What an import changes: references, the descriptions the user edited,
// the new tables in name order, and the change report.
#include "transfer/ImportSteps.h"

#include "transfer/RtfScan.h"
#include "transfer/TransferFormat.h"

#include "data/NameOrder.h"

#include <QCryptographicHash>
#include <QSet>
#include <algorithm>
#include <limits>

namespace transfer::importing {

namespace {

// --- descriptions the user changed ---

// Line ends and trailing blanks do not make a description different:
// spreadsheets change them when they save.
QByteArray fingerprint(const std::optional<QString> &text)
{
    // A missing text and an empty one give the same fingerprint. Trailing whitespace is cut, every
    // \r\n and every lone \r is fed to the hash as \n, and the hex SHA-1 of the UTF-16 data is
    // returned. Example: "a\r\nb  " is fed as "a", "\n", "b" and hashes like "a\nb", since hashing
    // parts in sequence equals hashing their concatenation.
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
    // Each pass hashes the text up to the next \r and a \n in its place; a \n directly after the
    // \r is skipped, so \r\n counts once.
    for (qsizetype cr = t.indexOf(QLatin1Char('\r')); cr >= 0; cr = t.indexOf(QLatin1Char('\r'), start)) {
        add(t.mid(start, cr - start));
        add(QStringView(&newline, 1));
        start = cr + 1;
        if (start < t.size() && t[start] == newline)
            ++start;
    }
    // The rest after the last \r, or the whole text when it has none.
    add(t.mid(start));
    return hash.result().toHex();
}

// --- what changed ---

// The names of one table's entries by number, for the report.
template <typename Entry>
QHash<int, QString> namesById(const std::vector<Entry> &entries)
{
    // A repeated ID keeps the name of its last entry.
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

// An ID with no name adds an empty item rather than being dropped, so the list keeps one item per
// ID.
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
    // RTF is reduced to its plain text before being shortened.
    return shortened(looksLikeRtf(*text) ? scanRtf(*text).plainText : *text);
}

bool sameDescription(const std::optional<QString> &a, const std::optional<QString> &b)
{
    // Exact equality is tried first and avoids hashing; a missing text equals an empty one.
    return a.value_or(QString()) == b.value_or(QString()) || fingerprint(a) == fingerprint(b);
}

// One record per field that differs.
void addressChanges(const AddressEntry &a, const Names &oldNames, const AddressEntry &b, const Names &newNames,
                    QList<Change> &report)
{
    // Fields compare raw values: single references by ID and lists by the whole ID sequence. A
    // reordered list therefore counts as changed, while a renamed entry under the same ID does
    // not; entryChanges reports that rename. The names shown come from the old and new name
    // tables, and every record carries the new name and the reference.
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
    // Descriptions go through sameDescription, so changes only in line ends or trailing blanks
    // give no record.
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
    // Reports additions and renames in the order of the new entries, then removals in the order of
    // the old ones; an ID present on both sides with the same name gives no record.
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
    // After the name changes, each entry whose ID exists on both sides is compared for text,
    // picture bytes and caption, with one Changed record per difference. The picture record shows
    // only whether an old or new picture exists, never the bytes.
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

} // namespace

// References: kept where the input names them, new ones never used before.
void assignReferences(std::vector<CsvAddress> &rows, const Before &before)
{
    // Every reference in use is gathered first: those the input gives, those of the current
    // addresses and those notes point to. A new reference therefore never lands on a note of a
    // removed address.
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
    // Filled from the end of the table because QMultiHash finds the value inserted last first, so
    // the earliest address of a name is matched first. Example: unclaimed addresses 5 and 9 both
    // named "Club": the first unnumbered "Club" row gets 5, the second gets 9, and a third gets a
    // new reference.
    for (auto it = before.tables.addresses.crbegin(); it != before.tables.addresses.crend(); ++it)
        if (!claimed.contains(it->ref))
            unclaimedByName.insert(it->name, it->ref);
    // New references continue above the highest one seen, for example 42 when the highest is 41.
    qint64 nextRef = highestRef + 1;
    for (CsvAddress &row : rows) {
        if (row.hasRef)
            continue;
        if (const auto it = unclaimedByName.find(row.entry.name); it != unclaimedByName.end()) {
            row.entry.ref = it.value();
            unclaimedByName.erase(it);
            continue;
        }
        // Past the qint32 range the search restarts at 1 and takes the lowest unused reference.
        if (nextRef > std::numeric_limits<qint32>::max()) {
            nextRef = 1;
            while (usedRefs.contains(int(nextRef)))
                ++nextRef;
        }
        row.entry.ref = int(nextRef++);
        // Recorded so that a later restart at 1 skips it.
        usedRefs.insert(row.entry.ref);
    }
}

// Descriptions: the user's edits against the input's changes. Returns the
// record of this import for the next one.
ImportState settleDescriptions(std::vector<CsvAddress> &rows, const QString &place, const Before &before,
                               const ImportOptions &options, ImportSummary &summary)
{
    // Stores the fingerprint of each row's input description under its reference, even when the
    // stored text wins below. The next import then sees the input as unchanged and treats a
    // differing stored text as the user's edit.
    ImportState newState;
    newState.reserve(qsizetype(rows.size()));
    const QString column = addressHeader()[ColMemo];
    for (CsvAddress &row : rows) {
        AddressEntry &a = row.entry;
        const QByteArray csvPrint = fingerprint(a.memo);
        newState.insert(a.ref, csvPrint);
        const AddressEntry *old = before.byRef.value(a.ref);
        // A reference not in the database is a new address: its input text stands and nothing is
        // counted.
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
        // base is the fingerprint the last import recorded; if the database still matches it, the
        // input's new text is used as it is.
        if (known && dbPrint == *base)
            continue; // only the input changed it
        if (known && csvPrint == *base) {
            a.memo = old->memo; // only the user changed it
            ++summary.keptEdits;
            continue;
        }
        // Reached when both sides differ from the record, or when there is no record at all. The
        // input's place, line and column let the user find the text, and options.prefer decides
        // which text is kept.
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
        // With Prefer::Csv the input's text stays in the row.
        if (keepDatabase)
            a.memo = old->memo;
    }
    return newState;
}

// The new tables: addresses numbered in name order, the filter marks
// they had.
Directory planTables(std::vector<CsvAddress> &rows, Incoming &in, const Before &before, Progress &progress)
{
    // Sort keys are built once per name and sorted with stable_sort, so addresses with equal keys
    // keep their input order.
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
        // Moves each entry out of rows, so rows holds moved-from entries afterwards. The id is the
        // 0-based position in name order: rows "Zebra" and "Adler" give Adler 0 and Zebra 1.
        AddressEntry a = std::move(rows[key.second].entry);
        a.id = int(next.addresses.size());
        // The filter run writes only the marks that change: start from the old ones.
        const AddressEntry *old = before.byRef.value(a.ref);
        // An address with no old entry starts with mark 1.
        a.sel = old ? old->sel : 1;
        next.addresses.push_back(std::move(a));
    }
    // The input's lookup tables are moved rather than copied, so their entries in in are spent
    // afterwards.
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
    // An address with no old entry counts as added. One with at least one differing field counts
    // once as changed, however many records it adds, judged by whether the report grew.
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
    // Old addresses whose reference is absent from the new tables count as removed; these records
    // follow all added and changed ones.
    for (const AddressEntry &a : before.tables.addresses)
        if (!newRefs.contains(a.ref)) {
            ++summary.removed;
            summary.report << entryRecord(Change::Kind::Removed, QStringLiteral("Adresse"), a.ref, a.name);
        }
    // Each note reference counts as kept when its address survives, otherwise as orphaned.
    for (int ref : before.tables.noteRefs)
        ++(newRefs.contains(ref) ? summary.keptNotes : summary.orphanNotes);
    // The other tables are compared only when a database existed before.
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

} // namespace transfer::importing
