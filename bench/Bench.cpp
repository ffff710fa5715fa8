/*
 * Computes the benchmark's row verdicts and provides the timing and memory helpers that the
 * figures use. A Row holds our median, an optional peer median and a goal. met() compares either
 * the ratio ours/peer or ours alone with that goal, and any recorded failure overrides both.
 * timePair alternates the two sides in every round and drops round 0. The ratioRow overloads turn
 * its paired samples into medians plus the per-round ratio spread.
 */
#include "Bench.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>

namespace bench {

std::optional<double> Row::ratio() const
{
    // A missing peer, or one of zero or less, gives no ratio, so limit rows and broken peer
    // measurements never divide.
    if (!peer || *peer <= 0)
        return std::nullopt;
    return ours / *peer;
}

bool Row::met() const
{
    // A failed side check makes the row unmet whatever the timing says.
    if (!failures.isEmpty())
        return false;
    if (!ratioGoal)
        return ours <= goal;
    const auto r = ratio();
    // With a ratio goal but no usable peer, the goal counts as missed.
    return r && *r <= goal;
}

QString Row::goalText() const
{
    // For example, goal 0.7 with mustGoal 1 gives "≤ 0.7 (must ≤ 1)"; an absolute goal of 200 in
    // "MiB" gives "≤ 200 MiB".
    QString text = QStringLiteral("≤ %1").arg(goal);
    if (!ratioGoal && !unit.isEmpty())
        text += QLatin1Char(' ') + unit;
    if (mustGoal)
        text += QStringLiteral(" (must ≤ %1)").arg(*mustGoal);
    return text;
}

Row ratioRow(const QString &figure, const QString &unit, double ours, double peer, double goal)
{
    Row row;
    row.figure = figure;
    row.unit = unit;
    row.ours = ours;
    row.peer = peer;
    row.goal = goal;
    return row;
}

Row ratioRow(const QString &figure, const QString &unit, const std::vector<double> &ours,
             const std::vector<double> &peer, double goal)
{
    // Each side's median is taken on its own, so the row's ratio is median(ours)/median(peer) and
    // not the median of the per-round ratios.
    Row row = ratioRow(figure, unit, median(ours), median(peer), goal);
    // Only rounds present on both sides are paired; rounds with a non-positive peer are skipped,
    // so the spread can stay empty.
    for (size_t i = 0; i < std::min(ours.size(), peer.size()); ++i) {
        if (peer[i] <= 0)
            continue;
        const double ratio = ours[i] / peer[i];
        // value_or seeds the minimum and maximum with the first valid ratio.
        row.lowestRatio = std::min(row.lowestRatio.value_or(ratio), ratio);
        row.highestRatio = std::max(row.highestRatio.value_or(ratio), ratio);
    }
    return row;
}

Row ratioRow(const QString &figure, const QString &unit, const PairTimes &times, double goal)
{
    return ratioRow(figure, unit, times.ours, times.peer, goal);
}

Row limitRow(const QString &figure, const QString &unit, double ours, double limit)
{
    // Peer 0 is then dropped entirely, so ratio() is empty and met() compares ours directly with
    // the limit.
    Row row = ratioRow(figure, unit, ours, 0, limit);
    row.peer.reset();
    row.ratioGoal = false;
    return row;
}

double median(std::vector<double> samples)
{
    if (samples.empty())
        return 0;
    std::sort(samples.begin(), samples.end());
    const size_t middle = samples.size() / 2;
    // For example, {4, 1, 3, 2} sorts to 1, 2, 3, 4; middle is 2, so the result is (2 + 3) / 2 =
    // 2.5.
    return samples.size() % 2 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

double timeMs(const std::function<void()> &work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return double(timer.nsecsElapsed()) / 1e6;
}

PairTimes timePair(int rounds, const std::function<void()> &prepareOurs, const std::function<void()> &ours,
                   const std::function<void()> &preparePeer, const std::function<void()> &peer)
{
    PairTimes times;
    // Runs rounds + 1 times: with rounds = 5 each side keeps 5 samples. With rounds = 0 both
    // vectors stay empty and their medians are 0.
    for (int round = 0; round <= rounds; ++round) {
        if (prepareOurs)
            prepareOurs();
        const double oursMs = timeMs(ours);
        if (preparePeer)
            preparePeer();
        const double peerMs = timeMs(peer);
        if (round == 0)
            continue; // warm-up
        times.ours.push_back(oursMs);
        times.peer.push_back(peerMs);
    }
    return times;
}

void settle()
{
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
}

long peakResidentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    }
    return -1;
}

} // namespace bench
