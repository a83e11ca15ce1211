#include "screens/panel/UsagePresenter.h"

#include "bindings/ActionRunner.h"
#include "core/Clock.h"
#include "screens/panel/UsagePanelRules.h"
#include "usage/UsageHistory.h"
#include "usage/UsageTexts.h"
#include "usage/UsageTrend.h"
#include "usage/UsageViewModel.h"

using namespace UsagePanelRules;

UsagePresenter::UsagePresenter(UsageViewModel* usage, ActionRunner* runner, QObject* parent)
    : QObject(parent), m_usage(usage), m_runner(runner)
{
}

void UsagePresenter::setHistory(UsageHistory* history, const Clock* clock)
{
    disconnect(m_historyObserver);
    m_history = history;
    m_clock = clock;
    if (m_history && m_clock)
        m_historyObserver = connect(m_history, &UsageHistory::changed, this, &UsagePresenter::updateTrends);
    updateTrends();
}

void UsagePresenter::updateTrends()
{
    QVariantMap trends;
    if (m_history && m_clock) {
        const QDateTime now = m_clock->now();
        for (const QString& key : m_history->keys()) {
            const UsageTrend trend = UsageTrends::trend(key, m_history->samples(key), now);
            QVariantList points;
            points.reserve(trend.points.size());
            for (const QPointF& point : trend.points)
                points.append(point);
            trends.insert(key, QVariantMap{{QStringLiteral("points"), points},
                                           {QStringLiteral("pace"),
                                            trend.limitAt ? UsageTexts::paceText(*trend.limitAt, now) : QString()}});
        }
    }
    if (trends == m_trends)
        return;
    m_trends = trends;
    Q_EMIT trendsChanged();
}

QString UsagePresenter::percentText(double utilization) const
{
    return UsagePanelRules::percentText(utilization);
}

QString UsagePresenter::tone(double utilization) const
{
    switch (bucketTone(utilization)) {
    case BucketTone::red:
        return QStringLiteral("red");
    case BucketTone::orange:
        return QStringLiteral("orange");
    case BucketTone::ink:
        break;
    }
    return QStringLiteral("ink");
}

QString UsagePresenter::phase(int state) const
{
    switch (UsageViewModel::LoadState(state)) {
    case UsageViewModel::LoadState::loaded:
        return QStringLiteral("loaded");
    case UsageViewModel::LoadState::failed:
        return QStringLiteral("failed");
    case UsageViewModel::LoadState::idle:
    case UsageViewModel::LoadState::loading:
        break;
    }
    return QStringLiteral("loading");
}

QString UsagePresenter::timeText(const QVariant& value) const
{
    const QDateTime time = value.toDateTime();
    if (!time.isValid())
        return {};
    return time.toLocalTime().toString(QStringLiteral("HH:mm"));
}

QString UsagePresenter::resetText(const QVariant& value) const
{
    const QDateTime time = value.toDateTime();
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    return QStringLiteral("%1월 %2일 %3 리셋")
        .arg(local.date().month())
        .arg(local.date().day())
        .arg(local.toString(QStringLiteral("HH:mm")));
}

QVariantList UsagePresenter::failureButtons(int reason) const
{
    QVariantList list;
    for (const FailureButton& button : UsagePanelRules::failureButtons(UsageViewModel::Failure(reason))) {
        list.append(QVariantMap{{QStringLiteral("title"), button.title},
                                {QStringLiteral("action"), int(button.action)},
                                {QStringLiteral("prominent"), button.prominent}});
    }
    return list;
}

bool UsagePresenter::explainsApproval(int reason) const
{
    return UsageViewModel::Failure(reason) == UsageViewModel::Failure::keychainApproval;
}

QString UsagePresenter::approvalExplanation() const
{
    return UsagePanelRules::approvalExplanation();
}

void UsagePresenter::trigger(int action)
{
    Q_EMIT triggered(action);
    switch (ContentAction(action)) {
    case ContentAction::reloadWithInteraction:
        if (m_usage)
            m_usage->load(true);
        return;
    case ContentAction::renewWithClaudeCode:
        if (m_runner)
            m_runner->runRura(RuraAction::openClaudeCode);
        Q_EMIT leftApplication();
        return;
    case ContentAction::openUsageWebPage:
        if (m_runner)
            m_runner->runRura(RuraAction::usageWeb);
        Q_EMIT leftApplication();
        return;
    }
}

void UsagePresenter::refresh()
{
    trigger(int(ContentAction::reloadWithInteraction));
}
