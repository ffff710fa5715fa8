#pragma once
// The phases of an import, one unit each: reading and checking the input
// (ImportInput.cpp), what changed (ImportChanges.cpp), the table files
// (ImportTables.cpp); Import.cpp runs them in order.

#include "transfer/ChangeReport.h"
#include "transfer/Directory.h"
#include "transfer/Import.h"

#include <QDir>
#include <QElapsedTimer>
#include <QHash>
#include <QList>
#include <QString>
#include <QTemporaryDir>
#include <functional>
#include <memory>
#include <vector>

namespace data {
class DirectoryLock;
}

namespace transfer::importing {

inline QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

class Progress {
public:
    explicit Progress(std::function<void(const QString &)> report) : m_report(std::move(report)) { m_clock.start(); }
    ~Progress()
    {
        if (m_report)
            m_report(QString());
    }
    Progress(const Progress &) = delete;
    Progress &operator=(const Progress &) = delete;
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

// --- the input ---

struct Categories {
    std::vector<CategoryEntry> entries;
    QHash<QString, int> ids;
};

struct Related {
    std::vector<RelatedEntry> entries;
    QHash<QString, int> ids;
};

struct Labels {
    std::vector<LabelEntry> entries;
    QHash<QString, int> ids;
};

// An address as the CSV file gives it.
struct CsvAddress {
    AddressEntry entry;
    bool hasRef = false;
    int line = 0;
};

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
                           Progress &progress);

// --- the directory ---

// The program directory for the import: made when missing, and held
// against the program and other commands until the import ends.
class TargetDirectory {
public:
    explicit TargetDirectory(const ImportOptions &options);
    ~TargetDirectory();
    TargetDirectory(const TargetDirectory &) = delete;
    TargetDirectory &operator=(const TargetDirectory &) = delete;

    const QDir &dir() const { return m_dir; }
    bool existed() const { return m_existed; }
    // The import is done: a directory it made stays.
    void keep() { m_keep = true; }

private:
    void removeMade();

    QDir m_dir;
    bool m_dryRun = false;
    bool m_existed = false;
    bool m_keep = false;
    std::unique_ptr<data::DirectoryLock> m_lock;
};

using ImportState = QHash<int, QByteArray>; // ADRE_REF -> fingerprint of the imported description

ImportState readImportState(const QDir &directory);
void writeImportState(const QString &path, const std::vector<AddressEntry> &addresses, const ImportState &state);

// The database as it is before the import, with the record of the last import.
struct Before {
    Directory tables;
    ImportState state;
    QHash<int, const AddressEntry *> byRef;
};

void readDatabaseBefore(const TargetDirectory &target, const ImportOptions &options, Before &before,
                        ImportSummary &summary, Progress &progress);

// --- what changed ---

void assignReferences(std::vector<CsvAddress> &rows, const Before &before);
ImportState settleDescriptions(std::vector<CsvAddress> &rows, const QString &place, const Before &before,
                               const ImportOptions &options, ImportSummary &summary);
Directory planTables(std::vector<CsvAddress> &rows, Incoming &in, const Before &before, Progress &progress);
void reportChanges(const Before &before, const Directory &next, ImportSummary &summary);

// --- the new table files ---

std::unique_ptr<QTemporaryDir> writeStagingTables(const TargetDirectory &target, const Directory &next,
                                                  const ImportState &state, const ImportOptions &options,
                                                  const ImportSummary &summary, Progress &progress);
void checkStagingTables(const QDir &staging, const QDir &target, Progress &progress);
void swapInNewTables(const TargetDirectory &target, QTemporaryDir &staging, const ImportSummary &summary,
                     Progress &progress);

} // namespace transfer::importing
