#pragma once
// The text window: the descriptive text of a studio or band, with toolbar,
// ruler, printing and saving. It does not know which table it shows: the
// related-records lookup of the main window sets its table, index and field,
// opens it on the record and shows the window. The text can be changed for
// printing or saving, but never goes back to the table.

#include "DetailWindow.h"

namespace data {
class DataSource;
class Table;
} // namespace data

class TfrmDispText : public DetailWindow {
    Q_OBJECT
public:
    TfrmDispText();

    // The window's table: the caller closes it, names table and index,
    // opens it and positions it.
    data::Table &Table() const { return *m_Table; }
    // The rich-text field DBWPRichText2 shows.
    void setDataField(const QString &fieldName);

    void WPToolBar1IconSelection(richtext::IconEvent &event);


private:
    void showSteps() override;
    // Shows the field of the current record; edits stay in the editor.
    void loadField();

    data::Table *m_Table = nullptr;
    data::DataSource *m_DataSource = nullptr;
    QString m_dataField;
    richtext::RichTextToolBar *m_WPToolBar1 = nullptr;
    richtext::Ruler *m_WPRuler1 = nullptr;
    richtext::RichTextEditor *m_DBWPRichText2 = nullptr;
};
