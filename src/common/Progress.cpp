/*
 * Keeps one watcher pointer per thread. A Scope installs its watcher and restores the previous one
 * on destruction, so nested scopes stack and reports reach the innermost watcher; with no watcher,
 * reports cost nothing.
 */
#include "Progress.h"

#include <QLocale>

namespace progress {

namespace {
Watcher *&current()
{
    thread_local Watcher *watcher = nullptr;
    return watcher;
}
} // namespace

Scope::Scope(Watcher &watcher) : m_outer(current())
{
    current() = &watcher;
}

Scope::~Scope()
{
    current() = m_outer;
}

bool watched()
{
    return current() != nullptr;
}

void report(const QString &thing, qint64 done, qint64 total)
{
    if (Watcher *watcher = current())
        watcher->report(thing, done, total);
}

QString countText(const QString &thing, qint64 done, qint64 total)
{
    // A negative done gives the thing alone. A total of 0 drops "von", for example "Seite 3".
    // Numbers use German grouping, so 1122 shows as "1.122".
    if (done < 0)
        return thing;
    const QLocale german(QLocale::German, QLocale::Germany);
    if (total > 0)
        return QStringLiteral("%1 %2 von %3").arg(thing, german.toString(done), german.toString(total));
    return QStringLiteral("%1 %2").arg(thing, german.toString(done));
}

} // namespace progress
