// The notes window with the main window over real table files: a note is
// offered for every address, stored only once typed into, and never lost.

#include "Child.h"
#include "DetailFixture.h"

#include "controls/DbGrid.h"
#include "detail/Notes.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"
#include "richtext/RichTextToolBar.h"

#include <QCheckBox>
#include <QTemporaryDir>
#include <QFile>
#include <QPrinterInfo>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <QTextStream>
#include <QProcess>
#include <QStandardPaths>
#include <sqlite3.h>

using namespace fixture;

// Each test builds the main window itself, mostly through openNotes, and cleanup destroys it. That
// destruction is also one of the moments a pending note is stored.
class TestNotes : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;
    std::unique_ptr<TfrmMain> main;

    // A negative id leaves the list wherever the new main window starts. Q_ASSERT is used rather
    // than QVERIFY, since QVERIFY returns without a value and cannot appear in a function
    // returning a pointer.
    TfrmNotes *openNotes(int addressId)
    {
        main = std::make_unique<TfrmMain>();
        main->show();
        if (addressId >= 0)
            main->tblAdre().findKey({addressId});
        child<QPushButton>(main, "pbNotizen")->click();
        TfrmNotes *notes = main->frmNotes();
        Q_ASSERT(notes);
        return notes;
    }
    // Types as the user does: into the focused editor.
    static void type(TfrmNotes *notes, const QString &text)
    {
        // A failed check here returns only from this helper; the test is still marked failed, but
        // the caller goes on.
        QVERIFY(waitActive(notes));
        child<richtext::DbRichText>(notes, "DBWPRichText1")->setFocus();
        // The keys must reach the editor itself, or the note would not count as typed into.
        QCOMPARE(QApplication::focusWidget(), child<richtext::DbRichText>(notes, "DBWPRichText1"));
        QTest::keyClicks(QApplication::focusWidget(), text);
    }
    // Ids are address ids; the note reference of id n is 7000 + n, as populate writes ADRE_REF.
    void moveTo(int addressId) { QVERIFY(main->tblAdre().findKey({addressId})); }
    // As the user clicks it: a style icon toggles first.
    static void clickIcon(TfrmNotes *notes, richtext::ToolIcon icon)
    {
        // A disabled button's click() does nothing, so it is checked for being enabled first,
        // making the failure visible.
        QToolButton *button = child<richtext::RichTextToolBar>(notes, "WPToolBar1")->button(icon);
        QVERIFY(button && button->isEnabled());
        button->click();
    }
    // The result is trimmed, as the plain text of a rich-text document may end in a line break.
    static QString shown(TfrmNotes *notes)
    {
        return child<richtext::DbRichText>(notes, "DBWPRichText1")->toPlainText().trimmed();
    }

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    void init() { dir = freshProgramDir(); }
    // Destroying the main window may itself store a note or show a box, so it comes before the box
    // check; the directory goes last.
    void cleanup()
    {
        main.reset();
        QVERIFY(controls::Modal::takeShown().isEmpty());
        dir.reset();
    }

    // The window is created at the first click only. That same object, with its table still open
    // while hidden, serves every later opening.
    void createdAtFirstOpeningOnly()
    {
        main = std::make_unique<TfrmMain>();
        main->show();
        QVERIFY(!main->frmNotes());
        child<QPushButton>(main, "pbNotizen")->click();
        TfrmNotes *notes = main->frmNotes();
        QVERIFY(notes && notes->isVisible());
        QCOMPARE(notes->windowTitle(), QStringLiteral("Notizen"));
        QVERIFY(child<data::Table>(notes, "tblNote")->active());
        child<QPushButton>(notes, "pbClose")->click();
        QVERIFY(!notes->isVisible());
        QVERIFY(child<data::Table>(notes, "tblNote")->active());
        child<QPushButton>(main, "pbNotizen")->click();
        QCOMPARE(main->frmNotes(), notes); // the same window again
        QVERIFY(notes->isVisible());
    }

    void offeredNoteIsNotStoredUntouched()
    {
        // Address id 0 has no note. The editor offers an empty, editable one that must not reach
        // NOTE unless typed into.
        TfrmNotes *notes = openNotes(0);
        QCOMPARE(notes->reference(), 7000);
        QCOMPARE(shown(notes), QString());
        QVERIFY(!child<richtext::DbRichText>(notes, "DBWPRichText1")->isReadOnly());
        // Paging through note-less addresses leaves the table as it was.
        for (int id : {2, 3, 4, 0, 6})
            moveTo(id);
        child<QPushButton>(notes, "pbClose")->click();
        main.reset();
        // Only the note written by populate remains.
        QCOMPARE(noteCount(), 1);
        QVERIFY(!storedNote(7000));
    }

    void existingNoteShownAndNotRewritten()
    {
        // The raw stored value is compared, so even a rewrite with identical plain text would be
        // caught.
        const QString before = rawNote(ExistingNoteRef);
        TfrmNotes *notes = openNotes(1);
        QCOMPARE(shown(notes), QStringLiteral("Vorhandene Notiz"));
        moveTo(2);
        QCOMPARE(shown(notes), QString());
        moveTo(1);
        QCOMPARE(shown(notes), QStringLiteral("Vorhandene Notiz"));
        main.reset();
        QCOMPARE(rawNote(ExistingNoteRef), before);
    }

    // When a typed note reaches the table, and what the window shows after.
    void typedNoteIsStored_data()
    {
        // Each way of leaving runs once for a new note (address 0) and once for the existing note
        // of address 1.
        QTest::addColumn<int>("address");
        QTest::addColumn<QString>("how");
        QTest::addColumn<QString>("expected");
        for (const char *how : {"moving on", "hiding", "program end", "program end hidden", "opening again"}) {
            QTest::addRow("new note, %s", how) << 0 << QString::fromLatin1(how) << QStringLiteral("Neu");
            // Typing goes in at the start of the existing text, hence "Neu" before "Vorhandene
            // Notiz".
            QTest::addRow("existing note, %s", how)
                << 1 << QString::fromLatin1(how) << QStringLiteral("NeuVorhandene Notiz");
        }
    }
    void typedNoteIsStored()
    {
        QFETCH(int, address);
        QFETCH(QString, how);
        QFETCH(QString, expected);
        // For example, address 1 gives 7001, the ExistingNoteRef.
        const int reference = 7000 + address;
        TfrmNotes *notes = openNotes(address);
        type(notes, QStringLiteral("Neu"));
        if (how == QLatin1String("moving on")) {
            moveTo(3);
            QCOMPARE(storedNote(reference), std::optional<QString>(expected));
            QCOMPARE(shown(notes), QString());
            // On returning, the stored record is found, so the typed text shows again.
            moveTo(address); // found again on returning
            QCOMPARE(shown(notes), expected);
        } else if (how == QLatin1String("hiding")) {
            child<QPushButton>(notes, "pbClose")->click();
            QCOMPARE(storedNote(reference), std::optional<QString>(expected));
        } else if (how == QLatin1String("program end")) {
            main.reset();
            QCOMPARE(storedNote(reference), std::optional<QString>(expected));
        } else if (how == QLatin1String("program end hidden")) {
            // The window is hidden without the close button, so only the program end can store the
            // note.
            notes->hide();
            main.reset();
            QCOMPARE(storedNote(reference), std::optional<QString>(expected));
        } else {
            // Closed, then opened again on another address.
            notes->close();
            // 1 - address swaps ids 0 and 1, so the window opens again on the other address.
            moveTo(1 - address);
            child<QPushButton>(main, "pbNotizen")->click();
            QCOMPARE(storedNote(reference), std::optional<QString>(expected));
            // Address 0 reopens on id 1 and shows its existing note; address 1 reopens on id 0,
            // which has none.
            QCOMPARE(shown(notes), address == 0 ? QStringLiteral("Vorhandene Notiz") : QString());
            QCOMPARE(notes->reference(), 7000 + 1 - address);
        }
        // A new note adds a second record, while an existing one is changed in place.
        QCOMPARE(noteCount(), address == 0 ? 2 : 1);
    }

    void emptiedNoteStaysStoredEmpty()
    {
        TfrmNotes *notes = openNotes(1);
        // An empty string only focuses the editor; select-all and Delete then empty the existing
        // note.
        type(notes, QString());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Delete);
        QCOMPARE(shown(notes), QString());
        moveTo(2);
        // The record stays, with empty text, instead of being removed.
        QCOMPARE(storedNote(ExistingNoteRef), std::optional<QString>(QString()));
        moveTo(1);
        QCOMPARE(shown(notes), QString());
        // Browse rather than Insert: the emptied record is found again, not replaced by a newly
        // offered note.
        QCOMPARE(child<data::Table>(notes, "tblNote")->state(), data::TableState::Browse); // found, not offered anew
    }

    void typingUndoneInNewNoteStillCounts()
    {
        // Typed into is typed into: an emptied new note is stored, empty.
        TfrmNotes *notes = openNotes(0);
        // The content ends as it began, yet the note counts as typed into and is stored empty.
        type(notes, QStringLiteral("x"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backspace);
        moveTo(2);
        QCOMPARE(storedNote(7000), std::optional<QString>(QString()));
    }

    void keysReachTheNote()
    {
        TfrmNotes *notes = openNotes(0);
        type(notes, QStringLiteral("a"));
        // Tab inserts a tab character and keeps the focus in the editor.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab); // a tab, not the next control
        QCOMPARE(QApplication::focusWidget(), child<richtext::DbRichText>(notes, "DBWPRichText1"));
        QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("b"));
        QCOMPARE(child<richtext::DbRichText>(notes, "DBWPRichText1")->toPlainText(), QStringLiteral("a\tb"));
        // Ctrl+Z must reach the editor's undo and change the text.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Z, Qt::ControlModifier);
        QVERIFY(child<richtext::DbRichText>(notes, "DBWPRichText1")->toPlainText() != QStringLiteral("a\tb"));
    }

    // The window follows the moves the user makes with keys in the list,
    // only while it is shown; shown again, it is at the current address.
    void followsKeysInTheList()
    {
        // The test starts at id 1 (7001), so Down reaches id 2 and Up comes back.
        TfrmNotes *notes = openNotes(1);
        QCOMPARE(notes->reference(), ExistingNoteRef);
        auto *grid = child<controls::DbGrid>(main, "gridAdre");
        QVERIFY(waitActive(main.get()));
        grid->setFocus();
        QCOMPARE(QApplication::focusWidget(), grid);
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(notes->reference(), 7002);
        QCOMPARE(shown(notes), QString());
        QTest::keyClick(grid, Qt::Key_Up);
        QCOMPARE(notes->reference(), ExistingNoteRef);
        QCOMPARE(shown(notes), QStringLiteral("Vorhandene Notiz"));

        child<QPushButton>(notes, "pbClose")->click();
        // Hidden, the window holds reference -1 and ignores moves in the list.
        QCOMPARE(notes->reference(), -1);
        QVERIFY(waitActive(main.get()));
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Down);
        QCOMPARE(main->tblAdre().fieldByName(QStringLiteral("ADRE_REF")).asInteger(), 7002);
        QCOMPARE(notes->reference(), -1);
        child<QPushButton>(main, "pbNotizen")->click();
        // Shown again, it takes the current address at once.
        QCOMPARE(notes->reference(), 7002);
    }

    void referenceZeroHasNoNote()
    {
        TfrmNotes *notes = openNotes(0);
        // The typed text must be stored before the filter empties the view.
        type(notes, QStringLiteral("Vorher"));
        // The filtered view is empty: no current address.
        main->pbFilterOnClick();
        // With no current address, the reference field reads 0.
        QCOMPARE(main->tblAdre().fieldByName(QStringLiteral("ADRE_REF")).asInteger(), 0);
        QCOMPARE(storedNote(7000), std::optional<QString>(QStringLiteral("Vorher")));
        QCOMPARE(notes->reference(), 0);
        QCOMPARE(shown(notes), QString());
        // At reference 0 the editor is read-only, so the keys below change nothing and nothing is
        // stored under 0.
        QVERIFY(child<richtext::DbRichText>(notes, "DBWPRichText1")->isReadOnly());
        child<richtext::DbRichText>(notes, "DBWPRichText1")->setFocus();
        QTest::keyClicks(child<richtext::DbRichText>(notes, "DBWPRichText1"), QStringLiteral("nichts"));
        QCOMPARE(shown(notes), QString());
        child<QPushButton>(notes, "pbClose")->click();
        child<QPushButton>(main, "pbNotizen")->click(); // opened again on the empty view
        QCOMPARE(notes->reference(), 0);
        QVERIFY(!storedNote(0));
        // Back to all addresses: the editor takes notes again.
        main->pbFilterOffClick();
        QCOMPARE(notes->reference(), 7000);
        QVERIFY(!child<richtext::DbRichText>(notes, "DBWPRichText1")->isReadOnly());
        QCOMPARE(shown(notes), QStringLiteral("Vorher"));
        main.reset();
        QVERIFY(!storedNote(0));
        // Two notes: the one from populate plus the new one for 7000.
        QCOMPARE(noteCount(), 2);
    }

    // A note the file does not take: nothing is lost whether the cause
    // passes by itself (another program writing) or not (a read-only file).
    void refusedNoteStaysPending_data()
    {
        // The cause selects how NOTE.FFD refuses writes. The message is the part of the box text
        // that tells the two causes apart.
        QTest::addColumn<QString>("cause");
        QTest::addColumn<QString>("message");
        QTest::newRow("read-only file") << "read-only"
                                        << "nicht gespeichert";
        QTest::newRow("another program writes") << "busy"
                                                << "bleibt erhalten";
    }

    void refusedNoteStaysPending()
    {
        QFETCH(QString, cause);
        QFETCH(QString, message);
        TfrmNotes *notes = openNotes(0);
        type(notes, QStringLiteral("Wichtig"));
        // A connection from the session to NOTE.FFD, on which query_only is switched for the
        // read-only case.
        auto conn = data::Session::instance().connect(dir->file(QStringLiteral("NOTE.FFD")), QStringLiteral("NOTE"));
        sqlite3 *other = nullptr;
        if (cause == QLatin1String("busy")) {
            QCOMPARE(sqlite3_open(QFile::encodeName(dir->file(QStringLiteral("NOTE.FFD"))).constData(), &other),
                     SQLITE_OK);
            // BEGIN IMMEDIATE takes SQLite's write lock from a second connection, so other writers
            // are refused until ROLLBACK.
            QCOMPARE(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
        } else {
            // query_only makes SQLite reject every change on that connection while it is set.
            conn->exec(QStringLiteral("PRAGMA query_only = 1"));
        }
        // Moving on tries to store the note and must show exactly one box naming the table.
        moveTo(2);
        const auto shownBoxes = controls::Modal::takeShown();
        QCOMPARE(shownBoxes.size(), 1);
        QVERIFY2(shownBoxes.first().text.contains(QStringLiteral("NOTE")), qPrintable(shownBoxes.first().text));
        QVERIFY2(shownBoxes.first().text.contains(message), qPrintable(shownBoxes.first().text));
        // Nothing lost: the note is still there, still for its address.
        QCOMPARE(notes->reference(), 7000);
        QCOMPARE(shown(notes), QStringLiteral("Wichtig"));
        // In the busy case, releasing the lock ends the cause. In the read-only case, nothing may
        // have been stored before writing is allowed again.
        if (other) {
            sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
            sqlite3_close(other);
        } else {
            QVERIFY(!storedNote(7000));
            conn->exec(QStringLiteral("PRAGMA query_only = 0"));
        }
        // The next move stores the pending note without any box and moves on to id 3.
        moveTo(3);
        QCOMPARE(controls::Modal::takeShown().size(), 0);
        QCOMPARE(storedNote(7000), std::optional<QString>(QStringLiteral("Wichtig")));
        QCOMPARE(notes->reference(), 7003);
        QCOMPARE(noteCount(), 2);
    }

    void endAsksForANoteThatCannotBeStored_data()
    {
        // Answers are indices into the buttons listed at the end of the box text: Zurück, Als
        // Datei sichern…, Beenden.
        QTest::addColumn<int>("answer");
        QTest::newRow("Zurück") << 0;
        QTest::newRow("Als Datei sichern…") << 1;
        QTest::newRow("Beenden") << 2;
    }

    void endAsksForANoteThatCannotBeStored()
    {
        QFETCH(int, answer);
        TfrmNotes *notes = openNotes(0);
        type(notes, QStringLiteral("Nicht verlieren"));
        const QString name = main->tblAdre().fieldByName(QStringLiteral("ADRE_NAME")).asString();
        auto conn = data::Session::instance().connect(dir->file(QStringLiteral("NOTE.FFD")), QStringLiteral("NOTE"));
        conn->exec(QStringLiteral("PRAGMA query_only = 1"));
        QTemporaryDir elsewhere;
        const QString kept = elsewhere.filePath(QStringLiteral("notiz.rtf"));
        // Saving queues two answers and two file names. The first name is empty, a cancelled
        // dialog, which brings the question back; the second answer 1 then saves to kept. That
        // makes two boxes.
        if (answer == 1) {
            // A first choice of file cancelled brings the question back.
            controls::Modal::setNextAnswer(1);
            controls::Modal::setNextFileName(QString());
            controls::Modal::setNextFileName(kept);
        }
        controls::Modal::setNextAnswer(answer);
        child<QPushButton>(main, "pbEnde")->click();
        const auto boxes = controls::Modal::takeShown();
        // The first box is always the question, and its text names the address and the cause.
        QCOMPARE(boxes.size(), answer == 1 ? 2 : 1);
        QCOMPARE(boxes.first().kind, controls::Modal::Shown::Question);
        const QString text = boxes.first().text;
        QVERIFY2(text.startsWith(QStringLiteral("Die Notiz zu „%1“ konnte nicht gespeichert werden (").arg(name)),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("schreibgeschützt")), qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("). Trotzdem beenden?\nZurück|Als Datei sichern…|Beenden")),
                 qPrintable(text));
        // "Zurück": the program stays open with the text in the window.
        QCOMPARE(main->isVisible(), answer == 0);
        if (answer == 0) {
            QVERIFY(notes->isVisible());
            QCOMPARE(shown(notes), QStringLiteral("Nicht verlieren"));
        }
        if (answer == 1) {
            QFile file(kept);
            QVERIFY(file.open(QIODevice::ReadOnly));
            // peek leaves the read position unchanged; the saved file must start as RTF.
            QVERIFY(file.peek(5) == "{\\rtf");
            // The text check needs unrtf and is skipped where it is not installed.
            const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
            if (!unrtf.isEmpty()) {
                QProcess p;
                p.start(unrtf, {QStringLiteral("--text"), kept});
                QVERIFY(p.waitForFinished(30000));
                QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("Nicht verlieren")));
            }
        }
        // Writing is allowed again in every row, so the Zurück row can end normally.
        conn->exec(QStringLiteral("PRAGMA query_only = 0"));
        if (answer == 0) {
            // Space freed: the next try stores it and ends.
            child<QPushButton>(main, "pbEnde")->click();
            QVERIFY(!main->isVisible());
            QCOMPARE(storedNote(7000), std::optional<QString>(QStringLiteral("Nicht verlieren")));
        }
        // Ended without it: no second word about the dropped note.
        main.reset();
        QVERIFY(controls::Modal::takeShown().isEmpty());
        if (answer != 0)
            QVERIFY(!storedNote(7000));
    }

    void formattedNoteKeepsItsFormat()
    {
        TfrmNotes *notes = openNotes(0);
        type(notes, QStringLiteral("fett"));
        // Select all of "fett", then the Bold icon formats it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_A, Qt::ControlModifier);
        clickIcon(notes, richtext::ToolIcon::Bold);
        moveTo(2);
        const QString raw = rawNote(7000);
        // The stored value is RTF and carries a bold control word.
        QVERIFY2(raw.startsWith(QStringLiteral("{\\rtf")) && raw.contains(QStringLiteral("\\b")), qPrintable(raw));
        moveTo(0);
        QTextCursor cursor(child<richtext::DbRichText>(notes, "DBWPRichText1")->document());
        // charFormat gives the format of the character before the cursor, so one step right reads
        // the first character.
        cursor.movePosition(QTextCursor::NextCharacter);
        QVERIFY(cursor.charFormat().fontWeight() >= QFont::Bold);
    }

    void missingNoteTableIsReported()
    {
        // Without NOTE.FFD, opening the notes must fail with one box, create no window and not
        // make the file anew.
        QVERIFY(QFile::remove(dir->file(QStringLiteral("NOTE.FFD"))));
        main = std::make_unique<TfrmMain>();
        main->show();
        // The handler runs directly inside guarded, which returns false when it ended in an error.
        QVERIFY(!controls::guarded([&] { main->pbNotizenClick(); }));
        const auto boxes = controls::Modal::takeShown();
        QCOMPARE(boxes.size(), 1);
        QVERIFY2(boxes.first().text.contains(QStringLiteral("NOTE")), qPrintable(boxes.first().text));
        QVERIFY(!main->frmNotes());
        QVERIFY(!QFile::exists(dir->file(QStringLiteral("NOTE.FFD"))));
        // The list goes on as before.
        moveTo(3);
        // The notes button is still there for the list's further use.
        QVERIFY(child<QPushButton>(main, "pbNotizen")->isVisibleTo(main.get()));
    }

    // --- toolbar

    void printAndPrinterSetup()
    {
        TfrmNotes *notes = openNotes(1);
        QTemporaryDir out;
        // Two target files are queued, one for each print.
        const QStringList pdfs{out.filePath(QStringLiteral("1.pdf")), out.filePath(QStringLiteral("2.pdf"))};
        for (const QString &pdf : pdfs)
            controls::Modal::setNextPrintFile(pdf);
        // The counter is read and reset, so this call clears any earlier count.
        controls::Modal::takePrintCount();
        clickIcon(notes, richtext::ToolIcon::Print);
        clickIcon(notes, richtext::ToolIcon::Print);
        QCOMPARE(controls::Modal::takePrintCount(), 2); // every click prints
        // No busy cursor may be left after printing.
        QVERIFY(!QApplication::overrideCursor());
        // Content checks need pdftotext; without it, only the existence of the files is checked.
        const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
        for (const QString &pdf : pdfs) {
            QVERIFY(QFile::exists(pdf));
            if (pdftotext.isEmpty())
                continue;
            QProcess p;
            p.start(pdftotext, {pdf, QStringLiteral("-")});
            QVERIFY(p.waitForFinished(30000));
            QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("Vorhandene Notiz")));
        }
        // Set-up: the dialog (cancelled) where there is a printer, else only
        // the box that there is none.
        const bool printer = !QPrinterInfo::availablePrinters().isEmpty();
        controls::Modal::takePrinterSetupCount();
        if (printer)
            controls::Modal::setNextPrinterSetup(false);
        clickIcon(notes, richtext::ToolIcon::PrintSetup);
        QCOMPARE(controls::Modal::takePrinterSetupCount(), printer ? 1 : 0);
        const auto boxes = controls::Modal::takeShown();
        QCOMPARE(boxes.size(), printer ? 0 : 1);
        if (!printer)
            QCOMPARE(boxes.first().text, QStringLiteral("Es ist kein Drucker eingerichtet."));
        // Set-up itself prints nothing.
        QCOMPARE(controls::Modal::takePrintCount(), 0);
        // The icons are released after their work.
        for (auto icon : {richtext::ToolIcon::Print, richtext::ToolIcon::PrintSetup})
            QVERIFY(!child<richtext::RichTextToolBar>(notes, "WPToolBar1")->button(icon)->isDown());
    }

    void saveStartsInProgramDirAndWritesRtf()
    {
        TfrmNotes *notes = openNotes(1);
        QTemporaryDir elsewhere;
        const QString first = elsewhere.filePath(QStringLiteral("notiz.rtf"));
        controls::Modal::setNextFileName(first);
        clickIcon(notes, richtext::ToolIcon::Save);
        // The dialog starts in the program directory, with the RTF filter.
        QCOMPARE(controls::Modal::lastSaveDirectory(), dir->path());
        QCOMPARE(controls::Modal::lastSaveFilter(), QStringLiteral("Richtext (*.RTF)"));
        QFile file(first);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(bytes.startsWith("{\\rtf"));
        // Every time from the program directory, whatever was chosen before.
        const QString second = elsewhere.filePath(QStringLiteral("zweite.txt"));
        controls::Modal::setNextFileName(second);
        clickIcon(notes, richtext::ToolIcon::Save);
        // The second save starts in the program directory again, not in the folder of the first
        // file.
        QCOMPARE(controls::Modal::lastSaveDirectory(), dir->path());
        QFile other(second);
        QVERIFY(other.open(QIODevice::ReadOnly));
        QVERIFY2(other.readAll().startsWith("{\\rtf"), "saved as RTF whatever the extension");
        // Cancelled: nothing written, nothing claimed by the editor.
        clickIcon(notes, richtext::ToolIcon::Save);
        // Only the two files saved before exist.
        QCOMPARE(QDir(elsewhere.path()).entryList(QDir::Files).size(), 2);
        // A second program reads it back.
        const QString unrtf = QStandardPaths::findExecutable(QStringLiteral("unrtf"));
        if (!unrtf.isEmpty()) {
            QProcess p;
            p.start(unrtf, {QStringLiteral("--text"), first});
            QVERIFY(p.waitForFinished(30000));
            QVERIFY(QString::fromLocal8Bit(p.readAllStandardOutput()).contains(QStringLiteral("Vorhandene Notiz")));
        }
    }

    void unwritableSaveIsReported()
    {
        TfrmNotes *notes = openNotes(1);
        // A path through folders that do not exist makes the write fail.
        controls::Modal::setNextFileName(dir->file(QStringLiteral("kein/Ordner/notiz.rtf")));
        clickIcon(notes, richtext::ToolIcon::Save);
        const auto boxes = controls::Modal::takeShown();
        QCOMPARE(boxes.size(), 1);
        // The failure is reported as an error that names the file.
        QCOMPARE(boxes.first().kind, controls::Modal::Shown::Error);
        QVERIFY(boxes.first().text.contains(QStringLiteral("notiz.rtf")));
    }

    void pageIsPortraitWithTheMargins()
    {
        const QString printer = QStringLiteral("DRUCKER");
        // The margins are written before openNotes creates the main window, which reads them at
        // start.
        Globals::WriteSettingInt(printer, QStringLiteral("Rand links"), 10);
        Globals::WriteSettingInt(printer, QStringLiteral("Rand rechts"), 20);
        Globals::WriteSettingInt(printer, QStringLiteral("Rand oben"), 0);
        Globals::WriteSettingInt(printer, QStringLiteral("Rand unten"), 30);
        TfrmNotes *notes = openNotes(1);
        const richtext::PageLayout page = child<richtext::DbRichText>(notes, "DBWPRichText1")->pageLayout();
        // Each margin unit counts 57 in the layout: 10 gives 570, 20 gives 1140, 30 gives 1710,
        // and 0 stays 0.
        QCOMPARE(page.pageWidth, 11880);
        QCOMPARE(page.pageHeight, 17100);
        QCOMPARE(page.marginLeft, 570);
        QCOMPARE(page.marginRight, 1140);
        QCOMPARE(page.marginTop, 0);
        QCOMPARE(page.marginBottom, 1710);
        // On every showing: a changed margin counts at the next.
        notes->hide();
        // The global is changed directly, and the next showing uses it: 5 gives 285.
        Globals::MarginLeft = 5;
        child<QPushButton>(main, "pbNotizen")->click();
        QCOMPARE(child<richtext::DbRichText>(notes, "DBWPRichText1")->pageLayout().marginLeft, 285);
    }
};

// QTEST_MAIN builds the QApplication the notes and main windows need and runs every private slot.
QTEST_MAIN(TestNotes)
#include "tst_notes.moc"
#include "controls/ErrorBoundary.h"
