#pragma once

#include "usage/UsageSample.h"

#include <QDateTime>
#include <QList>
#include <QPointF>

#include <optional>

/// A stretch of time, from `start` to `end`.
struct UsageSpan
{
    QDateTime start;
    QDateTime end;
};

/// How a bucket's figures move in its current limit window: the points of its sparkline and, when the pace
/// holds, when it reaches the limit.
struct UsageTrend
{
    /// x: the time within the window (0 at its start, 1 at its reset); y: the utilisation (0 to 1).
    QList<QPointF> points;
    /// When the least-squares line reaches 100 %, when that comes before the reset.
    std::optional<QDateTime> limitAt;
};

/// The drawing and projection rules of the usage history, free of storage and clocks.
namespace UsageTrends {

/// A projection needs at least this many samples…
inline constexpr int minimumSamples = 3;
/// …spanning at least this many seconds.
inline constexpr qint64 minimumSpanSeconds = 15 * 60;

/// The length of a bucket's limit window: five hours for "five_hour", seven days for the weekly ones.
qint64 windowSeconds(const QString& key);

/// The current window of a bucket that resets at `resetsAt`: the window's length before it. Without a reset
/// time, the window's length up to `now`.
UsageSpan currentWindow(const QString& key, const QDateTime& resetsAt, const QDateTime& now);

/// The samples of `samples` (one bucket's, oldest first) that belong to `window`: taken within it, up to
/// `now`, with the window's reset time (or none).
QList<UsageSample> samplesInWindow(const QList<UsageSample>& samples, const UsageSpan& window, const QDateTime& now);

/// When the least-squares line through `samples` reaches 100 %: nothing with fewer than `minimumSamples`, a
/// span under `minimumSpanSeconds` or a line that does not rise, nor when that moment is not after `now` or
/// not before `resetsAt` (an unknown reset time never counts as later).
std::optional<QDateTime> projectedLimitTime(const QList<UsageSample>& samples, const QDateTime& now,
                                            const QDateTime& resetsAt);

/// The sparkline of `samples` over `window`: at most `maxPoints` points, the last sample of each of that many
/// equal columns, oldest first.
QList<QPointF> sparklinePoints(const QList<UsageSample>& samples, const UsageSpan& window, int maxPoints);

/// The trend of one bucket from its samples (oldest first), in the window of its latest sample.
UsageTrend trend(const QString& key, const QList<UsageSample>& samples, const QDateTime& now, int maxPoints = 120);

} // namespace UsageTrends
