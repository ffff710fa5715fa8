/*
 * Implements a cursor over one table of a SQLite table file. open reads the stored columns into
 * Field objects, checks them against the table's definition and moves to the first row of the
 * current view. setIndexName, setRange, setFilter and setFiltered change that view, drop the
 * statements prepared for it through viewChanged, and move to the first row again. The current row
 * lives in m_rowid, m_values and m_loaded, with memo and graphic fields fetched only when read.
 * Attached DataSource objects hear of state, data-set and field changes unless controls are
 * disabled.
 */
#include "Table.h"

#include "Session.h"
#include "TableImpl.h"

#include <QDir>
#include <QRegularExpression>
#include <sqlite3.h>
#include <unordered_map>

namespace data {

namespace {

bool isLazy(FieldKind k)
{
    return k == FieldKind::Memo || k == FieldKind::Graphic;
}

// A copy of the list: a receiver may bind or unbind a source meanwhile.
template <typename Send>
void sendToSources(const QList<QPointer<DataSource>> sources, Send send)
{
    // A source deleted since it attached reads as null through its QPointer and is skipped.
    for (const auto &source : sources)
        if (source)
            send(*source);
}

} // namespace

Table::Table(QObject *parent) : QObject(parent), m_d(std::make_unique<Impl>(*this)) {}

Table::~Table()
{
    // Bound controls hear nothing more: they may be half destroyed already.
    for (const auto &source : std::as_const(m_d->sources))
        if (source)
            source->m_table = nullptr;
    m_d->sources.clear();
    closeDiscarding();
}

void Table::setAfterOpen(std::function<void(Table &)> handler)
{
    m_d->afterOpen = std::move(handler);
}

void Table::setAfterPost(std::function<void(Table &)> handler)
{
    m_d->afterPost = std::move(handler);
}

const QString &Table::indexName() const
{
    return m_d->view.indexName;
}

QString Table::viewKey() const
{
    return m_d->view.key();
}

quint64 Table::statementCount() const
{
    return m_d->statementCount;
}

quint64 Table::moveCost() const
{
    return m_d->moveCost;
}

void Table::setTableName(const QString &name)
{
    if (active())
        fail(QStringLiteral("Der Tabellenname kann nur bei geschlossener Tabelle \"%1\" geändert werden.")
                 .arg(tableLabel()));
    m_tableName = name;
}

QString Table::tableLabel() const
{
    return tableNameOf(m_tableName);
}

void Table::fail(const QString &message) const
{
    throw DatabaseError(message);
}

DatabaseError Table::Impl::sqlError(const QString &what) const
{
    // A damaged file gets the damage message naming table and file, with SQLite's words as the
    // finding; any other error reads "Fehler beim <what> in Tabelle ...", with an empty detail
    // when there is no connection.
    if (conn && isDamage(conn->handle()))
        return DatabaseError(damagedTableMessage(q.tableLabel(), conn->filePath(), sqliteMessage(conn->handle())));
    const QString detail = conn ? sqliteFailure(conn->handle()) : QString();
    return DatabaseError(QStringLiteral("Fehler beim %1 in Tabelle \"%2\": %3").arg(what, q.tableLabel(), detail));
}

void Table::failSql(const QString &what) const
{
    throw m_d->sqlError(what);
}

Statement::Failure Table::Impl::sqlFailure(const QString &what) const
{
    // The function ignores the handle it is given and reads the last error of this cursor's
    // connection, so it must not outlive the Impl it captures.
    return [this, what](sqlite3 *) { return sqlError(what); };
}

QString Table::filePath() const
{
    return m_d->conn ? m_d->conn->filePath() : Session::instance().tableFilePath(m_databaseName, m_tableName);
}

void Table::assertState() const
{
    // In debug builds, checks that the cursor is inactive exactly when it has no connection and no
    // fields, that Browse has rowid 0 only with both eof and bof set, that Edit is always on a
    // real row, and that SetKey holds one buffered value per key column.
    Q_ASSERT((m_state == TableState::Inactive) == !m_d->conn);
    Q_ASSERT((m_state == TableState::Inactive) == m_fields.empty());
    Q_ASSERT(m_state != TableState::Browse || m_rowid != 0 || (m_eof && m_bof));
    Q_ASSERT(m_state != TableState::Edit || m_rowid != 0);
    Q_ASSERT(m_state != TableState::SetKey || m_d->keyBuffer.size() == m_d->view.keyColumns.size());
}

void Table::requireActive(const char *operation) const
{
    if (!active())
        fail(QStringLiteral("Die Tabelle \"%1\" ist nicht geöffnet (%2).")
                 .arg(tableLabel(), QString::fromLatin1(operation)));
}

// Cached per cursor: a move costs one step of an already prepared statement.
Statement &Table::Impl::prepare(const QString &sql, const Statement::Failure &failure)
{
    // The SQL text is the cache key, and a kept statement is prepared only for new text; if
    // preparing throws, nothing is stored. statementCount counts every use, cached or not.
    auto it = statements.find(sql);
    if (it == statements.end())
        it = statements.try_emplace(sql, conn->handle(), sql, failure, Statement::Use::Kept).first;
    ++statementCount;
    return it->second;
}

Statement &Table::Impl::prepare(const QString &sql, const QString &what)
{
    // The failure's message is made only for a statement not prepared yet.
    if (const auto it = statements.find(sql); it != statements.end()) {
        ++statementCount;
        return it->second;
    }
    return prepare(sql, sqlFailure(what));
}

Statement &Table::Impl::viewStatement(int slot, const std::function<QString()> &sql)
{
    // These are cached by slot rather than text, and viewChanged empties the cache; sql() is
    // called only for an empty slot, so later moves do not build the text again.
    auto it = viewStatements.find(slot);
    if (it == viewStatements.end())
        it = viewStatements
                 .try_emplace(slot, conn->handle(), sql(), sqlFailure(QStringLiteral("Positionieren")),
                              Statement::Use::Kept)
                 .first;
    ++statementCount;
    return it->second;
}

void Table::open()
{
    if (active())
        return;
    const QString path = Session::instance().tableFilePath(m_databaseName, m_tableName);
    const QString label = tableLabel();
    // The session shares one connection per file and refuses a missing or invalid file. def may be
    // null, and then kinds come from the stored types alone.
    m_d->conn = Session::instance().connect(path, label);
    m_d->view.table = label;
    m_d->def = findTableDef(label);

    try {
        // The columns of the table as stored.
        Statement info(m_d->conn->handle(), QStringLiteral("PRAGMA table_info(%1)").arg(quoted(m_d->view.table)),
                       m_d->sqlFailure(QStringLiteral("Öffnen")));
        m_fields.clear();
        int idx = 0;
        while (info.step()) {
            // table_info gives one row per column: column 1 is its name, column 2 its declared
            // type.
            const QString name = info.text(1);
            const QString type = info.text(2).toUpper();
            FieldKind kind = FieldKind::String;
            // The definition's kind wins; otherwise a type containing INT (INTEGER, BIGINT) gives
            // Integer, one containing BLOB gives Graphic, and anything else gives String.
            if (const ColumnDef *c = m_d->def ? m_d->def->column(name) : nullptr)
                kind = c->kind;
            else if (type.contains(QLatin1String("INT")))
                kind = FieldKind::Integer;
            else if (type.contains(QLatin1String("BLOB")))
                kind = FieldKind::Graphic;
            // idx is the field's position in m_fields; selectList and loadRow read the field from
            // result column idx + 1, after the rowid.
            m_fields.push_back(std::unique_ptr<Field>(new Field(this, name, kind, idx++)));
        }
        // table_info returns no rows for a table the file lacks, so no fields means the table is
        // not in this file.
        if (m_fields.empty())
            fail(QStringLiteral("Die Datei \"%1\" ist keine gültige Tabellendatei: sie enthält die Tabelle \"%2\" "
                                "nicht.")
                     .arg(QDir::toNativeSeparators(path), label));
        requireSchema(path);

        // The state leaves Inactive before the saved index and filter are reapplied, so they are
        // checked against the open file; the index name is cleared first, so an invalid one is not
        // kept when setIndexName throws.
        m_state = TableState::Browse;
        const QString wantedIndex = m_d->view.indexName;
        m_d->view.indexName.clear();
        m_d->view.keyColumns.clear();
        viewChanged();
        if (!wantedIndex.isEmpty())
            setIndexName(wantedIndex); // also validates it
        if (m_d->view.filtered && !m_d->filterText.isEmpty())
            setFilter(m_d->filterText); // validates the column
        clearBuffer();
        first();
    } catch (...) {
        m_state = TableState::Inactive;
        m_fields.clear();
        m_d->statements.clear();
        viewChanged();
        m_d->conn.reset();
        throw;
    }
    assertState();
    notifyState();
    notifyDataSet();
    if (m_d->afterOpen)
        m_d->afterOpen(*this);
}

// Every field and index of the table's definition must be there: a window
// that finds one missing later would fail while painting or drop what the
// user typed.
void Table::requireSchema(const QString &path)
{
    if (!m_d->def)
        return;
    for (const ColumnDef &column : m_d->def->columns)
        if (!findField(column.name))
            fail(QStringLiteral("Die Tabelle \"%1\" kann nicht geöffnet werden: das Feld \"%2\" fehlt in der Datei "
                                "\"%3\".")
                     .arg(tableLabel(), column.name, QDir::toNativeSeparators(path)));
    QStringList present;
    Statement indexes(m_d->conn->handle(),
                      QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE "
                                     "NOCASE"),
                      m_d->sqlFailure(QStringLiteral("Öffnen")));
    indexes.bindText(1, m_d->view.table);
    while (indexes.step())
        present << indexes.text(0);
    for (const IndexDef &index : m_d->def->indexes)
        if (!present.contains(index.name, Qt::CaseInsensitive))
            fail(QStringLiteral("Die Tabelle \"%1\" kann nicht geöffnet werden: der Index \"%2\" (%3) fehlt in der "
                                "Datei \"%4\".")
                     .arg(tableLabel(), index.name, index.columns.join(QStringLiteral(", ")),
                          QDir::toNativeSeparators(path)));
}

void Table::close()
{
    if (!active())
        return;
    try {
        // checkBrowseMode may throw; the table is closed in every case and the error passed on.
        checkBrowseMode();
    } catch (const DatabaseError &e) {
        closeDiscarding();
        throw e.dropped(); // a kept change goes with the table
    } catch (...) {
        closeDiscarding();
        throw;
    }
    closeDiscarding();
}

void Table::closeDiscarding()
{
    if (!active())
        return;
    // The cursor's statements, and through viewChanged its view statements, are finalized before
    // the connection they were prepared on is released.
    m_d->statements.clear();
    viewChanged();
    m_d->rowIds.clear();
    m_state = TableState::Inactive;
    m_d->conn.reset();
    m_fields.clear();
    m_rowid = 0;
    m_values.clear();
    m_loaded.clear();
    m_d->changed.clear();
    m_modified = false;
    m_eof = m_bof = true;
    m_d->view.hasRange = false;
    // The count is reset so that the notifications below reach the sources even while controls
    // were disabled.
    m_disableCount = 0;
    assertState();
    notifyState();
    notifyDataSet();
}

void Table::setIndexName(const QString &indexName)
{
    if (!active()) {
        m_d->view.indexName = indexName;
        m_d->view.hasRange = false;
        viewChanged();
        return;
    }
    checkBrowseMode();
    QStringList columns;
    QString canonical;
    if (!indexName.isEmpty()) {
        // The index is looked up without regard to case, and the stored spelling is kept as the
        // canonical name.
        Statement index(m_d->conn->handle(),
                        QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index' AND tbl_name = ?1 COLLATE "
                                       "NOCASE AND name = ?2 COLLATE NOCASE"),
                        m_d->sqlFailure(QStringLiteral("Wechseln des Index")));
        index.bindText(1, m_d->view.table);
        index.bindText(2, indexName);
        if (index.step())
            canonical = index.text(0);
        if (canonical.isEmpty())
            fail(QStringLiteral("Der Index \"%1\" existiert nicht in Tabelle \"%2\".").arg(indexName, tableLabel()));
        Statement info(m_d->conn->handle(), QStringLiteral("PRAGMA index_info(%1)").arg(quoted(canonical)),
                       m_d->sqlFailure(QStringLiteral("Wechseln des Index")));
        while (info.step())
            columns << info.text(2);
        for (const QString &c : columns)
            if (!findField(c))
                fail(QStringLiteral("Der Index \"%1\" der Tabelle \"%2\" ist ungültig.").arg(indexName, tableLabel()));
    }
    m_d->view.indexName = canonical;
    m_d->view.keyColumns = columns;
    m_d->view.hasRange = false;
    viewChanged();
    first();
    notifyDataSet();
}

void Table::setRange(const QVariantList &startKey, const QVariantList &endKey)
{
    requireActive("SetRange");
    checkBrowseMode();
    // Fewer values than key columns cover a leading part of the key: with an index on two columns,
    // ["A"] is accepted, while three values are refused.
    if (startKey.size() > m_d->view.keyColumns.size() || endKey.size() > m_d->view.keyColumns.size())
        fail(QStringLiteral("Der Bereich hat mehr Werte als der Index \"%1\" der Tabelle \"%2\" Felder.")
                 .arg(m_d->view.indexName, tableLabel()));
    m_d->view.rangeStart = startKey;
    m_d->view.rangeEnd = endKey;
    m_d->view.hasRange = true;
    viewChanged();
    first();
    notifyDataSet();
}

void Table::cancelRange()
{
    requireActive("CancelRange");
    checkBrowseMode();
    m_d->view.hasRange = false;
    viewChanged();
    first();
    notifyDataSet();
}

void Table::setFilter(const QString &expression)
{
    const QString text = expression.trimmed();
    QString column;
    QVariant value;
    if (!text.isEmpty()) {
        // The form is column = value: "PLZ = 53111" gives column PLZ and the integer 53111, "ORT =
        // 'Bonn'" gives the text Bonn, while "ORT = Bonn" and "= 5" are refused. A blank
        // expression clears column and value.
        const int eq = text.indexOf(QLatin1Char('='));
        column = eq > 0 ? text.left(eq).trimmed() : QString();
        const QString rhs = eq > 0 ? text.mid(eq + 1).trimmed() : QString();
        bool ok = false;
        const int n = rhs.toInt(&ok);
        if (ok)
            value = qlonglong(n);
        else if (rhs.size() >= 2 && rhs.startsWith(QLatin1Char('\'')) && rhs.endsWith(QLatin1Char('\'')))
            value = rhs.mid(1, rhs.size() - 2);
        static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        if (column.isEmpty() || !value.isValid() || !identifier.match(column).hasMatch())
            fail(QStringLiteral("Der Filterausdruck \"%1\" für Tabelle \"%2\" ist ungültig.")
                     .arg(expression, tableLabel()));
        // The column is checked only on an open table; on a closed one, open checks it when it
        // reapplies the filter.
        if (active() && !findField(column))
            fail(QStringLiteral("Das Feld \"%1\" im Filterausdruck existiert nicht in Tabelle \"%2\".")
                     .arg(column, tableLabel()));
    }
    if (active())
        checkBrowseMode();
    m_d->filterText = expression;
    m_d->view.filterColumn = column;
    m_d->view.filterValue = value;
    viewChanged();
    // Only a filter in force moves the cursor; while filtering is off, the new filter waits for
    // setFiltered(true).
    if (active() && m_d->view.filtered) {
        first();
        notifyDataSet();
    }
}

void Table::setFiltered(bool on)
{
    if (m_d->view.filtered == on)
        return;
    if (active())
        checkBrowseMode();
    m_d->view.filtered = on;
    viewChanged();
    if (active()) {
        if (on && !m_d->filterText.isEmpty())
            setFilter(m_d->filterText);
        first();
        notifyDataSet();
    }
}

// Index, range or record filter changed: the prepared moves no longer fit.
void Table::viewChanged()
{
    // Rebuilt in key-column order; a key column the table lacks gets index -1 and kind String.
    m_d->viewStatements.clear();
    m_d->keyFieldIndex.clear();
    m_d->view.keyKinds.clear();
    for (const QString &k : m_d->view.keyColumns) {
        const Field *f = findField(k);
        m_d->keyFieldIndex.push_back(f ? f->index() : -1);
        m_d->view.keyKinds.push_back(f ? f->kind() : FieldKind::String);
    }
}

QString Table::selectList() const
{
    QStringList cols{QStringLiteral("rowid")};
    // The rowid comes first and each field follows at its index + 1; memo and graphic fields are
    // selected as NULL, which keeps their positions without reading their contents. Fields NAME
    // and BILD (a graphic) give rowid, the quoted NAME, NULL.
    for (const auto &f : m_fields)
        cols << (isLazy(f->kind()) ? QStringLiteral("NULL") : quoted(f->fieldName()));
    return cols.join(QStringLiteral(", "));
}

void Table::clearBuffer()
{
    m_rowid = 0;
    m_values = QVariantList(qsizetype(m_fields.size()));
    // An empty buffer marks every field loaded, so loadLazy runs no query for it.
    m_loaded.assign(m_fields.size(), true);
    m_d->changed.assign(m_fields.size(), false);
    m_modified = false;
}

bool Table::Impl::loadRow(const Statement &stmt)
{
    q.m_rowid = stmt.integer(0);
    q.m_values = QVariantList(qsizetype(q.m_fields.size()));
    q.m_loaded.assign(q.m_fields.size(), true);
    changed.assign(q.m_fields.size(), false);
    for (const auto &f : q.m_fields) {
        // Lazy fields stay unloaded until fieldValue asks for them; the others take result column
        // index + 1, after the rowid.
        if (isLazy(f->kind()))
            q.m_loaded[size_t(f->index())] = false;
        else
            q.m_values[f->index()] = stmt.value(f->index() + 1);
    }
    return true;
}

void Table::loadLazy(int index) const
{
    // Nothing is fetched for a loaded field or when there is no current row (rowid 0).
    if (m_loaded[size_t(index)] || m_rowid == 0)
        return;
    const QString sql = rowSql(m_d->view.table, quoted(m_fields[size_t(index)]->fieldName()));
    Statement &stmt = m_d->prepare(sql, QStringLiteral("Lesen"));
    // Resets the kept statement when this scope ends, also on a throw, so it holds no read lock
    // afterwards.
    StatementUse use(stmt);
    stmt.bindInteger(1, m_rowid);
    // When the row is gone, the value stays null, but the field still counts as loaded.
    if (stmt.step())
        m_values[index] = stmt.value(0);
    m_loaded[size_t(index)] = true;
}

QVariant Table::fieldValue(int index) const
{
    if (m_state == TableState::Inactive)
        fail(QStringLiteral("Die Tabelle \"%1\" ist nicht geöffnet.").arg(tableLabel()));
    // In SetKey state, a field reads the key being entered: the value at its position among the
    // key columns, or null for a field outside the key.
    if (m_state == TableState::SetKey) {
        const int k = int(m_d->view.keyColumns.indexOf(m_fields[size_t(index)]->fieldName()));
        return k >= 0 ? m_d->keyBuffer.value(k) : QVariant();
    }
    if (index < 0 || size_t(index) >= m_fields.size())
        return QVariant();
    loadLazy(index);
    return m_values.value(index);
}

QVariantList Table::currentKey() const
{
    QVariantList key;
    key.reserve(qsizetype(m_d->keyFieldIndex.size()) + 1);
    // The rowid after the key-column values keeps the keys of equal rows distinct: an index on
    // NAME, ORT gives [name, ort, rowid]. A column with index -1 adds an invalid value.
    for (int index : m_d->keyFieldIndex)
        key << m_values.value(index);
    key << QVariant(m_rowid);
    return key;
}

Field *Table::findField(const QString &name) const
{
    for (const auto &f : m_fields)
        if (f->fieldName().compare(name, Qt::CaseInsensitive) == 0)
            return f.get();
    return nullptr;
}

Field &Table::fieldByName(const QString &name)
{
    requireActive("FieldByName");
    if (Field *f = findField(name))
        return *f;
    fail(QStringLiteral("Das Feld \"%1\" existiert nicht in Tabelle \"%2\".").arg(name, tableLabel()));
}

// The stored names of these fields; throws for one the table lacks.
QStringList Table::fieldNames(const QStringList &names) const
{
    QStringList stored;
    for (const QString &name : names) {
        const Field *f = findField(name);
        if (!f)
            fail(QStringLiteral("Das Feld \"%1\" existiert nicht in Tabelle \"%2\".").arg(name, tableLabel()));
        stored << f->fieldName();
    }
    return stored;
}

void Table::disableControls()
{
    ++m_disableCount;
}

void Table::enableControls()
{
    // Extra enable calls are ignored; the call that brings the count back to 0 sends one data-set
    // notification for everything held back.
    if (m_disableCount == 0)
        return;
    if (--m_disableCount == 0 && active())
        notifyDataSet();
}

void Table::attach(DataSource *source)
{
    // A source attached twice keeps one entry, so it hears each notification once.
    if (!m_d->sources.contains(source))
        m_d->sources.append(source);
}

void Table::detach(DataSource *source)
{
    m_d->sources.removeAll(source);
}

void Table::notifyData(const Field *field)
{
    if (m_disableCount == 0)
        sendToSources(m_d->sources, [field](DataSource &source) { emit source.dataChange(field); });
}

void Table::notifyDataSet()
{
    if (m_disableCount > 0)
        return;
    sendToSources(m_d->sources, [](DataSource &source) { emit source.dataSetChange(); });
    // After a data-set change, the sources also receive notifyData() with no field given.
    notifyData();
}

void Table::notifyState()
{
    if (m_disableCount == 0)
        sendToSources(m_d->sources, [](DataSource &source) { emit source.stateChange(); });
}

} // namespace data
