#pragma once

#include "platform/BleCentral.h"

#include <QDBusConnection>
#include <QElapsedTimer>
#include <QHash>
#include <QVariantMap>

#include <functional>
#include <map>
#include <memory>

class DBusNameOwner;
class QDBusMessage;
class QTimer;

/// The Bluetooth LE central over BlueZ (org.bluez on the system bus), spoken through asynchronous QtDBus
/// calls only: every call has a time-out and nothing waits on the main thread, even when bluetoothd hangs.
/// Objects are found in BlueZ's object tree by interface and UUID; signals are accepted only from the
/// current owner of "org.bluez", and a bluetoothd restart is followed (NameOwnerChanged).
class BluezCentral final : public BleCentral
{
    Q_OBJECT

public:
    /// Bounds and periods, shortened by tests.
    struct Timeouts
    {
        /// Any single D-Bus call.
        int callMs = 10000;
        /// A connection request until the services are resolved.
        int connectMs = 30000;
        /// A failed connection is reported no sooner than this after the request, so a BlueZ that fails
        /// at once does not turn the caller's retry into a busy loop.
        int minConnectFailureMs = 1000;
        /// Reading the object tree again after a failed read.
        int rereadMs = 5000;
    };

    explicit BluezCentral(const QDBusConnection& bus, QObject* parent = nullptr);
    BluezCentral(const QDBusConnection& bus, const Timeouts& timeouts, QObject* parent = nullptr);
    ~BluezCentral() override;

    BleCentralState state() const override { return m_state; }
    /// Besides the state: no bluetoothd on the bus at all is told apart from a bluetoothd without an adapter.
    BleUnavailableCause unavailableCause() const override;
    bool isScanning() const override { return m_scanning; }
    void scanForPeripherals(const QUuid& serviceUuid) override;
    void stopScan() override;
    QList<QUuid> retrievePeripherals(const QList<QUuid>& identifiers) const override;
    BlePeripheralState peripheralState(const QUuid& peripheral) const override;
    QString peripheralName(const QUuid& peripheral) const override;
    QString peripheralAddress(const QUuid& peripheral) const override;
    std::optional<int> peripheralRssi(const QUuid& peripheral) const override;
    void connectPeripheral(const QUuid& peripheral) override;
    void cancelPeripheralConnection(const QUuid& peripheral) override;
    void discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids) override;
    void discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                 const QList<QUuid>& characteristicUuids) override;
    void setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic, bool enabled) override;
    void readRssi(const QUuid& peripheral) override;

    /// The code for a failed Connect: BlueZ's D-Bus error name, and for org.bluez.Error.Failed the reason in
    /// its message ("le-connection-refused", "Page Timeout", …).
    static BleError connectError(const QString& errorName, const QString& errorMessage);
    /// The code for the reason of Device1's Disconnected signal (BlueZ 5.64 and later), such as
    /// "org.bluez.Reason.Timeout"; `none` when the reason tells nothing the user can act on.
    static BleError disconnectError(const QString& reason);

private Q_SLOTS:
    void onInterfacesAdded(const QDBusMessage& message);
    void onInterfacesRemoved(const QDBusMessage& message);
    void onPropertiesChanged(const QDBusMessage& message);
    void onDeviceDisconnected(const QDBusMessage& message);

private:
    using Interfaces = QHash<QString, QVariantMap>;

    struct Link
    {
        enum class Phase { Connecting, Failing, Connected, Disconnecting };
        Phase phase = Phase::Connecting;
        QString devicePath;
        quint64 attempt = 0;
        bool connectReplied = false;
        BleError failure = BleError::none;
        QElapsedTimer requested;
        std::unique_ptr<QTimer> timer;
    };

    void onOwnerChanged(const QString& owner);
    void readObjects();
    void updateState();
    void setState(BleCentralState state);
    /// Reports the state again when only the cause of unavailability changed.
    void reportCause();
    void dropAllLinks(BleError reason);

    void call(const QString& path, const QString& interface, const QString& method, const QVariantList& arguments,
              int timeoutMs, std::function<void(const QDBusMessage&)> done);

    void startDiscovery();
    void reportIfDiscovered(const QString& devicePath, bool seenNow);

    void onDeviceChanged(const QString& path, const QVariantMap& changed);
    void checkResolved(const QUuid& peripheral);
    void connectSucceeded(const QUuid& peripheral);
    void connectFailed(const QUuid& peripheral, BleError error);
    void giveUpConnecting(const QUuid& peripheral);
    void linkEnded(const QUuid& peripheral, BleError error);
    Link* linkFor(const QUuid& peripheral);
    const Link* linkFor(const QUuid& peripheral) const;
    QUuid peripheralAt(const QString& devicePath) const;

    QVariantMap properties(const QString& path, const QString& interface) const;
    QString devicePathFor(const QUuid& peripheral) const;
    QString connectedDevicePath(const QUuid& peripheral) const;
    void later(std::function<void()> work);

    QDBusConnection m_bus;
    Timeouts m_timeouts;
    DBusNameOwner* m_bluez = nullptr;
    QString m_owner;
    quint64 m_generation = 0;
    QTimer* m_rereadTimer = nullptr;

    QHash<QString, Interfaces> m_objects;
    QString m_adapterPath;
    BleCentralState m_state = BleCentralState::Unknown;
    /// The object tree of the current bluetoothd has been read (so a missing adapter is known to be missing).
    bool m_objectsRead = false;
    BleUnavailableCause m_reportedCause = BleUnavailableCause::none;

    bool m_scanning = false;
    quint64 m_scanRun = 0;
    /// StartDiscovery went out for the current scan, so stopping it needs StopDiscovery.
    bool m_discoveryRequested = false;
    QUuid m_scanService;
    QHash<QString, QPair<QString, QString>> m_reported;

    std::map<QUuid, Link> m_links;
    /// Why BlueZ says a device's link ended, kept until its Connected=false arrives: device path → code.
    QHash<QString, BleError> m_disconnectReasons;
    quint64 m_nextAttempt = 0;
    /// Characteristics with notifications enabled: object path → owner and characteristic.
    QHash<QString, QPair<QUuid, BleCharacteristic>> m_notifying;
};
