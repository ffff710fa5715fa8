#pragma once
// The picture window: the picture of a studio or band with its caption
// line. It shows the current record of a table it does not own (the main
// window's picture table), which the related-records lookup opens and
// positions before it shows the window.

#include "DetailWindow.h"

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

    // The picture field DBImage1 shows and the text field of DBText1.
    void setPictureField(const QString &fieldName);
    void setCaptionField(const QString &fieldName);


private:
    data::DataSource *m_DataSource = nullptr;
    QWidget *m_pnlTitel = nullptr;
    controls::DbImage *m_DBImage1 = nullptr;
    controls::DbText *m_DBText1 = nullptr;
};
