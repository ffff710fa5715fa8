#include "RichTextEditor.h"

#include "DocumentFile.h"
#include "FormatDetection.h"
#include "Printing.h"
#include "ResourcePolicy.h"
#include "RtfWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTextBlock>
#include <QToolTip>
#include <QScopedValueRollback>
#include <QScrollBar>
#include <QTextDocument>
#include <algorithm>
#include <array>

namespace richtext {

namespace {
constexpr int defaultTabStopTwips = 720;
} // namespace

// Laying out text with formats asks the layout's paint device for its
// resolution once per run of text, and the viewport answers each time by
// looking up its screen: a third of the layout of a long list. The layout
// asks this copy of the viewport's answers instead, renewed when the editor
// is shown or moves to another screen. Nothing paints on it.
class LayoutDevice : public QPaintDevice {
public:
    explicit LayoutDevice(const QWidget &viewport) : m_viewport(viewport) { renew(); }

    // True when an answer changed.
    bool renew()
    {
        // The colour count is not asked: some platforms have no answer and
        // say so on every call; the layout needs none.
        const std::array<int, 6> values{
            m_viewport.logicalDpiX(),  m_viewport.logicalDpiY(),
            m_viewport.physicalDpiX(), m_viewport.physicalDpiY(),
            m_viewport.depth(),        qRound(m_viewport.devicePixelRatio() * devicePixelRatioFScale())};
        const bool changed = values != m_values;
        m_values = values;
        return changed;
    }

    QPaintEngine *paintEngine() const override { return nullptr; }

protected:
    int metric(PaintDeviceMetric metric) const override
    {
        switch (metric) {
        case PdmDpiX:
            return m_values[0];
        case PdmDpiY:
            return m_values[1];
        case PdmPhysicalDpiX:
            return m_values[2];
        case PdmPhysicalDpiY:
            return m_values[3];
        case PdmDepth:
            return m_values[4];
        case PdmNumColors:
            return 1 << std::min(m_values[4], 24);
        case PdmDevicePixelRatioScaled:
            return m_values[5];
        case PdmDevicePixelRatio:
            return std::max(1, qRound(m_values[5] / devicePixelRatioFScale()));
        case PdmWidth:
            return m_viewport.width();
        case PdmHeight:
            return m_viewport.height();
        case PdmWidthMM:
            return m_viewport.widthMM();
        case PdmHeightMM:
            return m_viewport.heightMM();
        }
        return 0;
    }

private:
    const QWidget &m_viewport;
    std::array<int, 6> m_values{};
};

RichTextEditor::RichTextEditor(QWidget *parent) : QTextEdit(parent)
{
    installResourcePolicy();
    setAcceptRichText(true);
    setTabChangesFocus(false);
    setOverwriteMode(false);
    setUndoRedoEnabled(true);
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    document()->setDefaultFont(QFont(QStringLiteral("Arial"), 10));
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_loading)
            emit userChanged();
    });
    QTextOption option = document()->defaultTextOption();
    option.setTabStopDistance(twipsToDocumentUnits(defaultTabStopTwips));
    document()->setDefaultTextOption(option);
    applyLayout();
    m_layoutDevice = std::make_unique<LayoutDevice>(*viewport());
    document()->documentLayout()->setPaintDevice(m_layoutDevice.get());
}

RichTextEditor::~RichTextEditor()
{
    // The document may outlive this part of the editor.
    if (document()->documentLayout()->paintDevice() == m_layoutDevice.get())
        document()->documentLayout()->setPaintDevice(viewport());
}

bool RichTextEditor::event(QEvent *event)
{
    // A new resolution lays the text out again, as the viewport's would.
    if ((event->type() == QEvent::Show || event->type() == QEvent::ScreenChangeInternal) && m_layoutDevice->renew())
        document()->markContentsDirty(0, document()->characterCount());
    return QTextEdit::event(event);
}

void RichTextEditor::setPageLayout(const PageLayout &layout)
{
    m_page = layout.sanitized();
    applyLayout();
    emit pageLayoutChanged();
}

void RichTextEditor::applyLayout()
{
    const QScopedValueRollback loading(m_loading, true); // a new page is no change of the text
    richtext::setPageLayout(*document(), m_page);
    setLineWrapColumnOrWidth(qRound(twipsToDocumentUnits(m_page.textWidth()) + 2 * document()->documentMargin()));
}

void RichTextEditor::afterLoad()
{
    applyLayout();
    document()->clearUndoRedoStacks();
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
}

QString RichTextEditor::setContent(const QByteArray &bytes)
{
    QString problem;
    {
        const QScopedValueRollback loading(m_loading, true);
        problem = loadDocument(bytes, *document());
        afterLoad();
    }
    return problem;
}

QString RichTextEditor::setContentString(const QString &text)
{
    return setContent(storedTextBytes(text));
}

void RichTextEditor::clearContent()
{
    const QScopedValueRollback loading(m_loading, true);
    document()->clear();
    afterLoad();
}

QByteArray RichTextEditor::toRtf() const
{
    return writeRtf(*document());
}

void RichTextEditor::saveToFile(const QString &fileName) const
{
    saveDocument(*document(), fileName);
}

bool RichTextEditor::printDocument()
{
    return richtext::printDocument(this, *document());
}

bool RichTextEditor::printerSetup()
{
    return richtext::printerSetup(this);
}

void RichTextEditor::mergeFormat(const QTextCharFormat &format)
{
    // With a selection the format goes onto it, else onto what is typed next.
    mergeCurrentCharFormat(format);
}

void RichTextEditor::setBold(bool on)
{
    QTextCharFormat f;
    f.setFontWeight(on ? QFont::Bold : QFont::Normal);
    mergeFormat(f);
}

void RichTextEditor::setItalic(bool on)
{
    QTextCharFormat f;
    f.setFontItalic(on);
    mergeFormat(f);
}

void RichTextEditor::setUnderline(bool on)
{
    QTextCharFormat f;
    f.setFontUnderline(on);
    mergeFormat(f);
}

void RichTextEditor::setStrikeOut(bool on)
{
    QTextCharFormat f;
    f.setFontStrikeOut(on);
    mergeFormat(f);
}

void RichTextEditor::setVerticalAlignment(QTextCharFormat::VerticalAlignment alignment)
{
    QTextCharFormat f;
    f.setVerticalAlignment(alignment);
    mergeFormat(f);
}

void RichTextEditor::setFontFamilyName(const QString &family)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{family});
    mergeFormat(f);
}

void RichTextEditor::setFontSize(double points)
{
    if (points <= 0)
        return;
    QTextCharFormat f;
    f.setFontPointSize(points);
    mergeFormat(f);
}

void RichTextEditor::setFontColor(const QColor &color)
{
    QTextCharFormat f;
    f.setForeground(color);
    mergeFormat(f);
}

void RichTextEditor::setNormalStyle()
{
    QTextCharFormat f;
    f.setFontWeight(QFont::Normal);
    f.setFontItalic(false);
    f.setFontUnderline(false);
    f.setFontStrikeOut(false);
    f.setVerticalAlignment(QTextCharFormat::AlignNormal);
    mergeFormat(f);
}

double RichTextEditor::textLeftInViewport() const
{
    return document()->documentMargin() - horizontalScrollBar()->value();
}

void RichTextEditor::keyPressEvent(QKeyEvent *event)
{
    // Where Tab is text, Ctrl+Tab and Ctrl+Shift+Tab move on, as in the
    // platform's multi-line fields; otherwise the keyboard could not leave.
    const bool tab = event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab;
    if (tab && !tabChangesFocus() && (event->modifiers() & Qt::ControlModifier)) {
        const bool next = event->key() == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier);
        // QTextEdit refuses to move on while Tab is text; the plain widget does.
        QAbstractScrollArea::focusNextPrevChild(next);
        return;
    }
    // Ctrl+Enter opens the link at the cursor: the keyboard's Ctrl+click.
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && event->modifiers() == Qt::ControlModifier) {
        if (const QUrl link = linkAtCursor(); !link.isEmpty()) {
            openLink(link);
            return;
        }
    }
    if (!isReadOnly() && event->modifiers() == Qt::ControlModifier && applyFormatKey(event->key())) {
        event->accept();
        return;
    }
    QTextEdit::keyPressEvent(event);
}

namespace {
QUrl linkAtTextCursor(const QTextCursor &cursor)
{
    if (cursor.charFormat().isAnchor() && !cursor.charFormat().anchorHref().isEmpty())
        return QUrl(cursor.charFormat().anchorHref());
    return plainTextLinkAt(cursor.block().text(), cursor.positionInBlock());
}
} // namespace

QUrl RichTextEditor::linkAt(const QPoint &viewportPosition) const
{
    if (const QString href = anchorAt(viewportPosition); !href.isEmpty())
        return QUrl(href);
    const QTextCursor cursor = cursorForPosition(viewportPosition);
    const QRect line = cursorRect(cursor);
    if (viewportPosition.y() < line.top() || viewportPosition.y() > line.bottom())
        return QUrl(); // beside the text, not on it
    return plainTextLinkAt(cursor.block().text(), cursor.positionInBlock());
}

QUrl RichTextEditor::linkAtCursor() const
{
    return linkAtTextCursor(textCursor());
}

void RichTextEditor::mousePressEvent(QMouseEvent *event)
{
    // A plain click edits, as in word processors; Ctrl+click follows.
    if (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ControlModifier)) {
        if (const QUrl link = linkAt(event->position().toPoint()); !link.isEmpty()) {
            openLink(link);
            event->accept();
            return;
        }
    }
    QTextEdit::mousePressEvent(event);
}

void RichTextEditor::mouseMoveEvent(QMouseEvent *event)
{
    const bool onLink = (event->modifiers() & Qt::ControlModifier)
                        && isOpenableLink(linkAt(event->position().toPoint()));
    viewport()->setCursor(onLink ? Qt::PointingHandCursor : Qt::IBeamCursor);
    QTextEdit::mouseMoveEvent(event);
}

bool RichTextEditor::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QUrl link = linkAt(help->pos());
        if (link.isEmpty()) {
            QToolTip::hideText();
            return QTextEdit::viewportEvent(event);
        }
        QToolTip::showText(help->globalPos(), linkToolTip(link), viewport());
        return true;
    }
    return QTextEdit::viewportEvent(event);
}

QVariant RichTextEditor::loadResource(int type, const QUrl &name)
{
    if (type != QTextDocument::ImageResource)
        return QString(); // no style sheets or other documents from outside
    return policyPicture(name);
}

QString linkToolTip(const QUrl &link)
{
    const QString target = link.toDisplayString();
    return isOpenableLink(link) ? QStringLiteral("%1\nStrg+Klick öffnet den Link").arg(target)
                                : QStringLiteral("%1\nDieser Link wird nicht geöffnet.").arg(target);
}

bool RichTextEditor::applyFormatKey(int key)
{
    // The keys of the usual word processors; a window whose menu has one of
    // them gets it first (controls::MenuKeysFirst), so it never arrives here.
    const QTextCharFormat format = currentCharFormat();
    switch (key) {
    case Qt::Key_B:
        setBold(format.fontWeight() <= QFont::Medium);
        return true;
    case Qt::Key_I:
        setItalic(!format.fontItalic());
        return true;
    case Qt::Key_U:
        setUnderline(!format.fontUnderline());
        return true;
    case Qt::Key_L:
        setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        return true;
    case Qt::Key_E:
        setAlignment(Qt::AlignHCenter);
        return true;
    case Qt::Key_R:
        setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        return true;
    case Qt::Key_J:
        setAlignment(Qt::AlignJustify);
        return true;
    default:
        return false;
    }
}

} // namespace richtext
