/*
 * Turns the displays off on Plasma by asking kglobalaccel to run the power manager's shortcut.
 * turnOff returns at once, and the reply reaches the callback later.
 */
#include "platform/linux/dbus/KdeDisplayPower.h"

#include "core/LogCategories.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

KdeDisplayPower::KdeDisplayPower(const QDBusConnection& bus, QObject* parent) : QObject(parent), m_bus(bus) {}

void KdeDisplayPower::turnOff(SystemControl::Done done)
{
    QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("org.kde.kglobalaccel"), QStringLiteral("/component/org_kde_powerdevil"),
        QStringLiteral("org.kde.kglobalaccel.Component"), QStringLiteral("invokeShortcut"));
    call << QStringLiteral("Turn Off Screen");
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    // The callback receives true only when the reply carries no error, and an empty callback is
    // skipped. The lambda holds its own copy of done.
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [watcher, done] {
        watcher->deleteLater();
        const QDBusPendingReply<> reply = *watcher;
        if (reply.isError())
            qCWarning(lcDBus, "Plasma did not turn the displays off: %s", qPrintable(reply.error().message()));
        if (done)
            done(!reply.isError());
    });
}
