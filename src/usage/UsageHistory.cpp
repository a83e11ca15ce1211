/*
 * Keeps the last seven days of usage samples per bucket key in memory and, once opened, mirrors
 * each recorded batch into a SQLite file on a worker thread. The main thread alone touches the
 * in-memory hash. The load and each write are lambdas queued to the worker's context object, and
 * each posts its outcome back to the history with another queued call. The worker runs them in the
 * order they were queued, which lets the destructor queue the close behind every pending write and
 * then wait for the thread.
 */
#include "usage/UsageHistory.h"

#include "core/Clock.h"
#include "core/LogCategories.h"
#include "usage/UsageHistoryDatabase.h"

#include <QCoreApplication>
#include <QThread>

#include <algorithm>

// What lives on the file's thread: the connection, used there alone, and the object its tasks are posted to.
struct UsageHistory::Worker
{
    // Tasks are posted to this object, so they run on whatever thread it lives on. It is moved to
    // the worker thread in open and back in the destructor.
    QObject context;
    UsageHistoryDatabase database;
};

UsageHistory::UsageHistory(const Clock& clock, QObject* parent) : QObject(parent), m_clock(clock) {}

UsageHistory::~UsageHistory()
{
    if (!m_thread)
        return;
    // Queued after every write handed over: the file is complete when the thread ends.
    QThread* home = thread();
    Worker* worker = m_worker.get();
    QMetaObject::invokeMethod(
        &worker->context,
        [worker, home] {
            worker->database.close();
            // The context goes back to the owning thread before the Worker is destroyed with the
            // history after this body. The database is closed first, on the thread that used the
            // connection.
            worker->context.moveToThread(home);
            QThread::currentThread()->quit();
        },
        Qt::QueuedConnection);
    m_thread->wait();
}

void UsageHistory::open(const QString& path)
{
    // A second open is ignored, and the first path stays in use.
    if (m_thread)
        return;
    m_worker = std::make_unique<Worker>();
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("usage history"));
    m_worker->context.moveToThread(m_thread.get());
    m_thread->start(QThread::LowPriority);
    Worker* worker = m_worker.get();
    const QDateTime now = m_clock.now();
    QMetaObject::invokeMethod(
        &worker->context,
        [this, worker, path, now] {
            const bool opened = worker->database.open(path, now);
            QList<UsageSample> recent;
            if (opened)
                recent = worker->database.samplesSince(now.addSecs(-memorySeconds)).value_or(QList<UsageSample>());
            // Back on the main thread; dropped if the history is gone by then.
            QMetaObject::invokeMethod(
                this,
                [this, opened, recent] {
                    merge(recent);
                    Q_EMIT loaded(opened);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void UsageHistory::record(const QList<UsageBucket>& buckets)
{
    const QDateTime now = m_clock.now();
    QList<UsageSample> samples;
    samples.reserve(buckets.size());
    for (const UsageBucket& bucket : buckets)
        samples.append({now, bucket.key, bucket.utilization, bucket.resetsAt});
    for (const UsageSample& sample : samples)
        m_samples[sample.key].append(sample);
    forgetOlderThan(now.addSecs(-memorySeconds));
    Q_EMIT changed();
    // Memory and `changed` are updated even with no file. An empty bucket list queues no write and
    // emits no `written`.
    if (!m_worker || samples.isEmpty())
        return;
    // This count goes up here and down only in the posted reply, so it counts writes still in
    // flight.
    ++m_pendingWrites;
    Worker* worker = m_worker.get();
    QMetaObject::invokeMethod(
        &worker->context,
        [this, worker, samples, now] {
            const bool ok = worker->database.isOpen() && worker->database.append(samples, now);
            QMetaObject::invokeMethod(
                this,
                [this, ok] {
                    --m_pendingWrites;
                    // Only the first failed write is logged; later failures only emit
                    // written(false).
                    if (!ok && !m_reportedWriteFailure)
                        qCWarning(lcUsage, "The usage history could not store a sample");
                    m_reportedWriteFailure = m_reportedWriteFailure || !ok;
                    Q_EMIT written(ok);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

void UsageHistory::addSamples(const QList<UsageSample>& samples)
{
    merge(samples);
}

void UsageHistory::merge(QList<UsageSample> samples)
{
    if (samples.isEmpty())
        return;
    for (const UsageSample& sample : std::as_const(samples)) {
        QList<UsageSample>& list = m_samples[sample.key];
        list.append(sample);
    }
    // Samples read from the file are older than the ones this run recorded meanwhile; a stable sort by time
    // keeps the order of each fetch's samples.
    for (QList<UsageSample>& list : m_samples) {
        std::stable_sort(list.begin(), list.end(),
                         [](const UsageSample& a, const UsageSample& b) { return a.time < b.time; });
    }
    forgetOlderThan(m_clock.now().addSecs(-memorySeconds));
    Q_EMIT changed();
}

void UsageHistory::forgetOlderThan(const QDateTime& limit)
{
    for (auto it = m_samples.begin(); it != m_samples.end();) {
        QList<UsageSample>& list = it.value();
        // Each list is oldest first, so the samples to drop form a prefix ending at the first one
        // at or after `limit`.
        const auto keep = std::find_if(list.begin(), list.end(), [&](const UsageSample& s) { return s.time >= limit; });
        list.erase(list.begin(), keep);
        // Empty lists are removed, so `keys` lists only keys that still have samples.
        it = list.isEmpty() ? m_samples.erase(it) : std::next(it);
    }
}
