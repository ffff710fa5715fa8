#pragma once
// A table cursor: the program's view of one table file through one index,
// with its own current record, range and record filter. Cursors on the same
// file share one connection, so a cursor sees what another posted at its
// next move or refresh.

#include "Field.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace data {

class DataSource;

// The cursor's states and how it moves between them:
//
//   Inactive --open()--> Browse            (a failed open stays Inactive)
//   any      --close()--> Inactive         (close() posts first, the destructor drops)
//   Browse   --edit()--> Edit              (Insert when there is no current record)
//   Browse   --insert()--> Insert
//   Edit, Insert --post()--> Browse        (a failed post drops the change,
//                                           unless the file is only busy:
//                                           then it stays Edit or Insert)
//   Edit, Insert --cancel()--> Browse
//   Browse   --setKey()--> SetKey
//   SetKey   --gotoKey(), cancel()--> Browse   (edit() leaves key mode too)
//
// Every move, search, refresh and change of index, range or record filter
// first returns to Browse through checkBrowseMode() (posting a modified
// record, dropping an unmodified one, leaving key mode) and ends in Browse;
// a post that fails throws before anything of the move is done.
// Only Edit and Insert take field values; SetKey writes the key buffer.
//
// What holds in each state (asserted in debug builds):
//   Inactive: no connection and no fields.
//   Browse:   no current record (row id 0) means both EOF and BOF.
//   Edit:     there is a current record.
//   SetKey:   the key buffer has one value per key field.
enum class TableState { Inactive, Browse, Edit, Insert, SetKey };

class Table : public QObject {
    Q_OBJECT
public:
    explicit Table(QObject *parent = nullptr);
    ~Table() override; // closes without posting, like close()

    // --- setup (while closed) ---
    void setDatabaseName(const QString &name) { m_databaseName = name; }
    void setTableName(const QString &name);
    // After-open notification, e.g. DisableFieldTranslation.
    void setAfterOpen(std::function<void(Table &)> handler);
    // After a post has written the record; the fields still hold what was written.
    void setAfterPost(std::function<void(Table &)> handler);

    // --- open / close ---
    void open();
    // The browse-mode check runs first; a pending change is then stored.
    void close();
    bool active() const { return m_state != TableState::Inactive; }
    TableState state() const { return m_state; }
    QString filePath() const;

    // --- index, range, record filter ---
    void setIndexName(const QString &indexName); // drops the range; first record
    const QString &indexName() const;
    void setRange(const QVariantList &startKey, const QVariantList &endKey); // inclusive; first record
    void cancelRange();
    // "X_SEL = 0" and the like: one field, "=", an integer or a quoted text.
    void setFilter(const QString &expression);
    void setFiltered(bool on);

    // --- moving ---
    void first();
    void last();
    void next();
    void prior();
    bool eof() const { return m_eof; }
    bool bof() const { return m_bof; }
    bool isEmpty() const { return m_rowid == 0 && m_state != TableState::Insert; }
    // Exact search on the leading key fields: found -> current; not found ->
    // the current record stays and false is returned.
    bool findKey(const QVariantList &keyValues);
    // First record whose key is not less than the values; when there is
    // none, the last record of the view with eof set.
    void findNearest(const QVariantList &keyValues);
    // Key mode: setKey(), fieldByName(..).setAsInteger(..), gotoKey().
    void setKey();
    bool gotoKey();

    // Records within range and record filter.
    int recordCount() const;

    // Re-reads the current record (after another cursor changed the file).
    void refresh();

    // --- fields ---
    Field &fieldByName(const QString &name);
    Field *findField(const QString &name) const;
    const std::vector<std::unique_ptr<Field>> &fields() const { return m_fields; }

    // --- editing ---
    void edit();
    void insert();
    void post();
    void cancel();
    bool modified() const { return m_modified; }
    // Posts a modified pending edit or insert, drops an unmodified one.
    void checkBrowseMode();
    // A bound editor changed its content: the record now counts as modified.
    void setModified();

    // --- bound controls ---
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return m_disableCount > 0; }

    // --- whole-view access for lists ---
    // SQLite row id of the current record, 0 when there is none.
    qint64 currentRowId() const { return m_rowid; }
    // Makes the record with this row id current if it lies in the view.
    bool gotoRowId(qint64 rowid);
    // The row ids and the given columns of every record of the view, in
    // index order: one query, for lists that show the whole view.
    struct ViewRow {
        qint64 rowid;
        QVariantList values;
    };
    std::vector<ViewRow> fetchView(const QStringList &columns) const;
    // The row ids of the view in index order, read from the index alone.
    std::vector<qint64> fetchRowIds() const;
    // A list read at the same view key and file change count shows the same
    // records: every write to the file counts (open cursors only), and the
    // key names index, range and record filter.
    qint64 fileChanges() const;
    QString viewKey() const;
    // One column of the records with these row ids, in the same order (null
    // for a record that is gone): a list fetches what it shows, block by block.
    QVariantList fetchColumn(const QString &column, std::span<const qint64> rowIds) const;
    // Number of SQL statements stepped by this cursor: tests and the
    // benchmark count key lookups with it.
    quint64 statementCount() const;
    // Virtual machine steps SQLite spent in this cursor's moves: a move that
    // seeks costs a few dozen, one that scans costs thousands.
    quint64 moveCost() const;

private:
    friend class Field;
    friend class DataSource;
    friend class ViewReader;
    // Connection, view, prepared statements and the row ids read last:
    // defined beside the cursor's units only.
    struct Impl;

    // Closes and drops a pending edit or insert without storing it.
    void closeDiscarding();
    void postRecord(bool askEditors);

    void requireSchema(const QString &path);
    void requireActive(const char *operation) const;
    QString tableLabel() const;
    [[noreturn]] void fail(const QString &message) const;
    [[noreturn]] void failSql(const QString &what) const;
    // The invariants of the state comment above; nothing in release builds.
    void assertState() const;

    // The row id and every field, lazy ones as NULL: what a move reads.
    QString selectList() const;
    QStringList fieldNames(const QStringList &names) const;

    void clearBuffer();
    void viewChanged();
    bool seekFrom(const QVariantList &key, bool forward);
    void seekEnd(bool atStart);
    void goToLast(); // the last record, with EOF set
    void step(bool forward);
    bool readByRowId(qint64 rowid);
    bool rowInView(qint64 rowid) const;
    void repositionNear(const QVariantList &oldKey);
    QVariantList currentKey() const;
    QVariant fieldValue(int index) const;
    void setFieldValue(int index, const QVariant &value);
    void loadLazy(int index) const;

    void notifyData(const Field *field = nullptr);
    void notifyDataSet();
    void notifyState();
    void attach(DataSource *source);
    void detach(DataSource *source);

    QString m_databaseName = QStringLiteral("Tourbuch");
    QString m_tableName;
    TableState m_state = TableState::Inactive;
    std::vector<std::unique_ptr<Field>> m_fields;

    // current record
    qint64 m_rowid = 0;
    mutable QVariantList m_values;      // by field index
    mutable std::vector<bool> m_loaded; // lazy columns read yet
    bool m_eof = true;
    bool m_bof = true;
    bool m_modified = false;
    int m_disableCount = 0;

    std::unique_ptr<Impl> m_d;
};

} // namespace data
