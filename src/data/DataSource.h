#pragma once
// What a data source tells the controls bound to it.

#include "Field.h"

#include <QObject>
#include <QPointer>

namespace data {

class Table;

class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject *parent = nullptr);
    ~DataSource() override;
    void setDataSet(Table *table);
    Table *dataSet() const { return m_table; }

signals:
    // The current record moved or its data changed (field empty), or one
    // field of it was written (field set). Not sent while controls are disabled.
    void dataChange(const data::Field *field);
    // The records of the view may differ (open, index, range, post, refresh):
    // a list shows them anew. Followed by a dataChange.
    void dataSetChange();
    // Edit, insert, post, cancel, open, close.
    void stateChange();
    // A post is about to write the record: bound editors store their content.
    void updateData();

private:
    friend class Table;
    QPointer<Table> m_table;
};

} // namespace data
