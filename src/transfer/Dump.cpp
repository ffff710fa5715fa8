/*
 * Writes a database directory out as text tables plus picture and description files, and refuses
 * any target that already holds one of them. dumpDatabase reads the directory and builds one
 * TextTable per category, related and label table, feeding each entry's name into a NameIndex.
 * Only after that does it build the address table, whose reference columns are turned from IDs
 * into names through those indexes. Pictures and long descriptions are written through a Written
 * object, which deletes every file and folder it made unless keep() is called after the tables are
 * written. Warnings from all indexes collect in the one DumpResult.
 */
#include "transfer/Dump.h"

#include "transfer/CsvFile.h"
#include "transfer/Directory.h"
#include "transfer/TextTables.h"
#include "transfer/TransferFormat.h"

#include "common/Progress.h"
#include "data/DatabaseError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSaveFile>
#include <QSet>

namespace transfer {

namespace {


// Decimal text for an ID or reference, the form every number cell of the dump takes.
QString number(int value)
{
    return QString::number(value);
}

// Names of one table by ID, with a warning for each name the import could
// not match back.
class NameIndex {
public:
    // Holds a reference to the caller's warning list, so that list must outlive the index; every
    // index of one dump shares DumpResult::warnings.
    NameIndex(const QString &file, QStringList &warnings) : m_file(file), m_warnings(warnings) {}

    // Stores the name under its ID and gives at most one warning per name, checked in this order:
    // blank after trimming, a trimmed name already seen in this table, then a name containing
    // listSplit. Adding the same ID again replaces the stored name.
    void add(int id, const QString &name)
    {
        m_names.insert(id, name);
        const QString key = name.trimmed();
        if (key.isEmpty())
            m_warnings << QStringLiteral("%1: Nummer %2 hat keinen Namen; Adressen können sie nicht nennen.")
                              .arg(m_file)
                              .arg(id);
        else if (m_keys.contains(key))
            m_warnings << QStringLiteral("%1: der Name \"%2\" kommt mehrfach vor; das Einlesen lehnt das ab.")
                              .arg(m_file, name);
        else if (name.contains(listSplit))
            m_warnings
                << QStringLiteral("%1: der Name \"%2\" enthält \"|\"; das Einlesen lehnt das ab.").arg(m_file, name);
        // The key is stored after the checks, so a name is compared only with earlier ones: "Jazz"
        // and then " Jazz " give one duplicate warning, for the second.
        m_keys.insert(key);
    }

    // The name for the address's field, empty for 0 or an unknown ID.
    QString nameOf(int id, const QString &address, const QString &column)
    {
        // ID 0 means no entry and gives an empty cell without a warning; any other ID that was
        // never added warns and also gives an empty cell.
        if (id == 0)
            return QString();
        const auto it = m_names.constFind(id);
        if (it != m_names.constEnd())
            return *it;
        m_warnings
            << QStringLiteral("%1: %2 Nummer %3 gibt es nicht; das Feld bleibt leer.").arg(address, column).arg(id);
        return QString();
    }

    // Joins the names of the known IDs with listSeparator; unknown IDs warn through nameOf and are
    // left out, so [3, 99, 5] with 99 unknown yields two names.
    QString namesOf(const std::vector<int> &ids, const QString &address, const QString &column)
    {
        QStringList names;
        for (int id : ids)
            if (const QString name = nameOf(id, address, column); !name.isEmpty())
                names << name;
        return names.join(listSeparator);
    }

private:
    QString m_file;
    QStringList &m_warnings;
    QHash<int, QString> m_names;
    // Trimmed names seen so far, used only for the duplicate check.
    QSet<QString> m_keys;
};

// A table as dump hands it over; rows are numbered as a file would hold them.
class TableBuilder {
public:
    TableBuilder(const QString &file, const QStringList &header)
    {
        m_table.name = tableName(file);
        m_table.place = file;
        m_table.header = header;
    }
    // Record numbers start at 2, one past the header line: the first added row is 2 and the third
    // is 4. take() moves the table out, so the builder is spent after it.
    void add(QStringList fields) { m_table.records.push_back({int(m_table.records.size()) + 2, std::move(fields)}); }
    TextTable take() { return std::move(m_table); }

private:
    TextTable m_table;
};

// Writes ID and name per entry and registers each name with the index, so the address rows built
// later can look the names up.
TextTable categoryTable(const QString &file, const std::vector<CategoryEntry> &entries, NameIndex &index)
{
    TableBuilder table(file, namedHeader());
    for (const CategoryEntry &e : entries) {
        table.add({number(e.id), e.name});
        index.add(e.id, e.name);
    }
    return table.take();
}

// Written files, removed again unless the dump completes.
class Written {
public:
    // Paths and folders are remembered only after they were actually written or made, so the
    // destructor removes only what this dump created.
    explicit Written(const QDir &directory) : m_dir(directory) {}
    Written(const Written &) = delete;
    Written &operator=(const Written &) = delete;
    // Files are removed before folders because QDir::rmdir deletes only empty folders; folders
    // that already existed are never in m_madeFolders and are left alone.
    ~Written()
    {
        if (m_keep)
            return;
        for (const QString &path : m_paths)
            QFile::remove(path);
        for (const QString &folder : m_madeFolders)
            m_dir.rmdir(folder);
    }
    // Takes on paths written elsewhere, such as by writeTables, so they are counted with the
    // dump's own files.
    void wrote(const QStringList &paths) { m_paths << paths; }
    void write(const QString &relativePath, const QByteArray &bytes)
    {
        const QString path = m_dir.filePath(relativePath);
        // QSaveFile writes to a temporary file and replaces the target only on commit, so a failed
        // write leaves no partial file at the path; the path is recorded only after the commit
        // succeeded.
        QSaveFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
            throw data::DatabaseError(QStringLiteral("Die Datei \"%1\" kann nicht geschrieben werden: %2")
                                          .arg(QDir::toNativeSeparators(path), file.errorString()));
        m_paths << path;
    }
    void makeFolder(const QString &folder)
    {
        // A folder made earlier in this dump, or one already present, is not made again; a present
        // one is never recorded, so cleanup never removes a folder the dump found.
        if (m_madeFolders.contains(folder) || m_dir.exists(folder))
            return;
        if (!m_dir.mkdir(folder))
            throw data::DatabaseError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                                          .arg(QDir::toNativeSeparators(m_dir.filePath(folder))));
        m_madeFolders << folder;
    }
    void keep() { m_keep = true; }

private:
    QDir m_dir;
    QStringList m_paths;
    QStringList m_madeFolders;
    bool m_keep = false;
};

// Registers each name, writes a recognised picture to pictureFolder and puts its file name in the
// picture cell. For kind "Studio", ID 7 and PNG bytes the file is studio-7.png. Bytes that are
// neither PNG nor JPEG give a warning and an empty cell, and are not counted in result.pictures. A
// missing text gives an empty cell.
TextTable relatedTable(const QString &file, const QString &kind, const std::vector<RelatedEntry> &entries,
                       NameIndex &index, Written &written, DumpResult &result)
{
    TableBuilder table(file, relatedHeader());
    for (const RelatedEntry &e : entries) {
        index.add(e.id, e.name);
        QString pictureName;
        if (e.picture) {
            const QString extension = pictureExtension(*e.picture);
            if (extension.isEmpty()) {
                result.warnings << QStringLiteral(
                                       "%1 Nummer %2: das Bild ist weder PNG noch JPEG und wird nicht ausgegeben.")
                                       .arg(kind)
                                       .arg(e.id);
            } else {
                pictureName = QStringLiteral("%1-%2.%3").arg(kind.toLower()).arg(e.id).arg(extension);
                // The folder is made only when a picture is actually written, so a dump without
                // pictures leaves no empty folder.
                written.makeFolder(pictureFolder);
                written.write(pictureFolder + QLatin1Char('/') + pictureName, *e.picture);
                ++result.pictures;
            }
        }
        table.add({number(e.id), e.name, e.text.value_or(QString()), pictureName, e.caption});
    }
    return table.take();
}

// The description, or the name of its own file when a spreadsheet cell
// would not hold it whole.
QString descriptionCell(const AddressEntry &a, Written &written)
{
    // A missing description, or one small enough for a cell, goes in as it is (missing becomes
    // empty). Any other is written to descriptionFolder as <ref>.rtf, for example 42.rtf for
    // reference 42, and the cell holds only that name.
    if (!a.memo || !needsDescriptionFile(*a.memo))
        return a.memo.value_or(QString());
    const QString name = QStringLiteral("%1.rtf").arg(a.ref);
    written.makeFolder(descriptionFolder);
    written.write(descriptionFolder + QLatin1Char('/') + name, encodeDescriptionFile(*a.memo));
    return name;
}

} // namespace

// Decides by the leading bytes only: the PNG signature gives png, the JPEG start marker gives jpg,
// and any other or empty input gives an empty string.
QString pictureExtension(const QByteArray &bytes)
{
    if (bytes.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (bytes.startsWith("\xff\xd8\xff"))
        return QStringLiteral("jpg");
    return QString();
}

DumpResult dumpDatabase(const QString &directory, const QString &csvDirectory)
{
    const QString shown = QDir::toNativeSeparators(csvDirectory);
    // A workbook path may be a file; any other existing path must be a folder. A path that does
    // not exist yet passes this check.
    if (!isWorkbook(csvDirectory) && QFileInfo::exists(csvDirectory) && !QFileInfo(csvDirectory).isDir())
        throw data::DatabaseError(QStringLiteral("\"%1\" ist kein Ordner.").arg(shown));
    const QDir beside = besideFolder(csvDirectory);
    // Collects every table file already in the target, plus the picture and description folders
    // beside it. Any of them stops the dump before anything is read or written, so nothing present
    // is overwritten.
    QStringList existing = existingTables(csvDirectory);
    for (const QString &folder : {pictureFolder, descriptionFolder})
        if (beside.exists(folder))
            existing << folder;
    if (!existing.isEmpty())
        throw data::DatabaseError(QStringLiteral("In \"%1\" gibt es schon %2. tourbuch-db überschreibt nichts; bitte "
                                                 "einen neuen oder leeren Ordner angeben.")
                                      .arg(shown, existing.join(QStringLiteral(", "))));

    // The database is read before any folder is made, so a read error leaves the file system as it
    // was.
    const Directory content = readDirectory(QDir(directory));
    if (!QDir().mkpath(beside.path()))
        throw data::DatabaseError(QStringLiteral("Der Ordner \"%1\" kann nicht angelegt werden.")
                                      .arg(QDir::toNativeSeparators(beside.path())));

    DumpResult result;
    Written written(beside);
    // One index per referenced table, all writing into result.warnings, so warnings appear in the
    // order the tables and then the addresses are processed.
    NameIndex types(typeFile, result.warnings), regions(regionFile, result.warnings),
        styles(styleFile, result.warnings), venueTypes(venueTypeFile, result.warnings),
        studios(studioFile, result.warnings), bands(bandFile, result.warnings), labels(labelFile, result.warnings);

    std::vector<TextTable> tables;
    // Every lookup table is built and indexed before the address loop, because nameOf and namesOf
    // know only the names added so far.
    tables.push_back(categoryTable(typeFile, content.types, types));
    tables.push_back(categoryTable(regionFile, content.regions, regions));
    tables.push_back(categoryTable(styleFile, content.styles, styles));
    tables.push_back(categoryTable(venueTypeFile, content.venueTypes, venueTypes));
    tables.push_back(relatedTable(studioFile, QStringLiteral("Studio"), content.studios, studios, written, result));
    tables.push_back(relatedTable(bandFile, QStringLiteral("Band"), content.bands, bands, written, result));
    {
        // Labels are built inline like a category table because their entries are LabelEntry
        // rather than CategoryEntry.
        TableBuilder table(labelFile, namedHeader());
        for (const LabelEntry &l : content.labels) {
            table.add({number(l.id), l.name});
            labels.add(l.id, l.name);
        }
        tables.push_back(table.take());
    }

    TableBuilder addressTable(addressFile, addressHeader());
    // The header's column titles name the field in each lookup warning, for example the type
    // column's title for an unknown type ID.
    const QStringList header = addressHeader();
    const qint64 total = qint64(content.addresses.size());
    qint64 done = 0;
    for (const AddressEntry &a : content.addresses) {
        // A window watching may stop the dump here; what was written goes again.
        progress::report(QStringLiteral("Adresse"), done++, total);
        // Warnings name the address by its name, and every reference field is resolved against the
        // indexes filled above.
        const QString who = QStringLiteral("Adresse \"%1\"").arg(a.name);
        addressTable.add({number(a.ref), a.name, a.addition, a.street, a.country, a.postalCode, a.town, a.phone, a.fax,
                          types.nameOf(a.type, who, header[ColType]),
                          regions.namesOf(a.regions, who, header[ColRegions]),
                          styles.namesOf(a.styles, who, header[ColStyles]),
                          venueTypes.namesOf(a.venueTypes, who, header[ColVenueTypes]),
                          studios.nameOf(a.studio, who, header[ColStudio]), bands.nameOf(a.band, who, header[ColBand]),
                          labels.nameOf(a.label, who, header[ColLabel]), descriptionCell(a, written)});
    }
    // Today's files in today's order: adressen.csv first.
    tables.insert(tables.begin(), addressTable.take());
    // The paths writeTables returns are handed to Written before keep(). Because keep() is the
    // last step, any throw before it removes the picture and description files again.
    written.wrote(writeTables(csvDirectory, tables));
    written.keep();
    // Counts every address written, including those whose fields raised warnings.
    result.addresses = int(content.addresses.size());
    return result;
}

} // namespace transfer
