#include "Notes.h"

#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "data/ControlsDisabled.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "richtext/DbRichText.h"
#include "richtext/RichTextToolBar.h"


namespace {

const QString NoteTable = QStringLiteral("NOTE");
const QString NoteIndex = QStringLiteral("NO_REF");
const QString RefField = QStringLiteral("ADRE_REF");
const QString MemoField = QStringLiteral("NOTE_MEMO");

DetailWindow::Frame notesFrame()
{
    DetailWindow::Frame f{};
    f.section = "NOTIZEN";
    f.stayOnTop = &Globals::NotesOnTop;
    f.defaultPlacement = QRect(30, 64, 634, 342);
    f.minimumTrackSize = QSize(420, 220);
    f.helpContext = 7;
    f.clientBorder = 3;
    f.checkBoxAt = QPoint(12, 15);
    return f;
}

} // namespace

TfrmNotes::TfrmNotes() : DetailWindow(notesFrame(), "frmNotes")
{
    setWindowTitle(QStringLiteral("Notizen"));

    m_tblNote = new data::Table(this);
    m_tblNote->setObjectName(QStringLiteral("tblNote"));
    m_tblNote->setDatabaseName(QStringLiteral("Tourbuch"));
    m_tblNote->setTableName(NoteTable);
    m_tblNote->setIndexName(NoteIndex);
    m_tblNote->setAfterOpen([](data::Table &t) { data::DisableFieldTranslation(t); });
    m_dsNote = new data::DataSource(this);
    m_dsNote->setObjectName(QStringLiteral("dsNote"));
    m_dsNote->setDataSet(m_tblNote);

    m_DBWPRichText1 = new richtext::DbRichText(pnlClient());
    m_DBWPRichText1->setObjectName(QStringLiteral("DBWPRichText1"));
    m_DBWPRichText1->setAccessibleName(QStringLiteral("Notiz"));
    m_DBWPRichText1->setDataField(MemoField);
    const DocumentControls controls = addDocumentControls(*m_DBWPRichText1);
    m_WPToolBar1 = controls.toolBar;
    m_WPRuler1 = controls.ruler;
    controls::guardedConnect(m_WPToolBar1, &richtext::RichTextToolBar::iconSelection, this,
                             [this](richtext::IconEvent &event) { WPToolBar1IconSelection(event); });
    controls::guardedConnect(m_DBWPRichText1, &richtext::RichTextEditor::userChanged, this, [this] {
        if (m_tblNote->state() == data::TableState::Insert)
            m_newNoteTyped = true;
    });

    // Pointed nowhere yet: nothing to write into.
    m_DBWPRichText1->setReadOnly(true);
    FormCreate();
}

TfrmNotes::~TfrmNotes()
{
    controls::guarded([this] { FormDestroy(); });
}

void TfrmNotes::FormCreate()
{
    m_tblNote->open();
}

void TfrmNotes::FormDestroy()
{
    // A note still pending at the end is stored before the table closes.
    try {
        storePendingNote();
    } catch (const data::DatabaseError &e) {
        m_tblNote->cancel();
        controls::reportError(std::make_exception_ptr(e.dropped())); // nothing is kept now
    } catch (...) {
        m_tblNote->cancel();
        controls::reportError(std::current_exception());
    }
    m_tblNote->close();
}

void TfrmNotes::showSteps()
{
    applyPortraitPage(*m_DBWPRichText1);
}

void TfrmNotes::hideSteps()
{
    // While hidden the window follows nothing; the note it showed is stored.
    m_reference = -1;
    storePendingNote();
}

void TfrmNotes::bindEditor(bool bound)
{
    if (bound == (m_DBWPRichText1->dataSource() != nullptr))
        return;
    m_DBWPRichText1->setReadOnly(!bound);
    m_DBWPRichText1->setDataSource(bound ? m_dsNote : nullptr);
}

void TfrmNotes::ShowNoteFor(int reference)
{
    // Already there: a note being typed stays pending, the cursor where it is.
    if (reference == m_reference)
        return;
    {
        // The editor loads once, the note reached at the end.
        const data::ControlsDisabled quiet(*m_tblNote);
        storePendingNote();
        if (reference == 0) {
            m_reference = 0;
        } else {
            if (m_tblNote->indexName().compare(NoteIndex, Qt::CaseInsensitive) != 0)
                m_tblNote->setIndexName(NoteIndex);
            m_tblNote->setKey();
            m_tblNote->fieldByName(RefField).setAsInteger(reference);
            if (!m_tblNote->gotoKey()) {
                // Offered, not yet stored: only typing makes it a note.
                m_tblNote->insert();
                m_tblNote->fieldByName(RefField).setAsInteger(reference);
            }
            m_newNoteTyped = false;
            m_reference = reference;
        }
    }
    // No address, no note: an empty editor that takes no typing.
    bindEditor(reference != 0);
}

void TfrmNotes::followAddress(int reference)
{
    if (isVisible())
        controls::guarded([this, reference] { ShowNoteFor(reference); });
}

std::optional<QString> TfrmNotes::storeBeforeEnd()
{
    try {
        storePendingNote();
    } catch (const data::DatabaseError &e) {
        return e.message();
    }
    return std::nullopt;
}

QByteArray TfrmNotes::noteRtf() const
{
    return m_DBWPRichText1->toRtf();
}

void TfrmNotes::dropPendingNote()
{
    if (m_tblNote->active())
        m_tblNote->cancel();
    m_newNoteTyped = false;
}

void TfrmNotes::storePendingNote()
{
    if (!m_tblNote->active())
        return;
    const data::TableState state = m_tblNote->state();
    if (state == data::TableState::Insert && !m_newNoteTyped) {
        m_tblNote->cancel();
        return;
    }
    const bool pending = (state == data::TableState::Insert || state == data::TableState::Edit)
                         && (m_tblNote->modified() || m_DBWPRichText1->changedByUser());
    if (!pending) {
        m_tblNote->checkBrowseMode();
        return;
    }
    // The table keeps a change only while its file is busy and drops it
    // for any other cause; the note is kept here so that it stays pending
    // and nothing typed is lost.
    const QString text = QString::fromLatin1(m_DBWPRichText1->toRtf());
    const int reference = m_tblNote->fieldByName(RefField).asInteger();
    try {
        m_tblNote->checkBrowseMode();
        m_newNoteTyped = false;
    } catch (...) {
        // A file busy for a moment leaves the change with the table.
        if (m_tblNote->state() == state)
            throw;
        if (state == data::TableState::Insert) {
            m_tblNote->insert();
            m_tblNote->fieldByName(RefField).setAsInteger(reference);
            m_newNoteTyped = true;
        } else {
            m_tblNote->edit();
        }
        m_tblNote->fieldByName(MemoField).setAsString(text);
        throw;
    }
}

void TfrmNotes::WPToolBar1IconSelection(richtext::IconEvent &event)
{
    documentIconSelection(*m_WPToolBar1, *m_DBWPRichText1, event);
}
