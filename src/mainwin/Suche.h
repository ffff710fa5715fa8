#pragma once
// The search window: finds addresses by any word of their name, address,
// description or note while the user types, and makes the chosen one the
// main window's current address. Like the notes window it stays open
// beside the main window.

#include "detail/DetailWindow.h"

#include <functional>

class QLabel;
class QLineEdit;
class QTimer;
class QTreeWidget;
class QTreeWidgetItem;

namespace search {
class IndexKeeper;
struct Hits;
} // namespace search

class TfrmSuche : public DetailWindow {
    Q_OBJECT
public:
    // What the window needs of the main window.
    struct MainWindow {
        std::function<bool()> filterOn;
        // Makes the address current; outside the filter, the filter is
        // switched off first.
        std::function<void(int adreId, bool outsideFilter)> showAddress;
    };

    TfrmSuche(search::IndexKeeper &index, MainWindow mainWindow);

    // Most hits the list shows; the count line tells of all.
    static constexpr int ShownHits = 200;

    void editSuchenChange();
    void TimerTimer();
    // Enter or a double-click on a result.
    void chooseCurrent();

protected:
    void showSteps() override;
    void hideSteps() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void runSearch();
    void showHits(const search::Hits &hits);
    void showCount(int total, int shown);
    void showIndexState();
    void setCount(const QString &text);

    search::IndexKeeper &m_index;
    MainWindow m_main;
    QLabel *m_lblSuchen = nullptr;
    QLineEdit *m_editSuchen = nullptr;
    QTreeWidget *m_lvErgebnis = nullptr;
    QLabel *m_lblAnzahl = nullptr;
    QTimer *m_Timer = nullptr;
    // The query waits for the index.
    bool m_waiting = false;
};
