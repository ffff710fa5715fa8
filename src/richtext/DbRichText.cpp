/*
 * Binds a rich-text editor to one named field of a data source's current record. loadField fills
 * the editor from the field, or clears it when there is no open table or field. The first user
 * edit after a load puts the table into edit mode and marks it modified. onUpdateData then writes
 * the editor's RTF back into the field. m_selfChange stops the notifications caused by these
 * writes from reloading the editor.
 */
#include "DbRichText.h"

#include "controls/ErrorBoundary.h"
#include "data/DataSource.h"
#include "data/Table.h"

#include <QScopedValueRollback>
#include <exception>

namespace richtext {

DbRichText::DbRichText(QWidget *parent) : RichTextEditor(parent)
{
    // Each user edit is reported through onUserChanged; errors are caught by the guard.
    controls::guardedConnect(this, &RichTextEditor::userChanged, this, &DbRichText::onUserChanged);
}

void DbRichText::setDataSource(data::DataSource *source)
{
    // The old source's signals are dropped first, so it can no longer reload or write this editor.
    for (const auto &connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_source = source;
    if (source) {
        m_connections << controls::guardedConnect(source, &data::DataSource::dataChange, this,
                                                  &DbRichText::onDataChange)
                      << controls::guardedConnect(source, &data::DataSource::updateData, this,
                                                  &DbRichText::onUpdateData)
                      << controls::guardedConnect(source, &data::DataSource::stateChange, this, [this] {
                             // A table that was closed or removed clears the editor; other state
                             // changes, such as entering edit mode, leave the user's text alone.
                             data::Table *t = table();
                             if (!t || !t->active())
                                 loadField();
                         });
    }
    loadField();
}

void DbRichText::setDataField(const QString &fieldName)
{
    m_fieldName = fieldName;
    loadField();
}

data::Table *DbRichText::table() const
{
    return m_source ? m_source->dataSet() : nullptr;
}

data::Field *DbRichText::field() const
{
    data::Table *t = table();
    // Gives null with no table, a closed table, or no field name; findField itself may also find
    // nothing.
    if (!t || !t->active() || m_fieldName.isEmpty())
        return nullptr;
    return t->findField(m_fieldName);
}

void DbRichText::loadField()
{
    // Text that was just read counts as untouched, so it is not written back on post.
    m_changedByUser = false;
    data::Field *f = field();
    if (!f) {
        m_loaded = false;
        clearContent();
        return;
    }
    // Switching the list around the same record reports it again: reading the
    // same text into an untouched editor would only redo its layout.
    const qint64 rowId = table()->currentRowId();
    QString text = f->asString();
    if (m_loaded && rowId == m_loadedRowId && document()->revision() == m_loadedRevision && text == m_loadedText)
        return;
    // Cleared while loading, so a load that throws leaves no match and the next call reads the
    // field again.
    m_loaded = false;
    const QString problem = setContentString(text);
    Q_UNUSED(problem); // a damaged memo shows what could be read
    m_loaded = true;
    m_loadedRowId = rowId;
    m_loadedRevision = document()->revision();
    m_loadedText = std::move(text);
}

void DbRichText::onDataChange(const data::Field *changed)
{
    if (m_selfChange)
        return;
    // A null field means the whole record changed and always reloads; a change to a different
    // field is ignored, and names are compared regardless of case.
    if (changed && changed->fieldName().compare(m_fieldName, Qt::CaseInsensitive) != 0)
        return;
    loadField();
}

void DbRichText::onUserChanged()
{
    // Only the first edit after a load puts the table into edit mode.
    if (m_changedByUser)
        return;
    data::Table *t = table();
    if (!t || !field())
        return;
    m_changedByUser = true;
    // The rollback resets m_selfChange on every exit, including an exception, so later outside
    // changes still reload the editor.
    const QScopedValueRollback selfChange(m_selfChange, true);
    try {
        if (t->state() == data::TableState::Browse)
            t->edit();
        t->setModified();
    } catch (...) {
        // After a failure the next keystroke tries again to put the table into edit mode.
        m_changedByUser = false;
        controls::reportError(std::current_exception());
    }
}

void DbRichText::onUpdateData()
{
    // Unchanged memos are never rewritten, so their stored format is kept.
    if (!m_changedByUser)
        return;
    data::Field *f = field();
    if (!f)
        return;
    const QScopedValueRollback selfChange(m_selfChange, true);
    f->setAsString(QString::fromLatin1(toRtf()));
    m_changedByUser = false;
}

} // namespace richtext
