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

constexpr int HelpContext = 5;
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

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto *inner = new QVBoxLayout(Panel1);
    inner->setContentsMargins(4, 4, 4, 4);
    inner->setSpacing(0);
    WPToolBar1 = new richtext::RichTextToolBar(Panel1);
    WPToolBar1->setObjectName(QStringLiteral("WPToolBar1"));
    WPToolBar1->setAccessibleName(QStringLiteral("Werkzeugleiste"));
    WPRuler1 = new richtext::Ruler(Panel1);
    WPRuler1->setObjectName(QStringLiteral("WPRuler1"));
    WPRuler1->setAccessibleName(QStringLiteral("Lineal"));
    WPRuler1->setFixedHeight(20);
    WPRichText1 = new richtext::RichTextEditor(Panel1);
    WPRichText1->setObjectName(QStringLiteral("WPRichText1"));
    WPRichText1->setAccessibleName(QStringLiteral("Dokument"));
    WPRichText1->setReadOnly(false);
    WPRichText1->setTabChangesFocus(false); // Tab is text
    WPRichText1->setAcceptDrops(false);
    WPRichText1->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    WPRichText1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    QFont documentFont(QStringLiteral("MS Sans Serif"));
    documentFont.setPixelSize(11);
    WPRichText1->document()->setDefaultFont(documentFont);
    WPToolBar1->setEditor(WPRichText1);
    WPRuler1->setEditor(WPRichText1);
    inner->addWidget(WPToolBar1);
    inner->addWidget(WPRuler1);
    inner->addWidget(WPRichText1, 1);
    column->addWidget(Panel1, 1);

    pnlBottom = new QFrame(this);
    pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    pnlBottom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    pnlBottom->setFixedHeight(46);
    pnlBottom->installEventFilter(this);
    column->addWidget(pnlBottom);
    pbHilfe = new QPushButton(controls::pictures::help(), QStringLiteral("&Hilfe"), pnlBottom);
    pbHilfe->setObjectName(QStringLiteral("pbHilfe"));
    pbHilfe->resize(80, 28);
    pbHilfe->setAutoDefault(false);
    pbClose = new QPushButton(controls::pictures::exit(), QStringLiteral("Schließen"), pnlBottom);
    pbClose->setObjectName(QStringLiteral("pbClose"));
    pbClose->resize(97, 28);
    pbClose->setAutoDefault(false);

    WPToolBar1->chainBefore(WPRichText1);
    setTabOrder(WPRichText1, pbHilfe);
    setTabOrder(pbHilfe, pbClose);

    controls::guardedConnect(pbClose, &QPushButton::clicked, this, [this] { pbCloseClick(); });
    controls::guardedConnect(pbHilfe, &QPushButton::clicked, this, [this] { pbHilfeClick(); });
    controls::guardedConnect(new QShortcut(QKeySequence(Qt::Key_F1), this), &QShortcut::activated, this,
                             [this] { pbHilfeClick(); });
    controls::guardedConnect(WPToolBar1, &richtext::RichTextToolBar::iconSelection, this,
                             [this](richtext::IconEvent &event) { WPToolBar1IconSelection(event); });

    m_writer = std::make_unique<output::PageWriter>(*WPRichText1->document());
    resize(630, 470);
}

TfrmPrePrint::~TfrmPrePrint() = default;

// --- building the document

void TfrmPrePrint::PreparePage(bool landscape)
{
    richtext::programPrinter().setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    m_writer->preparePage(landscape, output::settingsMargins());
    WPRichText1->setPageLayout(richtext::pageLayoutOf(*WPRichText1->document()));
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
    QTextDocument *document = WPRichText1->document();
    document->clearUndoRedoStacks();
    document->setModified(false);
    QTextCursor start(document);
    WPRichText1->setTextCursor(start);
    WPRichText1->ensureCursorVisible();
    showLeftEdge();
    WPRichText1->viewport()->update();
}

void TfrmPrePrint::showLeftEdge()
{
    // The scroll range is known only once the document is laid out at the
    // window's size: the view starts at the page's left edge, and so does
    // the scroll bar's thumb.
    WPRichText1->horizontalScrollBar()->setValue(WPRichText1->horizontalScrollBar()->minimum());
    QMetaObject::invokeMethod(
        WPRichText1,
        [this] { WPRichText1->horizontalScrollBar()->setValue(WPRichText1->horizontalScrollBar()->minimum()); },
        Qt::QueuedConnection);
}

// --- window

void TfrmPrePrint::FormShow()
{
    Globals::LoadWindowPlacement(Section, this, 10, 10, 630, 470);
    showLeftEdge();
    // The toolbar is first in the Tab chain; typing still goes into the document.
    WPRichText1->setFocus();
}

void TfrmPrePrint::FormHide()
{
    Globals::SaveWindowPlacement(Section, this);
}

bool TfrmPrePrint::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == pnlBottom && event->type() == QEvent::Resize)
        FormResize();
    return Form<QDialog>::eventFilter(watched, event);
}

void TfrmPrePrint::FormResize()
{
    const int top = (pnlBottom->height() - pbClose->height()) / 2;
    pbClose->move(pnlBottom->width() - pbClose->width() - 6, top);
    pbHilfe->move(pbClose->x() - 6 - pbHilfe->width(), top);
}

void TfrmPrePrint::keyPressEvent(QKeyEvent *event)
{
    // Like the notes and text windows, the document window stays open on
    // Escape: a stray key must not throw away what the user edited.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier)
        return;
    Form<QDialog>::keyPressEvent(event);
}

void TfrmPrePrint::pbCloseClick()
{
    close();
}

void TfrmPrePrint::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), HelpContext);
}

// --- the toolbar's own icons

void TfrmPrePrint::WPToolBar1IconSelection(richtext::IconEvent &event)
{
    // Every output can leave as any of the kinds the dialog offers.
    richtext::documentIconSelection(*WPToolBar1, *WPRichText1, event,
                                    {Globals::ProgramDir, saveFilter(), richtext::DocumentSave::Format::ByExtension});
}

QString TfrmPrePrint::saveFilter()
{
    return QStringLiteral("Richtext (*.RTF);;Text (*.TXT);;Serienbrief-Datei (*.CSV);;PDF (*.PDF);;"
                          "OpenDocument (*.ODT);;HTML (*.HTM)");
}
