/*
 * Exposes the usage alert settings to QML without caching anything. Every getter reads
 * UsageAlertSettings from UserDefaults afresh, and every setter writes single keys only when the
 * value differs. Any change under a "usageAlerts." key other than the sent key, made here or
 * elsewhere, is announced as settingsChanged, so all four properties re-read together.
 */
#include "screens/UsageAlertsSettingsModel.h"

#include "core/UserDefaults.h"
#include "usage/UsageAlertSettings.h"

#include <algorithm>

UsageAlertsSettingsModel::UsageAlertsSettingsModel(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults)
{
    connect(&m_defaults, &UserDefaults::changed, this, [this](const QString& key) {
        // Writes to the sent key are not treated as setting changes and leave the card's
        // properties untouched.
        if (key.startsWith(QLatin1String("usageAlerts.")) && key != QLatin1String(UsageAlertKeys::sent))
            Q_EMIT settingsChanged();
    });
}

bool UsageAlertsSettingsModel::enabled() const
{
    return UsageAlertSettings::read(m_defaults).enabled;
}

void UsageAlertsSettingsModel::setEnabled(bool on)
{
    if (on != enabled())
        m_defaults.setBool(QLatin1String(UsageAlertKeys::enabled), on);
}

int UsageAlertsSettingsModel::first() const
{
    return UsageAlertSettings::read(m_defaults).first;
}

void UsageAlertsSettingsModel::setFirst(double value)
{
    const UsageAlertSettings current = UsageAlertSettings::read(m_defaults);
    // The raw slider value is brought onto the slider's steps before comparing and storing, so
    // equal stepped values cause no write.
    const int threshold = UsageAlertSettings::threshold(value);
    if (threshold != current.first)
        m_defaults.setValue(QLatin1String(UsageAlertKeys::first), threshold);
    // This is checked against the new threshold even when first itself did not change. Moving
    // first from 50 to 90 while second is 80 therefore stores 90 for second too, keeping second at
    // or above first.
    if (current.second < threshold)
        m_defaults.setValue(QLatin1String(UsageAlertKeys::second), threshold);
}

int UsageAlertsSettingsModel::second() const
{
    return UsageAlertSettings::read(m_defaults).second;
}

void UsageAlertsSettingsModel::setSecond(double value)
{
    const UsageAlertSettings current = UsageAlertSettings::read(m_defaults);
    // Clamping to the current first means a value below it stores first instead: with first 60, a
    // value of 40 gives second 60.
    const int threshold = std::max(current.first, UsageAlertSettings::threshold(value));
    if (threshold != current.second)
        m_defaults.setValue(QLatin1String(UsageAlertKeys::second), threshold);
}

bool UsageAlertsSettingsModel::onReset() const
{
    return UsageAlertSettings::read(m_defaults).onReset;
}

void UsageAlertsSettingsModel::setOnReset(bool on)
{
    if (on != onReset())
        m_defaults.setBool(QLatin1String(UsageAlertKeys::onReset), on);
}

QVariantMap UsageAlertsSettingsModel::slider() const
{
    return {{QStringLiteral("from"), UsageAlertSettings::minimumThreshold},
            {QStringLiteral("to"), UsageAlertSettings::maximumThreshold},
            {QStringLiteral("step"), UsageAlertSettings::thresholdStep},
            {QStringLiteral("unit"), QStringLiteral("%")}};
}
