/*
 * Builds the picture window on the frame it shares with the other detail windows. A data-bound
 * picture fills the client panel, and a bold caption line sits in a fixed-height panel above the
 * bottom panel; both are fed by one data source over the table passed in. showRelated points that
 * table at the studio or band table, binds both controls to its fields, seeks the key and titles
 * the window with the record's name. Each caption shown also becomes the picture's accessible
 * description.
 */
#include "DispBild.h"

#include "app/Globals.h"
#include "controls/DbImage.h"
#include "data/DataSource.h"
#include "data/Table.h"

#include <QVBoxLayout>

namespace {

// The picture window's own frame values: settings section, stay-on-top setting, default placement,
// minimum size, help topic and panel offsets.
DetailWindow::Frame pictureFrame()
{
    DetailWindow::Frame f{};
    f.section = "BILDER";
    f.stayOnTop = &Globals::PictureOnTop;
    f.defaultPlacement = QRect(146, 36, 440, 352);
    f.minimumTrackSize = QSize(440, 220);
    f.helpContext = 9;
    f.clientBorder = 4;
    f.checkBoxAt = QPoint(12, 14);
    return f;
}

} // namespace

TfrmDispBild::TfrmDispBild(data::Table *pictureTable)
    : DetailWindow(pictureFrame(), "frmDispBild"),
      m_Table(pictureTable)
{
    m_DataSource = new data::DataSource(this);
    m_DataSource->setObjectName(QStringLiteral("DataSource"));
    m_DataSource->setDataSet(pictureTable);

    m_DBImage1 = new controls::DbImage(pnlClient());
    m_DBImage1->setObjectName(QStringLiteral("DBImage1"));
    m_DBImage1->setAccessibleName(QStringLiteral("Bild"));
    m_DBImage1->setDataSource(m_DataSource);
    // Stretch factor 1 gives the picture all spare height of the client panel.
    clientLayout()->addWidget(m_DBImage1, 1);

    m_pnlTitel = new QWidget(this);
    m_pnlTitel->setObjectName(QStringLiteral("pnlTitel"));
    // The caption panel keeps 41 pixels at any window size, so resizing only changes the picture's
    // share.
    m_pnlTitel->setFixedHeight(41);
    auto *titel = new QVBoxLayout(m_pnlTitel);
    titel->setContentsMargins(0, 0, 0, 0);
    m_DBText1 = new controls::DbText(m_pnlTitel);
    m_DBText1->setObjectName(QStringLiteral("DBText1"));
    m_DBText1->setAccessibleDescription(QStringLiteral("Bildunterschrift"));
    // Read out as the line says; the picture has it as its description.
    connect(m_DBText1, &controls::DbText::textShown, this, [this](const QString &caption) {
        m_DBText1->setAccessibleName(caption.isEmpty() ? QStringLiteral("Keine Bildunterschrift") : caption);
        m_DBImage1->setAccessibleDescription(caption);
    });
    QFont bold = font();
    bold.setBold(true);
    m_DBText1->setFont(bold);
    m_DBText1->setDataSource(m_DataSource);
    titel->addWidget(m_DBText1);
    addAboveBottom(m_pnlTitel);

    setWindowTitle(QStringLiteral("Bild"));
    // The picture and its caption come first; the caption has the focus.
    m_DBImage1->setFocusPolicy(Qt::TabFocus);
    // TabFocus on the picture lets it be reached by Tab; the caption follows it in that order.
    setTabOrder(m_DBImage1, m_DBText1);
    setFirstControl(m_DBText1);
}

void TfrmDispBild::showRelated(RelatedKind kind, int key)
{
    const RelatedNames names = relatedNames(kind);
    // The table is shut while its name, index and the controls' fields change, and it is opened
    // again only once everything points at the new table.
    m_Table->close();
    m_Table->setTableName(names.windowTable);
    m_Table->setIndexName(names.index);
    m_DBImage1->setDataField(names.pictureField);
    m_DBText1->setDataField(names.captionField);
    m_Table->open();
    // The key is sought on the index just set, ST_ID or BA_ID; the title then comes from the name
    // field of the record that is current after the search.
    m_Table->findKey({key});
    setWindowTitle(m_Table->fieldByName(names.nameField).asString());
    show();
    // raise also brings the window to the front when it was already showing.
    raise();
}
