/*
 * Links the alert rules to the running application. On each successful fetch of the usage model,
 * it reads the current settings, runs the rules over the remembered windows, stores the memory
 * when that is needed, and sends one desktop notification per notice. Nothing is connected until
 * `start`, which also loads the stored memory. The tracked enabled flag lets a switch to on
 * silence levels already reached, and it also drives the model's automatic refresh demand.
 */
#include "usage/UsageAlerts.h"

#include "core/Clock.h"
#include "core/LogCategories.h"
#include "core/UserDefaults.h"
#include "platform/Notifier.h"
#include "usage/UsageTexts.h"
#include "usage/UsageViewModel.h"

UsageAlerts::UsageAlerts(UsageViewModel& model, UserDefaults& defaults, Notifier* notifier, Sender sender,
                         const Clock& clock, QObject* parent)
    : QObject(parent), m_model(model), m_defaults(defaults), m_notifier(notifier), m_sender(std::move(sender)),
      m_clock(clock)
{
}

UsageAlerts::~UsageAlerts() = default;

void UsageAlerts::start()
{
    // A second call returns early, so the connections are not made twice and notices are not
    // doubled.
    if (m_started)
        return;
    m_started = true;
    m_memory = UsageAlertRules::decode(m_defaults.dataValue(QLatin1String(UsageAlertKeys::sent)));
    m_enabled = UsageAlertSettings::read(m_defaults).enabled;
    connect(&m_model, &UsageViewModel::fetchSucceeded, this, &UsageAlerts::onFetched);
    connect(&m_defaults, &UserDefaults::changed, this, &UsageAlerts::onSettingChanged);
    if (m_notifier) {
        connect(m_notifier, &Notifier::actionInvoked, this, [this](const QString& key) {
            // Both the "default" key and the button's key lead to the same signal.
            if (key == QLatin1String(showUsageAction) || key == QLatin1String("default"))
                Q_EMIT showUsageRequested();
        });
    }
    m_model.setAutoRefreshDemand(UsageViewModel::RefreshDemand::alerts, m_enabled);
}

void UsageAlerts::onSettingChanged(const QString& key)
{
    // Only the on/off switch is handled here; thresholds are read afresh on each fetch.
    if (key != QLatin1String(UsageAlertKeys::enabled))
        return;
    const UsageAlertSettings settings = UsageAlertSettings::read(m_defaults);
    // Only an off-to-on change counts; switching off merely withdraws the refresh demand below.
    const bool switchedOn = settings.enabled && !m_enabled;
    m_enabled = settings.enabled;
    if (switchedOn) {
        // Levels already reached in the current windows were the user's to see; only what comes next is told.
        if (m_model.state() == UsageViewModel::LoadState::loaded && !m_model.buckets().isEmpty())
            remember(UsageAlertRules::acknowledgeReached(m_memory, m_model.buckets(), settings));
        else
            m_acknowledgeNextFetch = true;
    }
    m_model.setAutoRefreshDemand(UsageViewModel::RefreshDemand::alerts, m_enabled);
}

void UsageAlerts::onFetched(const QList<UsageBucket>& buckets)
{
    const UsageAlertSettings settings = UsageAlertSettings::read(m_defaults);
    if (!settings.enabled)
        return;
    // Reads and clears the flag in one step, so only the first fetch after switching on is
    // acknowledged instead of evaluated.
    if (std::exchange(m_acknowledgeNextFetch, false)) {
        remember(UsageAlertRules::acknowledgeReached(m_memory, buckets, settings));
        return;
    }
    const AlertStep step = UsageAlertRules::evaluate(m_memory, buckets, settings);
    remember(step.memory);
    for (const AlertNotice& notice : step.notices)
        show(notice);
}

void UsageAlerts::remember(const AlertMemory& memory)
{
    // Compared before the assignment, because afterwards `m_memory` already equals the new memory.
    const bool write = UsageAlertRules::differsInWhatIsStored(m_memory, memory);
    m_memory = memory;
    if (write)
        m_defaults.setData(QLatin1String(UsageAlertKeys::sent), UsageAlertRules::encode(m_memory));
}

void UsageAlerts::show(const AlertNotice& notice)
{
    Notification notification;
    notification.appName = m_sender.appName;
    notification.appIcon = m_sender.icon;
    notification.desktopEntry = m_sender.icon;
    const QDateTime now = m_clock.now();
    if (notice.kind == AlertNotice::Kind::threshold) {
        notification.summary = UsageTexts::thresholdSummary(notice.label, notice.threshold);
        notification.body = UsageTexts::thresholdBody(notice.utilization, notice.resetsAt, now);
        // Only threshold notices carry actions; reset notices have none.
        notification.actions = {{QStringLiteral("default"), QStringLiteral("사용량 보기")},
                                {QString::fromLatin1(showUsageAction), QStringLiteral("사용량 보기")}};
    } else {
        notification.summary = UsageTexts::resetSummary(notice.label);
        notification.body = UsageTexts::resetBody();
    }
    qCInfo(lcAlerts, "%s notice for %s (%d%%)", notice.kind == AlertNotice::Kind::threshold ? "Threshold" : "Reset",
           qPrintable(notice.key), notice.kind == AlertNotice::Kind::threshold ? notice.threshold : 0);
    // Without a notifier, the notice is only logged. The memory was already updated, so the notice
    // is not offered again later.
    if (m_notifier)
        m_notifier->send(notification);
}
