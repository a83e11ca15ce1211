// Usage history costs: what one successful fetch costs the GUI thread (handing the samples to the history's
// thread, and working out the sparklines and the pace from a full week of samples), and what the write costs
// the history's own thread in a file that holds 35 days of samples.
#include "FakeClock.h"
#include "usage/UsageHistory.h"
#include "usage/UsageHistoryDatabase.h"
#include "usage/UsageTrend.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

const QStringList kKeys{QStringLiteral("five_hour"), QStringLiteral("seven_day"), QStringLiteral("seven_day_opus"),
                        QStringLiteral("seven_day_sonnet"), QStringLiteral("seven_day_oauth_apps")};

QList<UsageBucket> buckets(double utilization, const QDateTime& now)
{
    QList<UsageBucket> list;
    for (const QString& key : kKeys) {
        UsageBucket bucket;
        bucket.key = key;
        bucket.label = key;
        bucket.utilization = utilization;
        bucket.resetsAt = now.addSecs(key == QLatin1String("five_hour") ? 3 * 3600 : 3 * 24 * 3600);
        list.append(bucket);
    }
    return list;
}

// One sample per bucket every five minutes for `days` days up to `now`: what the automatic refresh leaves.
QList<UsageSample> history(const QDateTime& now, int days)
{
    QList<UsageSample> samples;
    const int fetches = days * 24 * 12;
    for (int i = 0; i < fetches; ++i) {
        const QDateTime time = now.addSecs(-300 * qint64(fetches - i));
        for (const QString& key : kKeys)
            samples.append({time, key, double(i % 100), now.addSecs(3600)});
    }
    return samples;
}

// The GUI thread's part of one fetch's write: `record` with the file open (the write itself runs elsewhere).
void BM_RecordOnGuiThread(benchmark::State& state)
{
    QTemporaryDir dir;
    FakeClock clock(QDateTime::currentDateTimeUtc());
    UsageHistory usageHistory(clock);
    usageHistory.open(dir.filePath(QStringLiteral("usage.sqlite")));
    const QList<UsageBucket> fetched = buckets(42, clock.now());
    const auto drain = [&] {
        const QDeadlineTimer deadline(10000);
        while (usageHistory.pendingWrites() > 0 && !deadline.hasExpired())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    };
    for (auto _ : state) {
        QElapsedTimer timer;
        timer.start();
        usageHistory.record(fetched);
        state.SetIterationTime(double(timer.nsecsElapsed()) / 1e9);
        clock.advance(300);
        drain();
    }
}
BENCHMARK(BM_RecordOnGuiThread)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(200);

// The history's thread: one fetch's samples inserted and the old ones pruned, in a file of 35 days.
void BM_AppendToAFullFile(benchmark::State& state)
{
    QTemporaryDir dir;
    QDateTime now = QDateTime::currentDateTimeUtc();
    UsageHistoryDatabase database;
    if (!database.open(dir.filePath(QStringLiteral("usage.sqlite")), now) ||
        !database.append(history(now, UsageHistoryDatabase::retentionDays), now)) {
        state.SkipWithError(qPrintable(database.lastError()));
        return;
    }
    QList<UsageSample> samples;
    for (const UsageBucket& bucket : buckets(42, now))
        samples.append({now, bucket.key, bucket.utilization, bucket.resetsAt});
    for (auto _ : state) {
        now = now.addSecs(300);
        for (UsageSample& sample : samples)
            sample.time = now;
        if (!database.append(samples, now))
            state.SkipWithError(qPrintable(database.lastError()));
    }
}
BENCHMARK(BM_AppendToAFullFile)->Unit(benchmark::kMicrosecond)->Iterations(200);

// The GUI thread after each fetch: the sparklines and the pace of every bucket from a week of samples.
void BM_TrendsOfAWeek(benchmark::State& state)
{
    FakeClock clock(QDateTime::currentDateTimeUtc());
    UsageHistory usageHistory(clock);
    usageHistory.addSamples(history(clock.now(), 7));
    for (auto _ : state) {
        for (const QString& key : usageHistory.keys()) {
            UsageTrend trend = UsageTrends::trend(key, usageHistory.samples(key), clock.now());
            benchmark::DoNotOptimize(trend);
        }
    }
}
BENCHMARK(BM_TrendsOfAWeek)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
