/*
 * Runs one filter pass in a small borderless modal progress window. FormShow centres the window
 * and starts the timer. The first timeout stops the timer, builds the flags from the five fields
 * the caller set and from the postal-code bounds of the global filter settings, and runs the pass
 * while feeding its progress to the gauge. Any exception is kept rather than raised, and the
 * dialog always ends as accepted. runFilterWithProgress wraps all of this and reports a kept error
 * after the window is gone.
 */
#include "DoFilter.h"

#include "app/Globals.h"
#include "controls/ErrorBoundary.h"
#include "controls/Gauge.h"
#include "controls/WaitCursor.h"

#include <QApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>

TfrmDoFilter::TfrmDoFilter(QWidget *parent)
    : Form<QDialog>(parent, Qt::Dialog | Qt::FramelessWindowHint),
      Panel1(new QFrame(this)),
      Gauge(new controls::Gauge(Panel1)),
      Timer1(new QTimer(this))
{
    setObjectName(QStringLiteral("frmDoFilter"));
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Gauge->setObjectName(QStringLiteral("Gauge"));
    Timer1->setObjectName(QStringLiteral("Timer1"));
    setWindowTitle(QStringLiteral("Filter wird gesetzt"));
    setFixedSize(341, 58);

    Panel1->setGeometry(0, 0, 341, 58);
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setLineWidth(2);

    Gauge->setGeometry(14, 11, 313, 36);
    Gauge->setForeColor(QColor(0, 0, 128)); // navy
    Gauge->setAccessibleName(QStringLiteral("Fortschritt des Filterlaufs"));
    // Hidden until the first progress call gives the total.
    Gauge->hide();

    Timer1->setInterval(300);
    Timer1->setSingleShot(false);
    // Repeating, but the first timeout stops it before any work is done.
    controls::guardedConnect(Timer1, &QTimer::timeout, this, &TfrmDoFilter::Timer1Timer);
}

void TfrmDoFilter::FormShow()
{
    // Centred on the screen, not over the parent.
    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->geometry();
        // This uses the whole screen, not the available area. On a 1920 by 1080 screen the centre
        // is (959, 539), so the 341 by 58 window moves to (789, 510).
        move(area.center() - QPoint(width() / 2, height() / 2));
    }
    Timer1->start();
}

void TfrmDoFilter::Timer1Timer()
{
    // Stopped first, because processEvents below runs timer events and a repeat timeout would
    // otherwise start a second pass.
    Timer1->stop(); // one run per window
    try {
        // The wait cursor lasts only for the try block and is gone before done() closes the
        // window.
        controls::WaitCursor wait;
        filter::FilterFlags flags;
        flags.FilterATyp = FilterATyp;
        flags.FilterRaum = FilterRaum;
        flags.FilterStil = FilterStil;
        flags.FilterLoka = FilterLoka;
        flags.FilterPLZ = FilterPLZ;
        flags.PLZFrom = Globals::Filter.plzFrom;
        flags.PLZTo = Globals::Filter.plzTo;
        filter::FilterPass pass(flags);
        // The gauge is set up only on the first callback, the first moment the total is known;
        // later calls only move the bar.
        bool started = false;
        pass.setProgress([this, &started](int done, int total) {
            if (!started) {
                Gauge->setMinValue(0);
                Gauge->setMaxValue(total);
                Gauge->setProgress(0);
                Gauge->show();
                started = true;
            }
            Gauge->setProgress(done);
            // Lets the bar repaint; the window is modal, so nothing else runs.
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
        m_result = pass.run();
    } catch (...) {
        // Kept rather than thrown out of the timer slot; the caller reads it through error().
        m_error = std::current_exception();
    }
    // Accepted whether or not the run failed; only error() tells the two apart.
    done(QDialog::Accepted);
}

bool runFilterWithProgress(QWidget *parent, bool filterATyp, bool filterRaum, bool filterStil, bool filterLoka,
                           bool filterPLZ)
{
    std::exception_ptr error;
    {
        // Scoped so the progress window is destroyed before the error box appears.
        TfrmDoFilter frmDoFilter(parent);
        frmDoFilter.FilterATyp = filterATyp;
        frmDoFilter.FilterRaum = filterRaum;
        frmDoFilter.FilterStil = filterStil;
        frmDoFilter.FilterLoka = filterLoka;
        frmDoFilter.FilterPLZ = filterPLZ;
        frmDoFilter.exec();
        error = frmDoFilter.error();
    }
    // The error goes to the standard error box, and false tells the caller the run did not finish.
    if (error) {
        controls::reportError(error);
        return false;
    }
    return true;
}
