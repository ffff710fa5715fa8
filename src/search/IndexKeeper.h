#pragma once
// The program's search index: brought up to date in the background when
// first needed, never while the program starts; told of every description
// and note the program stores. The tables are read through the program's
// own connections, in the thread that owns them.

#include "SearchIndex.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <atomic>
#include <memory>
#include <thread>

namespace search {

// The tables of the database "Tourbuch" as the program has them open.
// `where` as in readSource. Throws data::DatabaseError.
Source readProgramSource(const QString &where = QString(), int value = 0);
// Whether each address is marked by the filter (ADRE_SEL = 1).
std::vector<bool> filterMarks(const std::vector<int> &addressIds);

class IndexKeeper : public QObject {
    Q_OBJECT
public:
    enum class State { Unchecked, Building, Ready, Failed };

    explicit IndexKeeper(const QString &directory, QObject *parent = nullptr);
    ~IndexKeeper() override; // a build still running is cancelled; nothing half-made stays

    State state() const { return m_state; }
    // Percent of the build, while it runs.
    int percent() const;
    // Why the index could not be made (state Failed).
    const QString &failure() const { return m_failure; }

    // Starts bringing the index up to date unless it is or is being.
    void prepare();
    // The hits when the index is ready, else none. An index that cannot be
    // read is built again: the state tells.
    // The total is left to count(), which may follow once they are shown.
    Hits search(const QString &query, int limit);
    // How many addresses the query finds; 0 when the index is not ready.
    int count(const QString &query);

    // The program stored a description (by ADRE_ID) or a note (by ADRE_REF).
    void addressStored(int adreId);
    void noteStored(int adreRef);

signals:
    void progressChanged();
    void stateChanged();

private:
    void startBuild(bool fromScratch);
    void buildFinished(bool completed, const QString &failure);
    void setState(State state);
    void applyPending();
    void joinWorker();

    QString m_directory;
    State m_state = State::Unchecked;
    QString m_failure;
    std::unique_ptr<SearchIndex> m_index;
    std::thread m_worker;
    std::atomic<bool> m_cancel{false};
    std::atomic<int> m_done{0};
    std::atomic<int> m_total{0};
    // What was stored while the index was being built.
    QSet<int> m_pendingIds;
    QSet<int> m_pendingRefs;
};

} // namespace search
