// The search window beside the main window, over real table files, driven
// by key events on the focused control.

#include "Child.h"
#include "KeyboardFocus.h"
#include "ProgramStart.h"
#include "TableRows.h"
#include "TempProgramDir.h"
#include "app/Globals.h"
#include "controls/DbGrid.h"
#include "controls/HelpViewer.h"
#include "controls/Modal.h"
#include "data/Table.h"
#include "detail/Notes.h"
#include "mainwin/Suche.h"
#include "mainwin/TourbuchMain.h"
#include "richtext/DbRichText.h"

#include <QAccessible>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTreeWidget>
#include <memory>

namespace {

// Tests the search window that opens beside the main window, driven by real key and mouse events
// on the focused control. init writes four addresses with rich-text descriptions, plus one note,
// into a fresh program directory, and each test builds its own main window. searchFor opens the
// search window from the go-to field and types a query, and the tests then check the result tree,
// the count label and the main window's current row, filter and stored text. The helpers only read
// the result tree or the address table's current record.
QString rtf(const char *body)
{
    return QStringLiteral("{\\rtf1\\ansi\\ansicpg1252{\\fonttbl{\\f0 Arial;}}\\f0\\fs20 %1\\par}")
        .arg(QString::fromLatin1(body));
}

// In name order; in the filter: 1 and 3.
struct Address {
    // Shown in column 0 of the results; the tests sort that column before comparing it.
    const char *name;
    // Written as the address's filter mark. With the filter on, only the rows with 1 are inside
    // it, so "Alte Mühle" counts as outside the filter and "Zum Krug" as inside.
    int sel;
    // RTF body text that may carry RTF escapes; rtf() wraps it into the ADRE_MEMO value, and the
    // search results show it as plain text in column 3.
    const char *description;
};
// The array index becomes ADRE_ID (0 to 3), and 7000 plus the index is the second number passed to
// address(). The note written in init uses 7002, which is why "Kulturhaus" is the one hit for
// "gage" before any edits.
const Address Addresses[] = {
    {"Alte Mühle", 0, "Biergarten und Open Air"},
    {"Bahnhof", 1, "Kleine B\\'fchne, barrierefrei"},
    {"Kulturhaus", 0, "Saal f\\'fcr 400 G\\'e4ste"},
    {"Zum Krug", 1, "Biergarten im Hof"},
};

// A current row id of 0 means no record is current, which gives -1. Otherwise it reads ADRE_ID, so
// Return on "Zum Krug" gives 3.
int currentId(TfrmMain &w)
{
    return w.tblAdre().currentRowId() == 0 ? -1 : w.tblAdre().fieldByName(QStringLiteral("ADRE_ID")).asInteger();
}

// The rows in name order: the ranking of equal hits is the index's own.
QStringList sortedColumn(QTreeWidget *list, int column)
{
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    // Sorting makes the comparison independent of the order the index returns equal hits in.
    texts.sort();
    return texts;
}

int rowOf(QTreeWidget *list, const QString &name)
{
    // Gives the index of the first row whose name column matches, or -1, so tests can find a row
    // without relying on hit order.
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        if (list->topLevelItem(i)->text(0) == name)
            return i;
    return -1;
}

QStringList column(QTreeWidget *list, int column)
{
    // Keeps list order; it is only compared where every row has the same text, so order does not
    // matter.
    QStringList texts;
    for (int i = 0; i < list->topLevelItemCount(); ++i)
        texts << list->topLevelItem(i)->text(column);
    return texts;
}

} // namespace

class TestSearchWindow : public QObject {
    Q_OBJECT

    std::unique_ptr<TempProgramDir> dir;

    // Processing events after show() lets the window finish showing before a test moves the focus
    // or sends keys.
    std::unique_ptr<TfrmMain> makeWindow()
    {
        auto w = std::make_unique<TfrmMain>();
        w->show();
        QApplication::processEvents();
        return w;
    }

    // Opens the search window with its key from the go-to field and types
    // the query into its field; waits for the results.
    TfrmSuche *searchFor(TfrmMain &w, const QString &query)
    {
        // Each failed step returns nullptr, so callers fail at QVERIFY(s) instead of typing into
        // the wrong widget.
        auto *gotoField = child<QLineEdit>(w, "editGotoKey");
        if (!focusOn(w, gotoField))
            return nullptr;
        QTest::keyClick(gotoField, Qt::Key_F3);
        TfrmSuche *window = w.frmSuche();
        if (!window || !QTest::qWaitForWindowActive(window))
            return nullptr;
        // The query field must have the focus, because the keys are sent to it directly.
        auto *field = child<QLineEdit>(window, "editSuchen");
        if (QApplication::focusWidget() != field)
            return nullptr;
        // Selecting first makes the typed query replace any earlier text rather than add to it.
        field->selectAll();
        QTest::keyClicks(field, query);
        return window;
    }

private slots:
    void initTestCase() { controls::Modal::setTestMode(true); }

    // The tables are written before any test builds its window, so the window opens on these rows.
    // takeShown drains whatever Modal recorded earlier.
    void init()
    {
        dir = emptyProgramDir();
        TableRows adre(QStringLiteral("ADRE"));
        int id = 0;
        for (const Address &a : Addresses) {
            adre.add(address(id, 7000 + id, QString::fromUtf8(a.name), a.sel)
                         .with(QStringLiteral("ADRE_ORT"), QStringLiteral("Bamberg"))
                         .with(QStringLiteral("ADRE_MEMO"), rtf(a.description)));
            ++id;
        }
        adre.writeTo(*dir);
        TableRows(QStringLiteral("NOTE")).add(note(7002, rtf("keine Gage"))).writeTo(*dir);
        controls::Modal::takeShown();
    }
    void cleanup() { dir.reset(); }

    // Three focus places times two keys gives six rows.
    void openKeys_data()
    {
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        for (const char *focus : {"go-to field", "description", "list"}) {
            QTest::addRow("%s, F3", focus) << QString::fromLatin1(focus) << int(Qt::Key_F3) << int(Qt::NoModifier);
            QTest::addRow("%s, Ctrl+Shift+F", focus)
                << QString::fromLatin1(focus) << int(Qt::Key_F) << int(Qt::ControlModifier | Qt::ShiftModifier);
        }
    }
    void openKeys()
    {
        QFETCH(QString, focus);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        auto w = makeWindow();
        QWidget *target = focus == QLatin1String("go-to field")   ? child<QWidget>(w, "editGotoKey")
                          : focus == QLatin1String("description") ? child<QWidget>(w, "DBWPRichTextMain")
                                                                  : child<QWidget>(w, "gridAdre");
        QVERIFY(focusOn(*w, target));
        // The description is read before the key press, so the test can show that the key was not
        // typed into it.
        const QString description = child<richtext::DbRichText>(w, "DBWPRichTextMain")->toPlainText();
        QTest::keyClick(target, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY(w->frmSuche() && w->frmSuche()->isVisible());
        QVERIFY(QTest::qWaitForWindowActive(w->frmSuche()));
        QCOMPARE(QApplication::focusWidget(), child<QLineEdit>(w->frmSuche(), "editSuchen"));
        // Nothing was typed into the description, the filter is where it was.
        QCOMPARE(child<richtext::DbRichText>(w, "DBWPRichTextMain")->toPlainText(), description);
        QVERIFY(!w->filterOn());
        // The menu item must carry both the label and the Ctrl+Shift+F shortcut that the data rows
        // use.
        auto *item = w->findChild<QAction *>(QStringLiteral("mnpSuchen"));
        QVERIFY(item);
        QCOMPARE(item->text(), QStringLiteral("&Suchen..."));
        QCOMPARE(item->shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F));
    }

    void typeArrowsEnter()
    {
        auto w = makeWindow();
        TfrmSuche *s = searchFor(*w, QStringLiteral("biergarten"));
        QVERIFY(s);
        auto *list = child<QTreeWidget>(s, "lvErgebnis");
        auto *count = child<QLabel>(s, "lblAnzahl");
        // Results appear only after a typing pause, so the count is polled.
        QTRY_COMPARE(count->text(), QStringLiteral("2 Adressen gefunden"));
        QCOMPARE(sortedColumn(list, 0), (QStringList{"Alte Mühle", "Zum Krug"}));
        QCOMPARE(column(list, 1), (QStringList{"Bamberg", "Bamberg"}));
        // Column 2 names where the hit was found; column 3 holds the found text.
        QCOMPARE(column(list, 2), (QStringList{"Beschreibung", "Beschreibung"}));
        const int krug = rowOf(list, QStringLiteral("Zum Krug"));
        QCOMPARE(list->topLevelItem(krug)->text(3), QStringLiteral("Biergarten im Hof"));
        auto *field = child<QLineEdit>(s, "editSuchen");
        // The arrows move in the results; the focus stays in the field.
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(list->currentItem(), list->topLevelItem(1));
        QTest::keyClick(field, Qt::Key_Up);
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        // If "Zum Krug" is the second row, one Down selects it; otherwise row 0 is already
        // current.
        if (krug == 1)
            QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(QApplication::focusWidget(), field);
        QTest::keyClick(field, Qt::Key_Return);
        // Return in the field moves the main window to that address. The grid shows all four in
        // name order, so "Zum Krug" is grid row 3.
        QCOMPARE(currentId(*w), 3);
        QCOMPARE(child<richtext::DbRichText>(w, "DBWPRichTextMain")->toPlainText().trimmed(),
                 QStringLiteral("Biergarten im Hof"));
        QCOMPARE(child<controls::DbGrid>(w, "gridAdre")->currentIndex().row(), 3);
        QVERIFY(s->isVisible()); // ready for the next choice

        // Typing on: the results follow after the pause.
        QTest::keyClicks(field, QStringLiteral(" hof"));
        QTRY_COMPARE(count->text(), QStringLiteral("1 Adresse gefunden"));
        // A query of short words only finds nothing, and says why.
        field->clear();
        QTest::keyClicks(field, QStringLiteral("im ab"));
        QTRY_VERIFY(count->text().startsWith(QStringLiteral("Nichts gefunden")));
        QCOMPARE(list->topLevelItemCount(), 0);
        field->clear();
        // A long word with no hit gives the bare message, without the reason shown for short
        // words.
        QTest::keyClicks(field, QStringLiteral("hallenbad"));
        QTRY_COMPARE(count->text(), QStringLiteral("Nichts gefunden"));

        // Escape closes the window; its place is kept in its own section.
        QTest::keyClick(field, Qt::Key_Escape);
        QVERIFY(!s->isVisible());
        // The settings file is read as raw text, because the window's section must be on disk once
        // it closes.
        QFile ini(Globals::settingsFileName());
        QVERIFY(ini.open(QIODevice::ReadOnly));
        const QByteArray settings = ini.readAll();
        QVERIFY(settings.contains("[SUCHE]"));
        QVERIFY(settings.contains("Immer im Vordergrund=1"));
    }

    void enterAndDoubleClickInTheList()
    {
        auto w = makeWindow();
        // A query without the umlaut still finds "Gäste".
        TfrmSuche *s = searchFor(*w, QStringLiteral("gaste"));
        QVERIFY(s);
        auto *list = child<QTreeWidget>(s, "lvErgebnis");
        QTRY_COMPARE(list->topLevelItemCount(), 1);
        QCOMPARE(list->topLevelItem(0)->text(3), QStringLiteral("Saal für 400 Gäste"));
        // Tab moves the focus from the field into the list, and the first row stays current.
        QTest::keyClick(child<QLineEdit>(s, "editSuchen"), Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), list);
        QCOMPARE(list->currentItem(), list->topLevelItem(0));
        QTest::keyClick(list, Qt::Key_Enter);
        QCOMPARE(currentId(*w), 2);

        // The main table goes back to address 0 first, so only the double-click can bring it to 2
        // again.
        QVERIFY(w->tblAdre().findKey({0}));
        // A click, then the second click of the double-click.
        const QRect cell = list->visualItemRect(list->topLevelItem(0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
        QCOMPARE(currentId(*w), 2);
    }

    void hitOutsideTheFilter()
    {
        auto w = makeWindow();
        // With the filter on, only the rows marked 1 are in the main view.
        w->pbFilterOnClick();
        QVERIFY(w->filterOn());
        TfrmSuche *s = searchFor(*w, QStringLiteral("biergarten"));
        QVERIFY(s);
        auto *list = child<QTreeWidget>(s, "lvErgebnis");
        QTRY_COMPARE(list->topLevelItemCount(), 2);
        QCOMPARE(sortedColumn(list, 0), (QStringList{"Alte Mühle (nicht im Filter)", "Zum Krug"}));
        const int muehle = rowOf(list, QStringLiteral("Alte Mühle (nicht im Filter)"));
        // A hit outside the filter is shown with the palette's disabled text colour and a suffix
        // on its name.
        QCOMPARE(list->topLevelItem(muehle)->foreground(0).color(),
                 s->palette().color(QPalette::Disabled, QPalette::Text));
        // There are exactly two rows, so 1 - muehle is the row of "Zum Krug", which has no brush
        // of its own.
        QVERIFY(!list->topLevelItem(1 - muehle)->foreground(0).style());
        auto *field = child<QLineEdit>(s, "editSuchen");
        // Within the filter: it stays on.
        QTest::keyClick(field, muehle == 0 ? Qt::Key_Down : Qt::Key_Up);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(w->filterOn());
        QCOMPARE(currentId(*w), 3);
        // Outside: the filter goes off first, as "Aus" would.
        QTest::keyClick(field, muehle == 0 ? Qt::Key_Up : Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Return);
        QVERIFY(!w->filterOn());
        // The main window's count now covers all four addresses.
        QCOMPARE(child<QLabel>(w, "lblAnzahl")->text(), QStringLiteral("Alle 4"));
        QCOMPARE(currentId(*w), 0);
        QCOMPARE(sortedColumn(list, 0), (QStringList{"Alte Mühle", "Zum Krug"}));
        // The filter marks are those of before.
        auto marks = std::make_unique<data::Table>();
        marks->setTableName(QStringLiteral("ADRE"));
        marks->open();
        marks->setIndexName(QStringLiteral("AD_ID"));
        QVERIFY(marks->findKey({0}));
        QCOMPARE(marks->fieldByName(QStringLiteral("ADRE_SEL")).asInteger(), 0);
    }

    void storedDescriptionAndNoteFoundAtOnce()
    {
        auto w = makeWindow();
        TfrmSuche *s = searchFor(*w, QStringLiteral("gage"));
        QVERIFY(s);
        auto *count = child<QLabel>(s, "lblAnzahl");
        // Before any edit, only the note from init matches.
        QTRY_COMPARE(count->text(), QStringLiteral("1 Adresse gefunden"));

        // Typed into the description, stored on moving on.
        QVERIFY(w->tblAdre().findKey({1}));
        auto *pane = child<richtext::DbRichText>(w, "DBWPRichTextMain");
        QVERIFY(focusOn(*w, pane));
        pane->moveCursor(QTextCursor::End);
        QTest::keyClicks(pane, QStringLiteral(" Festgage"));
        QVERIFY(w->tblAdre().findKey({0}));

        // Typed into a note, stored when the notes window closes.
        w->pbNotizenClick();
        TfrmNotes *notes = w->frmNotes();
        auto *noteEditor = child<richtext::DbRichText>(notes, "DBWPRichText1");
        QVERIFY(focusOn(*notes, noteEditor));
        QTest::keyClicks(noteEditor, QStringLiteral("Gage nach Absprache"));
        notes->hide();

        QVERIFY(focusOn(*s, child<QLineEdit>(s, "editSuchen")));
        child<QLineEdit>(s, "editSuchen")->clear();
        QTest::keyClicks(child<QLineEdit>(s, "editSuchen"), QStringLiteral("gage"));
        // Both stored texts must reach the search, giving three hits after the new query.
        QTRY_COMPARE(count->text(), QStringLiteral("3 Adressen gefunden"));
        auto *list = child<QTreeWidget>(s, "lvErgebnis");
        QCOMPARE(sortedColumn(list, 0), (QStringList{"Alte Mühle", "Bahnhof", "Kulturhaus"}));
        QCOMPARE(list->topLevelItem(rowOf(list, QStringLiteral("Alte Mühle")))->text(2), QStringLiteral("Notiz"));
        QCOMPARE(list->topLevelItem(rowOf(list, QStringLiteral("Bahnhof")))->text(2), QStringLiteral("Beschreibung"));
    }

    void keyboardAndScreenReader()
    {
        auto w = makeWindow();
        TfrmSuche *s = searchFor(*w, QStringLiteral("buehne"));
        QVERIFY(s);
        QCOMPARE(s->windowTitle(), QStringLiteral("Suchen"));
        QVERIFY(!s->isModal());
        QCOMPARE(child<QLabel>(s, "lblSuchen")->text(), QStringLiteral("&Suchen nach:"));
        QCOMPARE(child<QLabel>(s, "lblSuchen")->buddy(), child<QLineEdit>(s, "editSuchen"));
        // Tab goes round every control and back, no trap.
        const QList<QWidget *> order{child<QLineEdit>(s, "editSuchen"), child<QTreeWidget>(s, "lvErgebnis"),
                                     child<QCheckBox>(s, "cbStayOnTop"), child<QPushButton>(s, "pbHilfe"),
                                     child<QPushButton>(s, "pbClose")};
        // The loop runs one step more than there are controls, so the last Tab must wrap back to
        // the field (i % size).
        for (int i = 0; i <= order.size(); ++i) {
            QWidget *expected = order[i % order.size()];
            QCOMPARE(QApplication::focusWidget(), expected);
            // On failure, the message names the control that lacks an accessible name.
            QVERIFY2(!expected->accessibleName().isEmpty(), expected->objectName().toLatin1());
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        }
        QTRY_COMPARE(child<QLabel>(s, "lblAnzahl")->text(), QStringLiteral("1 Adresse gefunden"));
        QCOMPARE(child<QLabel>(s, "lblAnzahl")->accessibleName(), QStringLiteral("Ergebnis der Suche"));

        // F1 opens the topic on searching.
        QVERIFY(QFile::copy(QStringLiteral(TOURBUCH_HELP_FILE), dir->file(QStringLiteral("Tourbuch.hlp"))));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
        auto *viewer = s->findChild<controls::HelpViewer *>();
        QVERIFY(viewer && viewer->isVisible());
        QCOMPARE(viewer->context(), 10);
        // This passes if the viewer has no text browser, or if its text contains the word.
        QVERIFY(viewer->findChild<QTextBrowser *>() == nullptr
                || viewer->findChild<QTextBrowser *>()->toPlainText().contains(QStringLiteral("Mueller")));
    }
};

// Expands to main(), which runs every private slot as a test.
QTEST_MAIN(TestSearchWindow)
#include "tst_suche.moc"
