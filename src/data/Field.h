#pragma once
// One field of a table cursor's current record.

#include "DatabaseError.h"
#include "Schema.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

namespace data {

class Table;

// One field of the current record (or of the key buffer in key mode).
class Field {
public:
    const QString &fieldName() const { return m_name; }
    FieldKind kind() const { return m_kind; }
    int index() const { return m_index; }

    // Reads of a cursor with no current record give 0, "" and null.
    bool isNull() const;
    int asInteger() const; // throws for a text that is no whole number
    QString asString() const;
    QByteArray asBytes() const; // picture bytes
    QVariant value() const;

    void setAsInteger(int value);
    void setAsString(const QString &value);
    void setAsBytes(const QByteArray &value);
    void clear(); // null

    // Code page translation of text fields. Our store keeps UTF-8 and never
    // converts, so text always travels unchanged; the switch is kept so the
    // windows can state what they rely on.
    bool translate() const { return m_translate; }
    void setTranslate(bool on) { m_translate = on; }

private:
    friend class Table;
    Field(Table *table, QString name, FieldKind kind, int index)
        : m_table(table),
          m_name(std::move(name)),
          m_kind(kind),
          m_index(index)
    {
    }
    Table *m_table;
    QString m_name;
    FieldKind m_kind;
    int m_index;
    bool m_translate = true;
};

// The error for a text that should be a whole number in an integer field.
DatabaseError notAnInteger(const QString &text, const QString &fieldName, const QString &tableName);

// Switches off code page translation for every string and memo field of a
// freshly opened table, so field text is shown, printed and stored as it is.
void DisableFieldTranslation(Table &table);

} // namespace data
