#pragma once
// The notes window: the user's own formatted note for each address, kept in
// table NOTE under the address's ADRE_REF. While visible it follows the
// main window's current address. A note the user typed into is never lost:
// it is stored on moving on, on hiding and at the end; a note offered for
// an address without one is stored only once something was typed into it.

#include "DetailWindow.h"

#include <optional>

namespace data {
class DataSource;
class Table;
} // namespace data
namespace richtext {
class DbRichText;
}

class TfrmNotes : public DetailWindow {
    Q_OBJECT
public:
    TfrmNotes();           // runs FormCreate: opens tblNote
    ~TfrmNotes() override; // runs FormDestroy: stores a pending note, closes tblNote

    // Points the window at the note of one address; 0 means no address:
    // the editor is then empty and read-only and no note is made.
    void ShowNoteFor(int reference);
    // The current address moved: while shown, the window follows it. A note
    // the table refuses is reported; the caller moves on all the same.
    void followAddress(int reference);
    // The address the window shows the note of; -1 when it is pointed
    // nowhere (never shown, or hidden since).
    int reference() const { return m_reference; }

    void WPToolBar1IconSelection(richtext::IconEvent &event);

    // At the end of the run: stores a pending note. When the table refuses
    // it, the note stays pending in the window and the cause is returned.
    std::optional<QString> storeBeforeEnd();
    // The pending note as RTF, for keeping it in a file of the user's.
    QByteArray noteRtf() const;
    // The user chose to end without the note.
    void dropPendingNote();


private:
    void FormCreate();
    void FormDestroy();
    void showSteps() override;
    void hideSteps() override;
    // Stores the current note if it was typed into; drops a new note that
    // never was. When the table refuses it, the note stays pending and the
    // error goes on.
    void storePendingNote();
    void bindEditor(bool bound);

    data::Table *m_tblNote = nullptr;
    data::DataSource *m_dsNote = nullptr;
    richtext::RichTextToolBar *m_WPToolBar1 = nullptr;
    richtext::Ruler *m_WPRuler1 = nullptr;
    richtext::DbRichText *m_DBWPRichText1 = nullptr;
    int m_reference = -1;
    // Something was typed into the new, not yet stored note.
    bool m_newNoteTyped = false;
};
