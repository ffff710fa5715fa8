/*
 * Runs the search window as the user types. It holds a query field, a four-column result list and
 * a count line, all placed in the DetailWindow client panel. Each text change restarts a
 * single-shot timer; when it runs out, runSearch checks the query, has the index keeper prepare,
 * and either shows the hits or sets m_waiting, so that the keeper's stateChanged signal runs the
 * query again once the index is Ready. showHits fills the list, greying and labelling addresses
 * outside the main window's filter, and chooseCurrent passes the current row's id to the main
 * window's showAddress callback. A key filter lets Enter choose a result and lets the arrow and
 * page keys move the list while the field keeps the focus.
 */
#include "Suche.h"

#include "GotoSearch.h"
#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "search/Folding.h"
#include "search/IndexKeeper.h"

#include <QAccessible>
#include <QFontMetrics>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QShortcut>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>

namespace {

// Column indexes used for texts, tooltips, header widths and the snippet delegate; their order
// must match the header labels set in the constructor.
enum Column { NameColumn, PlaceColumn, FoundColumn, SnippetColumn };
// Item data roles start at Qt::UserRole so they never collide with Qt's own roles; IdRole and
// OutsideRole live on the name column, the two bold roles on the snippet column, where
// SnippetDelegate reads them.
enum Role { IdRole = Qt::UserRole, OutsideRole, BoldStartRole, BoldLengthRole };

// Frame settings handed to DetailWindow; the stay-on-top field points at Globals::SearchOnTop, the
// same flag hideSteps writes back under the section "SUCHE".
DetailWindow::Frame searchFrame()
{
    DetailWindow::Frame f{};
    f.section = "SUCHE";
    f.stayOnTop = &Globals::SearchOnTop;
    f.defaultPlacement = QRect(652, 9, 620, 400); // beside the main window
    f.minimumTrackSize = QSize(420, 240);
    f.helpContext = 10;
    f.clientBorder = 6;
    f.checkBoxAt = QPoint(12, 15);
    return f;
}

// The snippet with the hit in bold.
class SnippetDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    // The style draws the cell with the text removed, then the text is drawn as three runs (before
    // the hit, the hit, after it), only the middle one bold, each starting where the previous one
    // ended. Example: "Hamburg Hafen" with start 8 and length 5 gives "Hamburg ", a bold "Hafen"
    // and an empty tail.
    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        QStyleOptionViewItem plain = option;
        initStyleOption(&plain, index);
        const QString text = plain.text;
        // Without clearing, the style would paint the whole text under the runs drawn below.
        plain.text.clear();
        QApplication::style()->drawControl(QStyle::CE_ItemViewItem, &plain, painter, plain.widget);

        // An item without the bold roles reads 0 for both, so the parts are empty, empty and the
        // whole text, which draws it plain.
        const qsizetype start = index.data(BoldStartRole).toLongLong();
        const qsizetype length = index.data(BoldLengthRole).toLongLong();
        const QString parts[] = {text.left(start), text.mid(start, length), text.mid(start + length)};
        // A 4 px inset on each side; the clip keeps a long snippet inside its cell.
        QRect area = option.rect.adjusted(4, 0, -4, 0);
        painter->save();
        painter->setClipRect(area);
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Pen colour follows the enabled state and the selection: highlighted text on a selected
        // row, normal text otherwise.
        painter->setPen(
            plain.palette.color(option.state.testFlag(QStyle::State_Enabled) ? QPalette::Normal : QPalette::Disabled,
                                selected ? QPalette::HighlightedText : QPalette::Text));
        // A foreground brush, such as the grey of rows outside the filter, replaces the pen only
        // on unselected rows, so a selected row keeps the highlight text colour.
        if (const QVariant brush = index.data(Qt::ForegroundRole); brush.isValid() && !selected)
            painter->setPen(brush.value<QBrush>().color());
        for (int i = 0; i < 3; ++i) {
            QFont font = option.font;
            font.setBold(i == 1);
            painter->setFont(font);
            const QFontMetrics metrics(font);
            painter->drawText(area, Qt::AlignVCenter | Qt::AlignLeft | Qt::TextSingleLine, parts[i]);
            // Each run is measured in its own font, so the wider bold hit pushes the tail right by
            // exactly its width.
            area.setLeft(area.left() + metrics.horizontalAdvance(parts[i]));
        }
        painter->restore();
    }
};

} // namespace

TfrmSuche::TfrmSuche(search::IndexKeeper &index, MainWindow mainWindow)
    : DetailWindow(searchFrame(), "frmSuche"),
      m_index(index),
      m_main(std::move(mainWindow))
{
    setWindowTitle(QStringLiteral("Suchen"));

    auto *row = new QWidget(pnlClient());
    auto *rowLayout = new QHBoxLayout(row);
    rowLayout->setContentsMargins(0, 0, 0, 6);
    m_lblSuchen = new QLabel(QStringLiteral("&Suchen nach:"), row);
    m_lblSuchen->setObjectName(QStringLiteral("lblSuchen"));
    m_editSuchen = new QLineEdit(row);
    m_editSuchen->setObjectName(QStringLiteral("editSuchen"));
    m_editSuchen->setAccessibleName(QStringLiteral("Suchen nach"));
    m_editSuchen->setAccessibleDescription(
        QStringLiteral("Wörter aus Name, Anschrift, Beschreibung oder Notiz; die Ergebnisse erscheinen beim Tippen"));
    m_editSuchen->setClearButtonEnabled(true);
    // Qt's clear button has no name of its own; a screen reader would say nothing.
    for (auto *button : m_editSuchen->findChildren<QToolButton *>())
        button->setAccessibleName(QStringLiteral("Suchtext löschen"));
    // The filter routes Enter and the arrow and page keys typed in the field; see eventFilter.
    m_editSuchen->installEventFilter(this);
    m_lblSuchen->setBuddy(m_editSuchen);
    rowLayout->addWidget(m_lblSuchen);
    rowLayout->addWidget(m_editSuchen, 1);
    clientLayout()->addWidget(row);

    m_lvErgebnis = new QTreeWidget(pnlClient());
    m_lvErgebnis->setObjectName(QStringLiteral("lvErgebnis"));
    m_lvErgebnis->setAccessibleName(QStringLiteral("Gefundene Adressen"));
    m_lvErgebnis->setHeaderLabels(
        {QStringLiteral("Name"), QStringLiteral("Ort"), QStringLiteral("Gefunden in"), QStringLiteral("Textstelle")});
    m_lvErgebnis->setRootIsDecorated(false);
    m_lvErgebnis->setUniformRowHeights(true);
    m_lvErgebnis->setAllColumnsShowFocus(true);
    m_lvErgebnis->setSelectionMode(QAbstractItemView::SingleSelection);
    m_lvErgebnis->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_lvErgebnis->setItemDelegateForColumn(SnippetColumn, new SnippetDelegate(m_lvErgebnis));
    // "Name, Beschreibung" was cut short at a fixed width; the rare third
    // place and long towns are cut, and shown whole as tooltips.
    const QFontMetrics metrics(m_lvErgebnis->font());
    // Two average characters of slack on top of the measured text.
    const int padding = 2 * metrics.averageCharWidth();
    m_lvErgebnis->header()->resizeSection(NameColumn, 150);
    m_lvErgebnis->header()->resizeSection(PlaceColumn, 100);
    // The found column is sized to the text for a hit in both name and description, the
    // combination the comment above says must fit.
    m_lvErgebnis->header()->resizeSection(
        FoundColumn,
        metrics.horizontalAdvance(search::foundInText(search::FoundInName | search::FoundInDescription)) + padding);
    m_lvErgebnis->installEventFilter(this);
    // A double-click takes the same path as Enter.
    controls::guardedConnect(m_lvErgebnis, &QTreeWidget::itemDoubleClicked, this, [this] { chooseCurrent(); });
    clientLayout()->addWidget(m_lvErgebnis, 1);

    m_lblAnzahl = new QLabel(pnlClient());
    m_lblAnzahl->setObjectName(QStringLiteral("lblAnzahl"));
    m_lblAnzahl->setAccessibleName(QStringLiteral("Ergebnis der Suche"));
    m_lblAnzahl->setContentsMargins(0, 4, 0, 0);
    clientLayout()->addWidget(m_lblAnzahl);

    setFirstControl(m_editSuchen);
    setTabOrder(m_editSuchen, m_lvErgebnis);

    m_Timer = new QTimer(this);
    m_Timer->setObjectName(QStringLiteral("Timer"));
    // Single-shot with the typing pause as interval: each textChanged calls start() again, which
    // restarts the countdown, so one search runs after the user stops typing for that long.
    m_Timer->setSingleShot(true);
    m_Timer->setInterval(mainwin::TypingPauseMs);
    controls::guardedConnect(m_Timer, &QTimer::timeout, this, [this] { TimerTimer(); });
    controls::guardedConnect(m_editSuchen, &QLineEdit::textChanged, this, [this] { editSuchenChange(); });

    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    controls::guardedConnect(escape, &QShortcut::activated, this, [this] { close(); });

    // Progress ticks only update the count line, and only while a query waits; a switch to Ready
    // also runs the waiting query.
    controls::guardedConnect(&m_index, &search::IndexKeeper::progressChanged, this, [this] { showIndexState(); });
    controls::guardedConnect(&m_index, &search::IndexKeeper::stateChanged, this, [this] {
        showIndexState();
        if (m_waiting && m_index.state() == search::IndexKeeper::State::Ready)
            runSearch();
    });
}

void TfrmSuche::showSteps()
{
    // Preparing on show lets the index get ready before the first query; selecting all makes the
    // next keystroke replace the old query.
    m_index.prepare();
    m_editSuchen->setFocus();
    m_editSuchen->selectAll();
    if (!m_editSuchen->text().isEmpty())
        runSearch(); // the filter may have changed meanwhile
}

void TfrmSuche::hideSteps()
{
    // Stored as 1 or 0 under "SUCHE" each time the window hides.
    Globals::WriteSettingInt(QStringLiteral("SUCHE"), QStringLiteral("Immer im Vordergrund"),
                             Globals::SearchOnTop ? 1 : 0);
}

void TfrmSuche::editSuchenChange()
{
    // Restarting an active timer pushes its timeout back, so each keystroke postpones the search.
    m_Timer->start();
}

void TfrmSuche::TimerTimer()
{
    m_Timer->stop();
    runSearch();
}

void TfrmSuche::setCount(const QString &text)
{
    // Skipping an unchanged text avoids a NameChanged event, for example for progress ticks that
    // repeat the same percent.
    if (m_lblAnzahl->text() == text)
        return;
    m_lblAnzahl->setText(text);
    // Lets assistive technology notice that the result line changed, so the new count can be
    // announced.
    QAccessibleEvent changed(m_lblAnzahl, QAccessible::NameChanged);
    QAccessible::updateAccessibility(&changed);
}

void TfrmSuche::showIndexState()
{
    // Only Building and Failed write a message, and only while a query waits; other states leave
    // the count line to runSearch.
    switch (m_index.state()) {
    case search::IndexKeeper::State::Building:
        if (m_waiting)
            setCount(QStringLiteral("Der Suchindex wird aufgebaut … %1 %").arg(m_index.percent()));
        break;
    case search::IndexKeeper::State::Failed:
        if (m_waiting)
            setCount(QStringLiteral("Die Suche ist nicht möglich: %1").arg(m_index.failure()));
        break;
    default:
        break;
    }
}

// Stopping the timer first means a pending timeout cannot run the same query a second time;
// m_waiting is cleared and set again only by the branches that must wait for the index.
void TfrmSuche::runSearch()
{
    m_Timer->stop();
    const QString query = m_editSuchen->text();
    m_waiting = false;
    // A blank or all-space query clears both the list and the count line without touching the
    // index.
    if (query.trimmed().isEmpty()) {
        m_lvErgebnis->clear();
        setCount(QString());
        return;
    }
    // A query with no usable words, for example one of only two-letter words per the message,
    // shows an empty list with an explanation.
    if (search::queryWords(query).isEmpty()) {
        m_lvErgebnis->clear();
        setCount(QStringLiteral("Nichts gefunden: gesucht wird nach Wörtern ab drei Buchstaben."));
        return;
    }
    m_index.prepare();
    // While the index is not Ready, the query waits and the list is emptied so old results do not
    // stand beside the progress line.
    if (m_index.state() != search::IndexKeeper::State::Ready) {
        m_waiting = true;
        m_lvErgebnis->clear();
        showIndexState();
        return;
    }
    // The index is asked for at most ShownHits hits.
    const search::Hits hits = m_index.search(query, ShownHits);
    if (m_index.state() != search::IndexKeeper::State::Ready) { // the index failed and is being built again
        m_waiting = true;
        showIndexState();
        return;
    }
    showHits(hits);
    // A negative total means the search did not count all matches; showHits skipped the count
    // line, so it is filled here after the list is already visible.
    if (hits.total < 0) // the list first, then the count of all
        showCount(m_index.count(query), int(hits.hits.size()));
}

void TfrmSuche::showHits(const search::Hits &hits)
{
    // An unset filterOn callback counts as the filter being off.
    const bool filterOn = m_main.filterOn && m_main.filterOn();
    std::vector<bool> marks;
    if (filterOn) {
        std::vector<int> ids;
        for (const search::Hit &hit : hits.hits)
            ids.push_back(hit.id);
        // marks runs parallel to hits: marks[i] false means hit i lies outside the filter.
        marks = search::filterMarks(ids);
    }
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    m_lvErgebnis->clear();
    QList<QTreeWidgetItem *> items;
    // Items are built first and added in one call after the list is cleared.
    for (size_t i = 0; i < hits.hits.size(); ++i) {
        const search::Hit &hit = hits.hits[i];
        const bool outside = filterOn && !marks[i];
        auto *item = new QTreeWidgetItem;
        item->setText(NameColumn, outside ? QStringLiteral("%1 (nicht im Filter)").arg(hit.name) : hit.name);
        item->setText(PlaceColumn, hit.place);
        item->setText(FoundColumn, search::foundInText(hit.foundIn));
        item->setText(SnippetColumn, hit.snippet);
        // The columns may cut them off.
        item->setToolTip(PlaceColumn, hit.place);
        item->setToolTip(FoundColumn, item->text(FoundColumn));
        item->setToolTip(SnippetColumn, hit.snippet);
        item->setData(NameColumn, IdRole, hit.id);
        item->setData(NameColumn, OutsideRole, outside);
        item->setData(SnippetColumn, BoldStartRole, qlonglong(hit.boldStart));
        item->setData(SnippetColumn, BoldLengthRole, qlonglong(hit.boldLength));
        if (outside)
            for (int column = 0; column < 4; ++column)
                item->setForeground(column, grey);
        items << item;
    }
    m_lvErgebnis->addTopLevelItems(items);
    // The first row becomes current, so Enter right after typing chooses the best hit.
    if (!items.isEmpty())
        m_lvErgebnis->setCurrentItem(items.first());
    if (hits.total >= 0)
        showCount(hits.total, int(hits.hits.size()));
}

void TfrmSuche::showCount(int total, int shown)
{
    // Example: total 350 with 200 shown gives "350 Adressen gefunden, die besten 200 stehen in der
    // Liste"; a total within the shown count gives just the number.
    if (total == 0)
        setCount(QStringLiteral("Nichts gefunden"));
    else if (total == 1)
        setCount(QStringLiteral("1 Adresse gefunden"));
    else if (total > shown)
        setCount(QStringLiteral("%1 Adressen gefunden, die besten %2 stehen in der Liste").arg(total).arg(shown));
    else
        setCount(QStringLiteral("%1 Adressen gefunden").arg(total));
}

void TfrmSuche::chooseCurrent()
{
    // A choice made before the pause ran out is one from the new results.
    if (m_Timer->isActive())
        runSearch();
    const QTreeWidgetItem *item = m_lvErgebnis->currentItem();
    // No current row, or no showAddress callback, leaves the choice unhandled.
    if (!item || !m_main.showAddress)
        return;
    const bool outside = item->data(NameColumn, OutsideRole).toBool();
    m_main.showAddress(item->data(NameColumn, IdRole).toInt(), outside);
    if (outside) {
        // The filter is off now: nothing is outside it any more.
        const int row = m_lvErgebnis->indexOfTopLevelItem(m_lvErgebnis->currentItem());
        runSearch();
        if (QTreeWidgetItem *again = m_lvErgebnis->topLevelItem(row))
            m_lvErgebnis->setCurrentItem(again);
    }
}

bool TfrmSuche::eventFilter(QObject *watched, QEvent *event)
{
    // Only key presses in the field or the list are handled here; every other event goes to
    // DetailWindow.
    if (event->type() == QEvent::KeyPress && (watched == m_editSuchen || watched == m_lvErgebnis)) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter is consumed, so the field and the list never see it.
            controls::guarded([this] { chooseCurrent(); });
            return true;
        case Qt::Key_Up:
        case Qt::Key_Down:
        case Qt::Key_PageUp:
        case Qt::Key_PageDown:
            if (watched == m_editSuchen) {
                // The results move while typing goes on in the field.
                QKeyEvent copy(key->type(), key->key(), key->modifiers(), key->text());
                QCoreApplication::sendEvent(m_lvErgebnis, &copy);
                return true;
            }
            break;
        default:
            break;
        }
    }
    return DetailWindow::eventFilter(watched, event);
}
