// The cursor's moves and searches, and its reads of the whole view.

#include "Table.h"

#include "KeyOrder.h"
#include "Session.h"
#include "TableImpl.h"

#include <QHash>
#include <limits>
#include <sqlite3.h>

namespace data {

namespace {

// A search gives values for one to all of the index's key fields.
void requireSearchKey(const QVariantList &keyValues, const ViewDef &view, const QString &tableName)
{
    if (keyValues.isEmpty() || keyValues.size() > view.keyColumns.size())
        throw DatabaseError(QStringLiteral("Die Suche passt nicht zum Index \"%1\" der Tabelle \"%2\".")
                                .arg(view.indexName, tableName));
}

} // namespace

bool Table::Impl::seek(int slot, const std::function<QString()> &where, const QVariantList &params, bool descending,
                       RangeSides sides)
{
    Q_ASSERT(q.m_state == TableState::Browse);
    Statement &stmt = viewStatement(slot, [&] { return view.moveSql(q.selectList(), where(), descending, sides); });
    StatementUse use(stmt);
    int pos = 1;
    view.bind(stmt, pos, sides);
    for (const QVariant &p : params)
        stmt.bindValue(pos++, p);
    bool found = false;
    try {
        found = stmt.step();
    } catch (...) {
        moveCost += stmt.takeMachineSteps();
        throw;
    }
    moveCost += stmt.takeMachineSteps();
    return found && loadRow(stmt);
}

// The record after (before) the key in index order. The key lies in the
// range, so it is the tighter bound on its side.
bool Table::seekFrom(const QVariantList &key, bool forward)
{
    const int n = int(m_d->view.keyColumns.size()) + 1;
    if (forward)
        return m_d->seek(
            viewSlot(ViewMove::After),
            [&] { return m_d->view.keyTupleWithRowId() + QStringLiteral(" > ") + placeholders(n); }, key, false,
            RangeSides::EndOnly);
    return m_d->seek(
        viewSlot(ViewMove::Before),
        [&] { return m_d->view.keyTupleWithRowId() + QStringLiteral(" < ") + placeholders(n); }, key, true,
        RangeSides::StartOnly);
}

// The first (last) record of the view; no current record when it is empty.
void Table::seekEnd(bool atStart)
{
    if (!(atStart ? m_d->seek(
              viewSlot(ViewMove::First), [] { return QStringLiteral("1"); }, {}, false)
                  : m_d->seek(
                      viewSlot(ViewMove::Last), [] { return QStringLiteral("1"); }, {}, true)))
        clearBuffer();
}

void Table::first()
{
    requireActive("First");
    checkBrowseMode();
    seekEnd(true);
    m_bof = true;
    m_eof = m_rowid == 0;
    assertState();
    notifyData();
}

void Table::last()
{
    requireActive("Last");
    checkBrowseMode();
    goToLast();
}

void Table::goToLast()
{
    seekEnd(false);
    m_eof = true;
    m_bof = m_rowid == 0;
    assertState();
    notifyData();
}

// At the end of the view the record stays and EOF (BOF) is set.
void Table::step(bool forward)
{
    requireActive(forward ? "Next" : "Prior");
    checkBrowseMode();
    bool &atEnd = forward ? m_eof : m_bof;
    if (m_rowid != 0 && seekFrom(currentKey(), forward)) {
        m_bof = m_eof = false;
        notifyData();
    } else {
        atEnd = true;
    }
    assertState();
}

void Table::next()
{
    step(true);
}

void Table::prior()
{
    step(false);
}

bool Table::findKey(const QVariantList &keyValues)
{
    requireActive("FindKey");
    checkBrowseMode();
    requireSearchKey(keyValues, m_d->view, tableLabel());
    const int n = int(keyValues.size());
    const auto where = [&] { return m_d->view.keyTuple(n) + QStringLiteral(" = ") + placeholders(n); };
    // Keep the current record if nothing is found: seek into a copy first.
    const qint64 oldRowid = m_rowid;
    const QVariantList oldValues = m_values;
    const std::vector<bool> oldLoaded = m_loaded;
    if (m_d->seek(viewSlot(ViewMove::FindKey, n), where, typedKey(m_d->view.keyKinds, keyValues), false)) {
        m_bof = m_eof = false;
        notifyData();
        return true;
    }
    m_rowid = oldRowid;
    m_values = oldValues;
    m_loaded = oldLoaded;
    assertState();
    return false;
}

void Table::findNearest(const QVariantList &keyValues)
{
    requireActive("FindNearest");
    checkBrowseMode();
    requireSearchKey(keyValues, m_d->view, tableLabel());
    const int n = int(keyValues.size());
    const QVariantList key = typedKey(m_d->view.keyKinds, keyValues);
    // A key before the range start finds the first record of the view.
    const bool beforeRange = m_d->view.hasRange
                             && compareKeys(key, typedKey(m_d->view.keyKinds, m_d->view.rangeStart)) < 0;
    const auto where = [&] { return m_d->view.keyTuple(n) + QStringLiteral(" >= ") + placeholders(n); };
    if (beforeRange ? (seekEnd(true), m_rowid != 0)
                    : m_d->seek(viewSlot(ViewMove::Nearest, n), where, key, false, RangeSides::EndOnly)) {
        m_bof = m_eof = false;
        notifyData();
        return;
    }
    // Nothing at or after the key: the last record, at the end.
    goToLast();
}

void Table::setKey()
{
    requireActive("SetKey");
    checkBrowseMode();
    m_d->keyBuffer = QVariantList(m_d->view.keyColumns.size());
    m_state = TableState::SetKey;
    assertState();
}

bool Table::gotoKey()
{
    if (m_state != TableState::SetKey)
        fail(QStringLiteral("Die Tabelle \"%1\" ist nicht im Suchmodus (GotoKey).").arg(tableLabel()));
    m_state = TableState::Browse;
    const QVariantList key = leadingSet(m_d->keyBuffer);
    if (key.isEmpty())
        return false;
    return findKey(key);
}

// Every writer of a file shares its connection, and the file lock keeps
// other processes out, so the connection's change count tells any change.
qint64 Table::fileChanges() const
{
    return qint64(sqlite3_total_changes64(m_d->conn->handle()));
}

int Table::recordCount() const
{
    requireActive("RecordCount");
    if (const auto *known = m_d->rowIds.find(m_d->view.key(), fileChanges()))
        return int(known->size());
    Statement &stmt = m_d->prepare(m_d->view.countSql(), QStringLiteral("Zählen"));
    StatementUse use(stmt);
    int pos = 1;
    m_d->view.bind(stmt, pos);
    if (!stmt.step())
        failSql(QStringLiteral("Zählen"));
    return int(stmt.integer(0));
}

bool Table::readByRowId(qint64 rowid)
{
    Q_ASSERT(m_state == TableState::Browse);
    Statement &stmt = m_d->prepare(rowSql(m_d->view.table, selectList()), QStringLiteral("Lesen"));
    StatementUse use(stmt);
    stmt.bindInteger(1, rowid);
    return stmt.step() && m_d->loadRow(stmt);
}

bool Table::rowInView(qint64 rowid) const
{
    Statement &stmt = m_d->prepare(m_d->view.containsSql(), QStringLiteral("Lesen"));
    StatementUse use(stmt);
    stmt.bindInteger(1, rowid);
    int pos = 2;
    m_d->view.bind(stmt, pos);
    return stmt.step();
}

// The record at `oldKey` left the view: go to the record that followed it,
// else the one before it, else nowhere.
void Table::repositionNear(const QVariantList &oldKey)
{
    if (seekFrom(oldKey, true)) {
        m_bof = m_eof = false;
        return;
    }
    if (seekFrom(oldKey, false)) {
        m_eof = true;
        m_bof = false;
        return;
    }
    clearBuffer();
    m_bof = m_eof = true;
}

void Table::refresh()
{
    requireActive("Refresh");
    checkBrowseMode();
    if (m_rowid != 0) {
        const QVariantList oldKey = currentKey();
        const qint64 rowid = m_rowid;
        if (!(rowInView(rowid) && readByRowId(rowid)))
            repositionNear(oldKey);
    } else {
        first();
    }
    assertState();
    notifyDataSet();
}

bool Table::gotoRowId(qint64 rowid)
{
    requireActive("GotoRowId");
    checkBrowseMode();
    if (rowid == 0 || !rowInView(rowid) || !readByRowId(rowid))
        return false;
    m_bof = m_eof = false;
    notifyData();
    return true;
}

std::vector<Table::ViewRow> Table::fetchView(const QStringList &columns) const
{
    requireActive("FetchView");
    Statement &stmt = m_d->prepare(m_d->view.rowsSql(fieldNames(columns)), QStringLiteral("Lesen"));
    StatementUse use(stmt);
    int pos = 1;
    m_d->view.bind(stmt, pos);
    std::vector<ViewRow> rows;
    while (stmt.step()) {
        ViewRow row{stmt.integer(0), {}};
        row.values.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i)
            row.values << stmt.value(i + 1);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<qint64> Table::fetchRowIds() const
{
    requireActive("FetchRowIds");
    if (const auto *known = m_d->rowIds.find(m_d->view.key(), fileChanges()))
        return *known;
    Statement &stmt = m_d->prepare(m_d->view.rowIdsSql(), QStringLiteral("Lesen"));
    StatementUse use(stmt);
    int pos = 1;
    m_d->view.bind(stmt, pos);
    std::vector<qint64> ids;
    while (stmt.step())
        ids.push_back(stmt.integer(0));
    m_d->rowIds.store(m_d->view.key(), fileChanges(), ids);
    return ids;
}

QVariantList Table::fetchColumn(const QString &column, std::span<const qint64> rowIds) const
{
    requireActive("FetchColumn");
    const Field *field = findField(column);
    if (!field)
        fail(QStringLiteral("Das Feld \"%1\" existiert nicht in Tabelle \"%2\".").arg(column, tableLabel()));
    // One statement for a whole block; unused places get a row id no record has.
    constexpr int Block = 64;
    // The row ids come from the index; the first key read from the records
    // themselves must follow their order, else the index is damaged and
    // the list would show the names in a wrong order (costs nothing: the
    // record is read anyway).
    const bool guarded = !m_d->view.indexName.isEmpty() && !m_d->view.keyKinds.empty()
                         && m_d->view.keyKinds.front() == FieldKind::Integer;
    Statement &stmt = m_d->prepare(
        guarded ? columnBlockSql(m_d->view.table, field->fieldName(), m_d->view.keyColumns.front(), Block)
                : columnBlockSql(m_d->view.table, field->fieldName(), Block),
        QStringLiteral("Lesen"));
    const int count = int(rowIds.size());
    QVariantList out(count);
    std::vector<qint64> keys(guarded ? std::size_t(count) : 0, std::numeric_limits<qint64>::min());
    QHash<qint64, int> place;
    for (int start = 0; start < count; start += Block) {
        const int n = qMin(Block, count - start);
        place.clear();
        StatementUse use(stmt);
        for (int i = 0; i < Block; ++i) {
            const qint64 id = i < n ? rowIds[std::size_t(start + i)] : std::numeric_limits<qint64>::min();
            stmt.bindInteger(i + 1, id);
            if (i < n)
                place.insert(id, start + i);
        }
        while (stmt.step()) {
            const int at = place.value(stmt.integer(0));
            out[at] = stmt.value(1);
            if (guarded)
                keys[std::size_t(at)] = stmt.integer(2);
        }
    }
    for (std::size_t i = 1; i < keys.size(); ++i)
        if (keys[i] != std::numeric_limits<qint64>::min() && keys[i - 1] != std::numeric_limits<qint64>::min()
            && keys[i] < keys[i - 1]) {
            const QString message = damagedTableMessage(tableLabel(), filePath(),
                                                        QStringLiteral("der Index \"%1\" führt %2 %3 vor %2 %4")
                                                            .arg(m_d->view.indexName, m_d->view.keyColumns.front())
                                                            .arg(keys[i - 1])
                                                            .arg(keys[i]));
            Session::instance().markDamaged(filePath(), message);
            throw DatabaseError(message);
        }
    return out;
}

} // namespace data
