/*
 * Builds the two-list chooser from a CategoryDialogConfig. Two tables read the same category table
 * through its SEL index, one filtered to SEL 0 and one to SEL 1, and each is shown in a one-column
 * grid, so every record with SEL 0 or 1 appears in exactly one list. The constructor opens both
 * tables before the grids exist, and the destructor closes them. The buttons, a double-click and
 * Enter all go through selectOne and unselectOne, which edit the SEL field of the current record,
 * post it at once, refresh the other view and put its cursor on the moved entry. OK needs at least
 * one chosen entry and returns 1 only after a move, while Cancel returns 2.
 */
#include "SetCategory.h"

#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "controls/DbGrid.h"
#include "controls/HelpViewer.h"
#include "controls/Modal.h"
#include "controls/WaitCursor.h"
#include "data/ControlsDisabled.h"
#include "data/DataSource.h"
#include "data/Table.h"

#include <QApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <utility>

namespace {

// Topic number passed to the help viewer by pbHilfeClick, for the F1 shortcut and the Hilfe button
// alike.
const int HelpContext = 2;

} // namespace

CategoryDialog::CategoryDialog(const CategoryDialogConfig &config, QWidget *parent)
    : Form<QDialog>(parent),
      tblAll(new data::Table(this)),
      dsAll(new data::DataSource(this)),
      tblSel(new data::Table(this)),
      dsSel(new data::DataSource(this)),
      Label1(new QLabel(QStringLiteral("Nicht anzeigen:"), this)),
      Label2(new QLabel(QStringLiteral("Anzeigen:"), this)),
      gridAll(nullptr),
      gridSel(nullptr),
      pbSelOne(new QPushButton(QStringLiteral(">"), this)),
      pbSelAll(new QPushButton(QStringLiteral(">>"), this)),
      pbUnselAll(new QPushButton(QStringLiteral("<<"), this)),
      pbUnselOne(new QPushButton(QStringLiteral("<"), this)),
      pbHilfe(new QPushButton(QStringLiteral("&Hilfe"), this)),
      pbOk(new QPushButton(QStringLiteral("Ok"), this)),
      m_config(config)
{
    setWindowTitle(m_config.caption);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    // The height is the same for every category; only the width comes from the config, 494 by
    // default and 500 for LOKA.
    setFixedSize(m_config.clientWidth, 285);

    // Both views read one table in the order of the SEL index, whose keys are passed below as
    // (SEL, ID) pairs.
    for (data::Table *t : {tblAll, tblSel}) {
        t->setTableName(m_config.table);
        t->setIndexName(m_config.selIndex);
        t->setAfterOpen(data::DisableFieldTranslation);
    }
    // The two record filters split the table: SEL 0 rows belong to the left view, SEL 1 rows to
    // the right, so a row whose SEL is changed and posted belongs to the other view.
    tblAll->setFilter(m_config.selField + QStringLiteral(" = 0"));
    tblAll->setFiltered(true);
    tblSel->setFilter(m_config.selField + QStringLiteral(" = 1"));
    tblSel->setFiltered(true);
    dsAll->setDataSet(tblAll);
    dsSel->setDataSet(tblSel);
    // The tables are configured before they are opened, and opened before the grids that show them
    // are built.
    FormCreate();

    gridAll = new controls::DbGrid(dsAll, m_config.nameField, QString(), 22, this);
    gridSel = new controls::DbGrid(dsSel, m_config.nameField, QString(), 22, this);
    const std::pair<QObject *, const char *> names[] = {
        {tblAll, "tblAll"},     {dsAll, "dsAll"},       {tblSel, "tblSel"},         {dsSel, "dsSel"},
        {Label1, "Label1"},     {Label2, "Label2"},     {gridAll, "gridAll"},       {gridSel, "gridSel"},
        {pbSelOne, "pbSelOne"}, {pbSelAll, "pbSelAll"}, {pbUnselAll, "pbUnselAll"}, {pbUnselOne, "pbUnselOne"},
        {pbHilfe, "pbHilfe"},   {pbOk, "pbOk"}};
    for (const auto &[object, name] : names)
        object->setObjectName(QString::fromLatin1(name));
    for (controls::DbGrid *grid : {gridAll, gridSel}) {
        grid->horizontalHeader()->hide();
        // The names fit the list's width: no sideways scrolling.
        grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
        grid->setShowGrid(false);
        grid->setWordWrap(false);
        // The dialog watches both grids so that eventFilter sees Enter before the default button
        // does.
        grid->installEventFilter(this);
    }

    Label1->move(14, m_config.headingTop);
    Label2->move(302, m_config.headingTop);
    gridAll->setAccessibleName(QStringLiteral("Nicht anzeigen"));
    gridSel->setAccessibleName(QStringLiteral("Anzeigen"));
    gridAll->setGeometry(8, m_config.gridTop, 192, 185);
    gridSel->setGeometry(294, m_config.gridTop, 192, 185);
    const std::pair<QPushButton *, QString> moves[] = {{pbSelOne, m_config.hintSelOne},
                                                       {pbSelAll, m_config.hintSelAll},
                                                       {pbUnselAll, m_config.hintUnselAll},
                                                       {pbUnselOne, m_config.hintUnselOne}};
    int i = 0;
    // buttonTops is read in the order of this array, index 0 for ">", 1 for ">>", 2 for "<<" and 3
    // for "<"; with the default values the buttons stand at 74, 103, 133 and 162.
    for (const auto &[button, hint] : moves) {
        button->setGeometry(m_config.buttonLeft, m_config.buttonTops[i++], 75, 25);
        button->setToolTip(hint);
        button->setAccessibleName(hint); // the caption is only an arrow
        // Enter on a focused button presses it, not "Ok".
        button->setAutoDefault(true);
    }
    pbHilfe->setGeometry(294, 241, 86, 28);
    pbHilfe->setAutoDefault(true);
    pbOk->setGeometry(400, 241, 86, 28);
    pbOk->setToolTip(QStringLiteral("Änderungen akzeptieren und Fenster schließen"));
    // Enter that is not taken by a grid or by an auto-default button presses Ok, and so still goes
    // through the empty-list check in pbOkClick.
    pbOk->setDefault(true);

    controls::guardedConnect(pbSelOne, &QPushButton::clicked, this, &CategoryDialog::pbSelOneClick);
    controls::guardedConnect(pbSelAll, &QPushButton::clicked, this, &CategoryDialog::pbSelAllClick);
    controls::guardedConnect(pbUnselAll, &QPushButton::clicked, this, &CategoryDialog::pbUnselAllClick);
    controls::guardedConnect(pbUnselOne, &QPushButton::clicked, this, &CategoryDialog::pbUnselOneClick);
    controls::guardedConnect(pbHilfe, &QPushButton::clicked, this, &CategoryDialog::pbHilfeClick);
    controls::guardedConnect(pbOk, &QPushButton::clicked, this, &CategoryDialog::pbOkClick);
    // A double-click on an entry moves it to the other list, like Enter.
    controls::guardedConnect(gridAll, &QAbstractItemView::doubleClicked, this, &CategoryDialog::pbSelOneClick);
    controls::guardedConnect(gridSel, &QAbstractItemView::doubleClicked, this, &CategoryDialog::pbUnselOneClick);
    controls::guardedConnect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
                             &CategoryDialog::pbHilfeClick);

    // Each list, then the buttons that move out of it.
    setTabOrder(gridAll, pbSelOne);
    setTabOrder(pbSelOne, pbSelAll);
    setTabOrder(pbSelAll, pbUnselAll);
    setTabOrder(pbUnselAll, pbUnselOne);
    setTabOrder(pbUnselOne, gridSel);
    setTabOrder(gridSel, pbHilfe);
    setTabOrder(pbHilfe, pbOk);
    // Focus starts in the left list, so the first Enter moves its current entry.
    gridAll->setFocus();
}

CategoryDialog::~CategoryDialog()
{
    FormDestroy();
}

void CategoryDialog::FormCreate()
{
    tblAll->open();
    tblSel->open();
    // Changed starts false each time the views are opened; only a successful move sets it, and
    // pbOkClick turns it into the result code.
    Changed = false;
}

void CategoryDialog::FormDestroy()
{
    // Never throws out of a destructor: a failing close only loses nothing,
    // every move was posted when it was made.
    try {
        // The views are closed in the reverse order of opening.
        tblSel->close();
        tblAll->close();
    } catch (...) {
    }
}


void CategoryDialog::FormShow()
{
    // Restores the placement stored under this category's section; the fallback is position 40,40
    // with the current frame size.
    Globals::LoadWindowPlacement(m_config.section, this, 40, 40, frameGeometry().width(), frameGeometry().height());
}

void CategoryDialog::FormHide()
{
    // Saved under the same section, so each category dialog keeps its own place.
    Globals::SaveWindowPlacement(m_config.section, this);
}

void CategoryDialog::reject()
{
    // Returns 2 whatever Changed says, so the caller cannot tell a cancel after moves from one
    // without moves.
    done(2);
}

bool CategoryDialog::eventFilter(QObject *watched, QEvent *event)
{
    // Enter on an entry moves it; it does not press "Ok".
    if (event->type() == QEvent::KeyPress && (watched == gridAll || watched == gridSel)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            controls::guarded([this, watched] {
                if (watched == gridAll)
                    pbSelOneClick();
                else
                    pbUnselOneClick();
            });
            // Returning true consumes the key, so neither the grid nor the default button Ok acts
            // on it.
            return true;
        }
    }
    return Form<QDialog>::eventFilter(watched, event);
}

int CategoryDialog::idOf(data::Table *table) const
{
    // Reads the ID of the view's current record; every caller takes 0 as "no entry", which is how
    // an empty list shows here.
    return table->fieldByName(m_config.idField).asInteger();
}

namespace {

// A move is one click the user repeats at will: a change the table keeps
// for a busy file would hold the list on this entry and be stored later
// behind the user's back, so it is dropped.
void postOrDrop(data::Table &table)
{
    try {
        table.post();
    } catch (const data::DatabaseError &e) {
        // cancel() drops the pending edit so the view does not stay in edit state on this record;
        // the error is then rethrown in its dropped form.
        table.cancel();
        throw e.dropped();
    }
}

} // namespace

bool CategoryDialog::selectOne()
{
    const int id = idOf(tblAll);
    // ID 0 means there is nothing to move: no write happens, and the caller is told so by false.
    if (id == 0)
        return false;
    tblAll->edit();
    tblAll->fieldByName(m_config.selField).setAsInteger(1);
    postOrDrop(*tblAll);
    // After the post the record belongs to the right view; findNearest on (0, id) leaves the left
    // cursor at the entry nearest the moved one in index order.
    tblAll->findNearest({0, id});
    // The right view must be refreshed to see the newly posted SEL 1 row before findKey can put
    // its cursor on the moved entry.
    tblSel->refresh();
    tblSel->findKey({1, id});
    Changed = true;
    return true;
}

bool CategoryDialog::unselectOne()
{
    // Mirror of selectOne, with the two views swapped and SEL set back to 0.
    const int id = idOf(tblSel);
    if (id == 0)
        return false;
    tblSel->edit();
    tblSel->fieldByName(m_config.selField).setAsInteger(0);
    postOrDrop(*tblSel);
    tblSel->findNearest({1, id});
    tblAll->refresh();
    tblAll->findKey({0, id});
    Changed = true;
    return true;
}

void CategoryDialog::pbSelOneClick()
{
    selectOne();
}

void CategoryDialog::pbUnselOneClick()
{
    unselectOne();
}

void CategoryDialog::pbSelAllClick()
{
    controls::WaitCursor wait;
    // The controls of both views stay detached for the whole loop, so the grids do not repaint
    // after every single move.
    data::ControlsDisabled all(*tblAll);
    data::ControlsDisabled sel(*tblSel);
    // Each pass moves the current entry and goes back to the first one, so the loop ends when the
    // left list reads ID 0; a failing post throws out of the loop, and the entries moved before it
    // stay moved.
    while (idOf(tblAll) > 0) {
        selectOne();
        tblAll->first();
    }
}

void CategoryDialog::pbUnselAllClick()
{
    controls::WaitCursor wait;
    data::ControlsDisabled sel(*tblSel);
    data::ControlsDisabled all(*tblAll);
    while (idOf(tblSel) > 0) {
        unselectOne();
        tblSel->first();
    }
}

void CategoryDialog::pbOkClick()
{
    // With nothing chosen the message shows and the dialog stays open, so OK never ends with an
    // empty right list.
    if (idOf(tblSel) == 0) {
        controls::Modal::information(this, m_config.emptyMessage);
        return;
    }
    // 1 after any move in this session: moving one entry right and back again still gives 1.
    done(Changed ? 1 : 2);
}

void CategoryDialog::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}
