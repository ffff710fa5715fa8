#pragma once
// The picture window: the picture of a studio or band with its caption
// line. It shows the current record of a table it does not own (the main
// window's picture table); the related-records lookup names the record.

#include "DetailWindow.h"
#include "Related.h"

namespace controls {
class DbImage;
class DbText;
} // namespace controls
namespace data {
class DataSource;
class Table;
} // namespace data

class TfrmDispBild : public DetailWindow {
    Q_OBJECT
public:
    // `pictureTable` must outlive the window.
    explicit TfrmDispBild(data::Table *pictureTable);

    // Opens the picture table on the studio or band `key`, shows its
    // picture and caption under its name and brings the window to the front.
    void showRelated(RelatedKind kind, int key);

private:
    data::Table *m_Table = nullptr;
    data::DataSource *m_DataSource = nullptr;
    QWidget *m_pnlTitel = nullptr;
    controls::DbImage *m_DBImage1 = nullptr;
    controls::DbText *m_DBText1 = nullptr;
};
