#pragma once

#include "platform/ColorSchemeMonitor.h"

#include <QDBusVariant>

/// Reads "color-scheme" of "org.freedesktop.appearance" from the XDG desktop portal's Settings interface and
/// follows its SettingChanged signal. Every call is asynchronous, so a missing or slow portal never delays
/// start-up; without a session bus or portal the preference stays unknown.
class PortalColorSchemeMonitor : public ColorSchemeMonitor
{
    Q_OBJECT

public:
    explicit PortalColorSchemeMonitor(QObject* parent = nullptr);

    std::optional<bool> prefersDark() const override { return m_prefersDark; }

    /// The preference for a portal value: 1 dark, 2 light, anything else no preference.
    static std::optional<bool> fromPortalValue(const QVariant& value);

private Q_SLOTS:
    void onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value);

private:
    void apply(const std::optional<bool>& value);

    std::optional<bool> m_prefersDark;
};
