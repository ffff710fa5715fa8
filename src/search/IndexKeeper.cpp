/*
 * Keeps one SearchIndex for a directory, builds it on a worker thread, and keeps its state on the
 * thread that owns the keeper. startBuild reads every address and note through the program's
 * connections on the calling thread, then hands that Source and the index to a std::thread that
 * runs rebuild or bringUpToDate. Progress travels through atomics and a queued progressChanged
 * signal, and a queued call to buildFinished joins the thread and sets the state. Stores reported
 * while Building are collected and applied after a completed build, while stores in Ready update
 * the index at once. A DatabaseError while reading a ready index starts a build from scratch.
 */
#include "IndexKeeper.h"

#include "data/DatabaseError.h"
#include "data/Session.h"
#include "data/Statement.h"


namespace search {

namespace {

const QString Database = QStringLiteral("Tourbuch");

// Finds the table file of Tourbuch through the session and returns its connection; callers keep
// the pointer for as long as they use its handle.
std::shared_ptr<data::Connection> programConnection(const QString &table)
{
    data::Session &session = data::Session::instance();
    return session.connect(session.tableFilePath(Database, table), table);
}

} // namespace

Source readProgramSource(const QString &where, int value)
{
    // Both tables are opened, as readSource reads addresses through one handle and notes through
    // the other.
    const auto adre = programConnection(QStringLiteral("ADRE"));
    const auto note = programConnection(QStringLiteral("NOTE"));
    return readSource(adre->handle(), note->handle(), where, value);
}

std::vector<bool> filterMarks(const std::vector<int> &addressIds)
{
    const auto adre = programConnection(QStringLiteral("ADRE"));
    // One statement serves every id: each loop pass takes it under a StatementUse before binding
    // the next id.
    data::Statement mark(*adre, QStringLiteral("SELECT ADRE_SEL FROM ADRE WHERE ADRE_ID = ?1"));
    std::vector<bool> marks;
    marks.reserve(addressIds.size());
    for (const int id : addressIds) {
        const data::StatementUse use(mark);
        mark.bindInteger(1, id);
        // An id without a row, or with any ADRE_SEL other than 1, counts as unmarked; the result
        // has one entry per id, in the order given.
        marks.push_back(mark.step() && mark.integer(0) == 1);
    }
    return marks;
}

IndexKeeper::IndexKeeper(const QString &directory, QObject *parent)
    : QObject(parent),
      m_directory(directory),
      m_index(std::make_unique<SearchIndex>(directory))
{
}

IndexKeeper::~IndexKeeper()
{
    // Set first, so the worker's next progress report returns false, sync rolls back, and the join
    // below does not wait for a whole build.
    m_cancel = true;
    joinWorker();
}

void IndexKeeper::joinWorker()
{
    // m_worker must not be joinable when startBuild assigns a new thread to it, since assigning to
    // a joinable std::thread ends the program.
    if (m_worker.joinable())
        m_worker.join();
}

int IndexKeeper::percent() const
{
    const int total = m_total;
    // Worked example: 512 of 2048 done gives 25; the qint64 product keeps done × 100 from
    // overflowing an int.
    return total > 0 ? int(qint64(m_done) * 100 / total) : 0;
}

void IndexKeeper::setState(State state)
{
    m_state = state;
    emit stateChanged();
}

void IndexKeeper::prepare()
{
    // Building and Ready do nothing, and Failed tries again.
    if (m_state == State::Unchecked || m_state == State::Failed)
        startBuild(false);
}

void IndexKeeper::startBuild(bool fromScratch)
{
    joinWorker();
    m_failure.clear();
    Source source;
    try {
        // Read here, on the calling thread, because the program's connections belong to it; a read
        // failure ends in Failed with its message kept.
        source = readProgramSource();
    } catch (const data::DatabaseError &e) {
        m_failure = e.message();
        setState(State::Failed);
        return;
    }
    // The stores noted before are dropped, since the source just read already holds them.
    m_pendingIds.clear();
    m_pendingRefs.clear();
    m_cancel = false;
    m_done = 0;
    // Set before Building is announced, so percent() starts at 0 rather than at the last build's
    // value.
    m_total = int(source.addresses.size());
    setState(State::Building);
    // The worker has the index alone until it reports back.
    SearchIndex *index = m_index.get();
    m_worker = std::thread([this, index, fromScratch, source = std::move(source)] {
        // Called by sync every ReportEvery addresses; it stores the counts in atomics, posts
        // progressChanged to the keeper's thread, and its false makes sync roll back.
        const ProgressReport progress = [this](int done, int total) {
            m_done = done;
            m_total = total;
            QMetaObject::invokeMethod(
                this, [this] { emit progressChanged(); }, Qt::QueuedConnection);
            return !m_cancel.load();
        };
        bool completed = false;
        QString failure;
        try {
            completed = fromScratch ? index->rebuild(source, progress) : index->bringUpToDate(source, progress);
        } catch (const std::exception &e) {
            // The exception's text becomes the failure that state Failed shows.
            failure = QString::fromUtf8(e.what());
        }
        // The result comes back through the event loop, so buildFinished and the pending sets stay
        // on the keeper's thread.
        QMetaObject::invokeMethod(
            this, [this, completed, failure] { buildFinished(completed, failure); }, Qt::QueuedConnection);
    });
}

void IndexKeeper::buildFinished(bool completed, const QString &failure)
{
    // The worker queued this call as its last step, so the join returns at once.
    joinWorker();
    if (!failure.isEmpty()) {
        m_failure = failure;
        setState(State::Failed);
        return;
    }
    if (!completed) {
        // A cancelled build leaves Unchecked, so the next prepare starts it again.
        setState(State::Unchecked);
        return;
    }
    try {
        // Stores reported during the build go into the finished index; if they cannot be read, the
        // index is built anew from scratch.
        applyPending();
    } catch (const data::DatabaseError &) {
        startBuild(true);
        return;
    }
    setState(State::Ready);
}

void IndexKeeper::applyPending()
{
    // The sets are emptied before the updates run.
    const QSet<int> ids = std::exchange(m_pendingIds, {});
    const QSet<int> refs = std::exchange(m_pendingRefs, {});
    for (const int id : ids)
        m_index->update(readProgramSource(QStringLiteral("ADRE_ID = ?1"), id));
    for (const int ref : refs)
        m_index->update(readProgramSource(QStringLiteral("ADRE_REF = ?1"), ref));
}

Hits IndexKeeper::search(const QString &query, int limit)
{
    if (m_state != State::Ready)
        return {};
    try {
        // Later leaves the total at -1 when the hits stop at `limit` while matches remain.
        return m_index->search(query, limit, SearchIndex::Counting::Later);
    } catch (const data::DatabaseError &) {
        // Damaged since it was opened: a new one replaces it.
        startBuild(true);
        return {};
    }
}

int IndexKeeper::count(const QString &query)
{
    if (m_state != State::Ready)
        return 0;
    try {
        return m_index->count(query);
    } catch (const data::DatabaseError &) {
        startBuild(true);
        return 0;
    }
}

void IndexKeeper::addressStored(int adreId)
{
    if (m_state == State::Building) {
        // The worker owns the index now; the id is applied once the build completes.
        m_pendingIds.insert(adreId);
        return;
    }
    if (m_state != State::Ready)
        return; // the check at the next start of the index finds it
    try {
        // Re-reads just this address and replaces what the index holds for it.
        m_index->update(readProgramSource(QStringLiteral("ADRE_ID = ?1"), adreId));
    } catch (const data::DatabaseError &) {
        startBuild(true);
    }
}

void IndexKeeper::noteStored(int adreRef)
{
    if (m_state == State::Building) {
        // Every address row sharing this ADRE_REF is re-read once the build completes.
        m_pendingRefs.insert(adreRef);
        return;
    }
    if (m_state != State::Ready)
        return;
    try {
        m_index->update(readProgramSource(QStringLiteral("ADRE_REF = ?1"), adreRef));
    } catch (const data::DatabaseError &) {
        startBuild(true);
    }
}

} // namespace search
