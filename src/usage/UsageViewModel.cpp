#include "usage/UsageViewModel.h"

#include "core/Clock.h"
#include "usage/UsageClient.h"
#include "usage/UsageFetchTask.h"

#include <QTimer>

namespace {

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
    return m_lastAttemptAt.isValid() && m_lastAttemptAt.msecsTo(m_clock.now()) < qint64(freshnessInterval * 1000);
}

void UsageViewModel::load(bool allowInteraction)
{
    m_lastAttemptAt = m_clock.now();
    Q_EMIT lastAttemptAtChanged();
    Q_EMIT changed();
    if (m_task)
        m_task->cancel();
    if (!hasLoadedData())
        setState(LoadState::loading);
    auto task = m_client.fetch(allowInteraction);
    UsageFetchTask* raw = task.get();
    connect(raw, &UsageFetchTask::finished, this, [this, raw] { applyOutcome(raw); });
    // The old task may be inside its own signal; let it unwind before it goes.
    const bool wasFetching = m_task != nullptr;
    if (m_task)
        m_task.release()->deleteLater();
    m_task = std::move(task);
    if (!wasFetching) {
        Q_EMIT fetchingChanged();
        Q_EMIT changed();
    }
}

void UsageViewModel::applyOutcome(UsageFetchTask* task)
{
    if (task != m_task.get() || task->isCancelled() || !task->result())
        return;
    const UsageResult<QList<UsageBucket>> result = *task->result();
    m_task.release()->deleteLater();
    applyResult(result);
    Q_EMIT fetchingChanged();
    Q_EMIT changed();
}

void UsageViewModel::applyResult(const UsageResult<QList<UsageBucket>>& result)
{
    if (result.ok()) {
        m_updatedAt = m_clock.now();
        Q_EMIT updatedAtChanged();
        Q_EMIT changed();
        setLastError({});
        setNeedsKeychainApproval(false);
        setState(LoadState::loaded, result.value());
        return;
    }
    const UsageFailure& failure = result.failure();
    if (std::holds_alternative<CancellationError>(failure))
        return;
    const QString text = localizedDescription(failure);
    setNeedsKeychainApproval(isUsageError(failure, UsageError::Case::keychainApprovalNeeded));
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

void UsageViewModel::setAutoRefreshEnabled(bool enabled)
{
    if (!enabled) {
        m_refreshTimer.reset();
        return;
    }
    if (!m_lastAttemptAt.isValid() || !lastAttemptIsFresh())
        load(false);
    if (!m_refreshTimer) {
        m_refreshTimer = std::make_unique<QTimer>();
        m_refreshTimer->setTimerType(Qt::PreciseTimer);
        m_refreshTimer->setInterval(int(refreshInterval * 1000));
        connect(m_refreshTimer.get(), &QTimer::timeout, this, [this] { load(false); });
        m_refreshTimer->start();
    }
}

bool UsageViewModel::isAutoRefreshActive() const
{
    return m_refreshTimer && m_refreshTimer->isActive();
}

QString UsageViewModel::failureText() const
{
    if (m_state == LoadState::failed)
        return m_failedMessage;
    return m_lastError;
}
