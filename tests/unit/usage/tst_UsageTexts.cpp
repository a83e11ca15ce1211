/*
 * Checks the text helpers that turn a bucket into a display line: percentText truncates
 * utilization to a whole percent, and bucketLine appends the reset as a time of day when it falls
 * on the same local day as now, as a month and day otherwise, or not at all when unknown.
 * bucketLines is checked to give each bucket its line in order.
 */
#include "usage/UsageTexts.h"

#include <QTest>

#include <limits>

using namespace UsageTexts;

class TestUsageTexts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void percent_data()
    {
        QTest::addColumn<double>("utilization");
        QTest::addColumn<QString>("text");
        QTest::newRow("truncated, not rounded") << 72.9 << "72%";
        QTest::newRow("100") << 100.0 << "100%";
        // 0.99 truncates to 0, and NaN also prints as 0%.
        QTest::newRow("just under one") << 0.99 << "0%";
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << "0%";
    }
    void percent()
    {
        QFETCH(double, utilization);
        QFETCH(QString, text);
        QCOMPARE(percentText(utilization), text);
    }

    // Times are built in local time, so the cases hold in any time zone.
    void bucketLine_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<double>("utilization");
        QTest::addColumn<QDateTime>("resetsAt");
        QTest::addColumn<QString>("line");
        const QDate today(2026, 12, 13);
        QTest::newRow("resets today: the time")
            << "5시간 세션" << 72.9 << QDateTime(today, QTime(20, 0)) << "5시간 세션 72% · 20:00 리셋";
        QTest::newRow("resets on another day: the date")
            << "주간 · 전체" << 31.2 << QDateTime(QDate(2026, 12, 16), QTime(9, 30))
            << "주간 · 전체 31% · 12월 16일 리셋";
        // 00:05 tomorrow is only nine hours after now but on another calendar day, so the date is
        // shown.
        QTest::newRow("just after midnight is another day")
            << "5시간 세션" << 10.0 << QDateTime(today.addDays(1), QTime(0, 5)) << "5시간 세션 10% · 12월 14일 리셋";
        QTest::newRow("unknown reset: no reset part") << "주간 · Opus" << 5.0 << QDateTime() << "주간 · Opus 5%";
    }
    void bucketLine()
    {
        QFETCH(QString, label);
        QFETCH(double, utilization);
        QFETCH(QDateTime, resetsAt);
        QFETCH(QString, line);
        UsageBucket bucket;
        bucket.label = label;
        bucket.utilization = utilization;
        // The reset is built in local time and handed over in UTC, so the helper must convert back
        // to local time to tell today from another day.
        bucket.resetsAt = resetsAt.isValid() ? resetsAt.toUTC() : resetsAt;
        const QDateTime now(QDate(2026, 12, 13), QTime(15, 0));
        QCOMPARE(UsageTexts::bucketLine(bucket, now), line);
        QCOMPARE(bucketLines({bucket, bucket}, now), QStringList({line, line}));
    }
};

QTEST_GUILESS_MAIN(TestUsageTexts)
#include "tst_UsageTexts.moc"
