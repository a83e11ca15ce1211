#pragma once

#include "usage/UsageSample.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

/// The usage history's SQLite file, through Qt SQL's SQLite driver: one row per sample (time, bucket key,
/// utilisation, reset time), the file readable by the user alone, in WAL mode so that a reader never waits for
/// the writer. Blocking: the application uses it on a thread of its own (UsageHistory), `rizovo usage
/// --history` directly. One object is one connection, used from the thread that opened it.
class UsageHistoryDatabase
{
public:
    /// Samples older than this many days are pruned.
    static constexpr int retentionDays = 35;

    UsageHistoryDatabase();
    ~UsageHistoryDatabase();
    UsageHistoryDatabase(const UsageHistoryDatabase&) = delete;
    UsageHistoryDatabase& operator=(const UsageHistoryDatabase&) = delete;

    /// `$XDG_DATA_HOME/Rizovo/usage.sqlite`.
    static QString defaultPath();
    /// Where a damaged `path` is set aside at `now`: "PATH.broken-yyyyMMdd-HHmmss" (local time).
    static QString brokenPath(const QString& path, const QDateTime& now);
    /// Whether Qt's SQLite driver is installed.
    static bool driverAvailable();

    /// Opens `path` for writing, creating it and its folder (mode 0600). A file that cannot be opened or is
    /// damaged is renamed aside (`brokenPath`) and a new one started; `setAsidePath` then tells where it went.
    /// False when not even a new file can be used (see `lastError`).
    bool open(const QString& path, const QDateTime& now);
    /// Opens an existing file for reading; creates nothing and repairs nothing.
    bool openForReading(const QString& path);
    bool isOpen() const;
    void close();

    /// Adds `samples` and prunes the samples older than `retentionDays` before `now`, in one transaction. A
    /// file found damaged on the way is set aside and a new one started (the samples then go there).
    bool append(const QList<UsageSample>& samples, const QDateTime& now);
    /// The samples taken at `since` or later, oldest first (in the order written within one time); nothing
    /// when they cannot be read.
    std::optional<QList<UsageSample>> samplesSince(const QDateTime& since) const;

    QString lastError() const { return m_lastError; }
    /// Where the last damaged file was set aside; empty when none was.
    QString setAsidePath() const { return m_setAsidePath; }

private:
    bool openConnection(bool forReading);
    bool prepareSchema();
    bool setAsideAndStartOver(const QDateTime& now, const QString& reason);
    bool insertAndPrune(const QList<UsageSample>& samples, const QDateTime& now, bool* damaged);

    QString m_connection;
    QString m_path;
    mutable QString m_lastError;
    QString m_setAsidePath;
    /// The last failure showed a damaged file (or one that is no history of ours).
    bool m_damaged = false;
};
