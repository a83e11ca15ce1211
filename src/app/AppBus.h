#pragma once

#include "app/AppBusAdaptor.h"

#include <QDBusConnection>
#include <QObject>

/// The running app on the session bus: the object /com/rizovo/Rizovo with the interface com.rizovo.Rizovo1
/// (AppBusAdaptor) and the name com.rizovo.Rizovo. The single-instance lock decides which process is the
/// app; the name is only a handle for scripts and status bars, so a name still held by a quitting
/// predecessor is waited for in the bus's queue, never taken over. Only processes that may talk to the
/// user's session bus reach it; on a normal session bus those are the user's own.
class AppBus : public QObject
{
    Q_OBJECT

public:
    AppBus(BLEManager& link, UsageViewModel& usage, AppBusAdaptor::Windows windows, QObject* parent = nullptr);
    ~AppBus() override;

    /// Exports the object on `bus` and asks for the name without waiting for the answer; false (with a
    /// warning logged) when the bus is not connected or the path is taken.
    bool publish(const QDBusConnection& bus);

    AppBusAdaptor* adaptor() const { return m_adaptor; }

private:
    AppBusAdaptor* m_adaptor;
    QDBusConnection m_bus;
    bool m_registered = false;
};
