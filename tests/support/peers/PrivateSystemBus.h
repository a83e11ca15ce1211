#pragma once

#include <QDBusConnection>
#include <QProcess>
#include <QStringList>

/// A private dbus-daemon that stands in for the system bus during a test: started by the constructor,
/// DBUS_SYSTEM_BUS_ADDRESS points at it (for harness processes started later), stopped by the destructor.
class PrivateSystemBus
{
public:
    PrivateSystemBus();
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    /// True when the daemon runs and answers.
    bool isRunning() const { return !m_address.isEmpty(); }
    QString address() const { return m_address; }
    /// A new connection of this process to the bus; each call gives a separate connection.
    QDBusConnection connect();

private:
    QProcess m_daemon;
    QString m_address;
    QByteArray m_previousAddress;
    bool m_hadPreviousAddress = false;
    QStringList m_connections;
};
