/*
 * Emits didWake when logind reports the end of a sleep. It listens to PrepareForSleep on the given
 * bus and checks each signal's sender against the current owner of logind's name, which
 * DBusNameOwner tracks.
 */
#include "platform/linux/logind/LogindWakeMonitor.h"

#include "platform/linux/dbus/DBusNameOwner.h"

#include <QDBusMessage>

namespace {
const QString kLogind = QStringLiteral("org.freedesktop.login1");
}

LogindWakeMonitor::LogindWakeMonitor(const QDBusConnection& bus, int callTimeoutMs, QObject* parent)
    : WakeMonitor(parent), m_bus(bus), m_logind(new DBusNameOwner(bus, kLogind, callTimeoutMs, this))
{
    m_bus.connect(kLogind, QStringLiteral("/org/freedesktop/login1"), QStringLiteral("org.freedesktop.login1.Manager"),
                  QStringLiteral("PrepareForSleep"), this, SLOT(onPrepareForSleep(QDBusMessage)));
}

LogindWakeMonitor::~LogindWakeMonitor()
{
    // The disconnect repeats the connect's arguments exactly, because the subscription is found by
    // them.
    m_bus.disconnect(kLogind, QStringLiteral("/org/freedesktop/login1"),
                     QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                     SLOT(onPrepareForSleep(QDBusMessage)));
}

void LogindWakeMonitor::onPrepareForSleep(const QDBusMessage& message)
{
    if (!m_logind->isFromOwner(message.service()))
        return;
    const QVariantList arguments = message.arguments();
    // A signal without exactly one bool argument, or from a sender that does not own the name, is
    // ignored without a log line.
    if (arguments.size() != 1 || arguments.first().metaType() != QMetaType::fromType<bool>())
        return;
    // PrepareForSleep(true) announces the sleep, PrepareForSleep(false) the wake.
    if (!arguments.first().toBool())
        Q_EMIT didWake();
}
