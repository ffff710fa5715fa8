// Editing the current record and storing it.

#include "Table.h"

#include "Session.h"
#include "TableImpl.h"

#include <QDir>
#include <cerrno>
#include <sqlite3.h>

namespace data {

// In key mode the value goes into the key buffer, at its column's position in the index; the
// record buffer is not touched. Otherwise the value is stored only in Edit or Insert.
void Table::setFieldValue(int index, const QVariant &value)
{
    const Field *f = m_fields[size_t(index)].get();
    if (m_state == TableState::SetKey) {
        const int k = int(m_d->view.keyColumns.indexOf(f->fieldName()));
        if (k < 0)
            fail(QStringLiteral("Das Feld \"%1\" gehört nicht zum Index \"%2\" der Tabelle \"%3\".")
                     .arg(f->fieldName(), m_d->view.indexName, tableLabel()));
        m_d->keyBuffer[k] = value;
        return;
    }
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        fail(QStringLiteral("Das Feld \"%1\" kann nicht geändert werden: Tabelle \"%2\" ist nicht im "
                            "Bearbeitungsmodus.")
                 .arg(f->fieldName(), tableLabel()));
    m_values[index] = value;
    // Marks the column as read, so the written value is what the buffer holds for it.
    m_loaded[size_t(index)] = true;
    // postRecord() writes only columns flagged here. An edit that changes one field produces an
    // update of that one column.
    m_d->changed[size_t(index)] = true;
    m_modified = true;
    notifyData(f);
}

void Table::edit()
{
    requireActive("Edit");
    if (m_state == TableState::Edit || m_state == TableState::Insert)
        return;
    if (m_state == TableState::SetKey)
        m_state = TableState::Browse;
    // Edit needs a current record, so a cursor on no record starts an insert instead.
    if (m_rowid == 0) {
        insert();
        return;
    }
    // Snapshot for cancel() to restore and for postRecord() to build the key the record had before
    // the edit.
    m_d->savedRowid = m_rowid;
    m_d->savedValues = m_values;
    m_d->savedLoaded = m_loaded;
    m_d->changed.assign(m_fields.size(), false);
    m_modified = false;
    m_state = TableState::Edit;
    assertState();
    notifyState();
}

void Table::insert()
{
    requireActive("Insert");
    // Posts or drops a pending change first. If that post throws, no insert starts.
    checkBrowseMode();
    Q_ASSERT(m_state == TableState::Browse);
    m_d->savedRowid = m_rowid;
    m_d->savedValues = m_values;
    m_d->savedLoaded = m_loaded;
    // The saved copy lets cancel() return to the record that was current before the insert.
    clearBuffer();
    m_state = TableState::Insert;
    assertState();
    notifyState();
    // Bound controls see both the state change and the emptied buffer.
    notifyData();
}

void Table::post()
{
    requireActive("Post");
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        fail(QStringLiteral("Die Tabelle \"%1\" ist nicht im Bearbeitungsmodus (Post).").arg(tableLabel()));
    // askEditors is true: bound editors store their content before the changed columns are
    // collected.
    postRecord(true);
}

void Table::postRecord(bool askEditors)
{
    Q_ASSERT(m_state == TableState::Edit || m_state == TableState::Insert);
    // Runs before the columns are collected so that editor content is included. checkBrowseMode()
    // has already done this, which is why it passes false.
    if (askEditors)
        for (const auto &source : std::as_const(m_d->sources))
            if (source)
                emit source->updateData();

    const bool inserting = m_state == TableState::Insert;
    QStringList cols;
    QVariantList values;
    for (const auto &f : m_fields)
        if (m_d->changed[size_t(f->index())]) {
            cols << f->fieldName();
            values << m_values[f->index()];
        }
    // Key columns from the saved buffer plus the saved row id, the same key form that seekFrom()
    // takes. It is used when the edited record no longer lies in the view.
    const QVariantList oldKey = inserting ? QVariantList() : [this] {
        // the key as it was before the edit
        QVariantList key;
        for (const QString &k : m_d->view.keyColumns)
            key << m_d->savedValues.value(findField(k)->index());
        key << QVariant(m_d->savedRowid);
        return key;
    }();

    qint64 rowid = m_rowid;
    // Writing into a file known to be damaged would spread the damage.
    if (const QString damage = Session::instance().damage(filePath()); !damage.isEmpty()) {
        // cancel() puts the cursor back in Browse before the error leaves post().
        cancel();
        throw DatabaseError::changeDropped(damage);
    }
    // An edit with no changed column runs no statement but still returns to Browse.
    if (inserting || !cols.isEmpty()) {
        const QString sql = inserting ? insertSql(m_d->view.table, cols) : updateSql(m_d->view.table, cols);
        try {
            Statement &stmt = m_d->prepare(sql, [this](sqlite3 *db) { return m_d->postError(db); });
            StatementUse use(stmt);
            int pos = 1;
            for (const QVariant &v : values)
                stmt.bindValue(pos++, v);
            // The row id is bound to the placeholder after the values. With two changed columns,
            // the values take 1 and 2 and the row id takes 3.
            if (!inserting)
                stmt.bindInteger(pos, m_rowid);
            stmt.step();
        } catch (const DatabaseError &e) {
            // A file held for a moment keeps the change for the next try;
            // anything else drops it, so the cursor is not held on this record.
            if (!e.isPassing())
                cancel();
            throw;
        } catch (...) {
            cancel();
            throw;
        }
        // Read right after the step on the shared connection, before any other statement runs on
        // it.
        if (inserting)
            rowid = sqlite3_last_insert_rowid(m_d->conn->handle());
    }

    // Browse is set before the re-reads: readByRowId() asserts Browse.
    m_state = TableState::Browse;
    m_modified = false;
    m_d->changed.assign(m_fields.size(), false);
    // Called only when a statement ran, and before the re-read, so the fields still hold the
    // written values.
    if (m_d->afterPost && (inserting || !cols.isEmpty()))
        m_d->afterPost(*this);
    if (rowid == 0) { // an unchanged insert that stored nothing
        m_rowid = m_d->savedRowid;
        m_values = m_d->savedValues;
        m_loaded = m_d->savedLoaded;
    } else if (!(rowInView(rowid) && readByRowId(rowid))) {
        // The record left this cursor's range or record filter.
        if (readByRowId(rowid)) {
            const QVariantList newKey = currentKey();
            repositionNear(inserting ? newKey : oldKey);
        } else {
            repositionNear(oldKey);
        }
    } else {
        m_bof = m_eof = false;
    }
    assertState();
    notifyState();
    notifyDataSet();
}

// Why a record could not be stored, read from the connection's last error.
// The message also tells what became of the change.
DatabaseError Table::Impl::postError(sqlite3 *db) const
{
    // Masking the extended code with 0xff yields its primary code.
    const int code = sqlite3_errcode(db) & 0xff;
    const int extended = sqlite3_extended_errcode(db);
    const int systemErrno = sqlite3_system_errno(db);
    const QString detail = sqliteFailure(db);
    const QString english = sqliteMessage(db);
    // Busy and locked files give changeKept, the only case where postRecord() does not cancel.
    if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
        return DatabaseError::changeKept(QStringLiteral("Die Änderung in Tabelle \"%1\" kann im Moment nicht "
                                                        "gespeichert werden: %2")
                                             .arg(q.tableLabel(), detail));
    if (isDamage(db))
        return DatabaseError::changeDropped(damagedTableMessage(q.tableLabel(), conn->filePath(), english));
    // A zero errno counts as denied too, unless the detail begins with the disk-full text.
    const bool denied = (systemErrno == EACCES || systemErrno == EPERM || systemErrno == EROFS || systemErrno == 0)
                        && !detail.startsWith(QLatin1String("Der Datenträger ist voll."));
    // Only the plain read-only code matches; extended read-only codes fall through to the general
    // message.
    if ((code == SQLITE_READONLY && extended == SQLITE_READONLY) || code == SQLITE_PERM
        || (code == SQLITE_CANTOPEN && denied))
        return DatabaseError::changeDropped(
            QStringLiteral("Die Änderung kann nicht gespeichert werden: die Tabellendatei \"%1\" der Tabelle \"%2\" "
                           "ist schreibgeschützt. (%3)")
                .arg(QDir::toNativeSeparators(conn->filePath()), q.tableLabel(), english));
    if (code == SQLITE_CONSTRAINT)
        return DatabaseError::changeDropped(QStringLiteral("Die Änderung kann nicht gespeichert werden: in Tabelle "
                                                           "\"%1\" gibt es bereits einen Datensatz mit diesem "
                                                           "Schlüssel.")
                                                .arg(q.tableLabel()));
    return DatabaseError::changeDropped(
        QStringLiteral("Die Änderung in Tabelle \"%1\" kann nicht gespeichert werden: %2").arg(q.tableLabel(), detail));
}

void Table::cancel()
{
    // Leaving key mode keeps the record buffer as it is.
    if (m_state == TableState::SetKey) {
        m_state = TableState::Browse;
        return;
    }
    if (m_state != TableState::Edit && m_state != TableState::Insert)
        return;
    m_rowid = m_d->savedRowid;
    m_values = m_d->savedValues;
    // With no saved loaded flags, every column counts as read.
    m_loaded = m_d->savedLoaded.empty() ? std::vector<bool>(m_fields.size(), true) : m_d->savedLoaded;
    m_d->changed.assign(m_fields.size(), false);
    m_modified = false;
    m_state = TableState::Browse;
    assertState();
    notifyState();
    notifyData();
}

void Table::checkBrowseMode()
{
    switch (m_state) {
    case TableState::Edit:
    case TableState::Insert:
        // Bound editors store their content first; that may mark the record modified.
        for (const auto &source : std::as_const(m_d->sources))
            if (source)
                emit source->updateData();
        // Modified records are posted and unmodified ones are dropped. A failed post throws here,
        // so the caller's move does not happen.
        if (m_modified)
            postRecord(false);
        else
            cancel();
        break;
    case TableState::SetKey:
        m_state = TableState::Browse;
        break;
    default:
        break;
    }
}

void Table::setModified()
{
    // Ignored outside Edit and Insert, so an editor signal in Browse marks nothing.
    if (m_state == TableState::Edit || m_state == TableState::Insert)
        m_modified = true;
}

} // namespace data
