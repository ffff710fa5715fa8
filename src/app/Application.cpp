#include "Application.h"

#include "controls/ErrorBoundary.h"
#include "controls/Modal.h"
#include "data/ControlsDisabled.h"
#include "data/Table.h"

#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>
#include <cstdio>

TourbuchApplication::TourbuchApplication(int &argc, char **argv) : QApplication(argc, argv)
{
    // An error that surfaces in a destructor is shown once the action that
    // ran into it has finished, like any other; outside one, from the event
    // loop, never from within the destructor.
    data::setDeferredErrorHandler([](std::exception_ptr error) {
        if (controls::ErrorBoundary::running()) {
            controls::reportError(error);
            return;
        }
        QMetaObject::invokeMethod(
            qApp, [error] { controls::reportError(error); }, Qt::QueuedConnection);
    });
    // The program speaks German whatever the desktop's language is.
    if (!loadGermanTranslations())
        std::fprintf(stderr, "Qt-Übersetzungen (qtbase_de.qm) fehlen; Standarddialoge bleiben englisch.\n");
}

bool TourbuchApplication::loadGermanTranslations()
{
    auto *translator = new QTranslator(QCoreApplication::instance());
    if (!translator->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    QCoreApplication::installTranslator(translator);
    return true;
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
    // Each event is one action for the error box.
    const controls::ErrorBoundary action;
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        controls::reportError(std::current_exception());
        return false;
    }
}
