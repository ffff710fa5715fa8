/*
 * Builds the text window, which owns its table and data source; the rich-text editor, with toolbar
 * and ruler, fills the client panel. The editor is not bound to the data source. loadField copies
 * the named field's text into it when the data source reports a change to that field, a change
 * with no field, or a state change that leaves the table closed. showRelated points the table at a
 * studio or band and seeks the key. showSteps gives the editor its portrait print page.
 */
#include "DispText.h"

#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"


namespace {

DetailWindow::Frame textFrame()
{
    DetailWindow::Frame f{};
    f.section = "TEXTE";
    f.stayOnTop = &Globals::TextOnTop;
    f.defaultPlacement = QRect(39, 61, 637, 452);
    f.minimumTrackSize = QSize(520, 220);
    f.helpContext = 8;
    f.clientBorder = 4;
    f.checkBoxAt = QPoint(12, 14);
    return f;
}

} // namespace

TfrmDispText::TfrmDispText() : DetailWindow(textFrame(), "frmDispText")
{
    setWindowTitle(QStringLiteral("Text"));
    m_Table = new data::Table(this);
    m_Table->setObjectName(QStringLiteral("Table"));
    m_Table->setDatabaseName(QStringLiteral("Tourbuch"));
    // The hook runs after every open, so it applies again to each open that showRelated makes on
    // another table.
    m_Table->setAfterOpen([](data::Table &t) { data::DisableFieldTranslation(t); });
    m_DataSource = new data::DataSource(this);
    m_DataSource->setObjectName(QStringLiteral("DataSource"));
    m_DataSource->setDataSet(m_Table);

    // Bound for showing only: the editor never puts the table into editing,
    // so nothing typed here can reach the record.
    m_DBWPRichText2 = new richtext::RichTextEditor(pnlClient());
    m_DBWPRichText2->setObjectName(QStringLiteral("DBWPRichText2"));
    m_DBWPRichText2->setAccessibleName(QStringLiteral("Text"));
    const DocumentControls controls = addDocumentControls(*m_DBWPRichText2);
    m_WPToolBar1 = controls.toolBar;
    m_WPRuler1 = controls.ruler;
    // Toolbar icons go to documentIconSelection, which handles print, printer set-up and save.
    controls::guardedConnect(m_WPToolBar1, &richtext::RichTextToolBar::iconSelection, this,
                             [this](richtext::IconEvent &event) { WPToolBar1IconSelection(event); });
    controls::guardedConnect(m_DataSource, &data::DataSource::dataChange, this, [this](const data::Field *field) {
        // A null field reloads in any case; any other field reloads only when it is the shown one,
        // compared without case, so "stud_text" matches "STUD_TEXT".
        if (!field || field->fieldName().compare(m_dataField, Qt::CaseInsensitive) == 0)
            loadField();
    });
    controls::guardedConnect(m_DataSource, &data::DataSource::stateChange, this, [this] {
        // Only a state change that leaves the table closed reloads, and on a closed table
        // loadField clears the editor.
        if (!m_Table->active())
            loadField();
    });
}

void TfrmDispText::showRelated(RelatedKind kind, int key)
{
    const RelatedNames names = relatedNames(kind);
    m_Table->close();
    m_Table->setTableName(names.windowTable);
    m_Table->setIndexName(names.index);
    // Set while the table is closed: loadField finds it inactive and clears the editor, so the old
    // record's text is gone before the open.
    setDataField(names.textField);
    m_Table->open();
    m_Table->findKey({key});
    setWindowTitle(m_Table->fieldByName(names.nameField).asString());
    show();
    raise();
}

void TfrmDispText::setDataField(const QString &fieldName)
{
    // The field name is kept here rather than in the editor, because the editor is not bound.
    m_dataField = fieldName;
    loadField();
}

void TfrmDispText::loadField()
{
    // A closed table, an empty field name or a name the table lacks all give nullptr, and the
    // editor is left empty.
    data::Field *field = m_Table->active() && !m_dataField.isEmpty() ? m_Table->findField(m_dataField) : nullptr;
    if (!field) {
        m_DBWPRichText2->clearContent();
        return;
    }
    // A damaged text shows what could be read.
    m_DBWPRichText2->setContentString(field->asString());
}

void TfrmDispText::showSteps()
{
    // Runs on each show, so the print page is set again whenever the window comes up.
    applyPortraitPage(*m_DBWPRichText2);
}

void TfrmDispText::WPToolBar1IconSelection(richtext::IconEvent &event)
{
    documentIconSelection(*m_WPToolBar1, *m_DBWPRichText2, event);
}
