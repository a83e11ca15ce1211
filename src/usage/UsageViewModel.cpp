/*
 * Holds the usage panel's state and drives fetching: load starts a fetch through UsageClient, and
 * applyOutcome takes the finished task's result. applyResult then turns that result into buckets,
 * a failure text and a retry time. Automatic refresh runs only while a demand bit is set, with one
 * single-shot timer re-armed after each load and outcome. The timer is set for
 * nextAutomaticRefreshAt, computed from the last attempt, the failure backoff and any Retry-After.
 * Once data has loaded, a later failure keeps the buckets and only sets lastError.
 */
#include "usage/UsageViewModel.h"

#include "core/Clock.h"
#include "usage/UsageClient.h"
#include "usage/UsageFetchTask.h"

#include <QTimer>

#include <algorithm>
#include <chrono>

namespace {

// Two error cases map to their own reason, and every other failure counts as general.
UsageViewModel::Failure failureReason(const UsageFailure& failure)
{
    if (isUsageError(failure, UsageError::Case::tokenExpired))
        return UsageViewModel::Failure::tokenExpired;
    if (isUsageError(failure, UsageError::Case::keychainApprovalNeeded))
        return UsageViewModel::Failure::keychainApproval;
    return UsageViewModel::Failure::general;
}

} // namespace

UsageViewModel::UsageViewModel(UsageClient& client, const Clock& clock, QObject* parent)
    : QObject(parent), m_client(client), m_clock(clock)
{
}

UsageViewModel::~UsageViewModel() = default;

QVariantList UsageViewModel::bucketList() const
{
    QVariantList list;
    for (const UsageBucket& bucket : m_buckets)
        list.append(QVariant::fromValue(bucket));
    return list;
}

bool UsageViewModel::lastAttemptIsFresh() const
{
    // Any attempt within freshnessInterval seconds counts as fresh, whether or not it succeeded.
    return m_lastAttemptAt.isValid() && m_lastAttemptAt.msecsTo(m_clock.now()) < qint64(freshnessInterval * 1000);
}

void UsageViewModel::load(bool allowInteraction)
{
    // The attempt time is stamped before the fetch, so the backoff is measured from the start of
    // the attempt.
    m_lastAttemptAt = m_clock.now();
    Q_EMIT lastAttemptAtChanged();
    Q_EMIT changed();
    // A cancelled task's finished signal is ignored by the isCancelled check in applyOutcome.
    if (m_task)
        m_task->cancel();
    // With data already shown, a reload keeps the loaded state and buckets instead of switching to
    // loading.
    if (!hasLoadedData())
        setState(LoadState::loading);
    auto task = m_client.fetch(allowInteraction);
    UsageFetchTask* raw = task.get();
    // applyOutcome compares raw with m_task, so the result of a superseded task is dropped.
    connect(raw, &UsageFetchTask::finished, this, [this, raw] { applyOutcome(raw); });
    // The old task may be inside its own signal; let it unwind before it goes.
    const bool wasFetching = m_task != nullptr;
    if (m_task)
        m_task.release()->deleteLater();
    m_task = std::move(task);
    // Replacing a running task keeps a task held throughout, so fetchingChanged fires only when
    // none was held before.
    if (!wasFetching) {
        Q_EMIT fetchingChanged();
        Q_EMIT changed();
    }
    scheduleAutomaticRefresh();
}

void UsageViewModel::applyOutcome(UsageFetchTask* task)
{
    // Results of replaced or cancelled tasks, or of a task with no result yet, are ignored.
    if (task != m_task.get() || task->isCancelled() || !task->result())
        return;
    // The result is copied before the task is handed to deleteLater.
    const UsageResult<QList<UsageBucket>> result = *task->result();
    // Releasing m_task before applyResult means the model no longer holds a task while the result
    // is applied and the signals fire.
    m_task.release()->deleteLater();
    applyResult(result);
    Q_EMIT fetchingChanged();
    Q_EMIT changed();
    scheduleAutomaticRefresh();
    if (result.ok())
        Q_EMIT fetchSucceeded(m_buckets);
}

void UsageViewModel::applyResult(const UsageResult<QList<UsageBucket>>& result)
{
    if (result.ok()) {
        m_consecutiveFailures = 0;
        m_retryNotBefore = {};
        m_updatedAt = m_clock.now();
        Q_EMIT updatedAtChanged();
        Q_EMIT changed();
        setLastError({});
        setNeedsKeychainApproval(false);
        setState(LoadState::loaded, result.value());
        return;
    }
    const UsageFailure& failure = result.failure();
    // A cancellation neither counts as a failure nor produces an error text.
    if (std::holds_alternative<CancellationError>(failure))
        return;
    ++m_consecutiveFailures;
    if (const auto* error = std::get_if<UsageError>(&failure);
        error && error->kind() == UsageError::Case::rateLimited && error->retryAfterSeconds()) {
        // Clamping to 0..longestRetryAfter means a negative or huge header cannot set a retry time
        // in the past or far ahead.
        const qint64 seconds = std::clamp<qint64>(*error->retryAfterSeconds(), 0, longestRetryAfter);
        m_retryNotBefore = m_clock.now().addSecs(seconds);
    }
    const QString text = localizedDescription(failure);
    setNeedsKeychainApproval(isUsageError(failure, UsageError::Case::keychainApprovalNeeded));
    // Only when nothing has loaded does a failure replace the panel state; otherwise the buckets
    // stay.
    if (!hasLoadedData())
        setState(LoadState::failed, {}, text, failureReason(failure));
    setLastError(text);
}

void UsageViewModel::setState(LoadState state, QList<UsageBucket> buckets, QString message, Failure reason)
{
    m_state = state;
    m_buckets = std::move(buckets);
    m_failedMessage = std::move(message);
    m_failedReason = reason;
    Q_EMIT stateChanged();
    Q_EMIT changed();
}

void UsageViewModel::setLastError(const QString& text)
{
    // QString's == treats null and empty as equal, so the null check makes a switch between them
    // still count as a change.
    if (m_lastError == text && m_lastError.isNull() == text.isNull())
        return;
    m_lastError = text;
    Q_EMIT lastErrorChanged();
    Q_EMIT changed();
}

void UsageViewModel::setNeedsKeychainApproval(bool value)
{
    if (m_needsKeychainApproval == value)
        return;
    m_needsKeychainApproval = value;
    Q_EMIT needsKeychainApprovalChanged();
    Q_EMIT changed();
}

void UsageViewModel::setAutoRefreshDemand(RefreshDemand demand, bool on)
{
    if (on)
        m_refreshDemands |= int(demand);
    else
        m_refreshDemands &= ~int(demand);
    if (m_refreshDemands == 0) {
        m_refreshTimer.reset();
        return;
    }
    const bool retryPending = m_retryNotBefore.isValid() && m_clock.now() < m_retryNotBefore;
    // Turning a demand on fetches at once only if the last attempt is stale, no Retry-After is
    // pending and nothing is fetching; otherwise the timer takes over.
    if (on && !lastAttemptIsFresh() && !retryPending && !isFetching())
        load(false);
    scheduleAutomaticRefresh();
}

// The wait is refreshInterval × 2^(failures − 1), capped at longestBackoff, so zero failures and
// one failure both wait refreshInterval.
qint64 UsageViewModel::backoffSeconds(int failures)
{
    if (failures <= 0)
        return qint64(refreshInterval);
    qint64 wait = qint64(refreshInterval);
    for (int i = 1; i < failures && wait < longestBackoff; ++i)
        wait *= 2;
    return std::min(wait, longestBackoff);
}

QDateTime UsageViewModel::nextAutomaticRefreshAt() const
{
    // Before any attempt, a refresh is due at once.
    if (!m_lastAttemptAt.isValid())
        return m_clock.now();
    QDateTime due = m_lastAttemptAt.addSecs(backoffSeconds(m_consecutiveFailures));
    if (m_retryNotBefore.isValid() && m_retryNotBefore > due)
        due = m_retryNotBefore;
    return due;
}

void UsageViewModel::scheduleAutomaticRefresh()
{
    if (m_refreshDemands == 0)
        return;
    if (!m_refreshTimer) {
        m_refreshTimer = std::make_unique<QTimer>();
        m_refreshTimer->setSingleShot(true);
        m_refreshTimer->setTimerType(Qt::PreciseTimer);
        connect(m_refreshTimer.get(), &QTimer::timeout, this, &UsageViewModel::refreshIfDue);
    }
    // An overdue refresh gets a wait of 0 and fires immediately; the upper clamp bounds a single
    // timer run.
    const qint64 wait =
        std::clamp<qint64>(m_clock.now().msecsTo(nextAutomaticRefreshAt()), 0, longestRetryAfter * 1000);
    m_refreshTimer->start(std::chrono::milliseconds(wait));
}

void UsageViewModel::refreshIfDue()
{
    // A running fetch schedules the next one when it ends.
    if (m_refreshDemands == 0 || isFetching())
        return;
    // A timer that fires before the due time re-arms instead of loading.
    if (m_clock.now() >= nextAutomaticRefreshAt())
        load(false);
    else
        scheduleAutomaticRefresh();
}

QString UsageViewModel::failureText() const
{
    // The failed state shows its own message; otherwise lastError is shown, which is cleared after
    // a success.
    if (m_state == LoadState::failed)
        return m_failedMessage;
    return m_lastError;
}
