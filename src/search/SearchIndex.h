#pragma once
// The full-text index of the address directory: name, Zusatz, street and
// place, the description and the note of every address, folded, in an
// SQLite FTS5 trigram table in a file of its own beside the tables. It is
// a copy that can always be made again from the tables: a missing, damaged
// or outdated file is rebuilt, never reported.

#include <QHash>
#include <QString>
#include <QStringList>
#include <atomic>
#include <functional>
#include <vector>

struct sqlite3;

namespace search {

// What the index is made from: the searchable columns of ADRE, the
// descriptions and notes as stored (RTF or plain text).
struct SourceAddress {
    int id = 0;  // ADRE_ID
    int ref = 0; // ADRE_REF
    QString name, addition, street, place;
    QString description;
};
struct Source {
    std::vector<SourceAddress> addresses;
    QHash<int, QString> notes; // by ADRE_REF
};

// Reads the source from connections of ADRE.FFD and NOTE.FFD (the
// program's own, so that its file lock is no obstacle). `where` limits the
// addresses read: "ADRE_ID = ?1" or "ADRE_REF = ?1" with `value`; empty
// reads them all. Throws data::DatabaseError.
Source readSource(sqlite3 *adre, sqlite3 *note, const QString &where = QString(), int value = 0);

// The text the reader shows of a stored description or note. What a broken
// document yields is used as it is.
QString plainText(const QString &stored);

// Where the words of a hit were found.
enum FoundIn { FoundInName = 1, FoundInDescription = 2, FoundInNote = 4 };
// "Name, Beschreibung, Notiz" for the bits set.
QString foundInText(int foundIn);

struct Hit {
    int id = 0;
    int ref = 0;
    QString name;
    QString place;
    int foundIn = 0;
    // Some words around the first hit, on one line; the hit itself starts
    // at boldStart and is boldLength characters long.
    QString snippet;
    qsizetype boldStart = 0;
    qsizetype boldLength = 0;
};

struct Hits {
    std::vector<Hit> hits; // best first, at most the limit
    int total = 0;         // all hits; -1 when not counted
};

// The work of a build or update: called with what is done of how much;
// returning false cancels, and nothing of the unfinished work is kept.
using ProgressReport = std::function<bool(int done, int total)>;

class SearchIndex {
public:
    // The index of the tables in `directory`; nothing is opened yet.
    explicit SearchIndex(const QString &directory);
    ~SearchIndex();
    SearchIndex(const SearchIndex &) = delete;
    SearchIndex &operator=(const SearchIndex &) = delete;

    // "Tourbuch.idx": no table file, so the table checks pass it by.
    static QString fileName();
    QString filePath() const;
    // Removes the index of the tables in `directory`, after they were replaced.
    static void discard(const QString &directory);

    // Opens the file and brings it to the state of the source: a missing,
    // damaged or foreign file is built anew and put in place of the old one,
    // an outdated one has its changed addresses read again. When the
    // directory cannot be written, the index lives in memory for this run.
    // Returns false when cancelled. Throws data::DatabaseError only when
    // even a new index cannot be made.
    bool bringUpToDate(const Source &source, const ProgressReport &progress = {});
    // Builds a new file from the source and puts it in place of the old.
    bool rebuild(const Source &source, const ProgressReport &progress = {});

    // Takes the addresses of `source` (one or a few, with their notes) as
    // they are stored now. Throws data::DatabaseError.
    void update(const Source &source);

    // The hits of a query, at most `limit` of them (0: all), best first:
    // those with every word in the name, Zusatz, street or place, then the
    // others, each in the order of ADRE_ID. With Counting::Total it also
    // tells how many there are in all; Counting::Later leaves that to
    // count() where the first hits are wanted quickly (total is -1 unless
    // the hits were all there are). A query without a word of three letters
    // finds nothing. Throws data::DatabaseError when the index cannot be
    // read: the caller builds it again.
    enum class Counting { Total, Later };
    Hits search(const QString &query, int limit, Counting counting = Counting::Total) const;
    // How many addresses a query finds. Throws data::DatabaseError.
    int count(const QString &query) const;

    bool isOpen() const { return m_db != nullptr; }
    void close();

private:
    bool openFile();
    enum class Sync { Fresh, Whole, Partial };
    bool sync(const Source &source, const ProgressReport &progress, Sync mode);
    void createSchema();
    bool buildInto(const QString &path, const Source &source, const ProgressReport &progress);

    QString m_directory;
    sqlite3 *m_db = nullptr;
};

} // namespace search
