/*
 * Checks UsageTrends, which turns a bucket's samples into a sparkline and a projected time when
 * utilization reaches 100%. currentWindow derives a window's span from the bucket kind and its
 * reset time, trend keeps only that window's samples, sparklinePoints scales them into a unit
 * square, and projectedLimitTime projects the samples' rate forward, reporting a time only when it
 * falls after now and before the reset. Every case is set against one fixed now.
 */
#include "usage/UsageTrend.h"

#include <QTest>

using namespace UsageTrends;

namespace {

// One fixed now shared by the helper and every row, so minutes-before values map to exact times.
const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// Samples of the five-hour bucket at the given minutes before `now` with the given utilisations.
QList<UsageSample> series(const QList<std::pair<int, double>>& minutesAndValues, const QDateTime& resetsAt)
{
    QList<UsageSample> samples;
    for (const auto& [minutesAgo, value] : minutesAndValues)
        samples.append({now.addSecs(-60 * minutesAgo), QStringLiteral("five_hour"), value, resetsAt});
    return samples;
}

} // namespace

class TestUsageTrend : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void projection_data()
    {
        QTest::addColumn<QList<UsageSample>>("samples");
        QTest::addColumn<QDateTime>("resetsAt");
        QTest::addColumn<QDateTime>("limitAt"); // invalid: no pace line

        // The reset lies three hours ahead, leaving room for a projected crossing before it.
        const QDateTime reset = now.addSecs(3 * 3600);
        // 0.5 % a minute: 70 now, 100 in an hour.
        QTest::newRow("rising, reaches the limit before the reset")
            << series({{60, 40}, {40, 50}, {20, 60}, {0, 70}}, reset) << reset << now.addSecs(3600);
        QTest::newRow("flat") << series({{60, 40}, {40, 40}, {20, 40}, {0, 40}}, reset) << reset << QDateTime();
        QTest::newRow("falling") << series({{60, 70}, {30, 60}, {0, 50}}, reset) << reset << QDateTime();
        QTest::newRow("rising too slowly: after the reset")
            << series({{60, 10}, {30, 11}, {0, 12}}, reset) << reset << QDateTime();
        // At least three samples spanning at least 15 minutes are needed: two fail, three within
        // 14 minutes fail, three across exactly 15 minutes pass.
        QTest::newRow("two samples are too few") << series({{60, 40}, {0, 70}}, reset) << reset << QDateTime();
        QTest::newRow("three samples within 14 minutes are too close")
            << series({{14, 40}, {7, 60}, {0, 80}}, reset) << reset << QDateTime();
        QTest::newRow("three samples across exactly 15 minutes")
            << series({{15, 40}, {5, 60}, {0, 70}}, reset) << reset << now.addSecs(15 * 60);
        QTest::newRow("the line reached 100 % already: said of the past, so not said")
            << series({{30, 40}, {20, 80}, {10, 99}}, reset) << reset << QDateTime();
        QTest::newRow("no reset time: no later reset to compare with")
            << series({{60, 40}, {40, 50}, {20, 60}, {0, 70}}, QDateTime()) << QDateTime() << QDateTime();
        // At 0.5 % a minute the limit falls exactly on the reset, and a crossing equal to the
        // reset does not count as before it.
        QTest::newRow("reaching the limit exactly at the reset is not before it")
            << series({{60, 40}, {40, 50}, {20, 60}, {0, 70}}, now.addSecs(3600)) << now.addSecs(3600) << QDateTime();
        QTest::newRow("order of the samples does not matter")
            << series({{0, 70}, {40, 50}, {60, 40}, {20, 60}}, reset) << reset << now.addSecs(3600);
    }

    void projection()
    {
        QFETCH(QList<UsageSample>, samples);
        QFETCH(QDateTime, resetsAt);
        QFETCH(QDateTime, limitAt);
        const std::optional<QDateTime> projected = projectedLimitTime(samples, now, resetsAt);
        QCOMPARE(projected.has_value(), limitAt.isValid());
        // One second either way allows for rounding in the projected time.
        if (projected)
            QVERIFY2(std::llabs(projected->secsTo(limitAt)) <= 1, qPrintable(projected->toString(Qt::ISODate)));
    }

    void windows()
    {
        const QDateTime reset = now.addSecs(2 * 3600);
        // A five_hour window ends at its reset and starts five hours earlier.
        const UsageSpan fiveHours = currentWindow(QStringLiteral("five_hour"), reset, now);
        QCOMPARE(fiveHours.start, reset.addSecs(-5 * 3600));
        QCOMPARE(fiveHours.end, reset);
        const UsageSpan week = currentWindow(QStringLiteral("seven_day_opus"), reset, now);
        QCOMPARE(week.start, reset.addDays(-7));
        // With no reset, as checked for seven_day, the window ends at now and starts seven days
        // before it.
        const UsageSpan unknown = currentWindow(QStringLiteral("seven_day"), QDateTime(), now);
        QCOMPARE(unknown.start, now.addDays(-7));
        QCOMPARE(unknown.end, now);
    }

    // The sparkline and the pace take the current window's samples only: an earlier window's, before the
    // start or of an earlier reset time, stay out.
    void trendOfTheCurrentWindow()
    {
        // The current window, by its reset time, spans the last half hour; the one before reset 26 minutes ago.
        const QDateTime oldReset = now.addSecs(-26 * 60);
        // The current reset 4.5 hours ahead puts its five-hour window's start 30 minutes ago;
        // samples at 300 and 28 minutes ago carry the old reset and stay out.
        const QDateTime reset = now.addSecs(4 * 3600 + 30 * 60);
        QList<UsageSample> samples = series({{300, 90}, {28, 99}}, oldReset);
        samples += series({{25, 5}, {15, 10}, {5, 15}}, reset);
        const UsageTrend trend = UsageTrends::trend(QStringLiteral("five_hour"), samples, now);
        QCOMPARE(trend.points.size(), 3);
        // Half an hour into a five-hour window: x near 0.1; y the utilisation.
        QVERIFY(trend.points.first().x() > 0.0 && trend.points.last().x() < 0.11);
        QCOMPARE(trend.points.first().y(), 0.05);
        QCOMPARE(trend.points.last().y(), 0.15);
        QVERIFY(trend.limitAt.has_value()); // 0.5 % a minute: 100 % in under three hours, before the reset
    }

    void sparklineKeepsTheLastSampleOfEachColumn()
    {
        const UsageSpan window{now.addSecs(-100), now};
        QList<UsageSample> samples;
        for (int second = 0; second <= 100; ++second)
            samples.append({window.start.addSecs(second), QStringLiteral("five_hour"), double(second), QDateTime()});
        const QList<QPointF> points = sparklinePoints(samples, window, 10);
        QCOMPARE(points.size(), 10);
        // Each column keeps its latest sample at that sample's own position: the first column ends
        // with second 9, giving 0.09 on both axes, and second 100 lands at 1.0.
        QCOMPARE(points.first(), QPointF(0.09, 0.09));
        QCOMPARE(points.last(), QPointF(1.0, 1.0));
        // A window of zero length yields no points.
        QVERIFY(sparklinePoints(samples, {now, now}, 10).isEmpty());
        // Out of range values are clamped into the chart.
        const QList<QPointF> clamped =
            sparklinePoints({{now.addSecs(-200), QStringLiteral("five_hour"), 130, QDateTime()}}, window, 10);
        QCOMPARE(clamped, QList<QPointF>({QPointF(0, 1)}));
    }
};

QTEST_GUILESS_MAIN(TestUsageTrend)
#include "tst_UsageTrend.moc"
