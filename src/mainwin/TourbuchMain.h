#pragma once
// The main window: the address browser. On the left the filter box, the
// count, the go-to field and the list of names; on the right the editable
// description of the current address and the button row.

#include "app/Form.h"
#include "data/Table.h"
#include "detail/Related.h"

#include <QMainWindow>
#include <QPointer>
#include <memory>

class QAction;
class QButtonGroup;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;
class QToolButton;
class TSplitControl;
class TfrmDispBild;
class TfrmDispText;
class TfrmNotes;
class TfrmSuche;

namespace controls {
class DbGrid;
class Lamp;
} // namespace controls
namespace richtext {
class DbRichText;
}
namespace search {
class IndexKeeper;
}

class TfrmMain : public Form<QMainWindow> {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr); // runs FormCreate
    ~TfrmMain() override;                         // runs FormDestroy

    // --- what other windows use ---
    data::Table &tblAdre() { return *m_tblAdre; }
    // The filter is on exactly when pbFilterOn is down.
    bool filterOn() const;

    // The notes window once "&Notizen" has made it, else nullptr.
    TfrmNotes *frmNotes() const { return m_frmNotes.get(); }
    // Hides and destroys the notes window (its pending note is stored); at
    // program end before the other windows, the newest first.
    void destroyNotesWindow();

    // --- related records: the studio, band or label of the current address ---
    // The text and picture windows the lookup fills; made right after this window.
    void setDetailWindows(TfrmDispText *text, TfrmDispBild *picture);
    using RelatedKind = ::RelatedKind;
    void ShowRelated(RelatedKind kind, int key);
    // The table the picture window shows.
    data::Table &Table() { return *m_Table; }

    // --- handlers; public because other windows and the list outputs run them ---
    void pbFilterOnClick();
    void pbFilterOffClick();
    void mnpFilterOnClick();
    void mnpFilterOffClick();
    void pbFilterDefClick(); // filter definition dialog
    void mnpFilterClick();
    void pbDruckenClick(); // output dialog
    void mnpDruckenClick();
    void mnpRaenderClick(); // printer margins dialog
    void pbNotizenClick();  // notes window
    void mnpSuchenClick();  // search window
    // Makes the address current, the filter switched off first when it is
    // outside the filter; the list and the description follow.
    void showAddress(int adreId, bool outsideFilter);
    // The search window once "&Suchen..." has made it, else nullptr.
    TfrmSuche *frmSuche() const { return m_frmSuche.get(); }
    void pbInfosClick(); // related studio, band or label
    void mnpInfoClick(); // About window
    // The data written out as a workbook or a folder of CSV files, and read
    // back in after a window has shown what it would change.
    void mnpExportierenClick();
    void mnpImportierenClick();
    void pbHilfeClick();
    void pbEndeClick();
    void mnpBeendenClick();
    // Also run by the notes window right after it is shown (field empty).
    void dsAdreDataChange(const data::Field *field = nullptr);
    void editGotoKeyKeyUp();
    void Timer1Timer();
    // The bar's mouse events; x, y in pnlHSplit's coordinates.
    void pnlHSplitMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                            bool doubleClick, int x, int y);
    void SplitterMouseMove(int x, int y);
    void SplitterMouseUp();

    // --- state that tests look at; the controls are found by their names ---
    TSplitControl &Splitter() { return *m_Splitter; }
    bool GotoBusy() const { return m_GotoBusy; }
    int ButtonRowWidth() const { return m_ButtonRowWidth; }

signals:
    // The current address changed (its ADRE_REF, 0 for none); also sent
    // when a window starts to follow it.
    void currentAddressChanged(int adreRef);

protected:
    void closeEvent(QCloseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Puts back what a failed filter switch changed.
    class SwitchState;
    // No table open while an import replaces the files.
    class ImportPause;

    void buildWindow();
    void buildMenus();
    void FormCreate();
    void FormShow() override;
    void FormHide() override;
    void FormDestroy();
    void FormResize();
    void pnlFilterResize();
    void pnlButtonsResize();
    // The minimum track size holds only while the window is active.
    void applySizeLimits();
    void setListWidth(int width);
    // The view of tblAdre as the filter switch leaves it.
    void showFilterState(bool on);
    void createRelatedTables();
    void showLabel(int key);
    // At the end: stores a pending note and description; for one the table
    // refuses, asks whether to end all the same. False: the run goes on.
    bool settlePendingEdits();

    data::Table *m_tblAdre = nullptr;
    data::DataSource *m_dsAdre = nullptr;
    QTimer *m_Timer1 = nullptr;
    bool m_GotoBusy = false;
    std::unique_ptr<TSplitControl> m_Splitter;
    int m_ButtonRowWidth = 200;

    std::unique_ptr<TfrmNotes> m_frmNotes;
    // Made when first searched; the window uses the index, so it goes first.
    std::unique_ptr<search::IndexKeeper> m_searchIndex;
    std::unique_ptr<TfrmSuche> m_frmSuche;
    data::Table *m_tblStud = nullptr;
    data::Table *m_tblBand = nullptr;
    data::Table *m_tblLabe = nullptr;
    data::Table *m_Table = nullptr;
    QPointer<TfrmDispText> m_frmDispText;
    QPointer<TfrmDispBild> m_frmDispBild;

    QFrame *m_Bevel1 = nullptr;
    QWidget *m_pnlLinks = nullptr;
    QWidget *m_pnlFilter = nullptr;
    QGroupBox *m_gbFilter = nullptr;
    QToolButton *m_pbFilterOn = nullptr;
    QToolButton *m_pbFilterOff = nullptr;
    QToolButton *m_pbFilterDef = nullptr;
    QButtonGroup *m_filterGroup = nullptr;
    controls::Lamp *m_imgFilterOn = nullptr;
    controls::Lamp *m_imgFilterOff = nullptr;
    QLabel *m_Label1 = nullptr;
    QLabel *m_lblAnzahl = nullptr;
    QLabel *m_Label3 = nullptr;
    QLineEdit *m_editGotoKey = nullptr;
    controls::DbGrid *m_gridAdre = nullptr;
    QFrame *m_pnlHSplit = nullptr;
    QWidget *m_pnlRechts = nullptr;
    QWidget *m_pnlAdresse = nullptr;
    richtext::DbRichText *m_DBWPRichTextMain = nullptr;
    QWidget *m_pnlButtons = nullptr;
    QPushButton *m_pbInfos = nullptr;
    QPushButton *m_pbNotizen = nullptr;
    QPushButton *m_pbDrucken = nullptr;
    QPushButton *m_pbHilfe = nullptr;
    QPushButton *m_pbEnde = nullptr;
    QAction *m_mnpFilter = nullptr;
    QAction *m_mnpFilterOn = nullptr;
    QAction *m_mnpFilterOff = nullptr;
    QAction *m_mnpSuchen = nullptr;
    QAction *m_mnpDrucken = nullptr;
    QAction *m_mnpRaender = nullptr;
    QAction *m_mnpExportieren = nullptr;
    QAction *m_mnpImportieren = nullptr;
    QAction *m_mnpBeenden = nullptr;
    QAction *m_mnpInfo = nullptr;
};
