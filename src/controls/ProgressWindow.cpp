#include "ProgressWindow.h"

#include "WindowLook.h"

#include <QApplication>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace controls {

namespace {
bool showAtOnce = false;
} // namespace

void ProgressWindow::showAtOnceForTests(bool atOnce)
{
    showAtOnce = atOnce;
}

// The window itself: what runs, how far, and the one button.
class ProgressDialog : public QDialog {
public:
    ProgressDialog(QWidget *parent, const QString &title) : QDialog(parent)
    {
        setObjectName(QStringLiteral("frmProgress"));
        applyWindowFont(*this);
        setWindowTitle(title);
        setAccessibleName(title);
        setWindowFlag(Qt::WindowContextHelpButtonHint, false);
        setWindowModality(Qt::ApplicationModal);
        auto *column = new QVBoxLayout(this);
        m_task = new QLabel(title, this);
        m_task->setObjectName(QStringLiteral("lblTask"));
        m_count = new QLabel(this);
        m_count->setObjectName(QStringLiteral("lblCount"));
        m_count->setAccessibleName(QStringLiteral("Fortschritt"));
        m_bar = new QProgressBar(this);
        m_bar->setObjectName(QStringLiteral("pbFortschritt"));
        m_bar->setAccessibleName(QStringLiteral("Fortschrittsanzeige"));
        m_bar->setMinimumWidth(320);
        m_cancel = new QPushButton(QStringLiteral("Abbrechen"), this);
        m_cancel->setObjectName(QStringLiteral("pbAbbrechen"));
        m_cancel->setAccessibleName(QStringLiteral("Abbrechen"));
        m_cancel->setDefault(true);
        column->addWidget(m_task);
        column->addWidget(m_bar);
        column->addWidget(m_count);
        auto *buttons = new QHBoxLayout;
        buttons->addStretch();
        buttons->addWidget(m_cancel);
        column->addLayout(buttons);
        connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
        m_cancel->setFocus();
    }

    void setCount(const QString &thing, qint64 done, qint64 total)
    {
        const QString text = progress::countText(thing, done, total);
        if (text != m_count->text())
            m_count->setText(text);
        // The bar shows the share; without a total it runs to and fro.
        if (total > 0) {
            m_bar->setRange(0, 1000);
            m_bar->setValue(int(std::clamp<qint64>(done * 1000 / total, 0, 1000)));
        } else {
            m_bar->setRange(0, 0);
        }
    }

    bool cancelled() const { return m_cancelled; }

    // Escape, closing and the button all stop the task; the window stays
    // until the task has come to an end.
    void reject() override { m_cancelled = true; }

private:
    QLabel *m_task;
    QLabel *m_count;
    QProgressBar *m_bar;
    QPushButton *m_cancel;
    bool m_cancelled = false;
};

ProgressWindow::ProgressWindow(QWidget *parent, const QString &title) : m_parent(parent), m_title(title), m_scope(*this)
{
    m_clock.start();
}

ProgressWindow::~ProgressWindow()
{
    m_window.reset();
    if (m_arrow)
        QApplication::restoreOverrideCursor();
}

void ProgressWindow::show()
{
    m_window = std::make_unique<ProgressDialog>(m_parent.data(), m_title);
    m_window->show();
    // The hourglass of the task stays over the other windows; over this one
    // the user points at "Abbrechen".
    if (QApplication::overrideCursor()) {
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        m_arrow = true;
    }
}

void ProgressWindow::report(const QString &thing, qint64 done, qint64 total)
{
    // A task reports far more often than a window can repaint: ten times a
    // second is enough, and costs the task nothing in between.
    const qint64 now = m_clock.elapsed();
    if (now < (showAtOnce ? 0 : delayMs) || (!showAtOnce && m_shownAt >= 0 && now - m_shownAt < 100))
        return;
    if (!m_window)
        show();
    m_shownAt = now;
    m_window->setCount(thing, done, total);
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    if (m_window->cancelled())
        throw progress::Cancelled();
}

} // namespace controls
