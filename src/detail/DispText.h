#pragma once
// The text window: the descriptive text of a studio or band, with toolbar,
// ruler, printing and saving. The related-records lookup of the main window
// names the record; the window opens its table on it and shows itself. The
// text can be changed for printing or saving, but never goes back to the
// table.

#include "DetailWindow.h"
#include "Related.h"

namespace data {
class DataSource;
class Table;
} // namespace data

class TfrmDispText : public DetailWindow {
    Q_OBJECT
public:
    TfrmDispText();

    // Opens the window's table on the studio or band `key`, shows its text
    // under its name and brings the window to the front.
    void showRelated(RelatedKind kind, int key);
    // The window's table, on the record shown.
    data::Table &Table() const { return *m_Table; }

    void WPToolBar1IconSelection(richtext::IconEvent &event);


private:
    void showSteps() override;
    // The rich-text field DBWPRichText2 shows.
    void setDataField(const QString &fieldName);
    // Shows the field of the current record; edits stay in the editor.
    void loadField();

    data::Table *m_Table = nullptr;
    data::DataSource *m_DataSource = nullptr;
    QString m_dataField;
    richtext::RichTextToolBar *m_WPToolBar1 = nullptr;
    richtext::Ruler *m_WPRuler1 = nullptr;
    richtext::RichTextEditor *m_DBWPRichText2 = nullptr;
};
