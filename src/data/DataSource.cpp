/*
 * Keeps the source registered with its current table: a new table is attached only after the old
 * one is detached, and destruction detaches.
 */
#include "DataSource.h"

#include "Table.h"

namespace data {

DataSource::DataSource(QObject *parent) : QObject(parent) {}

DataSource::~DataSource()
{
    if (m_table)
        m_table->detach(this);
}

void DataSource::setDataSet(Table *table)
{
    if (m_table == table)
        return;
    if (m_table)
        m_table->detach(this);
    m_table = table;
    if (m_table)
        m_table->attach(this);
}

} // namespace data
