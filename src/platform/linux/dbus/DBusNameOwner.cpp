/*
 * Tracks the owner of one bus name. A service watcher feeds owner changes into setOwner, while an
 * asynchronous GetNameOwner call supplies the starting owner unless a change has arrived first.
 * setOwner emits ownerChanged once for the first answer, even an empty one, and afterwards only
 * when the owner differs.
 */
#include "platform/linux/dbus/DBusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>

DBusNameOwner::DBusNameOwner(const QDBusConnection& bus, const QString& name, int callTimeoutMs, QObject* parent)
    : QObject(parent), m_bus(bus), m_name(name)
{
    m_watcher = new QDBusServiceWatcher(name, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString& service, const QString&, const QString& newOwner) {
                if (service == m_name)
                    setOwner(newOwner);
            });

    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << name;
    auto* pending = new QDBusPendingCallWatcher(m_bus.asyncCall(ask, callTimeoutMs), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this, pending] {
        pending->deleteLater();
        // A NameOwnerChanged seen before this answer is newer than it.
        if (m_known)
            return;
        const QDBusPendingReply<QString> reply = *pending;
        // Any error, including a time-out or a name that nobody owns, is reported as no owner.
        setOwner(reply.isError() ? QString() : reply.value());
    });
}

DBusNameOwner::~DBusNameOwner() = default;

void DBusNameOwner::setOwner(const QString& owner)
{
    const bool first = !m_known;
    m_known = true;
    // The first answer is emitted even when it equals the empty default, so listeners learn that
    // the name is unowned.
    if (!first && owner == m_owner)
        return;
    m_owner = owner;
    Q_EMIT ownerChanged(m_owner);
}
