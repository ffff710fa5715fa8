/*
 * A top-level detail window made of a client panel above a fixed bottom bar, which holds a
 * stay-on-top box, a Hilfe button and a Schließen button. The Frame supplies the settings section,
 * the default and minimum sizes, the help context and a pointer to the stay-on-top flag. Showing
 * the window loads the stored placement and then runs showSteps. Hiding it runs hideSteps and then
 * saves the placement. Rich-text windows add a tool bar, a ruler and an editor to the client panel
 * and get a portrait page layout.
 */
#include "DetailWindow.h"

#include "app/Globals.h"
#include "app/Startup.h"
#include "controls/ButtonPictures.h"
#include "controls/ErrorBoundary.h"
#include "controls/HelpViewer.h"
#include "controls/WindowLook.h"
#include "richtext/DocumentIcons.h"
#include "richtext/PageLayout.h"
#include "richtext/Printing.h"
#include "richtext/RichTextEditor.h"
#include "richtext/RichTextToolBar.h"
#include "richtext/Ruler.h"
#include "richtext/ToolIcons.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QPrinter>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QShortcut>
#include <QVBoxLayout>

namespace {

// Height of the bottom bar; FormResize centres the 28-pixel buttons in it, at (46 - 28) / 2 = 9.
constexpr int BottomHeight = 46;
// 57 twips stand for one millimetre.
constexpr int TwipsPerMillimetre = 57;

QString sectionName(const char *section)
{
    return QString::fromLatin1(section);
}

} // namespace

// With no parent and Qt::Window, the detail window is a window of its own.
DetailWindow::DetailWindow(const Frame &frame, const char *objectName)
    : Form<QWidget>(nullptr, Qt::Window),
      m_frame(frame)
{
    setObjectName(QString::fromLatin1(objectName));
    controls::applyBlackCaptions(*this);

    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(0);

    m_pnlClient = new QWidget(this);
    m_pnlClient->setObjectName(QStringLiteral("pnlClient"));
    m_clientLayout = new QVBoxLayout(m_pnlClient);
    const int b = frame.clientBorder;
    m_clientLayout->setContentsMargins(b, b, b, b);
    m_clientLayout->setSpacing(0);
    m_column->addWidget(m_pnlClient, 1);

    m_pnlBottom = new QFrame(this);
    m_pnlBottom->setObjectName(QStringLiteral("pnlBottom"));
    m_pnlBottom->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    m_pnlBottom->setFixedHeight(BottomHeight);
    // The filter lets FormResize place the buttons again whenever the bottom bar changes size.
    m_pnlBottom->installEventFilter(this);
    m_column->addWidget(m_pnlBottom);

    m_cbStayOnTop = new QCheckBox(QStringLiteral("Fenster immer im Vordergrund"), m_pnlBottom);
    m_cbStayOnTop->setObjectName(QStringLiteral("cbStayOnTop"));
    m_cbStayOnTop->adjustSize();
    // The box stays at this fixed point; only the buttons follow the bar's width.
    m_cbStayOnTop->move(frame.checkBoxAt);
    // A click, not a change by the program, runs the handler.
    controls::guardedConnect(m_cbStayOnTop, &QCheckBox::clicked, this, [this] { cbStayOnTopClick(); });

    m_pbHilfe = new QPushButton(controls::pictures::help(), QStringLiteral("&Hilfe"), m_pnlBottom);
    m_pbHilfe->setObjectName(QStringLiteral("pbHilfe"));
    m_pbHilfe->resize(80, 28);
    m_pbHilfe->setAutoDefault(false);
    controls::guardedConnect(m_pbHilfe, &QPushButton::clicked, this, [this] { pbHilfeClick(); });

    m_pbClose = new QPushButton(QStringLiteral("Schließen"), m_pnlBottom);
    m_pbClose->setObjectName(QStringLiteral("pbClose"));
    m_pbClose->resize(97, 28);
    m_pbClose->setAutoDefault(false);
    controls::guardedConnect(m_pbClose, &QPushButton::clicked, this, [this] { pbCloseClick(); });

    m_cbStayOnTop->setAccessibleName(m_cbStayOnTop->text());
    m_pbHilfe->setAccessibleName(QStringLiteral("Hilfe"));
    m_pbClose->setAccessibleName(m_pbClose->text());

    // F1 opens the same help topic as the Hilfe button.
    auto *f1 = new QShortcut(QKeySequence(Qt::Key_F1), this);
    controls::guardedConnect(f1, &QShortcut::activated, this, [this] { pbHilfeClick(); });

    // The default placement applies until FormShow loads the stored one over it.
    const QRect p = frame.defaultPlacement;
    resize(p.size());
    move(p.topLeft());
    // The style of the previous run, from the settings loaded by the main window.
    setWindowFlag(Qt::WindowStaysOnTopHint, *frame.stayOnTop);
}

// Each panel goes in at the bottom bar's current index, so panels added one after another keep
// their call order, all directly above the bar.
void DetailWindow::addAboveBottom(QWidget *panel)
{
    m_column->insertWidget(m_column->indexOf(m_pnlBottom), panel);
}

void DetailWindow::setFirstControl(QWidget *control)
{
    // Typing goes into the text, not into the stay-on-top box, whose
    // Space key would re-create the window.
    setTabOrder(control, m_cbStayOnTop);
    // The Tab order runs control, box, Hilfe, Schließen.
    setTabOrder(m_cbStayOnTop, m_pbHilfe);
    setTabOrder(m_pbHilfe, m_pbClose);
    control->setFocus();
}

// --- show and hide

void DetailWindow::FormShow()
{
    // While applyStayOnTop changes the window style, Qt hides and shows the window again; those
    // passes must not reload the placement or run the window's own steps.
    if (m_restyling)
        return;
    const QRect p = m_frame.defaultPlacement;
    Globals::LoadWindowPlacement(sectionName(m_frame.section), this, p.x(), p.y(), p.width(), p.height());
    // The box is set from the flag's current value at each show.
    m_cbStayOnTop->setChecked(*m_frame.stayOnTop);
    showSteps();
}

void DetailWindow::FormHide()
{
    if (m_restyling)
        return;
    // The window's own steps first (the notes window stores its note): a
    // settings file that cannot be written must not cost a note.
    try {
        hideSteps();
    } catch (...) {
        controls::reportError(std::current_exception());
    }
    // This is outside the try, so a settings file that cannot be written still raises an error,
    // but only after the hide steps have run.
    Globals::SaveWindowPlacement(sectionName(m_frame.section), this);
}

// --- the bottom panel

void DetailWindow::cbStayOnTopClick()
{
    try {
        // The placement is saved first. If that fails, the flag and the window style stay as they
        // were and the error goes on to the caller.
        Globals::SaveWindowPlacement(sectionName(m_frame.section), this);
    } catch (...) {
        // Abandoned: the box shows the choice still in force.
        m_cbStayOnTop->setChecked(*m_frame.stayOnTop);
        throw;
    }
    *m_frame.stayOnTop = m_cbStayOnTop->isChecked();
    applyStayOnTop(m_cbStayOnTop->isChecked());
}

void DetailWindow::applyStayOnTop(bool on)
{
    // When the style already matches, nothing happens, so the window is not re-created needlessly.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Visibility, activation, position and size are read before the flag changes, because changing
    // a window flag hides the window. The rollback clears m_restyling again on every way out.
    const bool visible = isVisible();
    const bool active = isActiveWindow();
    const QPoint at = pos();
    const QSize size = this->size();
    const QScopedValueRollback restyling(m_restyling, true);
    setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (visible) {
        resize(size);
        move(at);
        show();
        if (active)
            activateWindow();
    }
}

void DetailWindow::pbHilfeClick()
{
    controls::HelpViewer::showTopic(this, Globals::helpFileName(), m_frame.helpContext);
}

void DetailWindow::pbCloseClick()
{
    close();
}

// --- sizes

bool DetailWindow::eventFilter(QObject *watched, QEvent *event)
{
    // Only the bottom bar's resize events are acted on; every event is still passed on to the base
    // class.
    if (watched == m_pnlBottom && event->type() == QEvent::Resize)
        FormResize();
    return Form<QWidget>::eventFilter(watched, event);
}

void DetailWindow::FormResize()
{
    // The two buttons keep to the right edge; the check box stays put.
    const int top = (m_pnlBottom->height() - m_pbClose->height()) / 2;
    m_pbClose->move(m_pnlBottom->width() - m_pbClose->width() - 6, top);
    m_pbHilfe->move(m_pbClose->x() - m_pbHilfe->width() - 6, top);
}

void DetailWindow::changeEvent(QEvent *event)
{
    Form<QWidget>::changeEvent(event);
    // Runs on every gain or loss of activation.
    if (event->type() == QEvent::ActivationChange)
        applyMinimumSize();
}

void DetailWindow::applyMinimumSize()
{
    // While the window is not active, no minimum size applies.
    if (!isActiveWindow()) {
        setMinimumSize(0, 0);
        return;
    }
    // The limit is on the outer size; Qt limits the inside of the frame.
    const QSize frameExtra = frameGeometry().size() - size();
    setMinimumSize(m_frame.minimumTrackSize - frameExtra.expandedTo(QSize(0, 0)));
}

// --- rich-text windows

void DetailWindow::applyPortraitPage(richtext::RichTextEditor &editor)
{
    richtext::programPrinter().setPageOrientation(QPageLayout::Portrait);
    richtext::PageLayout page;
    // Margins are set in millimetres and converted to twips: 20 mm gives 20 × 57 = 1140 twips.
    page.marginLeft = Globals::MarginLeft * TwipsPerMillimetre;
    page.marginRight = Globals::MarginRight * TwipsPerMillimetre;
    page.marginTop = Globals::MarginTop * TwipsPerMillimetre;
    page.marginBottom = Globals::MarginBottom * TwipsPerMillimetre;
    page.pageWidth = 11880;
    page.pageHeight = 17100;
    editor.setPageLayout(page);
}

DetailWindow::DocumentControls DetailWindow::addDocumentControls(richtext::RichTextEditor &editor)
{
    auto *toolBar = new richtext::RichTextToolBar(m_pnlClient);
    toolBar->setObjectName(QStringLiteral("WPToolBar1"));
    toolBar->setAccessibleName(QStringLiteral("Formatleiste"));
    using richtext::ToolIcon;
    toolBar->setIcons({ToolIcon::Bold, ToolIcon::Italic, ToolIcon::Under, ToolIcon::Left, ToolIcon::Right,
                       ToolIcon::Justified, ToolIcon::Center, ToolIcon::Copy, ToolIcon::Paste, ToolIcon::SelAll,
                       ToolIcon::Save, ToolIcon::Print, ToolIcon::PrintSetup});
    auto *ruler = new richtext::Ruler(m_pnlClient);
    ruler->setObjectName(QStringLiteral("WPRuler1"));
    ruler->setAccessibleName(QStringLiteral("Lineal"));
    ruler->setFixedHeight(20);
    editor.setFrameStyle(QFrame::Box | QFrame::Plain);
    editor.setLineWidth(1);
    editor.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    editor.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Without scroll bars no line may reach beyond the window.
    editor.setLineWrapMode(QTextEdit::WidgetWidth);
    editor.setTabChangesFocus(false);
    m_clientLayout->addWidget(toolBar);
    m_clientLayout->addWidget(ruler);
    m_clientLayout->addWidget(&editor, 1);
    toolBar->chainBefore(&editor);
    // This makes the editor the first control in the Tab order and gives it the focus.
    setFirstControl(&editor);
    toolBar->setEditor(&editor);
    ruler->setEditor(&editor);
    // The tool bar and ruler are returned for callers that still need them, for instance for
    // documentIconSelection.
    return {toolBar, ruler};
}

void DetailWindow::documentIconSelection(richtext::RichTextToolBar &toolBar, richtext::RichTextEditor &editor,
                                         richtext::IconEvent &event)
{
    // Notes and descriptions are kept as rich text: the dialog offers nothing else.
    richtext::documentIconSelection(
        toolBar, editor, event,
        {Globals::ProgramDir, QStringLiteral("Richtext (*.RTF)"), richtext::DocumentSave::Format::Rtf});
}
