#pragma once
// The whole address database in memory, as dump writes it and import
// builds it, and the reading and writing of the twelve table files.

#include <QByteArray>
#include <QDir>
#include <QString>
#include <memory>
#include <optional>
#include <vector>

namespace data {
class Connection;
}

namespace transfer {

struct CategoryEntry {
    int id = 0;
    QString name;
    int sel = 1;
};

// A studio or a band.
struct RelatedEntry {
    int id = 0;
    QString name;
    std::optional<QString> text;       // RTF
    std::optional<QByteArray> picture; // PNG or JPEG bytes
    QString caption;
};

struct LabelEntry {
    int id = 0;
    QString name;
};

// A note of the user's, kept under the address's permanent ADRE_REF.
struct NoteEntry {
    int ref = 0;
    std::optional<QString> memo; // RTF
};

struct AddressEntry {
    int id = 0;
    int ref = 0;
    QString name, addition, street, country, postalCode, town, phone, fax;
    int type = 0;
    int sel = 0;
    std::optional<QString> memo; // RTF
    int studio = 0, band = 0, label = 0;
    std::vector<int> regions, styles, venueTypes; // ascending IDs
};

struct Directory {
    std::vector<AddressEntry> addresses;                           // ascending ADRE_ID
    std::vector<CategoryEntry> types, regions, styles, venueTypes; // ascending ID
    std::vector<RelatedEntry> studios, bands;
    std::vector<LabelEntry> labels;
    std::vector<int> noteRefs; // ADRE_REF of every note
};

enum class Access { ReadOnly, ReadWrite };

// Reads all twelve tables. ReadWrite lets SQLite finish a write that a
// crash interrupted, so the files are whole before they are replaced.
// Throws data::DatabaseError.
Directory readDirectory(const QDir &directory, Access access = Access::ReadOnly);

// Writes the tables (all but NOTE) into new files in an empty directory.
// The files are flushed to the disk before this returns.
void writeDirectory(const QDir &directory, const Directory &content);

// Writes the notes into a new NOTE file in the same way.
void writeNotes(const QDir &directory, const std::vector<NoteEntry> &notes);

// A connection to one table file ("ADRE"). A missing file, one another
// program holds and one that is no table file are errors with their
// German message. Throws data::DatabaseError.
std::unique_ptr<data::Connection> openTable(const QDir &directory, const QString &table, Access access);

// The table files "ADRE.FFD" ... in the order of the schema.
QStringList tableFileNames();

} // namespace transfer
