#pragma once
// Records for the table files of a test's program directory. A test names
// the columns it cares about; the others stay NULL. Values are bound, not
// written into SQL: a name with a quote or a picture's bytes need no care.
//
//   TableRows(QStringLiteral("ADRE"))
//       .add(address(0, 10, QStringLiteral("Bahnhof"), 1).with(QStringLiteral("ADRE_ORT"), QStringLiteral("Wien")))
//       .writeTo(dir);

#include "TempProgramDir.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <initializer_list>
#include <utility>
#include <vector>

// One record: columns and their values. A null QVariant is NULL, a
// QByteArray a blob, a number an integer, anything else text.
class Row {
public:
    Row() = default;
    Row(std::initializer_list<std::pair<QString, QVariant>> values) : m_values(values) {}

    Row &with(const QString &column, const QVariant &value) &
    {
        m_values.emplace_back(column, value);
        return *this;
    }
    Row &&with(const QString &column, const QVariant &value) &&
    {
        m_values.emplace_back(column, value);
        return std::move(*this);
    }
    const std::vector<std::pair<QString, QVariant>> &values() const { return m_values; }

private:
    std::vector<std::pair<QString, QVariant>> m_values;
};

// The records of one table, written together.
class TableRows {
public:
    explicit TableRows(const QString &table) : m_table(table) {}
    // For values(): every row fills these columns.
    TableRows(const QString &table, const QStringList &columns) : m_table(table), m_columns(columns) {}

    TableRows &add(Row row)
    {
        m_rows.push_back(std::move(row));
        return *this;
    }
    // One row, a value for each of the columns given at construction.
    TableRows &values(std::initializer_list<QVariant> values);
    bool isEmpty() const { return m_rows.empty(); }

    // Into TABLE.FFD of the directory, in one transaction.
    void writeTo(const TempProgramDir &dir) const;

private:
    QString m_table;
    QStringList m_columns;
    std::vector<Row> m_rows;
};

// An address with what the list needs: ID, permanent reference, name and
// filter mark. Add the other columns a test needs with Row::with().
Row address(int id, int ref, const QString &name, int sel = 0);

// An address with its description (RTF or NULL) and the keys of its
// studio, band and label (0 for none).
Row address(int id, int ref, const QString &name, int sel, const QVariant &memo, int studio, int band, int label);

// An entry of ATYP, RAUM, STIL or LOKA.
Row category(const QString &table, int id, const QString &name, int sel);

// A link of an address to an entry in ADRA, ADST or ADLO.
Row link(const QString &table, const QVariant &address, const QVariant &entry);

// A note to the address with this permanent reference.
Row note(int ref, const QVariant &memo);

// A studio (STUD) or a band (BAND); a null text or picture is NULL.
Row related(const QString &table, int id, const QString &name, const QVariant &text, const QVariant &picture,
            const QString &caption);
