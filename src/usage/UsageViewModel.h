#pragma once

#include "usage/UsageBucket.h"
#include "usage/UsageError.h"

#include <QDateTime>
#include <QObject>
#include <QVariantList>

#include <memory>

class Clock;
class QTimer;
class UsageClient;
class UsageFetchTask;

/// The Claude usage as the menu bar, its popover and the usage panel show it: the loading state, the last
/// buckets, the last error, and the automatic refresh. Main thread only.
///
/// Every published field has a NOTIFY signal emitted after the value is stored; `changed()` follows every
/// such signal, for observers that redraw on any change.
class UsageViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(LoadState state READ state NOTIFY stateChanged)
    /// The buckets of the `loaded` state (empty otherwise), as a list of UsageBucket gadgets.
    Q_PROPERTY(QVariantList buckets READ bucketList NOTIFY stateChanged)
    /// The message of the `failed` state (empty otherwise).
    Q_PROPERTY(QString failedMessage READ failedMessage NOTIFY stateChanged)
    /// The reason of the `failed` state (`general` otherwise).
    Q_PROPERTY(Failure failedReason READ failedReason NOTIFY stateChanged)
    Q_PROPERTY(QDateTime updatedAt READ updatedAt NOTIFY updatedAtChanged)
    Q_PROPERTY(QString lastError READ lastError NOTIFY lastErrorChanged)
    Q_PROPERTY(bool needsKeychainApproval READ needsKeychainApproval NOTIFY needsKeychainApprovalChanged)
    Q_PROPERTY(QDateTime lastAttemptAt READ lastAttemptAt NOTIFY lastAttemptAtChanged)
    Q_PROPERTY(QString failureText READ failureText NOTIFY changed)
    /// True while a fetch runs (also when old buckets stay on screen during a refresh).
    Q_PROPERTY(bool fetching READ isFetching NOTIFY fetchingChanged)

public:
    enum class LoadState { loaded, failed, idle, loading };
    Q_ENUM(LoadState)
    /// Why a fetch failed, so views can offer the right remedy.
    enum class Failure { general, tokenExpired, keychainApproval };
    Q_ENUM(Failure)

    /// A fetch is skipped by the freshness rule while the last attempt is younger than this (seconds).
    static constexpr double freshnessInterval = 60;
    /// Period of the automatic refresh (seconds).
    static constexpr double refreshInterval = 300;
    /// The longest wait after consecutive failures (seconds): 300, 600, 1200, then this.
    static constexpr qint64 longestBackoff = 1800;
    /// A received "Retry-After" is honoured up to this many seconds.
    static constexpr qint64 longestRetryAfter = 24 * 3600;

    /// Who wants the usage refreshed by itself; the automatic refresh runs while anyone does.
    enum class RefreshDemand { tray = 1, alerts = 2 };

    UsageViewModel(UsageClient& client, const Clock& clock, QObject* parent = nullptr);
    ~UsageViewModel() override;

    LoadState state() const { return m_state; }
    /// Buckets of the `loaded` state; empty in every other state.
    const QList<UsageBucket>& buckets() const { return m_buckets; }
    QVariantList bucketList() const;
    QString failedMessage() const { return m_failedMessage; }
    Failure failedReason() const { return m_failedReason; }
    /// Time of the last successful fetch; invalid before the first.
    QDateTime updatedAt() const { return m_updatedAt; }
    /// Text of the last failure; null when the last fetch succeeded or none failed yet.
    QString lastError() const { return m_lastError; }
    /// True after a fetch failed because the credentials need the user's approval; cleared by any later outcome.
    bool needsKeychainApproval() const { return m_needsKeychainApproval; }
    /// When the last fetch started; invalid before the first.
    QDateTime lastAttemptAt() const { return m_lastAttemptAt; }
    bool isFetching() const { return m_task != nullptr; }
    /// True when the last attempt is younger than `freshnessInterval` (opening views then sends nothing).
    Q_INVOKABLE bool lastAttemptIsFresh() const;

    /// Starts a fetch now, cancelling a running one. `allowInteraction` only from the panel's buttons.
    Q_INVOKABLE void load(bool allowInteraction = false);
    /// The tray's demand for the automatic refresh (see `setAutoRefreshDemand`).
    void setAutoRefreshEnabled(bool enabled) { setAutoRefreshDemand(RefreshDemand::tray, enabled); }
    /// Adds or drops one demand for the automatic refresh. Every call with true loads at once when the last
    /// attempt is stale (or there was none) and no "Retry-After" is pending, and keeps the refresh scheduled;
    /// when nobody wants it any more, it stops.
    void setAutoRefreshDemand(RefreshDemand demand, bool on);
    /// True while anyone wants the automatic refresh.
    bool isAutoRefreshActive() const { return m_refreshDemands != 0; }
    /// When the automatic refresh fetches next: `refreshInterval` after the last attempt; after consecutive
    /// failures 300, 600, 1200, then 1800 s after it; never before a received "Retry-After" has passed. Now
    /// when nothing was attempted yet.
    QDateTime nextAutomaticRefreshAt() const;
    /// The automatic refresh's tick: fetches when `nextAutomaticRefreshAt` has come (and no fetch runs), else
    /// waits for it. The refresh timer calls it; tests on a fake clock call it themselves.
    void refreshIfDue();
    /// Failures since the last success.
    int consecutiveFailures() const { return m_consecutiveFailures; }
    /// The wait of the automatic refresh after `failures` consecutive failures (seconds).
    static qint64 backoffSeconds(int failures);

    /// The `failed` state's message when failed, else `lastError`; null when neither.
    QString failureText() const;

Q_SIGNALS:
    void stateChanged();
    void updatedAtChanged();
    void lastErrorChanged();
    void needsKeychainApprovalChanged();
    void lastAttemptAtChanged();
    void fetchingChanged();
    /// After any published field changed.
    void changed();
    /// A fetch succeeded with these buckets (emitted once the state holds them).
    void fetchSucceeded(const QList<UsageBucket>& buckets);

private:
    void applyOutcome(UsageFetchTask* task);
    void applyResult(const UsageResult<QList<UsageBucket>>& result);
    bool hasLoadedData() const { return m_state == LoadState::loaded && !m_buckets.isEmpty(); }
    void setState(LoadState state, QList<UsageBucket> buckets = {}, QString message = {},
                  Failure reason = Failure::general);
    void setLastError(const QString& text);
    void setNeedsKeychainApproval(bool value);
    void scheduleAutomaticRefresh();

    UsageClient& m_client;
    const Clock& m_clock;

    LoadState m_state = LoadState::idle;
    QList<UsageBucket> m_buckets;
    QString m_failedMessage;
    Failure m_failedReason = Failure::general;
    QDateTime m_updatedAt;
    QString m_lastError;
    bool m_needsKeychainApproval = false;
    QDateTime m_lastAttemptAt;
    std::unique_ptr<UsageFetchTask> m_task;
    std::unique_ptr<QTimer> m_refreshTimer;
    int m_refreshDemands = 0;
    int m_consecutiveFailures = 0;
    /// The end of a received "Retry-After"; invalid when none is known.
    QDateTime m_retryNotBefore;
};
