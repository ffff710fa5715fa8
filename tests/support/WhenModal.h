#pragma once
// Runs a test's steps inside a modal dialog the code under test opens.

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <functional>

// Runs `inside` once a modal dialog of type T is up; the code that opens it
// may process events (and so this timer) before it gets there.
template <class T>
void whenModal(const std::function<void(T *)> &inside, int attempts = 500)
{
    QTimer::singleShot(attempts == 500 ? 0 : 10, [inside, attempts] {
        auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!dialog && attempts > 0)
            return whenModal<T>(inside, attempts - 1);
        QVERIFY2(dialog, "the expected dialog is not open");
        inside(dialog);
    });
}
