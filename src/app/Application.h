#pragma once
#include <QApplication>

// The application object. Its one addition is the standard error box: an
// error that escapes an event handler is shown in a critical message box,
// the action is abandoned and the program goes on. Each event is one action
// of controls/ErrorBoundary.h, whose rules apply.
class TourbuchApplication : public QApplication {
    Q_OBJECT
public:
    TourbuchApplication(int &argc, char **argv);
    ~TourbuchApplication() override;

    const QString &title() const { return m_title; }
    // Also the title of the program's message boxes.
    void setTitle(const QString &title);

    bool notify(QObject *receiver, QEvent *event) override;

    // Qt's own German texts: the standard dialogs, the context menus of text
    // fields, the standard buttons. False when they are not installed; those
    // then stay English.
    static bool loadGermanTranslations();

private:
    QString m_title;
};
