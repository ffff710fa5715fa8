/*
 * Polls for the active modal widget, notes its class name in closed, and closes it.
 */
#pragma once
// Closes every modal dialog a key opens, noting its class.

#include <QApplication>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QWidget>

class ModalCloser : public QObject {
public:
    QStringList closed;
    ModalCloser()
    {
        // A zero interval fires on every event-loop pass, including inside a modal dialog's own
        // loop.
        m_timer.setInterval(0);
        connect(&m_timer, &QTimer::timeout, this, [this] {
            if (QWidget *modal = QApplication::activeModalWidget()) {
                closed << QString::fromLatin1(modal->metaObject()->className());
                modal->close();
            }
        });
        m_timer.start();
    }

private:
    QTimer m_timer;
};
