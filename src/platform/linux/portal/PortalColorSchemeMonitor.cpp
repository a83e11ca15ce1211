/*
 * Follows the desktop's color-scheme setting through the settings portal on the session bus. The
 * constructor subscribes to SettingChanged and reads the current value once. Both paths pass the
 * value through fromPortalValue into apply, which emits prefersDarkChanged only on a change.
 * Without a connected session bus, nothing is subscribed and the preference stays unknown.
 */
#include "platform/linux/portal/PortalColorSchemeMonitor.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kGroup = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");
constexpr int kCallTimeoutMs = 3000;
} // namespace

PortalColorSchemeMonitor::PortalColorSchemeMonitor(QObject* parent) : ColorSchemeMonitor(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(onSettingChanged(QString, QString, QDBusVariant)));
    // "Read" exists in every portal version (ReadOne only from version 2); its answer may be wrapped twice.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Read"));
    call << kGroup << kKey;
    // If the read fails or exceeds kCallTimeoutMs, the value stays unknown until a SettingChanged
    // arrives.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, kCallTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        const QDBusMessage reply = w->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty())
            apply(fromPortalValue(reply.arguments().constFirst()));
    });
}

std::optional<bool> PortalColorSchemeMonitor::fromPortalValue(const QVariant& value)
{
    QVariant inner = value;
    // Unwraps at most four QDBusVariant layers, which covers both the double wrapping from Read
    // and the single one from SettingChanged. The bound keeps a malformed value from being
    // unwrapped without end.
    for (int depth = 0;
         depth < 4 && inner.canConvert<QDBusVariant>() && inner.userType() == qMetaTypeId<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    if (inner.userType() == qMetaTypeId<QDBusArgument>()) {
        // A variant inside a variant arrives as a QDBusArgument holding the inner variant.
        QDBusVariant nested;
        inner.value<QDBusArgument>() >> nested;
        inner = nested.variant();
    }
    bool ok = false;
    const uint scheme = inner.toUInt(&ok);
    if (!ok)
        return std::nullopt;
    // 1 maps to true and 2 to false; any other number, or a value that is not a number, gives
    // unknown.
    if (scheme == 1)
        return true;
    if (scheme == 2)
        return false;
    return std::nullopt;
}

void PortalColorSchemeMonitor::onSettingChanged(const QString& group, const QString& key, const QDBusVariant& value)
{
    if (group == kGroup && key == kKey)
        apply(fromPortalValue(QVariant::fromValue(value)));
}

void PortalColorSchemeMonitor::apply(const std::optional<bool>& value)
{
    // Equal values, including two unknowns, emit nothing.
    if (value == m_prefersDark)
        return;
    m_prefersDark = value;
    Q_EMIT prefersDarkChanged();
}
