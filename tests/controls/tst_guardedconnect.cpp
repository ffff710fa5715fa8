// The error boundary on its own: what a failing slot shows, how many boxes
// one action shows, and what code that undoes gets to see.

#include "ShownErrors.h"
#include "common/AppError.h"
#include "controls/ErrorBoundary.h"
#include "controls/Modal.h"

#include <QApplication>
#include <QDialog>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

class Sender : public QObject {
    Q_OBJECT
signals:
    void fired(int value, const QString &text);
};

class Receiver : public QObject {
    Q_OBJECT
public:
    int lastValue = 0;
    int calls = 0;
    // Takes fewer arguments than the signal has, as Qt allows.
    void takeValue(int value)
    {
        ++calls;
        lastValue = value;
        if (value < 0)
            throw AppError(QStringLiteral("Der Wert %1 ist zu klein.").arg(value));
    }
};

} // namespace

class TestGuardedConnect : public QObject {
    Q_OBJECT

private slots:
    void init() { controls::Modal::setTestMode(true); }

    void slotError_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("shown");
        QTest::newRow("the program's own error") << "app"
                                                 << "Die Tabelle \"ADRE\" ist gesperrt.";
        QTest::newRow("a library's error") << "std"
                                           << "bad thing";
        QTest::newRow("anything else") << "other"
                                       << "Unbekannter Fehler.";
    }

    // A failing slot shows its message once; the signal's sender goes on.
    void slotError()
    {
        QFETCH(QString, kind);
        QFETCH(QString, shown);
        Sender sender;
        QObject context;
        int after = 0;
        controls::guardedConnect(&sender, &Sender::fired, &context, [&](int, const QString &text) {
            if (kind == QLatin1String("app"))
                throw AppError(text);
            if (kind == QLatin1String("std"))
                throw std::runtime_error(text.toStdString());
            throw 42;
        });
        QObject::connect(&sender, &Sender::fired, &context, [&] { ++after; });
        emit sender.fired(1, shown);
        QCOMPARE(shownErrors(), QStringList{shown});
        QCOMPARE(after, 1);
    }

    // A member function with fewer parameters than the signal gets the
    // leading arguments; the context object is the one called.
    void memberSlot()
    {
        Sender sender;
        Receiver receiver;
        controls::guardedConnect(&sender, &Sender::fired, &receiver, &Receiver::takeValue);
        emit sender.fired(7, QString());
        QCOMPARE(receiver.lastValue, 7);
        QCOMPARE(shownErrors(), QStringList());
        emit sender.fired(-1, QString());
        QCOMPARE(shownErrors(), QStringList{QStringLiteral("Der Wert -1 ist zu klein.")});
        QCOMPARE(receiver.calls, 2);
    }

    // Within one action the first error is the cause: one box, shown when
    // the action ends, and the action knows it failed.
    void oneBoxPerAction()
    {
        Sender sender;
        QObject context;
        controls::guardedConnect(&sender, &Sender::fired, &context,
                                 [](int value) { throw AppError(QStringLiteral("Fehler %1").arg(value)); });
        QStringList duringAction;
        const bool ok = controls::guarded([&] {
            emit sender.fired(1, QString());
            emit sender.fired(2, QString());
            duringAction = shownErrors();
            throw AppError(QStringLiteral("Fehler 3"));
        });
        QVERIFY(!ok);
        QCOMPARE(duringAction, QStringList());
        QCOMPARE(shownErrors(), QStringList{QStringLiteral("Fehler 1")});
        QVERIFY(controls::guarded([] {}));
        QCOMPARE(shownErrors(), QStringList());
    }

    // A modal dialog opened by an action runs actions of its own: their
    // errors show while it is open, not when the opening action ends.
    void modalLoopHasItsOwnActions()
    {
        QStringList whileOpen;
        controls::guarded([&] {
            QDialog dialog;
            QTimer::singleShot(0, &dialog,
                               [&] { controls::guarded([] { throw AppError(QStringLiteral("im Dialog")); }); });
            QTimer::singleShot(0, &dialog, [&] {
                whileOpen = shownErrors();
                dialog.accept();
            });
            dialog.exec();
        });
        QCOMPARE(whileOpen, QStringList{QStringLiteral("im Dialog")});
        QCOMPARE(shownErrors(), QStringList());
    }

    // Code that undoes what it changed sees the error of a slot it set off;
    // one it does not take goes on to the action, unless an error of its own
    // is already on the way.
    void slotErrorsForUndo_data()
    {
        QTest::addColumn<QString>("then");
        QTest::addColumn<QStringList>("shown");
        QTest::newRow("rethrown and handled") << "rethrow" << QStringList{QStringLiteral("Liste")};
        QTest::newRow("not taken") << "leave" << QStringList{QStringLiteral("Liste")};
        QTest::newRow("another error on its way") << "throw" << QStringList{QStringLiteral("Ursache")};
    }
    void slotErrorsForUndo()
    {
        QFETCH(QString, then);
        QFETCH(QStringList, shown);
        Sender sender;
        QObject context;
        controls::guardedConnect(&sender, &Sender::fired, &context, [] { throw AppError(QStringLiteral("Liste")); });
        bool undone = false;
        controls::guarded([&] {
            controls::SlotErrors errors;
            emit sender.fired(0, QString());
            if (then == QLatin1String("rethrow")) {
                try {
                    errors.rethrow();
                } catch (const AppError &) {
                    undone = true;
                    throw;
                }
            } else if (then == QLatin1String("throw")) {
                throw AppError(QStringLiteral("Ursache"));
            }
        });
        QCOMPARE(undone, then == QLatin1String("rethrow"));
        QCOMPARE(shownErrors(), shown);
    }

    // Outside any action (a test calling a function directly) an error is
    // shown at once.
    void outsideAnAction()
    {
        QVERIFY(!controls::ErrorBoundary::running());
        controls::reportError(std::make_exception_ptr(AppError(QStringLiteral("sofort"))));
        QCOMPARE(shownErrors(), QStringList{QStringLiteral("sofort")});
    }
};

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    TestGuardedConnect test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_guardedconnect.moc"
