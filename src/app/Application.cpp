#include "Application.h"

#include "IniFile.h"
#include "controls/Modal.h"
#include "data/DatabaseError.h"
#include "data/Table.h"

#include <QWidget>

TourbuchApplication::TourbuchApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // An error that surfaces in a destructor is shown once the handler that
    // ran into it has finished, like any other.
    data::setDeferredErrorHandler([](std::exception_ptr error) {
        QMetaObject::invokeMethod(
            qApp, [error] { showException(error); }, Qt::QueuedConnection);
    });
}

TourbuchApplication::~TourbuchApplication()
{
    data::setDeferredErrorHandler({});
}

void TourbuchApplication::setTitle(const QString &title)
{
    m_title = title;
    controls::Modal::setApplicationTitle(title);
}

bool TourbuchApplication::notify(QObject *receiver, QEvent *event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

bool TourbuchApplication::guarded(const std::function<void()> &action)
{
    try {
        action();
        return true;
    } catch (...) {
        showException(std::current_exception());
        return false;
    }
}

void TourbuchApplication::showException(std::exception_ptr error)
{
    QString text;
    try {
        std::rethrow_exception(error);
    } catch (const data::DatabaseError &e) {
        text = e.message();
    } catch (const SettingsWriteError &e) {
        text = e.message();
    } catch (const std::exception &e) {
        text = QString::fromLocal8Bit(e.what());
    } catch (...) {
        text = QStringLiteral("Unbekannter Fehler.");
    }
    controls::Modal::error(QApplication::activeWindow(), text);
}
