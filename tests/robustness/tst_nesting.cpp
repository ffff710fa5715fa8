// Stored descriptions are input from outside: text nested deeper than the
// layout can take is shown as plain text with a note, never handed on.

#include "richtext/DocumentFile.h"
#include "richtext/RichTextEditor.h"

#include <QApplication>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QTest>

namespace {

// Builds depth copies of open, then inner, then as many copies of close; depth 2 with "<b>" and
// "</b>" gives "<b><b>Kern</b></b>".
QByteArray repeated(const QByteArray &open, const QByteArray &close, int depth, const QByteArray &inner = "Kern")
{
    return open.repeated(depth) + inner + close.repeated(depth);
}

// Counts how many tables lie inside one another along the deepest chain of child frames. A frame
// that is no table adds nothing, so a table inside a plain frame inside a table counts 2.
int tableDepth(QTextFrame *frame)
{
    int deepest = 0;
    for (QTextFrame *child : frame->childFrames())
        deepest = qMax(deepest, tableDepth(child) + (qobject_cast<QTextTable *>(child) ? 1 : 0));
    return deepest;
}

} // namespace

class TestNesting : public QObject {
    Q_OBJECT

private slots:
    void nestedDescription_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<bool>("asPlainText");
        QTest::addColumn<int>("tables"); // nesting of tables kept

        const QByteArray table = "<table border=1><tr><td>";
        const QByteArray tableEnd = "</td></tr></table>";
        // The first five rows expect the plain-text fallback and no table left; the three after
        // them expect the formatting kept.
        QTest::newRow("3000 nested tables") << repeated("<html><body>" + table, tableEnd, 3000) << true << 0;
        QTest::newRow("9 nested tables") << repeated("<html>" + table, tableEnd, 9) << true << 0;
        // Together with the row above it, this bounds the limit: nine nested tables go to plain
        // text, while eight stay tables with a depth of 8.
        QTest::newRow("8 nested tables stay tables") << repeated("<html>" + table, tableEnd, 8) << false << 8;
        QTest::newRow("3000 nested divs") << repeated("<html><div>", "</div>", 3000) << true << 0;
        QTest::newRow("30000 unclosed divs") << "<html>" + QByteArray("<div>").repeated(30000) << true << 0;
        // Many tags side by side, closed or not, add no depth; the loose cells are expected to
        // yield a single level of table.
        QTest::newRow("siblings are no nesting")
            << "<html>" + QByteArray("<p>Absatz<li>Punkt<td>Zelle<br>").repeated(5000) << false << 1;
        QTest::newRow("closed siblings") << "<html>"
                                                + QByteArray("<div><b>fett</b></div><!-- <div><div> -->").repeated(5000)
                                         << false << 0;
        // RTF braces 200000 deep are still expected to be shown as rich text, with no note and no
        // table.
        QTest::newRow("200000 nested RTF groups")
            << "{\\rtf1 " + QByteArray("{").repeated(200000) + "Kern" + QByteArray("}").repeated(200000) + "}" << false
            << 0;
    }

    void nestedDescription()
    {
        QFETCH(QByteArray, content);
        QFETCH(bool, asPlainText);
        QFETCH(int, tables);
        richtext::RichTextEditor editor;
        editor.resize(400, 300);
        const QString problem = editor.setContent(content);
        editor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&editor));
        // Lets the shown editor lay out and paint once, so a document too deep for the layout
        // would fail here, before the checks.
        QCoreApplication::processEvents();
        const QString text = editor.document()->toPlainText();
        QCOMPARE(text.startsWith(QStringLiteral("[Die Formatierung dieses Textes ist zu tief verschachtelt")),
                 asPlainText);
        QCOMPARE(problem.contains(QStringLiteral("zu tief verschachtelt")), asPlainText);
        QCOMPARE(tableDepth(editor.document()->rootFrame()), tables);
        // The innermost text must survive either way, whether kept as rich text or turned into
        // plain text.
        if (content.contains("Kern"))
            QVERIFY2(text.contains(QStringLiteral("Kern")), qPrintable(text.left(200)));
        // Markup is never shown as literal text.
        QVERIFY(!text.contains(QStringLiteral("<div")));
    }
};

QTEST_MAIN(TestNesting)
#include "tst_nesting.moc"
