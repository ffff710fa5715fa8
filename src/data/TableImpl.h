#pragma once
// What a table cursor keeps besides its fields and current record: its
// connection, its view, the statements it prepared and the row ids it read
// last. Private to the table layer: only the cursor's own units and
// ViewReader include this.

#include "DataSource.h"
#include "RowIdCache.h"
#include "Schema.h"
#include "Statement.h"
#include "Table.h"
#include "ViewSql.h"

#include <QList>
#include <QPointer>
#include <unordered_map>

namespace data {

class Connection;

// The move statements of a view, each prepared on its first use. A search
// on n key fields has a statement of its own: FindKey + n, Nearest + n.
enum class ViewMove { First = 1, Last, After, Before, FindKey = 16, Nearest = 32 };

struct Table::Impl {
    explicit Impl(Table &table) : q(table) {}

    // Prepared once per cursor, by SQL text: the text depends only on
    // index, range and record filter.
    Statement &prepare(const QString &sql, const QString &what);
    Statement &prepare(const QString &sql, const Statement::Failure &failure);
    // A move's statement in the current view, prepared on its first use.
    Statement &viewStatement(int slot, const std::function<QString()> &sql);
    // Steps the view's statement of this slot and reads the record it finds.
    bool seek(int slot, const std::function<QString()> &where, const QVariantList &params, bool descending,
              RangeSides sides = RangeSides::BothEnds);
    bool loadRow(const Statement &stmt); // fills the buffer from a stepped row

    Statement::Failure sqlFailure(const QString &what) const;
    DatabaseError sqlError(const QString &what) const;
    DatabaseError postError(sqlite3 *db) const;

    Table &q;
    std::function<void(Table &)> afterOpen;
    std::function<void(Table &)> afterPost;
    std::shared_ptr<Connection> conn;
    const TableDef *def = nullptr;

    ViewDef view;
    QString filterText;
    std::vector<int> keyFieldIndex; // field index of each key column

    QVariantList savedValues; // buffer before edit/insert
    std::vector<bool> savedLoaded;
    qint64 savedRowid = 0;
    std::vector<bool> changed; // written since edit/insert
    QVariantList keyBuffer;    // key mode

    QList<QPointer<DataSource>> sources;
    quint64 statementCount = 0;
    quint64 moveCost = 0;
    std::unordered_map<QString, Statement> statements; // by SQL text
    std::unordered_map<int, Statement> viewStatements; // of the current view, by slot
    RowIdCache rowIds;
};

constexpr int viewSlot(ViewMove move, int keyFields = 0)
{
    return int(move) + keyFields;
}

} // namespace data
