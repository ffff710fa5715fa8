// Long outputs show their progress window and can be stopped from it;
// short ones show none. A stopped save leaves the older file as it was, a
// stopped output leaves the main window as it was.

#include "Child.h"
#include "SecondReaders.h"
#include "TempProgramDir.h"
#include "WhenModal.h"
#include "app/Globals.h"
#include "common/Progress.h"
#include "controls/Modal.h"
#include "controls/ProgressWindow.h"
#include "data/Table.h"
#include "mainwin/TourbuchMain.h"
#include "output/Drucken.h"
#include "output/OutputDocument.h"
#include "output/PrePrint.h"
#include "richtext/DocumentFile.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTextDocument>
#include <QThread>
#include <QScopeGuard>
#include <QTimer>
#include <QToolButton>
#include <memory>

namespace {

// Returns an empty array when the file cannot be opened, so a missing file compares as empty
// instead of failing the test here.
QByteArray readAll(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Finds the progress window by its object name among the visible top-level widgets; null when none
// is visible, which the tests use to check that the window went away with its task.
QDialog *progressWindow()
{
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (widget->objectName() == QLatin1String("frmProgress") && widget->isVisible())
            return qobject_cast<QDialog *>(widget);
    return nullptr;
}

// Looks for the progress window while the task runs (the task lets the
// event loop run once its window is up) and, if asked, stops the task with
// a key on the control that has the focus.
class ProgressSpy : public QObject {
public:
    // Polls every 10 ms from the moment the spy is built. The timer only fires while an event loop
    // runs, so during a task it is the task's own event processing that lets the spy look. The
    // clock starts here too, so seenAfterMs counts from the spy's construction.
    explicit ProgressSpy(Qt::Key stopKey = Qt::Key_unknown) : m_stopKey(stopKey)
    {
        m_timer.setParent(this);
        m_timer.setInterval(10);
        // With the spy as context object, the connection ends when the spy is destroyed, so a late
        // tick cannot reach a dead object.
        QObject::connect(&m_timer, &QTimer::timeout, this, [this] { look(); });
        m_timer.start();
        m_clock.start();
    }

    // These fields hold what the last tick saw while the window was visible. They stay at their
    // defaults when the window never appeared.
    bool seen = false;
    // Set only on the first sighting, so it measures how late the window came, not how long it
    // stayed.
    qint64 seenAfterMs = -1; // since the spy began
    QString title;
    QString count;
    QString focused;
    QString focusedName;
    bool modal = false;

private:
    // Each tick re-reads the window, so title, count and focus reflect the latest report. The stop
    // key is pressed at most once, because it is reset to Key_unknown right after being sent.
    void look()
    {
        QDialog *window = progressWindow();
        if (!window)
            return;
        if (!seen)
            seenAfterMs = m_clock.elapsed();
        seen = true;
        title = window->windowTitle();
        modal = window->isModal();
        // The count label carries text such as "Seite 3 von 1.200", which the tests match by
        // prefix and suffix.
        count = child<QLabel>(window, "lblCount")->text();
        QWidget *focus = window->focusWidget();
        focused = focus ? focus->objectName() : QString();
        focusedName = focus ? focus->accessibleName() : QString();
        // The key goes to whichever control has the focus (the tests expect pbAbbrechen), and it
        // is sent only when a control has the focus. If no control has the focus, the press waits
        // for a later tick.
        if (m_stopKey != Qt::Key_unknown && focus) {
            QTest::keyClick(focus, m_stopKey);
            m_stopKey = Qt::Key_unknown;
        }
    }

    Qt::Key m_stopKey;
    QTimer m_timer;
    QElapsedTimer m_clock;
};

// The street number is i % 200, so i = 6000 gives "Hauptstraße 0". Every address has the same
// telephone number, which lets longSaveShowsProgress expect "65563" as the last word of the PDF.
output::Address address(int i)
{
    output::Address a;
    a.name = QStringLiteral("Kulturinitiative %1").arg(i);
    a.zus1 = QStringLiteral("Verein");
    a.str = QStringLiteral("Hauptstraße %1").arg(i % 200);
    a.land = QStringLiteral("D");
    a.plz = QStringLiteral("90402");
    a.ort = QStringLiteral("Nürnberg");
    a.tel1 = QStringLiteral("0911 65563");
    return a;
}

// The filter list of `count` addresses in the preview.
void fillPreview(TfrmPrePrint &preview, int count)
{
    std::vector<output::Address> addresses;
    for (int i = 0; i < count; ++i)
        addresses.push_back(address(i));
    preview.PreparePage(true);
    output::writeList(preview.writer(), output::Mode::List, addresses);
    preview.finishDocument();
}

// A list this long takes seconds to save as PDF: its window appears.
constexpr int longList = 6000;

} // namespace

class TestOutputProgress : public QObject {
    Q_OBJECT

private slots:
    // Modal's test mode is the one the tests drive below: file names come from setNextFileName,
    // and shown messages are collected for takeShown.
    void initTestCase() { controls::Modal::setTestMode(true); }
    // Pops every stacked override cursor, however many are left, so the next test does not start
    // with a busy cursor.
    void cleanup()
    {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
    }

    // The window alone: late, counting, keyboard-ready, and each way of
    // stopping it stops the task.
    void windowStopsTheTask_data()
    {
        // A key of Qt::Key_unknown means the spy never presses anything, so the task runs to its
        // end.
        QTest::addColumn<int>("key");
        QTest::newRow("Abbrechen by Space") << int(Qt::Key_Space);
        QTest::newRow("Escape") << int(Qt::Key_Escape);
        QTest::newRow("not stopped") << int(Qt::Key_unknown);
    }
    void windowStopsTheTask()
    {
        QFETCH(int, key);
        QWidget owner;
        // The spy is built before the window, so its clock also measures the window's delay.
        ProgressSpy spy{Qt::Key(key)};
        bool cancelled = false;
        int reported = 0;
        try {
            // The window lives inside the try block. When report throws, its destructor runs
            // before the catch, which is why progressWindow() is null at the check below.
            const controls::ProgressWindow progress(&owner, QStringLiteral("Speichern…"));
            // There are 60 reports 20 ms apart, about 1.2 s in all. That is longer than the
            // window's delay, so the window shows while reports keep coming.
            for (; reported < 60; ++reported) {
                // Once a stop key has been pressed, report throws progress::Cancelled. The total
                // of 1200 shows up grouped as "1.200" in the count label.
                progress::report(QStringLiteral("Seite"), reported + 1, 1200);
                QThread::msleep(20);
            }
        } catch (const progress::Cancelled &) {
            cancelled = true;
        }
        QVERIFY(spy.seen);
        QCOMPARE(spy.title, QStringLiteral("Speichern…"));
        QVERIFY(spy.modal);
        QVERIFY2(spy.count.startsWith(QStringLiteral("Seite ")) && spy.count.endsWith(QStringLiteral(" von 1.200")),
                 qPrintable(spy.count));
        QCOMPARE(spy.focused, QStringLiteral("pbAbbrechen"));
        QCOMPARE(spy.focusedName, QStringLiteral("Abbrechen"));
        // Cancelled exactly when a stop key was sent, and never on the unknown-key row.
        QCOMPARE(cancelled, key != Qt::Key_unknown);
        QVERIFY(!progressWindow()); // gone with the task
        // It appeared only after half a second, and the stop came at once.
        QVERIFY(spy.seenAfterMs >= controls::ProgressWindow::delayMs);
        // A stopped loop must end well before its last reports. This shows the stop took effect at
        // the next report rather than after the loop.
        if (cancelled)
            QVERIFY(reported < 59);
    }

    void windowIsAccessible()
    {
        QWidget owner;
        QDialog *seen = nullptr;
        // Fires 150 ms after the window's delay, while the report loop below is still processing
        // events (45 × 20 ms = 900 ms). A failing check inside only leaves the lambda, but the
        // failure is still recorded.
        QTimer::singleShot(controls::ProgressWindow::delayMs + 150, [&seen] {
            seen = progressWindow();
            if (!seen)
                return;
            QAccessibleInterface *window = QAccessible::queryAccessibleInterface(seen);
            QCOMPARE(window->role(), QAccessible::Dialog);
            QCOMPARE(window->text(QAccessible::Name), QStringLiteral("Ausgabe wird erstellt…"));
            // Every focusable control and every label must carry a non-empty accessible name. The
            // object name is printed for the one that lacks it.
            for (QWidget *control : seen->findChildren<QWidget *>())
                if (control->focusPolicy() != Qt::NoFocus || qobject_cast<QLabel *>(control))
                    QVERIFY2(!QAccessible::queryAccessibleInterface(control)->text(QAccessible::Name).isEmpty(),
                             qPrintable(control->objectName()));
        });
        const controls::ProgressWindow progress(&owner, QStringLiteral("Ausgabe wird erstellt…"));
        for (int i = 0; i < 45; ++i) {
            // A total of 0 means the count has no "von" part, as countText shows in
            // nobodyWatching.
            progress::report(QStringLiteral("Adresse"), i, 0);
            QThread::msleep(20);
        }
        QVERIFY(seen);
    }

    // Reporting without a window costs nothing and stops nothing.
    void nobodyWatching()
    {
        // No ProgressWindow exists, so nothing is watched. report must then return without
        // throwing.
        QVERIFY(!progress::watched());
        progress::report(QStringLiteral("Seite"), 1, 2);
        // Thousands are grouped with a dot, and a total of 0 leaves out the "von" part: 12345
        // becomes "Adresse 12.345".
        QCOMPARE(progress::countText(QStringLiteral("Adresse"), 12345, 0), QStringLiteral("Adresse 12.345"));
    }

    // --- saving from the preview

    void shortSaveShowsNothing()
    {
        TempProgramDir dir;
        TfrmPrePrint preview;
        // Twenty addresses save well within the delay, so the window must never appear.
        fillPreview(preview, 20);
        const QString path = dir.file(QStringLiteral("kurz.PDF"));
        ProgressSpy spy;
        controls::Modal::setNextFileName(path);
        // The save takes its file name from the one queued with setNextFileName instead of asking.
        child<richtext::RichTextToolBar>(preview, "WPToolBar1")->clickIcon(richtext::ToolIcon::Save);
        QVERIFY(!spy.seen);
        QVERIFY(readAll(path).startsWith("%PDF"));
        // No message box was raised during the save.
        QVERIFY(controls::Modal::takeShown().isEmpty());
    }

    void longSaveShowsProgress()
    {
        TempProgramDir dir;
        TfrmPrePrint preview;
        // 6000 addresses (longList) make the PDF save outlast the window's delay.
        fillPreview(preview, longList);
        const QString path = dir.file(QStringLiteral("lang.PDF"));
        ProgressSpy spy;
        controls::Modal::setNextFileName(path);
        child<richtext::RichTextToolBar>(preview, "WPToolBar1")->clickIcon(richtext::ToolIcon::Save);
        QVERIFY(spy.seen);
        QCOMPARE(spy.title, QStringLiteral("Speichern…"));
        QVERIFY(controls::Modal::takeShown().isEmpty());
        // The skip comes after the window checks, so those still count on machines without
        // pdftotext.
        if (!secondreaders::havePdfToText())
            QSKIP("pdftotext (poppler-utils) is not installed: the saved file cannot be read back");
        QString error;
        const QList<secondreaders::PdfWord> words = secondreaders::pdfWords(readAll(path), &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(!words.isEmpty());
        // The last word of the PDF is the last address's telephone number. This shows the whole
        // list was written, not just its beginning.
        QCOMPARE(words.last().text, QStringLiteral("65563"));
    }

    // Stopped half-way over an older file: the older bytes stay, and
    // nothing else is left in the folder.
    void stoppedSaveKeepsTheOldFile_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::newRow("PDF") << "liste.PDF";
        QTest::newRow("PDF, new file") << "neu.PDF";
    }
    void stoppedSaveKeepsTheOldFile()
    {
        QFETCH(QString, fileName);
        TempProgramDir dir;
        const QString path = dir.file(fileName);
        // This content is what a stopped save must leave byte for byte.
        const QByteArray old = "%PDF-1.4 the older file\n";
        // On the "neu" row no older file exists, so a stopped save must leave no file at all.
        const bool existed = !fileName.startsWith(QLatin1String("neu"));
        if (existed) {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        // Hidden files are listed too, so a temporary file left behind by the stopped save would
        // show up as a difference.
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        TfrmPrePrint preview;
        fillPreview(preview, longList);
        preview.show();
        const QString text = child<richtext::RichTextEditor>(preview, "WPRichText1")->toPlainText();
        // Space on the focused Abbrechen button stops the save.
        ProgressSpy spy(Qt::Key_Space);
        controls::Modal::setNextFileName(path);
        child<richtext::RichTextToolBar>(preview, "WPToolBar1")->clickIcon(richtext::ToolIcon::Save);
        QVERIFY(spy.seen);
        QVERIFY(controls::Modal::takeShown().isEmpty()); // a stop is no error
        QCOMPARE(QFile::exists(path), existed);
        if (existed)
            QCOMPARE(readAll(path), old);
        // The folder lists the same files as before: no partial or temporary file remains beside
        // the older one.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        // The document in the preview is untouched and can be saved again.
        QCOMPARE(child<richtext::RichTextEditor>(preview, "WPRichText1")->toPlainText(), text);
        // The Save button must not be left pressed after the stop.
        QVERIFY(!child<richtext::RichTextToolBar>(preview, "WPToolBar1")->button(richtext::ToolIcon::Save)->isDown());
    }

    // RTF, ODT and HTM of a very large document are written with their
    // window; stopped, the older file stays and nothing is left beside it.
    void largeTextSaves_data()
    {
        QTest::addColumn<QString>("fileName");
        QTest::addColumn<bool>("stop");
        QTest::addColumn<QByteArray>("begins");
        // Each file kind is paired with the bytes its written file must start with.
        const QList<std::pair<const char *, QByteArray>> kinds = {
            {"gross.RTF", "{\\rtf1"}, {"gross.ODT", "PK"}, {"gross.HTM", "<!DOCTYPE"}};
        for (const auto &[name, begins] : kinds) {
            // Each kind gets two rows: one run to the end and one stopped.
            QTest::addRow("%s", name) << QString::fromLatin1(name) << false << begins;
            QTest::addRow("%s, stopped", name) << QString::fromLatin1(name) << true << begins;
        }
    }
    void largeTextSaves()
    {
        QFETCH(QString, fileName);
        QFETCH(bool, stop);
        QFETCH(QByteArray, begins);
        TempProgramDir dir;
        const QString path = dir.file(fileName);
        const QByteArray old = "the older file\n";
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(old);
        }
        const QStringList before = QDir(dir.path()).entryList(QDir::Files | QDir::Hidden);
        QTextDocument document;
        QStringList lines;
        // 40000 lines, so the last one, "Kulturinitiative 39999", shows that a completed save
        // wrote everything.
        for (int i = 0; i < 40000; ++i)
            lines << QStringLiteral("Kulturinitiative %1\tNürnberg\t0911 65563").arg(i);
        document.setPlainText(lines.join(QLatin1Char('\n')));
        // However fast the machine, the window must be there to be stopped.
        controls::ProgressWindow::showAtOnceForTests(true);
        const auto delayBack = qScopeGuard([] { controls::ProgressWindow::showAtOnceForTests(false); });
        QWidget owner;
        ProgressSpy spy{stop ? Qt::Key_Space : Qt::Key_unknown};
        bool cancelled = false;
        try {
            const controls::ProgressWindow progress(&owner, QStringLiteral("Speichern…"));
            // The format follows the file name, and the rows' begins column checks each format's
            // leading bytes.
            richtext::saveDocument(document, path);
        } catch (const progress::Cancelled &) {
            cancelled = true;
        }
        QVERIFY(spy.seen);
        // The count label uses "Absatz" or "Absätze", depending on the count.
        QVERIFY2(spy.count.startsWith(QStringLiteral("Absatz")) || spy.count.startsWith(QStringLiteral("Absätze")),
                 qPrintable(spy.count));
        QCOMPARE(cancelled, stop);
        QVERIFY(!progressWindow());
        // In both outcomes the file names are the same: a completed save replaced the older file
        // under its own name, and a stopped one left nothing extra.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), before);
        const QByteArray bytes = readAll(path);
        if (stop)
            QCOMPARE(bytes, old);
        else
            QVERIFY2(bytes.startsWith(begins) && bytes.contains("Kulturinitiative 39999"), bytes.left(40).constData());
    }

    // --- the output from the main window

    // Both lists of many addresses, run to their end or stopped.
    void longOutputFromTheMainWindow_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<bool>("stop");
        // rb3 is the list, rb4 the mail-merge list. Only the list is also run with a stop.
        QTest::newRow("Liste") << "rb3" << false;
        QTest::newRow("Serienbrief") << "rb4" << false;
        QTest::newRow("Liste, stopped") << "rb3" << true;
    }
    void longOutputFromTheMainWindow()
    {
        QFETCH(QString, button);
        QFETCH(bool, stop);
        Globals::resetProgramState();
        TempProgramDir dir;
        dir.createAllTables();
        Globals::ProgramDir = dir.path();
        // Enough addresses that building the list takes its time.
        dir.exec(QStringLiteral("ADRE"),
                 {QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 39999) "
                                 "INSERT INTO ADRE (ADRE_ID, ADRE_REF, ADRE_NAME, ADRE_ZUS1, ADRE_STR, ADRE_LAND, "
                                 "ADRE_PLZ, ADRE_ORT, ADRE_TEL1, ADRE_SEL) SELECT i, i, 'Bühne ' || i, 'Verein', "
                                 "'Weg ' || i, 'D', '90402', 'Nürnberg', '0911 ' || i, 1 FROM n")});
        auto w = std::make_unique<TfrmMain>();
        w->show();
        QApplication::processEvents();
        QVERIFY(!child<QToolButton>(*w, "pbFilterOn")->isChecked());
        // The current address's name is kept so a stopped run can be checked to leave the same
        // record current.
        const QString before = w->tblAdre().fieldByName(QStringLiteral("ADRE_NAME")).asString();

        bool previewShown = false;
        QStringList lines;
        // The preview handler is registered inside the dialog handler, before pbDrucken is
        // clicked. It is therefore ready when the preview opens modally from that click.
        whenModal<TfrmPrint>([&previewShown, &lines, button](TfrmPrint *dialog) {
            child<QRadioButton>(dialog, button.toLatin1().constData())->click();
            whenModal<TfrmPrePrint>([&previewShown, &lines](TfrmPrePrint *preview) {
                previewShown = true;
                // toPlainText may return the text with '\n' line breaks instead of paragraph
                // separators. In that case the split yields one element, which is split again
                // below.
                lines = child<richtext::RichTextEditor>(preview, "WPRichText1")
                            ->toPlainText()
                            .split(QChar::ParagraphSeparator);
                preview->close();
            });
            child<QPushButton>(dialog, "pbDrucken")->click();
        });
        // On a fast machine the list may be done within the delay; the window
        // must still be seen to be tested here.
        controls::ProgressWindow::showAtOnceForTests(true);
        const auto delayBack = qScopeGuard([] { controls::ProgressWindow::showAtOnceForTests(false); });
        // Escape stops the output through the progress window.
        ProgressSpy spy{stop ? Qt::Key_Escape : Qt::Key_unknown};
        w->pbDruckenClick();
        QVERIFY(spy.seen);
        QCOMPARE(spy.title, QStringLiteral("Ausgabe wird erstellt…"));
        QVERIFY2(spy.count.startsWith(QStringLiteral("Adresse ")), qPrintable(spy.count));
        if (!stop) {
            // Every address once, in order, and the header before them.
            QVERIFY(previewShown);
            if (lines.size() == 1)
                lines = lines[0].split(QLatin1Char('\n'));
            // 40001 lines: the header, then the 40000 addresses.
            QCOMPARE(lines.size(), 40001);
            QVERIFY(lines[1].startsWith(QStringLiteral("Bühne 0")));
            QVERIFY(lines[40000].startsWith(QStringLiteral("Bühne 39999")));
            // A completed list leaves the filter switched on.
            QVERIFY(child<QToolButton>(*w, "pbFilterOn")->isChecked());
            return;
        }
        // Stopped: no preview, the filter off again, the same address current, no box.
        QVERIFY(!previewShown);
        QVERIFY(!child<QToolButton>(*w, "pbFilterOn")->isChecked());
        QCOMPARE(w->tblAdre().fieldByName(QStringLiteral("ADRE_NAME")).asString(), before);
        QVERIFY(controls::Modal::takeShown().isEmpty());
        QVERIFY(!QApplication::activeModalWidget());
        w.reset();
    }
};

QTEST_MAIN(TestOutputProgress)
#include "tst_outputprogress.moc"
