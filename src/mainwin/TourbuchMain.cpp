/*
 * Builds and runs the main address window: the address table and its data source, a left panel
 * with the filter buttons, the count and the go-to field above the address grid, a draggable bar,
 * and a right side with the description pane over a row of buttons placed by hand. The constructor
 * wires the table, builds the widgets and menus, then FormCreate opens the table and applies the
 * filter-off view. FormShow and FormHide read and write the window placement and the list width,
 * and the destructor hides the search window, destroys the notes window and runs FormDestroy. One
 * eventFilter sends mouse events on the bar to TSplitControl, key releases in the go-to field to a
 * restartable timer, and resizes of the hand-placed panels to their layout methods; a change of
 * the current record updates the buttons and emits currentAddressChanged.
 */
#include "TourbuchMain.h"

#include "GotoSearch.h"
#include "SplitControl.h"
#include "Suche.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "controls/ButtonPictures.h"
#include "controls/DbGrid.h"
#include "controls/ErrorBoundary.h"
#include "controls/HelpViewer.h"
#include "controls/Lamp.h"
#include "controls/MenuKeys.h"
#include "controls/WaitCursor.h"
#include "controls/WindowLook.h"
#include "data/ControlsDisabled.h"
#include "data/DataSource.h"
#include "detail/Info.h"
#include "detail/Notes.h"
#include "filter/Filter.h"
#include "richtext/DbRichText.h"
#include "search/IndexKeeper.h"

#include <QActionGroup>
#include <algorithm>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Settings section and key under which the placement and the list width are stored.
constexpr const char *MainSection = "HAUPTFENSTER";
constexpr const char *ListWidthKey = "Breite Verzeichnis";
// Serves as the default list width, the least width a drag may leave, the fallback for a bad
// stored value, and the width FormResize falls back to.
constexpr int StandardListWidth = 200;
constexpr int HelpContext = 2;

QString section()
{
    return QString::fromLatin1(MainSection);
}

// A panel whose children are placed by hand: reports its resizes.
QWidget *panel(QWidget *parent, const char *name)
{
    auto *w = new QWidget(parent);
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// No focus policy, so clicking a filter button leaves the keyboard focus where it was.
QToolButton *speedButton(QWidget *parent, const char *name, const QString &caption, QRect geometry)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(caption);
    b->setGeometry(geometry);
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

// Fixed height of 28; pnlButtonsResize centres the row by this height and later moves each button
// by hand.
QPushButton *rowButton(QWidget *parent, const char *name, const QString &caption, const QIcon &icon, int width)
{
    auto *b = new QPushButton(icon, caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->resize(width, 28);
    b->setAutoDefault(false);
    return b;
}

// Places a label with its natural size at a point; right-aligned text.
QLabel *label(QWidget *parent, const char *name, const QString &text, QPoint at, bool rightAligned)
{
    auto *l = new QLabel(text, parent);
    l->setObjectName(QString::fromLatin1(name));
    if (rightAligned)
        l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // Sized to its text before it is moved, as nothing lays these labels out.
    l->adjustSize();
    l->move(at);
    return l;
}

} // namespace

// The table and data source come first because buildWindow hands m_dsAdre to the grid and the
// description pane; FormCreate comes last because it reads the button widths that buildWindow
// sets.
TfrmMain::TfrmMain(QWidget *parent) : Form<QMainWindow>(parent)
{
    setObjectName(QStringLiteral("frmMain"));
    controls::applyBlackCaptions(*this);
    QPalette pal = palette();
    pal.setColor(QPalette::Text, Qt::black);
    setPalette(pal);
    setWindowIcon(QIcon(controls::pictures::programIcon(32)));

    m_tblAdre = new data::Table(this);
    m_tblAdre->setObjectName(QStringLiteral("tblAdre"));
    m_tblAdre->setDatabaseName(QStringLiteral("Tourbuch"));
    m_tblAdre->setTableName(QStringLiteral("ADRE"));
    m_tblAdre->setIndexName(QStringLiteral("AD_ID"));
    m_tblAdre->setAfterOpen([](data::Table &t) { data::DisableFieldTranslation(t); });
    // A stored description is found at once.
    m_tblAdre->setAfterPost([this](data::Table &t) {
        if (m_searchIndex)
            m_searchIndex->addressStored(t.fieldByName(QStringLiteral("ADRE_ID")).asInteger());
    });
    m_dsAdre = new data::DataSource(this);
    m_dsAdre->setObjectName(QStringLiteral("dsAdre"));
    m_dsAdre->setDataSet(m_tblAdre);
    createRelatedTables();

    m_Timer1 = new QTimer(this);
    m_Timer1->setObjectName(QStringLiteral("Timer1"));
    // Not single-shot: Timer1Timer stops it itself, and editGotoKeyKeyUp restarts it on each key
    // release.
    m_Timer1->setInterval(mainwin::TypingPauseMs);
    controls::guardedConnect(m_Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });

    buildWindow();
    // Menus after the window: buildMenus clears the shortcut of m_pbHilfe, which must exist by
    // then.
    buildMenus();
    resize(658, 430);

    FormCreate();
}

TfrmMain::~TfrmMain()
{
    // A destructor must not throw: a failure here (a read-only settings file)
    // is shown like any other error.
    // The search window keeps its place and style on hiding.
    if (m_frmSuche && m_frmSuche->isVisible())
        controls::guarded([this] { m_frmSuche->hide(); });
    // The search window is destroyed before the notes window and FormDestroy, which closes the
    // table.
    m_frmSuche.reset();
    destroyNotesWindow();
    controls::guarded([this] { FormDestroy(); });
}

void TfrmMain::buildWindow()
{
    auto *central = new QWidget(this);
    auto *column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_Bevel1 = new QFrame(central);
    m_Bevel1->setObjectName(QStringLiteral("Bevel1"));
    m_Bevel1->setFrameStyle(QFrame::HLine | QFrame::Sunken);
    m_Bevel1->setFixedHeight(2);
    column->addWidget(m_Bevel1);

    auto *body = new QWidget(central);
    auto *row = new QHBoxLayout(body);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    column->addWidget(body, 1);

    // --- the list side ---
    m_pnlLinks = panel(body, "pnlLinks");
    auto *links = new QVBoxLayout(m_pnlLinks);
    links->setContentsMargins(4, 4, 4, 4);
    links->setSpacing(0);

    m_pnlFilter = panel(m_pnlLinks, "pnlFilter");
    // Fixed height, which applySizeLimits adds to the least window height.
    m_pnlFilter->setFixedHeight(141);
    // Its resizes reach pnlFilterResize through eventFilter.
    m_pnlFilter->installEventFilter(this);
    links->addWidget(m_pnlFilter);

    m_gbFilter = new QGroupBox(QStringLiteral(" Filter "), m_pnlFilter);
    m_gbFilter->setObjectName(QStringLiteral("gbFilter"));
    m_gbFilter->setGeometry(0, 0, 192, 65);
    m_pbFilterOn = speedButton(m_gbFilter, "pbFilterOn", QStringLiteral("Ein"), QRect(10, 24, 35, 25));
    m_pbFilterOff = speedButton(m_gbFilter, "pbFilterOff", QStringLiteral("Aus"), QRect(46, 24, 35, 25));
    m_pbFilterOn->setCheckable(true);
    m_pbFilterOff->setCheckable(true);
    m_pbFilterOff->setChecked(true);
    // An exclusive pair: a click on the button already down keeps it down
    // and still runs its handler, which re-applies the view.
    m_filterGroup = new QButtonGroup(this);
    m_filterGroup->setExclusive(true);
    m_filterGroup->addButton(m_pbFilterOn, 1);
    m_filterGroup->addButton(m_pbFilterOff, 2);
    controls::guardedConnect(m_pbFilterOn, &QToolButton::clicked, this, [this] { pbFilterOnClick(); });
    controls::guardedConnect(m_pbFilterOff, &QToolButton::clicked, this, [this] { pbFilterOffClick(); });
    // Two lamps share one place; only one is visible at a time, and the green one starts hidden to
    // match the filter starting off.
    m_imgFilterOn = new controls::Lamp(QColor(0, 200, 0), m_gbFilter);
    m_imgFilterOn->setObjectName(QStringLiteral("imgFilterOn"));
    m_imgFilterOn->setGeometry(88, 28, 17, 17);
    m_imgFilterOff = new controls::Lamp(QColor(230, 0, 0), m_gbFilter);
    m_imgFilterOff->setObjectName(QStringLiteral("imgFilterOff"));
    m_imgFilterOff->setGeometry(88, 28, 17, 17);
    m_imgFilterOn->hide();
    m_pbFilterDef = speedButton(m_gbFilter, "pbFilterDef", QStringLiteral("Ändern"), QRect(114, 26, 66, 25));
    controls::guardedConnect(m_pbFilterDef, &QToolButton::clicked, this, [this] { pbFilterDefClick(); });

    m_Label1 = label(m_pnlFilter, "Label1", QStringLiteral("Anzeige:"), QPoint(10, 78), true);
    m_lblAnzahl = label(m_pnlFilter, "lblAnzahl", QStringLiteral("0 von 0"), QPoint(68, 78), false);
    QFont bold = font();
    bold.setBold(true);
    m_lblAnzahl->setFont(bold);
    // Measured again, as the bold text is wider than the plain one the label was sized for.
    m_lblAnzahl->adjustSize();
    m_Label3 = label(m_pnlFilter, "Label3", QStringLiteral("Gehe zu:"), QPoint(8, 106), true);
    m_editGotoKey = new QLineEdit(m_pnlFilter);
    m_editGotoKey->setObjectName(QStringLiteral("editGotoKey"));
    // The width set here is replaced on each resize of the panel, which stretches the field to its
    // right edge.
    m_editGotoKey->setGeometry(69, 102, 123, 24);
    m_editGotoKey->installEventFilter(this);
    m_Label3->setBuddy(m_editGotoKey);

    m_gridAdre = new controls::DbGrid(m_dsAdre, QStringLiteral("ADRE_NAME"), QStringLiteral("Name"), 60, m_pnlLinks);
    m_gridAdre->setObjectName(QStringLiteral("gridAdre"));
    links->addWidget(m_gridAdre, 1);
    row->addWidget(m_pnlLinks);

    // --- the splitter bar ---
    m_pnlHSplit = new QFrame(body);
    m_pnlHSplit->setObjectName(QStringLiteral("pnlHSplit"));
    m_pnlHSplit->setFrameStyle(QFrame::Panel | QFrame::Raised);
    m_pnlHSplit->setLineWidth(1);
    // Fixed at 5 px; FormResize and applySizeLimits count this width.
    m_pnlHSplit->setFixedWidth(5);
    m_pnlHSplit->setCursor(Qt::SplitHCursor);
    // The filter takes the bar's mouse events for dragging and consumes them.
    m_pnlHSplit->installEventFilter(this);
    row->addWidget(m_pnlHSplit);

    // --- the address side ---
    m_pnlRechts = panel(body, "pnlRechts");
    auto *rechts = new QVBoxLayout(m_pnlRechts);
    rechts->setContentsMargins(0, 0, 0, 0);
    rechts->setSpacing(0);
    m_pnlAdresse = panel(m_pnlRechts, "pnlAdresse");
    auto *adresse = new QVBoxLayout(m_pnlAdresse);
    adresse->setContentsMargins(4, 4, 4, 4);
    m_DBWPRichTextMain = new richtext::DbRichText(m_pnlAdresse);
    m_DBWPRichTextMain->setObjectName(QStringLiteral("DBWPRichTextMain"));
    m_DBWPRichTextMain->setFrameStyle(QFrame::Box | QFrame::Plain);
    m_DBWPRichTextMain->setLineWidth(1);
    m_DBWPRichTextMain->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_DBWPRichTextMain->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The description wraps at the pane, whatever its page width.
    m_DBWPRichTextMain->setLineWrapMode(QTextEdit::WidgetWidth);
    m_DBWPRichTextMain->setTabChangesFocus(false);
    m_DBWPRichTextMain->setOverwriteMode(false);
    m_DBWPRichTextMain->setDataSource(m_dsAdre);
    m_DBWPRichTextMain->setDataField(QStringLiteral("ADRE_MEMO"));
    adresse->addWidget(m_DBWPRichTextMain);
    rechts->addWidget(m_pnlAdresse, 1);

    m_pnlButtons = panel(m_pnlRechts, "pnlButtons");
    // Fixed height of 41; the buttons inside are centred in it by pnlButtonsResize.
    m_pnlButtons->setFixedHeight(41);
    m_pnlButtons->installEventFilter(this);
    m_pbInfos = rowButton(m_pnlButtons, "pbInfos", QStringLiteral("&Infos"), controls::pictures::info(), 70);
    m_pbNotizen = rowButton(m_pnlButtons, "pbNotizen", QStringLiteral("&Notizen"), controls::pictures::notes(), 80);
    m_pbDrucken = rowButton(m_pnlButtons, "pbDrucken", QStringLiteral("D&rucken"), controls::pictures::print(), 80);
    m_pbHilfe = rowButton(m_pnlButtons, "pbHilfe", QStringLiteral("&Hilfe"), controls::pictures::help(), 70);
    m_pbEnde = rowButton(m_pnlButtons, "pbEnde", QStringLiteral("&Ende"), controls::pictures::exit(), 70);
    // Not tab stops, but a click may focus them.
    m_pbInfos->setFocusPolicy(Qt::ClickFocus);
    m_pbDrucken->setFocusPolicy(Qt::ClickFocus);
    // Hidden from the start; dsAdreDataChange shows it when the current record has an address.
    m_pbDrucken->hide();
    controls::guardedConnect(m_pbInfos, &QPushButton::clicked, this, [this] { pbInfosClick(); });
    controls::guardedConnect(m_pbNotizen, &QPushButton::clicked, this, [this] { pbNotizenClick(); });
    controls::guardedConnect(m_pbDrucken, &QPushButton::clicked, this, [this] { pbDruckenClick(); });
    controls::guardedConnect(m_pbHilfe, &QPushButton::clicked, this, [this] { pbHilfeClick(); });
    controls::guardedConnect(m_pbEnde, &QPushButton::clicked, this, [this] { pbEndeClick(); });
    rechts->addWidget(m_pnlButtons);
    row->addWidget(m_pnlRechts, 1);

    setCentralWidget(central);
    // A first width before the window is shown; FormShow replaces it with the stored one.
    setListWidth(StandardListWidth);

    // Only these take the focus by Tab, in this order.
    m_gridAdre->setFocusPolicy(Qt::StrongFocus);
    setTabOrder(m_gridAdre, m_editGotoKey);
    setTabOrder(m_editGotoKey, m_DBWPRichTextMain);
    setTabOrder(m_DBWPRichTextMain, m_pbNotizen);
    setTabOrder(m_pbNotizen, m_pbHilfe);
    setTabOrder(m_pbHilfe, m_pbEnde);
    // The last pair closes the cycle, so Tab from the end button returns to the grid.
    setTabOrder(m_pbEnde, m_gridAdre);

    // What a screen reader says: what each control is for, and the lit lamp
    // whether the filter is on.
    m_pbFilterOn->setAccessibleName(QStringLiteral("Filter ein"));
    m_pbFilterOff->setAccessibleName(QStringLiteral("Filter aus"));
    m_pbFilterDef->setAccessibleName(QStringLiteral("Filter ändern"));
    m_imgFilterOn->setAccessibleName(QStringLiteral("Filter ist ein"));
    m_imgFilterOff->setAccessibleName(QStringLiteral("Filter ist aus"));
    m_lblAnzahl->setAccessibleDescription(QStringLiteral("Anzahl der angezeigten Adressen"));
    m_editGotoKey->setAccessibleName(QStringLiteral("Gehe zu"));
    m_gridAdre->setAccessibleName(QStringLiteral("Adressen"));
    m_DBWPRichTextMain->setAccessibleName(QStringLiteral("Beschreibung der Adresse"));

    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    controls::guardedConnect(f1, &QShortcut::activated, this, [this] { pbHilfeClick(); });

    // Each change of the current record or a field reaches dsAdreDataChange.
    controls::guardedConnect(m_dsAdre, &data::DataSource::dataChange, this,
                             [this](const data::Field *field) { dsAdreDataChange(field); });
}

void TfrmMain::buildMenus()
{
    QMenu *mnhDatei = menuBar()->addMenu(QStringLiteral("&Datei"));
    mnhDatei->setObjectName(QStringLiteral("mnhDatei"));
    // Adds one named menu entry and connects it to a member handler taken by pointer.
    auto item = [this](QMenu *menu, const char *name, const QString &caption, const QKeySequence &shortcut,
                       void (TfrmMain::*handler)()) {
        QAction *a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        a->setShortcut(shortcut);
        controls::guardedConnect(a, &QAction::triggered, this, [this, handler] { (this->*handler)(); });
        return a;
    };
    m_mnpFilter = item(mnhDatei, "mnpFilter", QStringLiteral("&Filter definieren"), QKeySequence(Qt::CTRL | Qt::Key_F),
                       &TfrmMain::mnpFilterClick);
    m_mnpFilterOn = item(mnhDatei, "mnpFilterOn", QStringLiteral("Filter &ein"), QKeySequence(Qt::CTRL | Qt::Key_E),
                         &TfrmMain::mnpFilterOnClick);
    m_mnpFilterOff = item(mnhDatei, "mnpFilterOff", QStringLiteral("Filter &aus"), QKeySequence(Qt::CTRL | Qt::Key_A),
                          &TfrmMain::mnpFilterOffClick);
    // One check mark between the two.
    auto *checks = new QActionGroup(this);
    checks->setExclusive(true);
    // Made checkable and grouped after creation, so exactly one of the two shows a check mark.
    for (QAction *a : {m_mnpFilterOn, m_mnpFilterOff}) {
        a->setCheckable(true);
        checks->addAction(a);
    }
    m_mnpFilterOff->setChecked(true);
    mnhDatei->addSeparator()->setObjectName(QStringLiteral("N3"));
    m_mnpSuchen = item(mnhDatei, "mnpSuchen", QStringLiteral("&Suchen..."),
                       QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), &TfrmMain::mnpSuchenClick);
    // F3 as in the file managers and browsers: search from wherever the focus is.
    m_mnpSuchen->setShortcuts({QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F), QKeySequence(Qt::Key_F3)});
    mnhDatei->addSeparator()->setObjectName(QStringLiteral("N2"));
    m_mnpDrucken = item(mnhDatei, "mnpDrucken", QStringLiteral("&Drucken"), QKeySequence(Qt::CTRL | Qt::Key_P),
                        &TfrmMain::mnpDruckenClick);
    m_mnpRaender = item(mnhDatei, "mnpRaender", QStringLiteral("Ränder"), QKeySequence(), &TfrmMain::mnpRaenderClick);
    mnhDatei->addSeparator()->setObjectName(QStringLiteral("N4"));
    m_mnpExportieren = item(mnhDatei, "mnpExportieren", QStringLiteral("Daten e&xportieren..."), QKeySequence(),
                            &TfrmMain::mnpExportierenClick);
    m_mnpImportieren = item(mnhDatei, "mnpImportieren", QStringLiteral("Daten &importieren..."), QKeySequence(),
                            &TfrmMain::mnpImportierenClick);
    mnhDatei->addSeparator()->setObjectName(QStringLiteral("N1"));
    m_mnpBeenden = item(mnhDatei, "mnpBeenden", QStringLiteral("&Beenden"), QKeySequence(Qt::CTRL | Qt::Key_X),
                        &TfrmMain::mnpBeendenClick);

    QMenu *mnhHilfe = menuBar()->addMenu(QStringLiteral("&Hilfe"));
    mnhHilfe->setObjectName(QStringLiteral("mnhHilfe"));
    m_mnpInfo = item(mnhHilfe, "mnpInfo", QStringLiteral("&Info"), QKeySequence(), &TfrmMain::mnpInfoClick);

    // The menu's keys win over the go-to field, the list and the text pane,
    // and Alt+H opens the menu "Hilfe", not the button of that name.
    new controls::MenuKeysFirst(this, menuBar());
    // The mnemonic in "&Hilfe" gives the button Alt+H; clearing it leaves that key to the menu.
    m_pbHilfe->setShortcut(QKeySequence());
}

// --- lifecycle

void TfrmMain::FormCreate()
{
    m_Timer1->stop();
    m_GotoBusy = false;
    m_Splitter = std::make_unique<TSplitControl>(this);
    Globals::LoadSettings();
    // The list fetches its names once, for the view the window starts with.
    data::ControlsDisabled detached(*m_tblAdre);
    m_tblAdre->open();
    m_tblAdre->setIndexName(QStringLiteral("AD_ID"));
    // No range is set yet, so this counts every address.
    Globals::AddressTotal = m_tblAdre->recordCount();
    // Five button widths plus six gaps of 6 px, as pnlButtonsResize places them: one before the
    // first button and one after each of the five. Example: 70+80+80+70+70 = 370, plus 36 gives
    // 406. The hidden buttons are counted too.
    m_ButtonRowWidth = m_pbInfos->width() + m_pbDrucken->width() + m_pbNotizen->width() + m_pbHilfe->width()
                       + m_pbEnde->width() + 36;
    m_mnpFilterOff->setChecked(true);
    m_pbFilterOff->setChecked(true);
    // Both checks are set before the handler runs, so menu and buttons agree with the view it
    // applies.
    pbFilterOffClick();
    // A list that cannot be read stops the start.
    detached.release();
}

void TfrmMain::FormShow()
{
    setWindowTitle(QStringLiteral("%1 5.0").arg(QString::fromLatin1(Startup::ApplicationTitle)));
    Globals::LoadWindowPlacement(section(), this, 12, 9, 634, 342);
    // Any integer may stand in the file: a width beyond the window's own
    // would leave nothing else visible and overflow the painting.
    const int listWidth = Globals::ReadSettingInt(section(), QString::fromLatin1(ListWidthKey), StandardListWidth);
    // Example: a stored 5000 in a 658 px window falls back to 200; a negative value does too.
    setListWidth(listWidth >= 0 && listWidth <= width() ? listWidth : StandardListWidth);
    m_editGotoKey->setFocus();
}

void TfrmMain::FormHide()
{
    Globals::SaveWindowPlacement(section(), this);
    // Stores the list's current width, which the drag may have changed.
    Globals::WriteSettingInt(section(), QString::fromLatin1(ListWidthKey), m_pnlLinks->width());
}

void TfrmMain::FormDestroy()
{
    m_Timer1->stop();
    // A description still being edited is stored, not dropped: closing the
    // table posts a modified record.
    m_tblAdre->close();
    Globals::SaveSettings();
}

void TfrmMain::setListWidth(int width)
{
    // Any integer may stand in the settings file.
    m_pnlLinks->setFixedWidth(std::clamp(width, 0, 1 << 16));
}


void TfrmMain::closeEvent(QCloseEvent *event)
{
    // Closing the main window ends the program, whatever else is open, but
    // never drops a text the user typed without asking.
    if (!settlePendingEdits()) {
        event->ignore();
        return;
    }
    event->accept();
    QMainWindow::closeEvent(event);
    // Quitting after the accept ends the event loop, so other open windows cannot keep the program
    // running.
    QCoreApplication::quit();
}

// --- sizes

void TfrmMain::resizeEvent(QResizeEvent *event)
{
    QMainWindow::resizeEvent(event);
    FormResize();
}

void TfrmMain::FormResize()
{
    // The layouts may not have placed the right side yet: reckon its width.
    const int rightWidth = width() - m_pnlLinks->width() - m_pnlHSplit->width();
    if (rightWidth < m_ButtonRowWidth && m_pnlLinks->width() > StandardListWidth)
        setListWidth(StandardListWidth);
}

void TfrmMain::pnlFilterResize()
{
    // Only the widths follow the panel; heights and positions stay as built.
    m_gbFilter->resize(m_pnlFilter->width(), m_gbFilter->height());
    m_editGotoKey->resize(m_pnlFilter->width() - m_editGotoKey->x(), m_editGotoKey->height());
}

void TfrmMain::pnlButtonsResize()
{
    const int borderOfAdresse = 4;
    // Example: height 41 with a 28 px button and a border of 4 gives (41-28+4)/2 = 8.
    const int top = (m_pnlButtons->height() - m_pbInfos->height() + borderOfAdresse) / 2;
    // Example: a 450 px panel and a row of 406 give (450-406)/2+6 = 28 for the first button.
    int left = (m_pnlButtons->width() - m_ButtonRowWidth) / 2 + 6;
    // Hidden buttons keep their place, so the others never move.
    for (QPushButton *b : {m_pbInfos, m_pbNotizen, m_pbDrucken, m_pbHilfe, m_pbEnde}) {
        b->move(left, top);
        left += b->width() + 6;
    }
}

void TfrmMain::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    // The size limits are recomputed each time the window gains or loses activation.
    if (event->type() == QEvent::ActivationChange)
        applySizeLimits();
}

void TfrmMain::applySizeLimits()
{
    // The minimum holds only while the window is active; inactive, it drops to 0 by 0.
    if (isActiveWindow()) {
        // The frame and caption lie outside the client area Qt limits; the
        // menu bar lies inside it.
        const int minWidth = m_pnlHSplit->width() + m_ButtonRowWidth + StandardListWidth;
        const int minHeight = menuBar()->sizeHint().height() + m_Bevel1->height() + m_pnlFilter->height() + 94;
        setMinimumSize(minWidth, minHeight);
    } else {
        setMinimumSize(0, 0);
    }
}

// --- the current address

void TfrmMain::dsAdreDataChange(const data::Field *)
{
    // Events before the table opens, or after it closes, change nothing.
    if (!m_tblAdre->active())
        return;
    const int adreRef = m_tblAdre->fieldByName(QStringLiteral("ADRE_REF")).asInteger();
    // An ADRE_REF of 0 counts as no address: notes, print and infos are then hidden.
    const bool hasAddress = adreRef != 0;
    m_pbNotizen->setVisible(hasAddress);
    emit currentAddressChanged(adreRef);
    m_pbDrucken->setVisible(hasAddress);
    bool related = false;
    if (hasAddress) {
        // Infos appears only when at least one of these three ids is set.
        for (const char *field : {"BAND_ID", "STUD_ID", "LABE_ID"})
            if (m_tblAdre->fieldByName(QString::fromLatin1(field)).asInteger() != 0) {
                related = true;
                break;
            }
    }
    m_pbInfos->setVisible(hasAddress && related);
}

// --- go-to search

void TfrmMain::editGotoKeyKeyUp()
{
    // Key releases while a go-to search runs are ignored, so its own event processing cannot
    // restart the timer.
    if (m_GotoBusy)
        return;
    m_Timer1->stop();
    // Pending events are handled between the stop and the restart.
    QCoreApplication::processEvents();
    m_Timer1->start();
}

void TfrmMain::Timer1Timer()
{
    // The busy flag returns to false when the method leaves, also by an exception.
    const QScopedValueRollback busy(m_GotoBusy, true);
    m_Timer1->stop();
    const controls::WaitCursor hourglass;
    const data::ControlsDisabled detached(*m_tblAdre);
    // The search gets the go-to text and whether the filter is off.
    mainwin::gotoSearch(*m_tblAdre, m_editGotoKey->text(), m_pbFilterOff->isChecked());
}

// --- splitter

void TfrmMain::pnlHSplitMouseDown(Qt::MouseButton button, Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers,
                                  bool doubleClick, int, int)
{
    // Only a plain left press with no other button, no modifier and no double click starts a drag;
    // the list may not go below 200, and 0 means no upper bound.
    if (button == Qt::LeftButton && buttons == Qt::LeftButton && modifiers == Qt::NoModifier && !doubleClick)
        m_Splitter->BeginTrack(m_pnlHSplit, m_pnlLinks, StandardListWidth, 0);
}

void TfrmMain::SplitterMouseMove(int x, int y)
{
    if (m_Splitter->IsTracking())
        m_Splitter->TrackTo(x, y);
}

void TfrmMain::SplitterMouseUp()
{
    // The drag ends where the mouse was last moved, whichever button rose.
    if (m_Splitter->IsTracking())
        m_Splitter->EndTrack();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event)
{
    // The bar's mouse events are consumed: returning true keeps them from any other handler.
    if (watched == m_pnlHSplit) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick: {
            const auto *e = static_cast<QMouseEvent *>(event);
            const QPoint p = e->position().toPoint();
            // Presses and double-clicks share one handler, which ignores double-clicks.
            pnlHSplitMouseDown(e->button(), e->buttons(), e->modifiers(), event->type() == QEvent::MouseButtonDblClick,
                               p.x(), p.y());
            return true;
        }
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent *>(event)->position().toPoint();
            SplitterMouseMove(p.x(), p.y());
            return true;
        }
        case QEvent::MouseButtonRelease:
            SplitterMouseUp();
            return true;
        default:
            break;
        }
    } else if (watched == m_editGotoKey && event->type() == QEvent::KeyRelease) {
        editGotoKeyKeyUp();
    } else if (watched == m_pnlFilter && event->type() == QEvent::Resize) {
        pnlFilterResize();
    } else if (watched == m_pnlButtons && event->type() == QEvent::Resize) {
        pnlButtonsResize();
    }
    return QMainWindow::eventFilter(watched, event);
}

// --- buttons and menu items

void TfrmMain::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}

void TfrmMain::pbEndeClick()
{
    close();
}

void TfrmMain::mnpBeendenClick()
{
    close();
}

void TfrmMain::mnpInfoClick()
{
    // Modal: the info dialog runs and is destroyed before the method returns.
    TfrmInfo info(this);
    info.exec();
}

// The windows behind these come with the filter definition, the output,
// the margins, the notes and the related records.
void TfrmMain::pbFilterDefClick()
{
    // OK means the definition changed and a run has marked the addresses.
    if (executeFilterDefinition(this) != QDialog::Accepted)
        return;
    // Checking the button first keeps the exclusive pair in step with the filter now being on.
    m_pbFilterOn->setChecked(true);
    pbFilterOnClick(); // re-reads the view, so the list shows the new marks
}

void TfrmMain::mnpFilterClick()
{
    // The menu entry takes the same path as the button, including the switch to the filter being
    // on.
    pbFilterDefClick();
}
