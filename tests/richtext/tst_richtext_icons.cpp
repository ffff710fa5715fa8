// Print, printer set-up and save on a document window's toolbar, as every
// such window hands them to the shared handler: the icon comes up again and
// the click is claimed on every outcome, and the document is never lost.

#include "SecondReaders.h"
#include "controls/Modal.h"
#include "richtext/DocumentIcons.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/RtfReader.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPrinterInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QToolButton>
#include <QVBoxLayout>

using controls::Modal;
using richtext::DocumentSave;
using richtext::ToolIcon;

namespace {

// Holds characters outside ASCII, so the final check that the editor still shows exactly this
// string also catches a save or print path that mangles the encoding.
const QString Text = QStringLiteral("Bühne in Köln – Zelt für 300");
// The exact text the information box must show when Print or printer set-up is clicked on a
// machine without a printer.
const QString NoPrinter = QStringLiteral("Es ist kein Drucker eingerichtet.");

// A document window as the program builds one: toolbar over editor, every
// icon click offered to the shared handler first.
class DocumentWindow : public QWidget {
public:
    // Lays the toolbar over the editor and connects the toolbar's icon signal before loading the
    // text, so every click later made through click() reaches documentIconSelection.
    explicit DocumentWindow(const DocumentSave &save) : m_save(save)
    {
        auto *column = new QVBoxLayout(this);
        toolBar = new richtext::RichTextToolBar(this);
        toolBar->setIcons(richtext::RichTextToolBar::documentIcons());
        editor = new richtext::RichTextEditor(this);
        toolBar->setEditor(editor);
        column->addWidget(toolBar);
        column->addWidget(editor);
        // Records both the return value and the event's handled flag, because a test checks each
        // one: document icons must set both, and the Bold icon must leave both false.
        QObject::connect(toolBar, &richtext::RichTextToolBar::iconSelection, this, [this](richtext::IconEvent &event) {
            claimed = richtext::documentIconSelection(*toolBar, *editor, event, m_save);
            handled = event.handled;
        });
        // Loads the UTF-8 bytes of Text; eachIcon later compares toPlainText() against Text,
        // whatever came of the click.
        editor->setContent(Text.toUtf8());
    }
    // Pressed, as the user holds it, then clicked.
    void click(ToolIcon icon)
    {
        // If the icon has no button, QVERIFY records a failure and leaves click() before anything
        // is pressed.
        QToolButton *button = toolBar->button(icon);
        QVERIFY(button);
        // Holds the button down first, so the check in eachIcon shows whether the handler raised
        // it again.
        button->setDown(true);
        toolBar->clickIcon(icon);
    }
    bool isDown(ToolIcon icon) const { return toolBar->button(icon)->isDown(); }

    // Public so the test functions can reach the toolbar and editor directly.
    richtext::RichTextToolBar *toolBar;
    richtext::RichTextEditor *editor;
    // Both flags stay false until the handler runs.
    bool claimed = false;
    bool handled = false;

private:
    // Kept by value, so every click passes the same directory, filter and format.
    DocumentSave m_save;
};

// Returns an empty array when the file cannot be opened, so a missing file compares as no bytes
// instead of stopping the test.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Decides two things: whether the Absent rows can run here, and whether a print job must be
// redirected into a PDF file.
bool printerHere()
{
    return !QPrinterInfo::availablePrinters().isEmpty();
}

enum class Printer { Present, Absent };
enum class Written { Nothing, Rtf, PlainText };

} // namespace

Q_DECLARE_METATYPE(ToolIcon)
Q_DECLARE_METATYPE(Printer)
Q_DECLARE_METATYPE(Written)
Q_DECLARE_METATYPE(DocumentSave::Format)

class TestDocumentIcons : public QObject {
    Q_OBJECT

private slots:
    void init()
    {
        Modal::setTestMode(true); // every queue and count afresh
        // init runs before every data row, so each row gets fresh temporary folders, and the
        // file-list check cannot see what an earlier row wrote.
        programDir = std::make_unique<QTemporaryDir>();
        // Kept apart from programDir, so the test can tell the folder the dialog starts in from
        // the folder the file lands in.
        elsewhere = std::make_unique<QTemporaryDir>();
    }

    void eachIcon_data();
    void eachIcon();
    void otherIconsStayTheEditors();

private:
    std::unique_ptr<QTemporaryDir> programDir;
    std::unique_ptr<QTemporaryDir> elsewhere;
};

void TestDocumentIcons::eachIcon_data()
{
    QTest::addColumn<ToolIcon>("icon");
    QTest::addColumn<Printer>("printer");
    QTest::addColumn<DocumentSave::Format>("format");
    QTest::addColumn<QString>("chosen"); // the save dialog's answer; empty: cancelled
    // How many print jobs Modal must have counted.
    QTest::addColumn<int>("prints");
    QTest::addColumn<int>("setups");
    // The exact text of an expected information box; empty means there is none.
    QTest::addColumn<QString>("information");
    QTest::addColumn<QString>("error"); // a part of the error box's text
    QTest::addColumn<Written>("written");

    using F = DocumentSave::Format;
    // Empty string used for "no answer" and "no box" throughout the table.
    const QString none;
    QTest::newRow("print") << ToolIcon::Print << Printer::Present << F::Rtf << none << 1 << 0 << none << none
                           << Written::Nothing;
    QTest::newRow("print, no printer") << ToolIcon::Print << Printer::Absent << F::Rtf << none << 0 << 0 << NoPrinter
                                       << none << Written::Nothing;
    QTest::newRow("set-up") << ToolIcon::PrintSetup << Printer::Present << F::Rtf << none << 0 << 1 << none << none
                            << Written::Nothing;
    QTest::newRow("set-up, no printer") << ToolIcon::PrintSetup << Printer::Absent << F::Rtf << none << 0 << 0
                                        << NoPrinter << none << Written::Nothing;
    // Rtf format writes RTF whatever the chosen name; the next row shows this with a .txt name.
    QTest::newRow("save rtf") << ToolIcon::Save << Printer::Absent << F::Rtf << "notiz.rtf" << 0 << 0 << none << none
                              << Written::Rtf;
    QTest::newRow("save rtf whatever the extension")
        << ToolIcon::Save << Printer::Absent << F::Rtf << "notiz.txt" << 0 << 0 << none << none << Written::Rtf;
    // Upper-case extensions pick the format too: .RTF writes RTF and .TXT writes plain text.
    QTest::newRow("save by extension, rtf")
        << ToolIcon::Save << Printer::Absent << F::ByExtension << "liste.RTF" << 0 << 0 << none << none << Written::Rtf;
    QTest::newRow("save by extension, text") << ToolIcon::Save << Printer::Absent << F::ByExtension << "liste.TXT" << 0
                                             << 0 << none << none << Written::PlainText;
    // With chosen empty, no file name is queued, and no file and no box may result.
    QTest::newRow("save cancelled") << ToolIcon::Save << Printer::Present << F::Rtf << none << 0 << 0 << none << none
                                    << Written::Nothing;
    // The subfolders do not exist, so the save fails; the error box must name the file and nothing
    // may be written.
    QTest::newRow("save into a missing folder")
        << ToolIcon::Save << Printer::Absent << F::Rtf << "kein/Ordner/notiz.rtf" << 0 << 0 << none << "notiz.rtf"
        << Written::Nothing;
    QTest::newRow("save by extension into a missing folder")
        << ToolIcon::Save << Printer::Absent << F::ByExtension << "kein/Ordner/liste.TXT" << 0 << 0 << none
        << "liste.TXT" << Written::Nothing;
}

void TestDocumentIcons::eachIcon()
{
    QFETCH(ToolIcon, icon);
    QFETCH(Printer, printer);
    QFETCH(DocumentSave::Format, format);
    QFETCH(QString, chosen);
    QFETCH(int, prints);
    QFETCH(int, setups);
    QFETCH(QString, information);
    QFETCH(QString, error);
    QFETCH(Written, written);
    // Print and set-up rows without a printer can only run where Qt lists none; Save rows ignore
    // the printer column.
    if (printer == Printer::Absent && icon != ToolIcon::Save && printerHere())
        QSKIP("a printer is installed here");

    const QString filter = format == DocumentSave::Format::Rtf ? QStringLiteral("Richtext (*.RTF)")
                                                               : QStringLiteral("Richtext (*.RTF);;Text (*.TXT)");
    DocumentWindow window({programDir->path(), filter, format});
    // Without a printer on this machine, print jobs sent to a file stand in for one.
    const QString pdf = elsewhere->filePath(QStringLiteral("druck.pdf"));
    if (printer == Printer::Present && !printerHere())
        Modal::setNextPrintFile(pdf);
    if (icon == ToolIcon::PrintSetup)
        Modal::setNextPrinterSetup(true);
    // Joins the answer under elsewhere, e.g. elsewhere/kein/Ordner/notiz.rtf for the
    // missing-folder row.
    const QString target = chosen.isEmpty() ? QString() : elsewhere->filePath(chosen);
    if (!target.isEmpty())
        Modal::setNextFileName(target);

    window.click(icon);

    QVERIFY2(!window.isDown(icon), "the icon is up again");
    QVERIFY(window.claimed);
    QVERIFY2(window.handled, "the editor runs nothing of its own");
    // No busy cursor may be left behind, including after an error or a cancel.
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QCOMPARE(Modal::takePrintCount(), prints);
    QCOMPARE(Modal::takePrinterSetupCount(), setups);
    const auto boxes = Modal::takeShown();
    // One box per non-empty expectation: "print, no printer" expects 1+0 = 1 box, "save rtf"
    // expects 0.
    QCOMPARE(boxes.size(), int(!information.isEmpty()) + int(!error.isEmpty()));
    if (!information.isEmpty()) {
        QCOMPARE(boxes.first().kind, Modal::Shown::Information);
        QCOMPARE(boxes.first().text, information);
    }
    if (!error.isEmpty()) {
        // No row expects both boxes, so first() is the error box here.
        QCOMPARE(boxes.first().kind, Modal::Shown::Error);
        // Only checked with contains(), because the box text carries more than the file name.
        QVERIFY2(boxes.first().text.contains(error), qPrintable(boxes.first().text));
    }
    if (icon == ToolIcon::Save) {
        // From the program directory with the window's own choices, every time.
        QCOMPARE(Modal::lastSaveDirectory(), programDir->path());
        QCOMPARE(Modal::lastSaveFilter(), filter);
    }
    // The document stays as it was, whatever came of the click.
    QCOMPARE(window.editor->toPlainText(), Text);

    // A print job went to its file; set-up printed nothing.
    if (prints > 0 && !printerHere()) {
        const QByteArray bytes = readAll(pdf);
        QVERIFY(bytes.startsWith("%PDF"));
        if (secondreaders::havePdfToText()) {
            QString problem;
            QString words;
            for (const auto &word : secondreaders::pdfWords(bytes, &problem))
                words += word.text + QLatin1Char(' ');
            QVERIFY2(words.contains(QStringLiteral("Köln")), qPrintable(problem + words));
        }
    } else {
        // Nothing printed, so no PDF may exist, even on a machine with a printer.
        QVERIFY(!QFile::exists(pdf));
    }

    const QStringList files = QDir(elsewhere->path()).entryList(QDir::Files);
    if (written == Written::Nothing) {
        // Print rows on a printer-less machine leave druck.pdf; any other file means something was
        // saved where it should not be.
        QVERIFY2(files.isEmpty() || files == QStringList{QStringLiteral("druck.pdf")}, qPrintable(files.join(' ')));
        return;
    }
    const QByteArray bytes = readAll(target);
    if (written == Written::PlainText) {
        // Plain text is the UTF-8 byte order mark followed by the UTF-8 bytes of Text.
        QCOMPARE(bytes, QByteArray("\xEF\xBB\xBF") + Text.toUtf8());
        return;
    }
    // RTF is read back by the program's own reader and, when installed, by unrtf.
    QVERIFY(bytes.startsWith("{\\rtf"));
    QTextDocument back;
    QVERIFY(richtext::readRtf(bytes, back).problem().isEmpty());
    QCOMPARE(back.toPlainText(), Text);
    if (secondreaders::haveUnrtf()) {
        const auto read = secondreaders::unrtfText(bytes);
        QVERIFY2(read.ok, qPrintable(read.error));
        QVERIFY2(read.text.contains(Text), qPrintable(read.text));
    }
}

void TestDocumentIcons::otherIconsStayTheEditors()
{
    DocumentWindow window({programDir->path(), QStringLiteral("Richtext (*.RTF)"), DocumentSave::Format::Rtf});
    // Selects all the text, so the character format at the cursor shows whether Bold reached the
    // editor.
    window.editor->selectAll();
    window.toolBar->button(ToolIcon::Bold)->click();
    QVERIFY(!window.claimed);
    QVERIFY(!window.handled);
    QCOMPARE(window.editor->textCursor().charFormat().fontWeight(), int(QFont::Bold));
    QCOMPARE(Modal::takePrintCount(), 0);
    QCOMPARE(Modal::takePrinterSetupCount(), 0);
    QVERIFY(Modal::takeShown().isEmpty());
}

QTEST_MAIN(TestDocumentIcons)
#include "tst_richtext_icons.moc"
