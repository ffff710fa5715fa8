#pragma once
// Walks every record of a table cursor's view in index order with one query,
// reading chosen columns straight from the statement: no QVariant and no
// list per record, for outputs and exports that read the whole view. The
// cursor's current record and its bound controls stay as they are.
//
//     data::ViewReader rows(table, {"ADRE_NAME", "ADRE_ORT"});
//     while (rows.next())
//         use(rows.text(0), rows.text(1));

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3_stmt;

namespace data {

class Statement;
class Table;

class ViewReader {
public:
    // Throws DatabaseError for a closed table, an unknown field or a
    // statement the file refuses.
    ViewReader(const Table &table, const QStringList &columns);
    ~ViewReader();
    ViewReader(const ViewReader &) = delete;
    ViewReader &operator=(const ViewReader &) = delete;

    // Steps to the next record; false after the last one. Throws
    // DatabaseError when the file cannot be read.
    bool next();

    qint64 rowId() const;
    int columnCount() const { return m_columns; }
    // The field as text, the same as Field::asString gives for it: a null
    // string for NULL, numbers in their decimal form.
    QString text(int column) const;
    // The field's text in UTF-8, what text() gives, straight from the
    // store for text: valid until the next step or the next call. An empty
    // view for NULL.
    QByteArrayView utf8(int column) const;
    bool isNull(int column) const;

private:
    std::unique_ptr<Statement> m_statement;
    sqlite3_stmt *m_stmt = nullptr; // the statement's handle, for the column reads
    mutable QByteArray m_number;    // a number field's text for utf8()
    int m_columns = 0;
    bool m_done = false;
};

} // namespace data
