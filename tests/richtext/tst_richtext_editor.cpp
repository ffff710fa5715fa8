// The editor with its toolbar, saving by extension, printing to PDF and the
// data-bound form over a real table file.

#include "TableRows.h"
#include "TempProgramDir.h"
#include "controls/Modal.h"
#include "data/DataSource.h"
#include "data/Table.h"
#include "richtext/DbRichText.h"
#include "richtext/DocumentFile.h"
#include "richtext/Printing.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/Ruler.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QToolButton>

using namespace richtext;
using controls::Modal;

namespace {

// Returns the whole file, or an empty array when it cannot be opened, so a missing output file
// makes the callers' startsWith and contains checks fail instead of throwing.
QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Counts gathered from a PDF's raw bytes by pattern matching, without a PDF parser.
struct PdfFacts {
    // Number of page objects, which is the printed page count.
    int pages = 0;
    // Width and height of every MediaBox entry in file order; a box on the page tree is counted
    // too, so this need not hold one entry per page.
    QList<QSizeF> mediaBoxes;
};

// Page objects and their MediaBox, read from the PDF's bytes.
PdfFacts pdfFacts(const QByteArray &pdf)
{
    // Text is scanned with two regular expressions, one for page objects and one for MediaBox
    // arrays.
    PdfFacts facts;
    // Latin-1 maps each byte to one character, so binary streams in the PDF cannot break the
    // decoding and the patterns still see the ASCII keywords.
    const QString text = QString::fromLatin1(pdf);
    // The lookahead rejects "/Pages" and longer names, so only leaf page objects are counted and
    // the page tree node is not.
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?![s\\w])"));
    facts.pages = int(text.count(page));
    static const QRegularExpression box(
        QStringLiteral("/MediaBox\\s*\\[\\s*([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s+([-\\d.]+)\\s*\\]"));
    // Each box is [x1 y1 x2 y2]; the size is x2 − x1 by y2 − y1, e.g. [0 0 594 855] gives 594 ×
    // 855 points.
    for (auto it = box.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        facts.mediaBoxes << QSizeF(m.captured(3).toDouble() - m.captured(1).toDouble(),
                                   m.captured(4).toDouble() - m.captured(2).toDouble());
    }
    return facts;
}

// Builds a document of exactly the given number of pages, each block reading "Seite n" and each
// block after the first forced onto a new page.
void fillPages(QTextDocument &doc, int pages)
{
    QTextCursor cursor(&doc);
    for (int i = 0; i < pages; ++i) {
        QTextBlockFormat format;
        // The first block already exists in an empty document, so only later pages insert a block,
        // and it carries the break so that page n starts with "Seite n".
        if (i > 0) {
            format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
            cursor.insertBlock(format);
        }
        cursor.insertText(QStringLiteral("Seite %1").arg(i + 1));
    }
}

// A rich-text editor bound to NOTE_MEMO of the NOTE table in the program
// directory.
struct BoundNote {
    // Members are constructed in declaration order, so the table exists before the source points
    // at it and the editor binds last; destruction runs the other way, so the editor goes first.
    data::Table table;
    data::DataSource source;
    DbRichText editor;
    // The table is opened before the editor is bound, so the editor shows the first record's memo
    // as soon as construction ends.
    BoundNote()
    {
        table.setTableName(QStringLiteral("NOTE"));
        table.open();
        source.setDataSet(&table);
        editor.setDataField(QStringLiteral("NOTE_MEMO"));
        editor.setDataSource(&source);
    }
};

} // namespace

class TestEditor : public QObject {
    Q_OBJECT
private slots:
    void init();
    void pageLayoutSetsLineWidth();
    void withoutAPageItIsA4();
    void laidOutAtTheViewportsResolution();
    void tabAndUndo();
    void loadsEachFormat_data();
    void loadsEachFormat();
    void saveByExtension_data();
    void saveByExtension();
    void saveToUnwritablePlace();
    void plainTextBytes_data();
    void plainTextBytes();
    void printToPdf_data();
    void printToPdf();
    void marginsShapeThePages();
    void printWithoutPrinter();
    void iconNumbersAndHints();
    void claimedIconsSkipTheBuiltInAction();
    void unclaimedIconsRunTheEditor();
    void iconStateFollowsSelection();
    void saveIconWritesRtf();
    void rulerFollowsScrolling();
    void boundEditorLoadsAndStores();
    void boundEditorReloadsOnlyWhatChanged();
    void untouchedMemoIsNotRewritten();
};

// Runs before every test function, so every test sees Modal in test mode and no dialog blocks the
// run.
void TestEditor::init()
{
    Modal::setTestMode(true);
}

// Page width 11880 twips less both 285-twip margins is 11310 twips; at 15 twips per pixel that is
// 754 pixels, plus the document margin on both sides.
void TestEditor::pageLayoutSetsLineWidth()
{
    RichTextEditor editor;
    // Only the second and fourth values are margins that affect width here, since all four are
    // 285.
    editor.setPageLayout(PageLayout{11880, 17100, 285, 285, 285, 285});
    const int margin = int(2 * editor.document()->documentMargin());
    QCOMPARE(editor.lineWrapColumnOrWidth(), (11880 - 570) / 15 + margin);
    QCOMPARE(editor.document()->defaultTextOption().tabStopDistance(), 48.0); // 720 twips
    // A loaded document keeps the editor's page, whatever page the RTF brings.
    editor.setContent("{\\rtf1\\paperw5000\\margl100 x}");
    // The RTF asks for a 5000-twip page; the check expects the editor's 11880 to stay.
    QCOMPARE(pageLayoutOf(*editor.document()).pageWidth, 11880);
    QCOMPARE(editor.lineWrapColumnOrWidth(), (11880 - 570) / 15 + margin);
}

// An editor without a page layout and a bare QTextDocument both report 11906 × 16838 twips, and
// saving writes that size into the RTF.
void TestEditor::withoutAPageItIsA4()
{
    RichTextEditor editor;
    QCOMPARE(editor.pageLayout().pageWidth, 11906);
    QCOMPARE(editor.pageLayout().pageHeight, 16838);
    // The loaded RTF names no paper size, so the written \paperw and \paperh come from the
    // default.
    editor.setContentString(QStringLiteral("{\\rtf1 Beschreibung ohne Seite}"));
    QVERIFY(editor.toRtf().contains("\\paperw11906\\paperh16838"));
    QTextDocument stored; // a description read without any window
    stored.setPlainText(QStringLiteral("x"));
    QCOMPARE(pageLayoutOf(stored).pageWidth, 11906);
}

// Measures the document size and each block's first-line width as shown, then lays everything out
// again with the viewport as paint device; equal numbers mean the shown layout already used the
// viewport's resolution.
void TestEditor::laidOutAtTheViewportsResolution()
{
    // Formatted runs in several sizes and a pixel-sized one: the layout asks
    // its paint device for the resolution, which must be the viewport's.
    RichTextEditor editor;
    editor.resize(500, 300);
    editor.setContentString(QStringLiteral("{\\rtf1{\\fonttbl{\\f0 Arial;}}\\f0\\fs16 klein\\tab\\b fett\\b0 "
                                           "\\fs48 gro\\'df\\par\\fs20 Zeile mit Tab\\tab und mehr\\par}"));
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    const QSizeF shown = editor.document()->documentLayout()->documentSize();
    const QList<qreal> lines = [&] {
        QList<qreal> widths;
        for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next())
            widths << b.layout()->lineAt(0).naturalTextWidth();
        return widths;
    }();
    editor.document()->documentLayout()->setPaintDevice(editor.viewport());
    // Marking the whole range dirty forces a full relayout on the newly set device, so the
    // comparison is not made against cached lines.
    editor.document()->markContentsDirty(0, editor.document()->characterCount());
    QCOMPARE(editor.document()->documentLayout()->documentSize(), shown);
    for (QTextBlock b = editor.document()->begin(); b.isValid(); b = b.next())
        QCOMPARE(b.layout()->lineAt(0).naturalTextWidth(), lines.at(b.blockNumber()));
}

// Checks that Tab inserts a tab character instead of moving focus and that loading content leaves
// nothing on the undo stack.
void TestEditor::tabAndUndo()
{
    RichTextEditor editor;
    editor.show();
    editor.setContent("{\\rtf1 Hallo}");
    QVERIFY(!editor.document()->isUndoAvailable()); // the load itself is no step to undo
    editor.moveCursor(QTextCursor::End);
    QTest::keyClick(&editor, Qt::Key_Tab);
    QTest::keyClicks(&editor, QStringLiteral("Welt"));
    QCOMPARE(editor.toPlainText(), QStringLiteral("Hallo\tWelt"));
    // An inactive window can have no focus at all, so focus is required only when the window is
    // active.
    QVERIFY(editor.hasFocus() || !editor.isActiveWindow()); // Tab did not move the focus
    // The test requires only that the undo removes some of the typed text and leaves "Hallo", not
    // how the steps are grouped.
    editor.undo();
    QVERIFY(editor.toPlainText().startsWith(QStringLiteral("Hallo")));
    QVERIFY(editor.toPlainText() != QStringLiteral("Hallo\tWelt"));
}

// One row per detected input format, each decoding to the same word; only the RTF and HTML rows
// carry bold.
void TestEditor::loadsEachFormat_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("bold");
    QTest::newRow("RTF") << QByteArray("{\\rtf1 {\\b Gr\\'fc\\'dfe}}") << QStringLiteral("Grüße") << true;
    QTest::newRow("HTML") << QByteArray("<html><body><b>Gr\xC3\xBC\xC3\x9F"
                                        "e</b></body></html>")
                          << QStringLiteral("Grüße") << true;
    QTest::newRow("UTF-8 text") << QByteArray("Gr\xC3\xBC\xC3\x9F"
                                              "e {x}")
                                << QStringLiteral("Grüße {x}") << false;
    // These bytes are not valid UTF-8, so loading must fall back to Windows-1252, where 0x80 is
    // the euro sign.
    QTest::newRow("Windows-1252 text") << QByteArray("Gr\xFC\xDF"
                                                     "e \x80")
                                       << QStringLiteral("Grüße €") << false;
}

void TestEditor::loadsEachFormat()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(bool, bold);
    RichTextEditor editor;
    editor.setContent(bytes);
    QCOMPARE(editor.toPlainText(), text);
    QTextCursor cursor(editor.document());
    // A cursor's char format is that of the character before it, so position 2 checks the "r" of
    // "Grüße".
    cursor.setPosition(2);
    QCOMPARE(cursor.charFormat().fontWeight() > QFont::Medium, bold);
}

// The format follows the file name's extension regardless of case; .doc and a name without
// extension both give RTF, and .csv is written like .txt.
void TestEditor::saveByExtension_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QByteArray>("starts");
    QTest::addColumn<QByteArray>("contains");
    QTest::newRow("RTF") << "brief.RTF" << QByteArray("{\\rtf1\\ansi") << QByteArray("Gr\\'fc\\'dfe");
    QTest::newRow("DOC is RTF") << "brief.doc" << QByteArray("{\\rtf1\\ansi") << QByteArray("\\b ");
    QTest::newRow("no extension is RTF") << "brief" << QByteArray("{\\rtf1") << QByteArray("Zeile 2");
    QTest::newRow("HTM") << "brief.HTM" << QByteArray("<!DOCTYPE HTML") << QByteArray("Grüße");
    QTest::newRow("HTML") << "brief.html" << QByteArray("<!DOCTYPE HTML") << QByteArray("font-weight");
    QTest::newRow("TXT in UTF-8 with BOM and CR LF") << "brief.TXT"
                                                     << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                                                   "e fett \xE2\x82\xAC\r\nZeile 2")
                                                     << QByteArray("\xE2\x82\xAC");
    QTest::newRow("CSV like TXT") << "liste.csv"
                                  << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                                "e")
                                  << QByteArray("\r\nZeile 2");
    QTest::newRow("PDF") << "brief.pdf" << QByteArray("%PDF-") << QByteArray("/MediaBox");
    // An ODT file is a zip archive, hence the "PK" start and the mimetype text inside it.
    QTest::newRow("ODT") << "brief.odt" << QByteArray("PK") << QByteArray("application/vnd.oasis.opendocument.text");
}

void TestEditor::saveByExtension()
{
    QFETCH(QString, fileName);
    QFETCH(QByteArray, starts);
    QFETCH(QByteArray, contains);
    QTemporaryDir dir;
    RichTextEditor editor;
    // The source is pure ASCII, so toLatin1 leaves it unchanged; \'80 is decoded by the RTF reader
    // into the euro sign seen in the TXT row.
    editor.setContent(QStringLiteral("{\\rtf1\\ansi Gr\\'fc\\'dfe {\\b fett} \\'80\\par Zeile 2}").toLatin1());
    const QString path = dir.filePath(fileName);
    editor.saveToFile(path);
    const QByteArray bytes = readFile(path);
    // On failure the first 40 bytes are printed to show what format came out.
    QVERIFY2(bytes.startsWith(starts), bytes.left(40).constData());
    QVERIFY(bytes.contains(contains));
}

// Each row gives the document text and the exact TXT/CSV bytes expected for it.
void TestEditor::plainTextBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("bytes");
    QTest::newRow("empty document: the mark alone") << QString() << QByteArray("\xEF\xBB\xBF");
    QTest::newRow("one line, no line end") << QStringLiteral("abc")
                                           << QByteArray("\xEF\xBB\xBF"
                                                         "abc");
    QTest::newRow("paragraphs end in CR LF") << QStringLiteral("a\nb\nc")
                                             << QByteArray("\xEF\xBB\xBF"
                                                           "a\r\nb\r\nc");
    // Inserting "\n\nx\n" makes four blocks "", "", "x" and "", joined by three CR LF pairs, so
    // the output ends in CR LF after x.
    QTest::newRow("empty paragraphs") << QStringLiteral("\n\nx\n") << QByteArray("\xEF\xBB\xBF\r\n\r\nx\r\n");
    // U+2028 is a line break inside one block, yet it is written as CR LF like a paragraph end.
    QTest::newRow("line break inside a paragraph") << QStringLiteral("a\u2028b")
                                                   << QByteArray("\xEF\xBB\xBF"
                                                                 "a\r\nb");
    QTest::newRow("no-break space as a blank") << QStringLiteral("a\u00A0b")
                                               << QByteArray("\xEF\xBB\xBF"
                                                             "a b");
    QTest::newRow("umlauts, euro and beyond") << QStringLiteral("Grüße €\n\U0001F600")
                                              << QByteArray("\xEF\xBB\xBFGr\xC3\xBC\xC3\x9F"
                                                            "e \xE2\x82\xAC\r\n\xF0\x9F\x98\x80");
}

// TXT and CSV: UTF-8 with the byte-order mark and CR LF after every line
// but the last, however the document's lines are broken.
void TestEditor::plainTextBytes()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, bytes);
    QTextDocument document;
    QTextCursor(&document).insertText(text);
    // Plain text and CSV must yield identical bytes for the same document.
    QCOMPARE(encodeDocument(document, FileKind::PlainText), bytes);
    QCOMPARE(encodeDocument(document, FileKind::Csv), bytes);
}

// Saving into a folder that does not exist must throw SaveError naming the path, and must leave no
// file behind.
void TestEditor::saveToUnwritablePlace()
{
    QTemporaryDir dir;
    RichTextEditor editor;
    editor.setContent("{\\rtf1 x}");
    const QString path = dir.filePath(QStringLiteral("fehlt/brief.rtf"));
    try {
        editor.saveToFile(path);
        // Reached only if saveToFile returned normally, which counts as a failure.
        QFAIL("no error for a folder that does not exist");
    } catch (const SaveError &error) {
        QVERIFY(error.message().contains(path));
        QVERIFY(error.message().contains(QStringLiteral("nicht geschrieben")));
    }
    QVERIFY(!QFile::exists(path));
}

// Expected MediaBox sizes come from the 11880 × 17100 twip page at 20 twips per point: 594 × 855,
// swapped when the printer is in landscape.
void TestEditor::printToPdf_data()
{
    QTest::addColumn<int>("orientation");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QSizeF>("mediaBox");
    QTest::newRow("portrait, one page") << int(QPageLayout::Portrait) << 1 << QSizeF(594, 855);
    QTest::newRow("portrait, three pages") << int(QPageLayout::Portrait) << 3 << QSizeF(594, 855);
    QTest::newRow("landscape printer") << int(QPageLayout::Landscape) << 2 << QSizeF(855, 594);
}

void TestEditor::printToPdf()
{
    QFETCH(int, orientation);
    QFETCH(int, pages);
    QFETCH(QSizeF, mediaBox);
    QTemporaryDir dir;
    RichTextEditor editor;
    // With four different margins the mapping of each field to a side can be checked in the
    // printer's page layout below.
    editor.setPageLayout(PageLayout{11880, 17100, 285, 570, 855, 1140});
    fillPages(*editor.document(), pages);
    // programPrinter is shared by every test, so its orientation is reset to portrait at the end.
    programPrinter().setPageOrientation(QPageLayout::Orientation(orientation));
    const QString pdf = dir.filePath(QStringLiteral("druck.pdf"));
    // The next print goes to this PDF file instead of a printer.
    Modal::setNextPrintFile(pdf);
    QVERIFY(editor.printDocument());
    // No message may have been shown during a successful print.
    QVERIFY(Modal::takeShown().isEmpty());

    const PdfFacts facts = pdfFacts(readFile(pdf));
    QCOMPARE(facts.pages, pages);
    QVERIFY(!facts.mediaBoxes.isEmpty());
    for (const QSizeF &box : facts.mediaBoxes) {
        // A tolerance of one point allows for rounding of twips to points.
        QVERIFY2(qAbs(box.width() - mediaBox.width()) < 1 && qAbs(box.height() - mediaBox.height()) < 1,
                 qPrintable(QStringLiteral("%1 x %2").arg(box.width()).arg(box.height())));
    }
    const QMarginsF margins = programPrinter().pageLayout().margins(QPageLayout::Point);
    // QMarginsF takes left, top, right, bottom, so the layout's second value is expected as the
    // right margin and its third as the top.
    QCOMPARE(margins, QMarginsF(285 / 20.0, 855 / 20.0, 570 / 20.0, 1140 / 20.0));
    programPrinter().setPageOrientation(QPageLayout::Portrait);
}

// With 5643-twip margins the text area is 11880 − 11286 = 594 twips wide and 17100 − 11286 = 5814
// twips high, far less than the 16530 twips left by 285-twip margins.
void TestEditor::marginsShapeThePages()
{
    // The same text needs more pages when the margins leave less room.
    QTemporaryDir dir;
    RichTextEditor editor;
    QString text;
    for (int i = 0; i < 40; ++i)
        text += QStringLiteral("Zeile %1\n").arg(i);
    editor.setContent(text.toUtf8());
    QList<int> pageCounts;
    // Each margin prints to its own file, so the two page counts cannot mix.
    for (const int margin : {285, 5643}) {
        editor.setPageLayout(PageLayout{11880, 17100, margin, margin, margin, margin});
        const QString pdf = dir.filePath(QStringLiteral("rand%1.pdf").arg(margin));
        Modal::setNextPrintFile(pdf);
        QVERIFY(editor.printDocument());
        pageCounts << pdfFacts(readFile(pdf)).pages;
    }
    QCOMPARE(pageCounts.at(0), 1);
    QVERIFY2(pageCounts.at(1) >= 2, qPrintable(QString::number(pageCounts.at(1))));
}

// Runs only where no printer is installed; printing must then fail with exactly one information
// message and print nothing.
void TestEditor::printWithoutPrinter()
{
    if (!QPrinterInfo::availablePrinters().isEmpty())
        QSKIP("a printer is installed here");
    RichTextEditor editor;
    editor.setContent("{\\rtf1 x}");
    QVERIFY(!editor.printDocument());
    const auto shown = Modal::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Modal::Shown::Information);
    QVERIFY(shown.first().text.contains(QStringLiteral("kein Drucker")));
    // takePrintCount also resets the counter, so later tests start from zero.
    QCOMPARE(Modal::takePrintCount(), 0);
}

// Checks the fixed group and number of three icons, the order and names of all 38 icon hints, and
// which buttons a toolbar creates.
void TestEditor::iconNumbersAndHints()
{
    QCOMPARE(toolIconId(ToolIcon::Print), (ToolIconId{1280, 1}));
    QCOMPARE(toolIconId(ToolIcon::PrintSetup), (ToolIconId{1280, 2}));
    QCOMPARE(toolIconId(ToolIcon::Save), (ToolIconId{1024, 4}));
    QStringList hints;
    for (const ToolIcon icon : allToolIcons())
        hints << toolIconHint(icon);
    QCOMPARE(hints.join(QLatin1Char(',')),
             QStringLiteral("Normal,Bold,Italic,Under,Hyperlink,StrikeOut,Sub,Super,Hidden,RTFCode,Left,Right,"
                            "Justified,Center,Copy,Cut,Paste,SelAll,HideSel,Find,Replace,Spell,Exit,New,Open,"
                            "Save,Close,Print,PrintSetup,Next,Prev,Add,Del,Edit,Cancel,ToStart,ToEnd,Post"));
    RichTextToolBar bar;
    // Each document icon needs a button with the expected tooltip and a non-null icon.
    for (const ToolIcon icon : RichTextToolBar::documentIcons()) {
        QVERIFY(bar.button(icon));
        // The tooltip is German, with the key where there is one.
        QCOMPARE(bar.button(icon)->toolTip(), toolIconToolTip(icon));
        QVERIFY(!bar.button(icon)->icon().isNull());
    }
    QVERIFY(!bar.button(ToolIcon::Next)); // no database icons
    // setIcons replaces the button set, so Save, present before, is gone afterwards.
    bar.setIcons({ToolIcon::Bold, ToolIcon::Print});
    QVERIFY(bar.button(ToolIcon::Print));
    QVERIFY(!bar.button(ToolIcon::Save));
}

// A handler that sets handled on an icon event must stop the editor's own action, here for both
// print icons and Save.
void TestEditor::claimedIconsSkipTheBuiltInAction()
{
    RichTextEditor editor;
    editor.setContent("{\\rtf1 x}");
    RichTextToolBar bar;
    bar.setEditor(&editor);
    QList<QPair<int, int>> seen;
    connect(&bar, &RichTextToolBar::iconSelection, this, [&](IconEvent &event) {
        seen << qMakePair(event.group, event.number);
        // Group 1280 covers Print and PrintSetup; in group 1024 only number 4, Save, is claimed.
        if (event.group == 1280 || (event.group == 1024 && event.number == 4)) {
            event.handled = true;
            // The icon is released so the button does not stay pressed, as checked at the end.
            bar.releaseIcon(event.group, event.number);
        }
    });
    bar.button(ToolIcon::Print)->click();
    bar.button(ToolIcon::Print)->click();
    bar.button(ToolIcon::PrintSetup)->click();
    bar.button(ToolIcon::Save)->click();
    // Print is clicked twice and both clicks must reach the handler, so a claimed click leaves the
    // icon usable again.
    QCOMPARE(seen, (QList<QPair<int, int>>{{1280, 1}, {1280, 1}, {1280, 2}, {1024, 4}}));
    QCOMPARE(Modal::takePrintCount(), 0);  // the editor printed nothing itself
    QVERIFY(Modal::takeShown().isEmpty()); // nor complained about a printer
    QVERIFY(!bar.button(ToolIcon::Print)->isDown());
}

// Without a handler claiming them, the buttons act on the editor: format, align, copy, paste and
// select all.
void TestEditor::unclaimedIconsRunTheEditor()
{
    RichTextEditor editor;
    editor.setContent("{\\rtf1 eins zwei}");
    RichTextToolBar bar;
    bar.setEditor(&editor);
    editor.selectAll();
    bar.button(ToolIcon::Bold)->click();
    QCOMPARE(editor.textCursor().charFormat().fontWeight(), int(QFont::Bold));
    bar.button(ToolIcon::Center)->click();
    QCOMPARE(editor.document()->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    bar.button(ToolIcon::Normal)->click();
    QCOMPARE(editor.textCursor().charFormat().fontWeight(), int(QFont::Normal));
    bar.button(ToolIcon::Copy)->click();
    editor.moveCursor(QTextCursor::End);
    // With the cursor at the end, pasting the copied full text doubles it without a separator.
    bar.button(ToolIcon::Paste)->click();
    QCOMPARE(editor.toPlainText(), QStringLiteral("eins zweieins zwei"));
    bar.button(ToolIcon::SelAll)->click();
    QCOMPARE(editor.textCursor().selectedText(), QStringLiteral("eins zweieins zwei"));
}

// Button check and enabled states must follow the cursor's formatting, paragraph alignment,
// selection and read-only state.
void TestEditor::iconStateFollowsSelection()
{
    RichTextEditor editor;
    editor.setContent("{\\rtf1 plain {\\b\\i fett} \\par\\qr rechts}");
    RichTextToolBar bar;
    bar.setEditor(&editor);
    QTextCursor cursor(editor.document());
    // "plain " fills positions 0 to 5, so position 8 takes its format from the "e" at index 7,
    // which is bold and italic.
    cursor.setPosition(8); // inside "fett"
    editor.setTextCursor(cursor);
    QVERIFY(bar.button(ToolIcon::Bold)->isChecked());
    QVERIFY(bar.button(ToolIcon::Italic)->isChecked());
    QVERIFY(bar.button(ToolIcon::Left)->isChecked());
    cursor.setPosition(2);
    editor.setTextCursor(cursor);
    QVERIFY(!bar.button(ToolIcon::Bold)->isChecked());
    // The end lies in the second paragraph, which \qr aligns right.
    cursor.movePosition(QTextCursor::End);
    editor.setTextCursor(cursor);
    QVERIFY(bar.button(ToolIcon::Right)->isChecked());
    QVERIFY(!bar.button(ToolIcon::Left)->isChecked());
    QVERIFY(!bar.button(ToolIcon::Copy)->isEnabled()); // nothing selected
    editor.setReadOnly(true);
    editor.selectAll();
    // In read-only mode copying a selection stays possible while formatting buttons are disabled.
    QVERIFY(bar.button(ToolIcon::Copy)->isEnabled());
    QVERIFY(!bar.button(ToolIcon::Bold)->isEnabled());
}

// Save asks Modal for a file name and writes RTF there; with no name queued the save is cancelled
// silently; a folder that does not exist gives exactly one error message.
void TestEditor::saveIconWritesRtf()
{
    QTemporaryDir dir;
    RichTextEditor editor;
    editor.setContent("{\\rtf1 Notiz}");
    RichTextToolBar bar;
    bar.setEditor(&editor);
    const QString path = dir.filePath(QStringLiteral("notiz.rtf"));
    // Only one name is queued, so the second click finds none and is treated as cancelled.
    Modal::setNextFileName(path);
    bar.button(ToolIcon::Save)->click();
    QVERIFY(readFile(path).startsWith("{\\rtf1"));
    bar.button(ToolIcon::Save)->click(); // cancelled: nothing more
    QVERIFY(Modal::takeShown().isEmpty());
    Modal::setNextFileName(dir.filePath(QStringLiteral("fehlt/notiz.rtf")));
    bar.button(ToolIcon::Save)->click();
    const auto shown = Modal::takeShown();
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first().kind, Modal::Shown::Error);
}

// The ruler's x position of a given offset must move left by exactly the editor's horizontal
// scroll value.
void TestEditor::rulerFollowsScrolling()
{
    QWidget window;
    auto *ruler = new Ruler(&window);
    auto *editor = new RichTextEditor(&window);
    ruler->setGeometry(0, 0, 300, 20);
    editor->setGeometry(0, 20, 300, 200);
    ruler->setEditor(editor);
    // A 17100-twip-wide page gives a line of (17100 − 570) / 15 = 1102 pixels, wider than the
    // 300-pixel editor, so a horizontal scroll bar has room to move.
    editor->setPageLayout(PageLayout{17100, 11880, 285, 285, 285, 285});
    editor->setContent("{\\rtf1 breit}");
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const double before = ruler->xOf(100);
    editor->horizontalScrollBar()->setValue(50);
    QCOMPARE(ruler->xOf(100), before - 50);
}

// Text shown from the record, typing puts the table in Edit, posting stores RTF, and moving
// between records reloads the editor; the second row's null memo shows as empty text.
void TestEditor::boundEditorLoadsAndStores()
{
    TempProgramDir dir;
    dir.createTable(QStringLiteral("NOTE"));
    TableRows(QStringLiteral("NOTE"))
        .add(note(1, QStringLiteral("{\\rtf1 Erste Notiz}")))
        .add(note(2, QVariant()))
        .writeTo(dir);
    BoundNote note;
    data::Table &table = note.table;
    DbRichText &editor = note.editor;
    QCOMPARE(editor.toPlainText(), QStringLiteral("Erste Notiz"));
    QCOMPARE(table.state(), data::TableState::Browse);

    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral(" – geändert"));
    QCOMPARE(table.state(), data::TableState::Edit);
    QVERIFY(table.modified());
    table.post();
    QCOMPARE(table.state(), data::TableState::Browse);
    // Refresh rereads the record, so the stored value and the editor both reflect what was
    // written.
    table.refresh();
    const QString stored = table.fieldByName(QStringLiteral("NOTE_MEMO")).asString();
    QVERIFY(stored.startsWith(QStringLiteral("{\\rtf1")));
    QCOMPARE(editor.toPlainText(), QStringLiteral("Erste Notiz – geändert"));

    table.next();
    QCOMPARE(editor.toPlainText(), QString());
    table.first();
    QCOMPARE(editor.toPlainText(), QStringLiteral("Erste Notiz – geändert"));
}

// The editor reloads only when the record or its memo text differs; when both are the same the
// cursor stays where it was.
void TestEditor::boundEditorReloadsOnlyWhatChanged()
{
    TempProgramDir dir;
    dir.createTable(QStringLiteral("NOTE"));
    TableRows(QStringLiteral("NOTE"))
        .add(note(1, QStringLiteral("{\\rtf1 Gleich}")))
        .add(note(2, QStringLiteral("{\\rtf1 Gleich}")))
        .writeTo(dir);
    BoundNote note;
    data::Table &table = note.table;
    DbRichText &editor = note.editor;
    QCOMPARE(editor.toPlainText(), QStringLiteral("Gleich"));

    // A discarded edit shows the stored text again, though the field kept it.
    editor.moveCursor(QTextCursor::End);
    editor.insertPlainText(QStringLiteral(" verworfen"));
    QCOMPARE(table.state(), data::TableState::Edit);
    // After cancel the editor must show the stored text again and count as unchanged by the user.
    table.cancel();
    QCOMPARE(editor.toPlainText(), QStringLiteral("Gleich"));
    QVERIFY(!editor.changedByUser());

    // The same record read again: the editor is left as it is.
    editor.moveCursor(QTextCursor::End);
    table.refresh();
    QCOMPARE(editor.toPlainText(), QStringLiteral("Gleich"));
    // Position 6 is the end of "Gleich": the refresh found the same record and text and kept the
    // cursor.
    QCOMPARE(editor.textCursor().position(), 6);

    // Changed by another program: the new text shows.
    dir.exec(QStringLiteral("NOTE"),
             {QStringLiteral("UPDATE NOTE SET NOTE_MEMO = '{\\rtf1 Anders}' WHERE ADRE_REF = 1")});
    table.refresh();
    QCOMPARE(editor.toPlainText(), QStringLiteral("Anders"));

    // Another record with the same text starts at its beginning.
    dir.exec(QStringLiteral("NOTE"),
             {QStringLiteral("UPDATE NOTE SET NOTE_MEMO = '{\\rtf1 Gleich}' WHERE ADRE_REF = 1")});
    table.refresh();
    editor.moveCursor(QTextCursor::End);
    // The second row holds the same text, but as a different record it is loaded anew and the
    // cursor returns to 0.
    table.next();
    QCOMPARE(editor.toPlainText(), QStringLiteral("Gleich"));
    QCOMPARE(editor.textCursor().position(), 0);
}

// A memo holding plain text instead of RTF must survive edit and post unchanged when the editor
// was never touched, rather than being written back as RTF.
void TestEditor::untouchedMemoIsNotRewritten()
{
    TempProgramDir dir;
    dir.createTable(QStringLiteral("NOTE"));
    const QString foreign = QStringLiteral("Nur Text, kein RTF");
    TableRows(QStringLiteral("NOTE")).add(note(1, foreign)).writeTo(dir);
    BoundNote note;
    data::Table &table = note.table;
    DbRichText &editor = note.editor;
    QCOMPARE(editor.toPlainText(), foreign);
    table.edit();
    table.post(); // the record is written, the memo the user never touched is not
    table.refresh();
    QCOMPARE(table.fieldByName(QStringLiteral("NOTE_MEMO")).asString(), foreign);
}

// Creates the application object that the widgets need and runs every private slot of TestEditor
// as a test.
QTEST_MAIN(TestEditor)
#include "tst_richtext_editor.moc"
