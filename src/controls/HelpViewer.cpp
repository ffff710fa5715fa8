/*
 * Reads a help file into topics keyed by number and shows one topic in a help viewer kept per
 * top-level window. showTopic reads the file again on every call and reports an unreadable file or
 * a missing topic through Modal::information. It then reuses the viewer that is a direct child of
 * the owner's window, or creates one. show fills the browser and, only while the viewer is hidden
 * and has a parent, places it beside that parent with placeBeside. placeBeside converts between
 * client and frame sizes around the pure geometry of besideCaller.
 */
#include "HelpViewer.h"
#include "WindowLook.h"
#include "WindowRoles.h"

#include "Modal.h"

#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QTextBrowser>
#include <QVBoxLayout>
#include <algorithm>

namespace controls {

QMap<int, HelpTopic> readHelpFile(const QString &fileName, bool *readable)
{
    QMap<int, HelpTopic> topics;
    QFile file(fileName);
    const bool ok = file.open(QIODevice::ReadOnly);
    if (readable)
        *readable = ok;
    if (!ok)
        return topics;
    // Static, so the pattern is compiled once. "@12 Kunden" captures "12" and "Kunden"; a line
    // like "@x" does not match and counts as text.
    static const QRegularExpression start(QStringLiteral("^@(\\d+)\\s*(.*)$"));
    HelpTopic *current = nullptr;
    const QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    for (QString line : lines) {
        // Removes the carriage return of CRLF files, so neither titles nor text carry a stray
        // "\r".
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
        // Remark lines are skipped everywhere, also inside a topic, so a line of topic text that
        // starts with "#" is dropped too.
        if (line.startsWith(QLatin1Char('#')))
            continue;
        const auto m = start.match(line);
        if (m.hasMatch()) {
            bool numeric = false;
            // toInt fails when the digits overflow int, e.g. "@99999999999"; such a line falls
            // through and becomes text of the current topic.
            const int number = m.captured(1).toInt(&numeric);
            if (numeric) {
                // operator[] returns the existing entry for a repeated number, and its title and
                // text are reset, so the later topic replaces the earlier one.
                current = &topics[number];
                current->title = m.captured(2).trimmed();
                current->html.clear();
                continue;
            }
        }
        // Lines before the first topic header belong to no topic and are dropped.
        if (current)
            current->html += line + QLatin1Char('\n');
    }
    return topics;
}

namespace {
constexpr int Gap = 8;
constexpr int MinWidth = 320;
} // namespace

HelpViewer::HelpViewer(QWidget *parent)
    : QWidget(parent, Qt::Window),
      m_browser(new QTextBrowser(this)),
      m_close(new QPushButton(QStringLiteral("Schließen"), this))
{
    setObjectName(QStringLiteral("HelpViewer"));
    // The program's font, as in every window of it.
    applyWindowFont(*this);
    exposeWindowRoles();
    m_browser->setObjectName(QStringLiteral("browser"));
    m_browser->setAccessibleName(QStringLiteral("Hilfetext"));
    m_browser->setOpenExternalLinks(false);
    m_close->setObjectName(QStringLiteral("pbSchliessen"));
    m_close->setAutoDefault(false);
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &QWidget::close);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 8);
    layout->setSpacing(8);
    layout->addWidget(m_browser, 1);
    auto *row = new QHBoxLayout;
    row->setContentsMargins(8, 0, 8, 0);
    row->addStretch(1);
    row->addWidget(m_close);
    layout->addLayout(row);
    resize(460, 380);
}

QRect HelpViewer::besideCaller(const QRect &caller, const QSize &size, const QRect &screen, int minWidth)
{
    // Free pixels between the caller's frame and each screen edge, less the Gap. right() is
    // inclusive (left + width - 1).
    const int roomRight = screen.right() - caller.right() - Gap;
    const int roomLeft = caller.left() - screen.left() - Gap;
    // The size is first clipped to the screen: 460×900 on a 1024×700 screen becomes 460×700.
    QRect placed(QPoint(0, 0), size.boundedTo(screen.size()));
    // The top follows the caller's top but is clamped so the bottom stays on screen. With screen
    // rows 0..767 and height 380, a caller top of 600 becomes 767 - 380 + 1 = 388.
    const int top = std::clamp(caller.top(), screen.top(), screen.bottom() - placed.height() + 1);
    // The right side wins if the whole window fits there, or if it has at least as much room as
    // the left and at least minWidth. Example: roomRight 411 and roomLeft 592 with width 460 and
    // minWidth 320: right fails both tests, so the left branch keeps the width min(460, 592) =
    // 460.
    if (roomRight >= placed.width() || (roomRight >= roomLeft && roomRight >= minWidth)) {
        placed.setWidth(std::min(placed.width(), roomRight));
        placed.moveTopLeft(QPoint(caller.right() + 1 + Gap, top));
    } else if (roomLeft >= minWidth) {
        placed.setWidth(std::min(placed.width(), roomLeft));
        // The window's right edge ends Gap pixels before the caller's left edge.
        placed.moveTopLeft(QPoint(caller.left() - Gap - placed.width(), top));
    } else {
        // No room on either side: at the screen's edge on the roomier side.
        const int left = roomRight >= roomLeft ? screen.right() - placed.width() + 1 : screen.left();
        placed.moveTopLeft(QPoint(left, top));
    }
    return placed;
}

void HelpViewer::placeBeside(const QWidget *caller)
{
    const QScreen *screen = caller->screen();
    // Without a screen the window keeps whatever position it has.
    if (!screen)
        return;
    // The frame is not known before the first show: the caller's is a fair guess.
    const QRect callerFrame = caller->frameGeometry();
    const QSize frameExtra = callerFrame.size() - caller->size();
    // Before the native window exists, its frame size is unknown, so the caller's frame margins
    // are added to the client size as an estimate.
    const QSize outer = isVisible() || testAttribute(Qt::WA_WState_Created) ? frameGeometry().size()
                                                                            : size() + frameExtra;
    const QRect placed = besideCaller(callerFrame, outer, screen->availableGeometry(), MinWidth);
    // besideCaller works on the frame, so the frame margins are subtracted for resize, while move
    // takes the frame's top-left.
    resize(placed.size() - (outer - size()));
    move(placed.topLeft());
}

void HelpViewer::show(int context, const HelpTopic &topic)
{
    // Kept for context() and topicTitle().
    m_context = context;
    m_title = topic.title;
    setWindowTitle(QStringLiteral("Hilfe - %1").arg(topic.title));
    // The title is escaped, but the topic's text goes into the browser as HTML unchanged.
    m_browser->setHtml(QStringLiteral("<h3>%1</h3>%2").arg(topic.title.toHtmlEscaped(), topic.html));
    // A window already open stays where the user put it.
    if (!isVisible() && parentWidget())
        placeBeside(parentWidget());
    // raise and activateWindow bring a viewer that was already open but lay behind other windows
    // to the front.
    QWidget::show();
    raise();
    activateWindow();
}

HelpViewer *HelpViewer::showTopic(QWidget *owner, const QString &helpFile, int context)
{
    // Every control of one top-level window shares that window's viewer.
    QWidget *window = owner ? owner->window() : nullptr;
    bool readable = false;
    // The file is read on each call, so an edited help file takes effect without a restart.
    const auto topics = readHelpFile(helpFile, &readable);
    if (!readable) {
        Modal::information(
            window,
            QStringLiteral("Die Hilfedatei \"%1\" kann nicht geöffnet werden.").arg(QFileInfo(helpFile).fileName()));
        return nullptr;
    }
    const auto it = topics.constFind(context);
    if (it == topics.constEnd()) {
        Modal::information(window, QStringLiteral("Zu diesem Fenster (Thema %1) gibt es in der Hilfedatei \"%2\" "
                                                  "keinen Eintrag.")
                                       .arg(context)
                                       .arg(QFileInfo(helpFile).fileName()));
        return nullptr;
    }
    // Only direct children of the window are searched, which is where viewers created below are
    // put.
    HelpViewer *viewer = window ? window->findChild<HelpViewer *>(QString(), Qt::FindDirectChildrenOnly) : nullptr;
    if (!viewer) {
        // Owned by the window it helps; without one it deletes itself on close.
        viewer = new HelpViewer(window);
        // A parented viewer only hides when closed and is reused by the next call.
        if (!window)
            viewer->setAttribute(Qt::WA_DeleteOnClose);
    }
    viewer->show(context, *it);
    return viewer;
}

} // namespace controls
