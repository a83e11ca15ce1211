#pragma once

#include "usage/UsageBucket.h"
#include "usage/UsageSample.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QStringList>

#include <memory>

class Clock;
class QThread;

/// The usage history: one sample per bucket for every successful fetch. The samples of the last seven days
/// (the longest limit window) are kept in memory for the sparklines and the pace; once `open`ed, every sample
/// also goes to the SQLite file (UsageHistoryDatabase) on a thread of its own, so the GUI thread only hands the
/// samples over. Main thread only.
class UsageHistory : public QObject
{
    Q_OBJECT

public:
    /// How far back the memory reaches (seconds).
    static constexpr qint64 memorySeconds = 7 * 24 * 3600;

    explicit UsageHistory(const Clock& clock, QObject* parent = nullptr);
    /// Waits for the writes handed over so far.
    ~UsageHistory() override;

    /// Writes to the file at `path` from now on, and reads its samples of the last seven days into memory
    /// (`loaded`). A file that cannot be used is set aside or left alone (see UsageHistoryDatabase), with one
    /// log line; the memory works on either way.
    void open(const QString& path);
    /// Adds one sample per bucket, taken now.
    void record(const QList<UsageBucket>& buckets);
    /// Adds samples to the memory only (previews).
    void addSamples(const QList<UsageSample>& samples);

    /// The samples of `key` in memory, oldest first.
    QList<UsageSample> samples(const QString& key) const { return m_samples.value(key); }
    /// The bucket keys with samples in memory.
    QStringList keys() const { return m_samples.keys(); }
    /// Writes handed to the file's thread and not finished yet.
    int pendingWrites() const { return m_pendingWrites; }

Q_SIGNALS:
    /// The samples in memory changed.
    void changed();
    /// The file was opened (or could not be) and its recent samples read.
    void loaded(bool opened);
    /// One write ended; `ok` is false when the samples could not be stored.
    void written(bool ok);

private:
    struct Worker;
    void merge(QList<UsageSample> samples);
    void forgetOlderThan(const QDateTime& limit);

    const Clock& m_clock;
    QHash<QString, QList<UsageSample>> m_samples;
    std::unique_ptr<QThread> m_thread;
    std::unique_ptr<Worker> m_worker;
    int m_pendingWrites = 0;
    bool m_reportedWriteFailure = false;
};
