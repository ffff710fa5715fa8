/*
 * Builds the print preview's widgets itself: a toolbar and ruler tied to one rich-text editor, and
 * a bottom panel whose help and close buttons are placed by hand on each of its resizes. Output
 * code fills the editor's document through a PageWriter made over that document. It calls
 * PreparePage first (printer orientation, cleared page with the settings' margins), then AddLine,
 * AddText or writer(), and finishDocument last. The window's placement is loaded on show and saved
 * on hide under one settings section. Toolbar icons go to the shared document icon handling, with
 * this window's save filter.
 */
#include "PrePrint.h"

#include "OutputMargins.h"

#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "controls/ButtonPictures.h"
#include "controls/HelpViewer.h"
#include "richtext/DocumentIcons.h"
#include "richtext/Printing.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/Ruler.h"

#include <QEvent>
#include <QFrame>
#include <QKeyEvent>
#include <QPrinter>
#include <QPushButton>
#include <QScrollBar>
#include <QShortcut>
#include <QTextDocument>
#include <QVBoxLayout>

namespace {

// The help topic that both the Hilfe button and F1 open.
constexpr int HelpContext = 5;
// Settings section under which FormShow loads and FormHide saves the window's position and size.
const QString Section = QStringLiteral("DRUCKVORSCHAU");
} // namespace

TfrmPrePrint::TfrmPrePrint(QWidget *parent) : Form<QDialog>(parent)
{
    setObjectName(QStringLiteral("frmPrePrint"));
    setWindowTitle(QStringLiteral("Druckvorschau"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setSizeGripEnabled(false);

    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_Panel1 = new QWidget(this);
    m_Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *inner = new QVBoxLayout(m_Panel1);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(0);
    m_WPToolBar1 = new richtext::RichTextToolBar(m_Panel1);
    m_WPToolBar1->setObjectName(QStringLiteral("WPToolBar1"));
    m_WPToolBar1->setAccessibleName(QStringLiteral("Werkzeugleiste"));
    m_WPRuler1 = new richtext::Ruler(m_Panel1);
    m_WPRuler1->setObjectName(QStringLiteral("WPRuler1"));
    m_WPRuler1->setAccessibleName(QStringLiteral("Lineal"));
    m_WPRuler1->setFixedHeight(20);
    m_WPRichText1 = new richtext::RichTextEditor(m_Panel1);
    m_WPRichText1->setObjectName(QStringLiteral("WPRichText1"));
    m_WPRichText1->setAccessibleName(QStringLiteral("Dokument"));
    m_WPRichText1->setReadOnly(false);
    m_WPRichText1->setTabChangesFocus(false); // Tab is text
    m_WPRichText1->setAcceptDrops(false);
    m_WPRichText1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_WPRichText1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont documentFont(QStringLiteral("MS Sans Serif"));
    documentFont.setPixelSize(11);
    m_WPRichText1->document()->setDefaultFont(documentFont);
    m_WPToolBar1->setEditor(m_WPRichText1);
    m_WPRuler1->setEditor(m_WPRichText1);
    inner->addWidget(m_WPToolBar1);
    inner->addWidget(m_WPRuler1);
    inner->addWidget(m_WPRichText1, 1);
    column->addWidget(m_Panel1, 1);

    m_pnlBottom = new QFrame(this);
    m_pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    m_pnlBottom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pnlBottom->setFixedHeight(46);
    // The buttons sit on the panel without a layout. This filter lets FormResize place them again
    // whenever the panel changes size.
    m_pnlBottom->installEventFilter(this);
    column->addWidget(m_pnlBottom);
    m_pbHilfe = new QPushButton(controls::pictures::help(), QStringLiteral("&Hilfe"), m_pnlBottom);
    m_pbHilfe->setObjectName(QStringLiteral("pbHilfe"));
    m_pbHilfe->resize(80, 28);
    // Not auto-default, so no button becomes the dialog's default for Enter.
    m_pbHilfe->setAutoDefault(false);
    m_pbClose = new QPushButton(controls::pictures::exit(), QStringLiteral("Schließen"), m_pnlBottom);
    m_pbClose->setObjectName(QStringLiteral("pbClose"));
    m_pbClose->resize(97, 28);
    m_pbClose->setAutoDefault(false);

    m_WPToolBar1->chainBefore(m_WPRichText1);
    setTabOrder(m_WPRichText1, m_pbHilfe);
    setTabOrder(m_pbHilfe, m_pbClose);

    controls::guardedConnect(m_pbClose, &QPushButton::clicked, this, [this] { pbCloseClick(); });
    controls::guardedConnect(m_pbHilfe, &QPushButton::clicked, this, [this] { pbHilfeClick(); });
    // F1 anywhere in the window opens the same help topic as the button.
    controls::guardedConnect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
                             [this] { pbHilfeClick(); });
    controls::guardedConnect(m_WPToolBar1, &richtext::RichTextToolBar::iconSelection, this,
                             [this](richtext::IconEvent &event) { WPToolBar1IconSelection(event); });

    // The writer holds a reference to the editor's document. As a member it is destroyed before
    // the QDialog base deletes the child editor, so that reference outlives no document.
    m_writer = std::make_unique<output::PageWriter>(*m_WPRichText1->document());
    resize(630, 470);
}

TfrmPrePrint::~TfrmPrePrint() = default;

// --- building the document

void TfrmPrePrint::PreparePage(bool landscape)
{
    // The program's printer takes the page's orientation, so printing follows the preview.
    richtext::programPrinter().setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_writer->preparePage(landscape, output::settingsMargins());
    // The editor gets the page layout the writer has just set on its document, so its view follows
    // the new size and margins.
    m_WPRichText1->setPageLayout(richtext::pageLayoutOf(*m_WPRichText1->document()));
}

void TfrmPrePrint::AddLine(const QString &text, int points, bool bold)
{
    m_writer->addLine(text, points, bold);
}

void TfrmPrePrint::AddText(const QString &text, int points, bool bold)
{
    m_writer->addText(text, points, bold);
}

void TfrmPrePrint::finishDocument()
{
    QTextDocument *document = m_WPRichText1->document();
    // Building the document counted as edits. The user starts with no undo history and an
    // unmodified document.
    document->clearUndoRedoStacks();
    document->setModified(false);
    QTextCursor start(document);
    m_WPRichText1->setTextCursor(start);
    m_WPRichText1->ensureCursorVisible();
    showLeftEdge();
    m_WPRichText1->viewport()->update();
}

void TfrmPrePrint::showLeftEdge()
{
    // The scroll range is known only once the document is laid out at the
    // window's size: the view starts at the page's left edge, and so does
    // the scroll bar's thumb.
    m_WPRichText1->horizontalScrollBar()->setValue(m_WPRichText1->horizontalScrollBar()->minimum());
    // The immediate call covers a range that is already known. The queued one repeats it after the
    // events waiting in the queue, the layout among them, have run.
    QMetaObject::invokeMethod(
        m_WPRichText1,
        [this] { m_WPRichText1->horizontalScrollBar()->setValue(m_WPRichText1->horizontalScrollBar()->minimum()); },
        Qt::QueuedConnection);
}

// --- window

void TfrmPrePrint::FormShow()
{
    // Restores the placement that FormHide saved. The sizes match the constructor's 630 × 470.
    Globals::LoadWindowPlacement(Section, this, 10, 10, 630, 470);
    // The restored size can change the layout and the scroll range, so the view is put back at the
    // page's left edge.
    showLeftEdge();
    // The toolbar is first in the Tab chain; typing still goes into the document.
    m_WPRichText1->setFocus();
}

void TfrmPrePrint::FormHide()
{
    Globals::SaveWindowPlacement(Section, this);
}

bool TfrmPrePrint::eventFilter(QObject *watched, QEvent *event)
{
    // Fires for the bottom panel's resizes only. Every event still reaches the base filter.
    if (watched == m_pnlBottom && event->type() == QEvent::Resize)
        FormResize();
    return Form<QDialog>::eventFilter(watched, event);
}

void TfrmPrePrint::FormResize()
{
    // Both buttons are centred vertically and right-aligned with 6-pixel gaps. With a 630 × 46
    // panel: top = (46 − 28) / 2 = 9, Schließen at x = 630 − 97 − 6 = 527, Hilfe at x = 527 − 6 −
    // 80 = 441.
    const int top = (m_pnlBottom->height() - m_pbClose->height()) / 2;
    m_pbClose->move(m_pnlBottom->width() - m_pbClose->width() - 6, top);
    m_pbHilfe->move(m_pbClose->x() - 6 - m_pbHilfe->width(), top);
}

void TfrmPrePrint::keyPressEvent(QKeyEvent *event)
{
    // Like the notes and text windows, the document window stays open on
    // Escape: a stray key must not throw away what the user edited.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        return;
    // Escape with a modifier, and every other key, goes to the base handling.
    Form<QDialog>::keyPressEvent(event);
}

void TfrmPrePrint::pbCloseClick()
{
    close();
}

void TfrmPrePrint::pbHilfeClick()
{
    // Uses the help file name from Globals, not the resolution in output::showHelp.
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}

// --- the toolbar's own icons

void TfrmPrePrint::WPToolBar1IconSelection(richtext::IconEvent &event)
{
    // Every output can leave as any of the kinds the dialog offers.
    richtext::documentIconSelection(*m_WPToolBar1, *m_WPRichText1, event,
                                    {Globals::ProgramDir, saveFilter(), richtext::DocumentSave::Format::ByExtension});
}

QString TfrmPrePrint::saveFilter()
{
    // The saver picks the format by the chosen file's extension, so each entry's extension decides
    // what is written. RTF, listed first, is the default.
    return QStringLiteral("Richtext (*.RTF);;Text (*.TXT);;Serienbrief-Datei (*.CSV);;PDF (*.PDF);;"
                          "OpenDocument (*.ODT);;HTML (*.HTM)");
}
