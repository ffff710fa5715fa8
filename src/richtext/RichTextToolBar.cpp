/*
 * Lays out a wrapping strip of font lists and icon buttons for one RichTextEditor and keeps it in
 * step with the editor. A click or shortcut goes through clickIcon, which emits iconSelection
 * first and runs the built-in action only if no receiver marked the event handled. updateState
 * then reads the editor's format, alignment, selection and read-only state back into checks,
 * enabled states and list texts. arrange places the controls in rows and returns their height,
 * which heightForWidth, sizeHint and resizeEvent reuse. Tab walks focusChain in display order and
 * ends at the widget given to chainBefore.
 */
#include "RichTextToolBar.h"

#include "DocumentFile.h"
#include "RichTextEditor.h"
#include "controls/ErrorBoundary.h"
#include "controls/Modal.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFontComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>
#include <QShortcut>
#include <QToolButton>
#include <algorithm>

namespace richtext {

namespace {
// Side of each square button, and the least height of a row, in pixels.
constexpr int buttonSize = 26;
// Space between buttons of different icon groups; twice this separates the lists from the first
// icon.
constexpr int groupGap = 4;
constexpr int margin = 2;

struct NamedColor {
    const char *name;
    QRgb rgb;
};
// Each colour list item keeps its QColor as item data, and updateState looks it up with findData.
// A colour outside this table therefore shows no item.
constexpr NamedColor colorTable[] = {
    {"Schwarz", 0x000000},    {"Dunkelrot", 0x800000}, {"Grün", 0x008000},     {"Oliv", 0x808000},
    {"Dunkelblau", 0x000080}, {"Violett", 0x800080},   {"Blaugrün", 0x008080}, {"Grau", 0x808080},
    {"Silber", 0xC0C0C0},     {"Rot", 0xFF0000},       {"Hellgrün", 0x00FF00}, {"Gelb", 0xFFFF00},
    {"Blau", 0x0000FF},       {"Magenta", 0xFF00FF},   {"Türkis", 0x00FFFF},   {"Weiß", 0xFFFFFF},
};

QIcon colorSwatch(QColor color)
{
    QPixmap pixmap(14, 14);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setPen(Qt::black);
    painter.setBrush(color);
    // With a pen, drawRect covers one pixel more than the size given, so 13 fills the 14-pixel
    // pixmap exactly.
    painter.drawRect(0, 0, 13, 13);
    return QIcon(pixmap);
}

bool isCheckable(ToolIcon icon)
{
    // The alignment buttons are checkable too. updateState sets their checks from the paragraph's
    // alignment.
    switch (icon) {
    case ToolIcon::Bold:
    case ToolIcon::Italic:
    case ToolIcon::Under:
    case ToolIcon::StrikeOut:
    case ToolIcon::Sub:
    case ToolIcon::Super:
    case ToolIcon::Left:
    case ToolIcon::Right:
    case ToolIcon::Justified:
    case ToolIcon::Center:
        return true;
    default:
        return false;
    }
}
} // namespace

RichTextToolBar::RichTextToolBar(QWidget *parent)
    : QWidget(parent),
      m_fontName(new QFontComboBox(this)),
      m_fontSize(new QComboBox(this)),
      m_fontColor(new QComboBox(this))
{
    // A fixed height with height-for-width makes the enclosing layout ask heightForWidth, so a
    // narrow toolbar grows by rows.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    m_fontName->setObjectName(QStringLiteral("cbFontName"));
    m_fontSize->setObjectName(QStringLiteral("cbFontSize"));
    m_fontColor->setObjectName(QStringLiteral("cbFontColor"));
    m_fontName->setFontFilters(QFontComboBox::ScalableFonts);
    m_fontName->setToolTip(QStringLiteral("Schriftart"));
    m_fontName->setFixedWidth(150);

    // Editable, so a size missing from the list can be typed; the size handler parses it.
    m_fontSize->setEditable(true);
    m_fontSize->setToolTip(QStringLiteral("Schriftgröße"));
    m_fontSize->setFixedWidth(56);
    for (int size : {8, 9, 10, 11, 12, 14, 16, 18, 20, 22, 24, 26, 28, 36, 48, 72})
        m_fontSize->addItem(QString::number(size));

    m_fontColor->setToolTip(QStringLiteral("Schriftfarbe"));
    m_fontColor->setFixedWidth(110);
    for (const NamedColor &c : colorTable)
        m_fontColor->addItem(colorSwatch(QColor(c.rgb)), QString::fromUtf8(c.name), QColor(c.rgb));

    // Named for assistive tools, with their typing fields and drop-down lists.
    for (QComboBox *list : {static_cast<QComboBox *>(m_fontName), m_fontSize, m_fontColor}) {
        list->setAccessibleName(list->toolTip());
        list->view()->setAccessibleName(list->toolTip());
        if (list->lineEdit())
            list->lineEdit()->setAccessibleName(list->toolTip());
    }

    // A typing field also reports its text when the user tabs on: only a
    // changed choice is applied, and the focus goes back to the text only
    // from a list that still has it.
    connect(m_fontName, &QFontComboBox::textActivated, this, [this](const QString &family) {
        // m_shownFamily holds what updateState last showed. A field that reports its unchanged
        // text when the user leaves it applies nothing.
        if (m_editor && !m_updating && family != m_shownFamily) {
            m_editor->setFontFamilyName(family);
            if (m_fontName->hasFocus())
                m_editor->setFocus();
        }
    });
    connect(m_fontSize, &QComboBox::textActivated, this, [this](const QString &text) {
        bool ok = false;
        // The text is parsed in the current locale, so "10,5" reads as 10.5 where the comma is the
        // decimal separator. Text that does not parse, or lies outside 1 to 1638 points, is
        // ignored.
        const double size = QLocale().toDouble(text, &ok);
        if (m_editor && !m_updating && text != m_shownSize && ok && size >= 1 && size <= 1638) {
            m_editor->setFontSize(size);
            // The focus returns only while the list still has it. After Tab the focus has moved
            // on, and taking it back would undo the move.
            if (m_fontSize->hasFocus())
                m_editor->setFocus();
        }
    });
    connect(m_fontColor, &QComboBox::activated, this, [this](int index) {
        if (m_editor && !m_updating) {
            // The colour list reports only a chosen item, so the focus always goes back to the
            // text.
            m_editor->setFontColor(m_fontColor->itemData(index).value<QColor>());
            m_editor->setFocus();
        }
    });
    // Part of the Tab chain, so the keyboard reaches every control.
    for (QComboBox *list : {static_cast<QComboBox *>(m_fontName), m_fontSize, m_fontColor}) {
        list->setFocusPolicy(Qt::StrongFocus);
        // The filter hands Tab and Shift+Tab to moveFocus. The typing field of an editable list
        // gets the filter too, because it is the widget that receives the keys.
        list->installEventFilter(this);
        if (list->lineEdit())
            list->lineEdit()->installEventFilter(this);
    }
    // No editor is set yet, so updateState leaves every button disabled.
    setIcons(documentIcons());

    // Save and print by key wherever the focus is in the window; these
    // windows have no menu that claims the keys.
    for (const ToolIcon icon : {ToolIcon::Save, ToolIcon::Print}) {
        // The icon's own key. It fires clickIcon only while that button exists and is enabled, so
        // the window's handlers see it first, as with a click.
        auto *key = new QShortcut(toolIconKey(icon), this);
        key->setContext(Qt::WindowShortcut);
        controls::guardedConnect(key, &QShortcut::activated, this, [this, icon] {
            if (QToolButton *b = button(icon); b && b->isEnabled())
                clickIcon(icon);
        });
    }
    // The desktop's key for a window's toolbar.
    for (const QKeySequence &keys : {QKeySequence(Qt::Key_F10), QKeySequence(Qt::ALT | Qt::Key_F10)}) {
        auto *key = new QShortcut(keys, this);
        key->setContext(Qt::WindowShortcut);
        connect(key, &QShortcut::activated, this, &RichTextToolBar::focusFirstControl);
    }
}

QList<QWidget *> RichTextToolBar::focusChain() const
{
    QList<QWidget *> chain;
    // Hidden lists leave the chain. The buttons follow in m_icons order, which is also the display
    // order.
    if (m_fontListsVisible)
        chain << m_fontName << m_fontSize << m_fontColor;
    for (const ToolIcon icon : m_icons)
        chain << m_buttons.value(int(icon));
    return chain;
}

void RichTextToolBar::chainBefore(QWidget *next)
{
    // The lists and icons follow each other in the order they were made,
    // the typing fields inside the lists included; moved one by one, a list
    // would lose its field.
    const QList<QWidget *> chain = focusChain();
    if (!chain.isEmpty())
        QWidget::setTabOrder(chain.constLast(), next);
    // moveFocus hands the focus here on Tab from the last control, even when the chain is empty
    // now.
    m_afterLast = next;
}

bool RichTextToolBar::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Tab with Ctrl or Alt is left alone, since Ctrl+Tab is the editor's way out. Shift+Tab
        // sets both flags, and forward is !backtab, so it moves back.
        const bool tab = key->key() == Qt::Key_Tab && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
        const bool backtab = key->key() == Qt::Key_Backtab
                             || (key->key() == Qt::Key_Tab && (key->modifiers() & Qt::ShiftModifier));
        // If moveFocus finds no target, the key goes on to the control as usual.
        if ((tab || backtab) && moveFocus(static_cast<QWidget *>(watched), !backtab))
            return true;
    }
    return QWidget::eventFilter(watched, event);
}

bool RichTextToolBar::moveFocus(QWidget *from, bool forward)
{
    // The typing fields inside the lists make Qt's own chain unreliable
    // here; the toolbar walks its controls itself, in the order shown.
    const QList<QWidget *> chain = focusChain();
    // The typing field of a list stands for the list.
    qsizetype at = chain.indexOf(from);
    // A key from a list's typing field is looked up through its parent, the list.
    if (at < 0 && from->parentWidget())
        at = chain.indexOf(from->parentWidget());
    if (at < 0)
        return false;
    // Steps in the chosen direction past disabled and hidden controls to the first one that can
    // take the focus.
    for (at += forward ? 1 : -1; at >= 0 && at < chain.size(); at += forward ? 1 : -1) {
        QWidget *control = chain.at(at);
        if (control->isEnabled() && control->isVisible()) {
            control->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
            return true;
        }
    }
    if (forward && m_afterLast) {
        m_afterLast->setFocus(Qt::TabFocusReason);
        return true;
    }
    return false; // before the first: Qt's chain leads back out of the window's toolbar
}

void RichTextToolBar::focusFirstControl()
{
    // If no control is enabled and visible, the focus stays where it was.
    for (QWidget *control : focusChain())
        if (control->isEnabled() && control->isVisible()) {
            control->setFocus(Qt::ShortcutFocusReason);
            return;
        }
}

QList<ToolIcon> RichTextToolBar::documentIcons()
{
    // The default set: styles, alignments, clipboard, then file and print.
    return {ToolIcon::Normal, ToolIcon::Bold,      ToolIcon::Italic, ToolIcon::Under, ToolIcon::Left,
            ToolIcon::Right,  ToolIcon::Justified, ToolIcon::Center, ToolIcon::Copy,  ToolIcon::Cut,
            ToolIcon::Paste,  ToolIcon::SelAll,    ToolIcon::Save,   ToolIcon::Print, ToolIcon::PrintSetup};
}

void RichTextToolBar::setIcons(const QList<ToolIcon> &icons)
{
    qDeleteAll(m_buttons);
    m_buttons.clear();
    m_icons.clear();
    for (const ToolIcon icon : icons) {
        // A repeated icon is skipped; its first place in the list wins.
        if (m_buttons.contains(int(icon)))
            continue;
        auto *button = new QToolButton(this);
        button->setIcon(toolIconPicture(icon));
        button->setIconSize(QSize(18, 18));
        button->setFixedSize(buttonSize, buttonSize);
        button->setObjectName(QStringLiteral("tb") + toolIconHint(icon));
        button->setToolTip(toolIconToolTip(icon));
        button->setAccessibleName(toolIconName(icon));
        button->setAutoRaise(false);
        // Tab focus only, so clicking a button leaves the focus in the text.
        button->setFocusPolicy(Qt::TabFocus);
        button->installEventFilter(this);
        // By the time clicked fires, a checkable button has already toggled, and clickIcon reads
        // the new state.
        button->setCheckable(isCheckable(icon));
        // The windows' answers to an icon may reach their tables.
        controls::guardedConnect(button, &QToolButton::clicked, this, [this, icon] { clickIcon(icon); });
        // Children made after the toolbar is shown stay hidden until shown.
        button->show();
        m_buttons.insert(int(icon), button);
        m_icons.append(icon);
    }
    // Checks and enabled states come first, then the new height and the positions for the current
    // width.
    updateState();
    updateGeometry();
    arrange(width(), true);
}

void RichTextToolBar::setFontListsVisible(bool visible)
{
    m_fontListsVisible = visible;
    m_fontName->setVisible(visible);
    m_fontSize->setVisible(visible);
    m_fontColor->setVisible(visible);
    updateGeometry();
    arrange(width(), true);
}

void RichTextToolBar::setEditor(RichTextEditor *editor)
{
    // Connections to the previous editor are dropped, so its signals no longer reach this toolbar.
    for (const auto &connection : std::as_const(m_editorConnections))
        disconnect(connection);
    m_editorConnections.clear();
    m_editor = editor;
    if (editor) {
        m_editorConnections << connect(editor, &QTextEdit::currentCharFormatChanged, this, [this] { updateState(); })
                            << connect(editor, &QTextEdit::cursorPositionChanged, this, [this] { updateState(); })
                            << connect(editor, &QTextEdit::copyAvailable, this, [this] { updateState(); });
    }
    // With a null editor this disables every button.
    updateState();
}

void RichTextToolBar::clickIcon(ToolIcon icon)
{
    QToolButton *b = button(icon);
    // A button that is not checkable, or an icon with no button, passes false.
    const bool checked = b && b->isCheckable() ? b->isChecked() : false;
    const ToolIconId id = toolIconId(icon);
    // Receivers get the icon's group and number, and by setting handled they take the icon over.
    // In either case updateState then resets the checks from the editor. A checkable button whose
    // click a receiver handled thus shows the editor's real state again.
    IconEvent event{id.group, id.number, false};
    emit iconSelection(event);
    if (!event.handled)
        runBuiltIn(icon, checked);
    updateState();
}

void RichTextToolBar::releaseIcon(int group, int number)
{
    for (const ToolIcon icon : std::as_const(m_icons)) {
        // Every shown icon with this group and number pops up and, if checkable, is unchecked.
        if (toolIconId(icon) == ToolIconId{group, number}) {
            QToolButton *b = button(icon);
            b->setDown(false);
            if (b->isCheckable())
                b->setChecked(false);
        }
    }
}

void RichTextToolBar::runBuiltIn(ToolIcon icon, bool checked)
{
    RichTextEditor *e = m_editor;
    if (!e)
        return;
    switch (icon) {
    case ToolIcon::Normal:
        e->setNormalStyle();
        break;
    case ToolIcon::Bold:
        // checked is the state the button toggled to, so clicking an unchecked Bold makes the text
        // bold.
        e->setBold(checked);
        break;
    case ToolIcon::Italic:
        e->setItalic(checked);
        break;
    case ToolIcon::Under:
        e->setUnderline(checked);
        break;
    case ToolIcon::StrikeOut:
        e->setStrikeOut(checked);
        break;
    case ToolIcon::Sub:
        // Unchecking subscript or superscript returns the text to its normal position.
        e->setVerticalAlignment(checked ? QTextCharFormat::AlignSubScript : QTextCharFormat::AlignNormal);
        break;
    case ToolIcon::Super:
        e->setVerticalAlignment(checked ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignNormal);
        break;
    case ToolIcon::Left:
        e->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute);
        break;
    case ToolIcon::Right:
        e->setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
        break;
    case ToolIcon::Justified:
        e->setAlignment(Qt::AlignJustify);
        break;
    case ToolIcon::Center:
        e->setAlignment(Qt::AlignHCenter);
        break;
    case ToolIcon::Copy:
        e->copy();
        break;
    case ToolIcon::Cut:
        e->cut();
        break;
    case ToolIcon::Paste:
        e->paste();
        break;
    case ToolIcon::SelAll:
        e->selectAll();
        break;
    case ToolIcon::Save: {
        // The dialog starts in the working directory, with an RTF filter and "RTF" as default
        // suffix. An empty name means it was cancelled.
        const QString fileName = controls::Modal::saveFileName(e, QStringLiteral("Speichern unter"),
                                                               QDir::currentPath(), QStringLiteral("Richtext (*.RTF)"),
                                                               QStringLiteral("RTF"));
        if (fileName.isEmpty())
            break;
        try {
            e->saveToFile(fileName);
        } catch (const SaveError &error) {
            // A failed save is shown as an error box on the editor, not passed on.
            controls::Modal::error(e, error.message());
        }
        break;
    }
    case ToolIcon::Print:
        e->printDocument();
        break;
    case ToolIcon::PrintSetup:
        e->printerSetup();
        break;
    default:
        break; // icons without an action of their own in this editor
    }
    // The file and print icons leave the focus where their dialogs left it; every other action
    // returns it to the text.
    if (icon != ToolIcon::Save && icon != ToolIcon::Print && icon != ToolIcon::PrintSetup)
        e->setFocus();
}

void RichTextToolBar::updateState()
{
    if (!m_editor) {
        for (QToolButton *b : std::as_const(m_buttons))
            b->setEnabled(false);
        return;
    }
    // Set while the lists are filled in, so their handlers apply nothing.
    m_updating = true;
    const QTextCharFormat format = m_editor->currentCharFormat();
    const Qt::Alignment align = m_editor->alignment() & Qt::AlignHorizontal_Mask;
    const bool readOnly = m_editor->isReadOnly();
    const bool hasSelection = m_editor->textCursor().hasSelection();
    const auto setChecked = [this](ToolIcon icon, bool on) {
        if (QToolButton *b = button(icon))
            b->setChecked(on);
    };
    // Anything heavier than medium counts as bold, the same threshold the editor's Ctrl+B uses.
    setChecked(ToolIcon::Bold, format.fontWeight() > QFont::Medium);
    setChecked(ToolIcon::Italic, format.fontItalic());
    setChecked(ToolIcon::Under, format.fontUnderline());
    setChecked(ToolIcon::StrikeOut, format.fontStrikeOut());
    setChecked(ToolIcon::Sub, format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    setChecked(ToolIcon::Super, format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    setChecked(ToolIcon::Justified, align & Qt::AlignJustify);
    setChecked(ToolIcon::Center, align & Qt::AlignHCenter);
    setChecked(ToolIcon::Right, bool(align & (Qt::AlignRight | Qt::AlignTrailing)));
    // Left is checked whenever none of the others applies, including a paragraph with no alignment
    // set.
    setChecked(ToolIcon::Left, !(align & (Qt::AlignJustify | Qt::AlignHCenter | Qt::AlignRight | Qt::AlignTrailing)));
    for (auto it = m_buttons.cbegin(); it != m_buttons.cend(); ++it) {
        const ToolIcon icon = ToolIcon(it.key());
        const ToolIconId id = toolIconId(icon);
        bool enabled = true;
        // Copy needs a selection, and Cut a selection in an editable text. Paste and the style and
        // paragraph groups need an editable text; the other buttons stay enabled.
        if (icon == ToolIcon::Copy)
            enabled = hasSelection;
        else if (icon == ToolIcon::Cut)
            enabled = hasSelection && !readOnly;
        else if (icon == ToolIcon::Paste)
            enabled = !readOnly;
        else if (id.group == IconGroup::Style || id.group == IconGroup::Paragraph)
            enabled = !readOnly;
        it.value()->setEnabled(enabled);
    }
    const QStringList families = format.fontFamilies().toStringList();
    // A format with no family shows the document's default font.
    const QString family = families.isEmpty() ? m_editor->document()->defaultFont().family() : families.constFirst();
    m_shownFamily = family;
    // The font the document names, even where the system shows it in another.
    const int familyIndex = m_fontName->findText(family, Qt::MatchFixedString);
    if (familyIndex >= 0) {
        m_fontName->setCurrentIndex(familyIndex);
    } else {
        m_fontName->setCurrentIndex(-1);
        m_fontName->setEditText(family);
    }
    double points = format.fontPointSize();
    // 0 means the format sets no size, so the default point size is shown. A default given in
    // pixels has no point size, and the field stays empty.
    if (points <= 0)
        points = m_editor->document()->defaultFont().pointSizeF();
    // At most four significant digits in the locale's notation: 10.5 shows as "10,5" in a German
    // locale, and 12 as "12".
    m_shownSize = points > 0 ? QLocale().toString(points, 'g', 4) : QString();
    m_fontSize->setEditText(m_shownSize);
    const QColor color = format.hasProperty(QTextFormat::ForegroundBrush) ? format.foreground().color()
                                                                          : QColor(Qt::black);
    const int colorIndex = m_fontColor->findData(color);
    // A colour outside the table gives -1, which leaves the list with no choice.
    m_fontColor->setCurrentIndex(colorIndex);
    m_fontName->setEnabled(!readOnly);
    m_fontSize->setEnabled(!readOnly);
    m_fontColor->setEnabled(!readOnly);
    m_updating = false;
}

int RichTextToolBar::arrange(int width, bool apply) const
{
    // Lays the lists and icons out in rows; returns the height they need.
    int x = margin;
    int y = margin;
    int rowHeight = 0;
    const auto place = [&](QWidget *w, int gapBefore) {
        const QSize size = w->sizeHint().expandedTo(w->minimumSize()).boundedTo(w->maximumSize());
        // A control that does not fit starts a new row, unless it is first in its row, so an
        // over-wide control still gets a row to itself. At width 200, the 150-pixel font list ends
        // at 152. The size list would then end at 210, past 198, so it starts row two.
        if (x > margin && x + gapBefore + size.width() > width - margin) {
            x = margin;
            y += rowHeight + 2;
            rowHeight = 0;
        } else if (x > margin) {
            x += gapBefore;
        }
        if (apply)
            w->setGeometry(x, y + std::max(0, (buttonSize - size.height()) / 2), size.width(), size.height());
        x += size.width();
        // Each row is at least one button high, even one holding only lists.
        rowHeight = std::max(rowHeight, std::max(size.height(), buttonSize));
    };
    if (m_fontListsVisible) {
        place(m_fontName, 0);
        place(m_fontSize, 2);
        place(m_fontColor, 2);
    }
    int lastGroup = -1;
    for (const ToolIcon icon : m_icons) {
        const int group = toolIconId(icon).group;
        const bool first = lastGroup < 0;
        // The first icon keeps twice the group gap from the lists, or no gap without them. Later
        // icons get a gap only where the group changes.
        place(m_buttons.value(int(icon)),
              first ? (m_fontListsVisible ? groupGap * 2 : 0) : (group != lastGroup ? groupGap : 0));
        lastGroup = group;
    }
    // With nothing to place this is the two margins, 4 pixels.
    return y + rowHeight + margin;
}

int RichTextToolBar::heightForWidth(int width) const
{
    return arrange(width, false);
}

QSize RichTextToolBar::sizeHint() const
{
    // The height is what the current width needs, with the width taken as at least 200 pixels.
    return QSize(800, arrange(std::max(width(), 200), false));
}

QSize RichTextToolBar::minimumSizeHint() const
{
    // One button plus the margins: 30 by 30 pixels.
    return QSize(buttonSize + 2 * margin, buttonSize + 2 * margin);
}

void RichTextToolBar::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const int needed = arrange(event->size().width(), true);
    // When the rows need another height, the enclosing layout is told to ask heightForWidth again.
    if (needed != event->size().height())
        updateGeometry();
}

} // namespace richtext
