// The program's message boxes carry the application's title, as the boxes
// of the platform do for an application's own messages.

#include "app/Application.h"
#include "app/Startup.h"
#include "controls/Modal.h"

#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {

// An object whose handler fails, as a table error would.
class Failing : public QObject {
public:
    bool event(QEvent *event) override
    {
        if (event->type() == QEvent::User)
            throw std::runtime_error("Tabelle ADRE: Datenträger voll");
        return QObject::event(event);
    }
};

} // namespace

class TestMessageBoxes : public QObject {
    Q_OBJECT

    // Runs `show` and returns the title and text of the box it opened.
    static QStringList boxOf(const std::function<void()> &show)
    {
        QStringList seen;
        QTimer::singleShot(0, [&seen] {
            auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
            if (!box)
                return;
            seen << box->windowTitle() << box->text();
            box->accept();
        });
        show();
        return seen;
    }

private slots:
    void initTestCase()
    {
        controls::Modal::setTestMode(false); // real boxes, closed by a timer
        auto *app = qobject_cast<TourbuchApplication *>(QCoreApplication::instance());
        QVERIFY(app);
        app->setTitle(QString::fromLatin1(Startup::ApplicationTitle)); // as the entry point does
    }

    void titles_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("text");
        QTest::newRow("information") << "information"
                                     << "Mind. ein Adresstyp muß ausgewählt werden";
        QTest::newRow("error") << "error"
                               << "I/O error 13";
        QTest::newRow("error escaping a handler") << "handler"
                                                  << "Tabelle ADRE: Datenträger voll";
    }
    void titles()
    {
        QFETCH(QString, kind);
        QFETCH(QString, text);
        Failing failing;
        const QStringList box = boxOf([&] {
            if (kind == QLatin1String("information"))
                controls::Modal::information(nullptr, text);
            else if (kind == QLatin1String("error"))
                controls::Modal::error(nullptr, text);
            else {
                QEvent event(QEvent::User);
                QCoreApplication::sendEvent(&failing, &event);
            }
        });
        QCOMPARE(box, (QStringList{QStringLiteral("JOX - Live-Veranstalter \"Orbenland\""), text}));
    }
};

int main(int argc, char **argv)
{
    TourbuchApplication app(argc, argv);
    TestMessageBoxes test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_messageboxes.moc"
