#pragma once
// Safety copies of the twelve tables in "Sicherung/" beside them, made with
// SQLite's backup interface so that a table being written is copied whole.
// Each copy is a folder named after its time; it appears only once every
// file is complete. Two kinds are kept apart: the daily copy after a run
// that changed a table, and the copy before each import; of each kind the
// newest seven stay.

#include <QDateTime>
#include <QDir>
#include <QList>
#include <QString>
#include <optional>

namespace data {

class SafetyCopy {
public:
    enum class Kind { Daily, BeforeImport };
    struct Copy {
        QString name; // the folder's name: "2026-12-13_0412" or "Einlesen_2026-12-13_0412"
        QString path;
        Kind kind = Kind::Daily;
        QDateTime made;
    };

    static QString folderName(); // "Sicherung"
    static constexpr int kept = 7;

    // The copies in `directory`, newest first.
    static QList<Copy> list(const QDir &directory);
    static std::optional<Copy> newest(const QDir &directory);

    // Copies the table files that are there. Throws DatabaseError (a full
    // disk among the causes); nothing half-made stays behind.
    static Copy make(const QDir &directory, Kind kind, const QDateTime &when = QDateTime::currentDateTime());

    // At the end of a run: the daily copy when a table file changed since
    // `runStarted` and none was made today. Never throws: a failure is kept
    // in a note for the next start (pendingNotice) and the run ends.
    static void afterRun(const QDir &directory, const QDateTime &runStarted);
    // The message about a copy that could not be made at the end of the last
    // run, once; empty when there is none.
    static QString takeNotice(const QDir &directory);

    // Replaces the tables of `directory` with those of the copy named `name`,
    // all or nothing (through the swap of table files). Call it under the
    // directory lock. Throws DatabaseError.
    static void restore(const QDir &directory, const QString &name);

    // "Neueste Sicherung: ...; zurückspielen mit: tourbuch-db restore ..."
    // for the damage message; a hint to make one when there is none.
    static QString restoreHint(const QDir &directory);
};

} // namespace data
