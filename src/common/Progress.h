#pragma once
// How a long task tells how far it has come, without knowing who watches:
// a window, nobody (a short task, the command-line tools), or a test. The
// watcher of the running task may stop it by throwing Cancelled out of
// report(); the task then leaves everything as it was before it began.

#include <QString>

namespace progress {

// The user stopped the task. Not an error, so no std::exception: the
// handlers of errors let it pass, and nothing is shown for it.
class Cancelled {};

class Watcher {
public:
    virtual ~Watcher() = default;
    // `thing` is what is counted, in German singular ("Seite", "Adresse");
    // `total` 0 when not known. Called often: a watcher must keep it cheap.
    virtual void report(const QString &thing, qint64 done, qint64 total) = 0;
};

// Makes the watcher the one of the tasks run on this thread while it lives.
class Scope {
public:
    explicit Scope(Watcher &watcher);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    Watcher *m_outer;
};

// Whether anybody watches; reporting costs nothing when nobody does.
bool watched();
// Tells the watcher of this thread, if any, how far the task has come.
// Throws Cancelled when the user stopped it.
void report(const QString &thing, qint64 done, qint64 total);

// How far the task is, as a window shows it: "Seite 3 von 1.122"; a step
// without a count (`done` < 0) shows only what is done ("Tabellen schreiben").
QString countText(const QString &thing, qint64 done, qint64 total);

} // namespace progress
