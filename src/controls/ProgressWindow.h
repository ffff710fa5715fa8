#pragma once
// The window of a long task: it appears once the task has run for half a
// second (a short one shows nothing), counts what is done, repaints while
// the task runs and stops it with "Abbrechen", Escape or closing. The task
// reports through progress::report; a stop reaches it as progress::Cancelled.

#include "common/Progress.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QString>
#include <memory>

class QWidget;

namespace controls {

class ProgressDialog;

class ProgressWindow final : public progress::Watcher {
public:
    // `title` says what runs, as "Speichern…"; the window belongs to `parent`.
    ProgressWindow(QWidget *parent, const QString &title);
    ~ProgressWindow() override;
    ProgressWindow(const ProgressWindow &) = delete;
    ProgressWindow &operator=(const ProgressWindow &) = delete;

    void report(const QString &thing, qint64 done, qint64 total) override;

    // How long a task runs before its window appears.
    static constexpr int delayMs = 500;
    // Tests that must see the window whatever the machine's speed show it at
    // the first report and let it take events at every report.
    static void showAtOnceForTests(bool atOnce);

private:
    void show();

    QPointer<QWidget> m_parent;
    QString m_title;
    QElapsedTimer m_clock;
    qint64 m_shownAt = -1; // ms on the clock of the window's last repaint
    std::unique_ptr<ProgressDialog> m_window;
    bool m_arrow = false; // the arrow cursor is pushed over the hourglass
    progress::Scope m_scope;
};

} // namespace controls
