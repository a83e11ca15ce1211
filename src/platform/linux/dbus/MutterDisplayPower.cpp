/*
 * Turns the displays off on GNOME by setting a Mutter property through the standard Properties
 * interface, asynchronously. The callback, if set, learns whether the call succeeded.
 */
#include "platform/linux/dbus/MutterDisplayPower.h"

#include "core/LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

MutterDisplayPower::MutterDisplayPower(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void MutterDisplayPower::turnOff(SystemControl::Done done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Mutter.DisplayConfig"), QStringLiteral("/org/gnome/Mutter/DisplayConfig"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Set"));
    // Set takes the interface name, the property name and the value wrapped in a D-Bus variant.
    // The value is therefore sent as a QDBusVariant, not a bare int.
    call << QStringLiteral("org.gnome.Mutter.DisplayConfig") << QStringLiteral("PowerSaveMode")
         << QVariant::fromValue(QDBusVariant(qint32(powerSaveOff)));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            qCWarning(lcDBus, "Mutter did not turn the displays off: %s", qPrintable(reply.error().message()));
        if (done)
            done(!reply.isError());
    });
}
