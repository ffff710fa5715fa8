/*
 * Reads and writes go through the owning table's fieldValue and setFieldValue at the field's
 * index. They convert between the stored QVariant and integers, text and bytes according to the
 * field's kind.
 */
#include "Field.h"

#include "Table.h"
#include "WholeNumber.h"

namespace data {

DatabaseError notAnInteger(const QString &text, const QString &fieldName, const QString &tableName)
{
    return DatabaseError(QStringLiteral("\"%1\" ist kein gültiger ganzzahliger Wert für das Feld \"%2\" der Tabelle "
                                        "\"%3\".")
                             .arg(text, fieldName, tableName));
}

bool Field::isNull() const
{
    return m_table->fieldValue(m_index).isNull();
}

QVariant Field::value() const
{
    return m_table->fieldValue(m_index);
}

int Field::asInteger() const
{
    const QVariant v = m_table->fieldValue(m_index);
    if (v.isNull())
        return 0;
    // Whole numbers are narrowed to int, and a double is cut toward zero, so 2.9 gives 2 and -2.9
    // gives -2.
    if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
        return int(v.toLongLong());
    if (v.typeId() == QMetaType::Double)
        return int(v.toDouble());
    // Anything else is read as text, with bytes taken as UTF-8, and must parse as a whole number
    // or the call throws.
    const QString text = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    if (const std::optional<int> n = wholeNumber(text))
        return *n;
    throw notAnInteger(text, m_name, m_table->tableLabel());
}

QString Field::asString() const
{
    const QVariant v = m_table->fieldValue(m_index);
    if (v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QByteArray)
        return QString::fromUtf8(v.toByteArray());
    return v.toString();
}

QByteArray Field::asBytes() const
{
    const QVariant v = m_table->fieldValue(m_index);
    if (v.isNull())
        return QByteArray();
    if (v.typeId() == QMetaType::QByteArray)
        return v.toByteArray();
    return v.toString().toUtf8();
}

void Field::setAsInteger(int value)
{
    // An integer field stores a 64-bit number; any other kind gets the decimal text, so 42 becomes
    // "42".
    if (m_kind == FieldKind::Integer)
        m_table->setFieldValue(m_index, QVariant(qlonglong(value)));
    else
        m_table->setFieldValue(m_index, QVariant(QString::number(value)));
}

void Field::setAsString(const QString &value)
{
    if (m_kind == FieldKind::Integer) {
        // A blank text clears an integer field; " 12 " stores 12, while "12a" throws with the text
        // as it was given.
        if (value.trimmed().isEmpty()) {
            clear();
            return;
        }
        bool ok = false;
        const int n = value.trimmed().toInt(&ok);
        if (!ok)
            throw notAnInteger(value, m_name, m_table->tableLabel());
        m_table->setFieldValue(m_index, QVariant(qlonglong(n)));
        return;
    }
    // Rich text and strings keep an empty text as null, as "no text".
    if (value.isEmpty() && m_kind == FieldKind::Memo)
        m_table->setFieldValue(m_index, QVariant());
    else
        m_table->setFieldValue(m_index, QVariant(value));
}

void Field::setAsBytes(const QByteArray &value)
{
    // No bytes means null, the same as a cleared field.
    m_table->setFieldValue(m_index, value.isEmpty() ? QVariant() : QVariant(value));
}

void Field::clear()
{
    m_table->setFieldValue(m_index, QVariant());
}

void DisableFieldTranslation(Table &table)
{
    // Fields of other kinds keep their setting.
    for (const auto &field : table.fields())
        if (field->kind() == FieldKind::String || field->kind() == FieldKind::Memo)
            field->setTranslate(false);
}

} // namespace data
