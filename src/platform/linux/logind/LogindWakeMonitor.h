#pragma once

#include "platform/WakeMonitor.h"

#include <QDBusConnection>

class DBusNameOwner;
class QDBusMessage;

/// Wake from sleep on Linux: logind's PrepareForSleep(false) on the system bus, accepted only from the
/// current owner of "org.freedesktop.login1".
class LogindWakeMonitor final : public WakeMonitor
{
    Q_OBJECT

public:
    explicit LogindWakeMonitor(const QDBusConnection& bus, int callTimeoutMs = 10000, QObject* parent = nullptr);
    ~LogindWakeMonitor() override;

private Q_SLOTS:
    void onPrepareForSleep(const QDBusMessage& message);

private:
    QDBusConnection m_bus;
    DBusNameOwner* m_logind = nullptr;
};
