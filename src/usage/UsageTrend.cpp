/*
 * Derives a bucket's sparkline and projected limit time from its stored samples. trend takes the
 * reset time of the latest sample and builds the window ending there with currentWindow. It
 * filters the samples to that window with samplesInWindow, then feeds the same filtered list to
 * sparklinePoints and projectedLimitTime. All inputs, including now, come from the caller.
 */
#include "usage/UsageTrend.h"

#include "usage/UsageAlertRules.h"

#include <algorithm>
#include <cmath>

namespace UsageTrends {

qint64 windowSeconds(const QString& key)
{
    // Any key other than "five_hour" gets seven days.
    return key == QLatin1String("five_hour") ? 5 * 3600 : 7 * 24 * 3600;
}

UsageSpan currentWindow(const QString& key, const QDateTime& resetsAt, const QDateTime& now)
{
    // Without a reset time the window ends at now, covering one window length up to the present.
    const QDateTime end = resetsAt.isValid() ? resetsAt : now;
    return {end.addSecs(-windowSeconds(key)), end};
}

QList<UsageSample> samplesInWindow(const QList<UsageSample>& samples, const UsageSpan& window, const QDateTime& now)
{
    QList<UsageSample> inside;
    for (const UsageSample& sample : samples) {
        // The window's end is not tested here; now is the only upper bound on a sample's time.
        if (sample.time < window.start || sample.time > now)
            continue;
        // A sample of an earlier window that the span still covers (a window reset early) stays out.
        if (sample.resetsAt.isValid() && window.end.isValid() &&
            !UsageAlertRules::sameWindow(window.end, sample.resetsAt) && sample.resetsAt < window.end)
            continue;
        inside.append(sample);
    }
    return inside;
}

std::optional<QDateTime> projectedLimitTime(const QList<UsageSample>& samples, const QDateTime& now,
                                            const QDateTime& resetsAt)
{
    if (samples.size() < minimumSamples || !resetsAt.isValid())
        return std::nullopt;
    // minmax_element finds the earliest and latest by time, so the span check does not depend on
    // list order.
    const auto [earliest, latest] = std::minmax_element(
        samples.cbegin(), samples.cend(), [](const UsageSample& a, const UsageSample& b) { return a.time < b.time; });
    if (earliest->time.secsTo(latest->time) < minimumSpanSeconds)
        return std::nullopt;
    // Seconds from the earliest sample keep the sums small.
    const QDateTime origin = earliest->time;
    // Ordinary least squares: slope = Σdx·dy / Σdx², with x in seconds since the earliest sample
    // and y in percent.
    double meanX = 0;
    double meanY = 0;
    for (const UsageSample& sample : samples) {
        meanX += double(origin.msecsTo(sample.time)) / 1000.0;
        meanY += sample.utilization;
    }
    meanX /= double(samples.size());
    meanY /= double(samples.size());
    double covariance = 0;
    double variance = 0;
    for (const UsageSample& sample : samples) {
        const double dx = double(origin.msecsTo(sample.time)) / 1000.0 - meanX;
        covariance += dx * (sample.utilization - meanY);
        variance += dx * dx;
    }
    if (variance <= 0)
        return std::nullopt;
    const double slope = covariance / variance; // percent per second
    if (!(slope > 0))
        return std::nullopt;
    // The line passes through the means. For samples at 0, 600 and 1200 s with 40, 46 and 52 %,
    // the slope is 0.01 %/s, meanX is 600 and meanY is 46, giving 600 + 54 / 0.01 = 6000 s after
    // the earliest sample.
    const double secondsToLimit = meanX + (100.0 - meanY) / slope;
    // A slope just above zero sends the value towards infinity; the 1e10 s cap keeps the
    // millisecond conversion within 64 bits.
    if (!std::isfinite(secondsToLimit) || secondsToLimit > 1e10)
        return std::nullopt;
    const QDateTime limitAt = origin.addMSecs(qint64(std::llround(secondsToLimit * 1000.0)));
    if (limitAt <= now || limitAt >= resetsAt)
        return std::nullopt;
    return limitAt;
}

QList<QPointF> sparklinePoints(const QList<UsageSample>& samples, const UsageSpan& window, int maxPoints)
{
    QList<QPointF> points;
    const double length = double(window.start.msecsTo(window.end));
    if (length <= 0 || maxPoints <= 0)
        return points;
    int lastColumn = -1;
    for (const UsageSample& sample : samples) {
        // Times outside the window are pinned to its edges, and utilisation is pinned to 0..1.
        const double x = std::clamp(double(window.start.msecsTo(sample.time)) / length, 0.0, 1.0);
        const double y = std::clamp(sample.utilization / 100.0, 0.0, 1.0);
        // A later sample in the same column replaces the earlier point. With 120 points over five
        // hours each column spans 150 s, and x = 1 falls into the last column.
        const int column = std::min(int(x * maxPoints), maxPoints - 1);
        if (column == lastColumn && !points.isEmpty())
            points.last() = QPointF(x, y);
        else
            points.append(QPointF(x, y));
        lastColumn = column;
    }
    return points;
}

UsageTrend trend(const QString& key, const QList<UsageSample>& samples, const QDateTime& now, int maxPoints)
{
    UsageTrend result;
    if (samples.isEmpty())
        return result;
    // The last sample's reset time picks the window, which relies on the samples being oldest
    // first.
    const QDateTime resetsAt = samples.last().resetsAt;
    const UsageSpan window = currentWindow(key, resetsAt, now);
    const QList<UsageSample> inside = samplesInWindow(samples, window, now);
    result.points = sparklinePoints(inside, window, maxPoints);
    result.limitAt = projectedLimitTime(inside, now, resetsAt);
    return result;
}

} // namespace UsageTrends
