#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

/// State of the Bluetooth LE central as the platform reports it.
enum class BleCentralState { Unknown, Resetting, Unsupported, Unauthorized, PoweredOff, PoweredOn };

/// Why no Bluetooth link can be made right now, as far as the platform can tell; `none` while one can (or
/// while the platform does not know yet).
enum class BleUnavailableCause {
    none,
    /// The machine has no Bluetooth adapter.
    noAdapter,
    /// The system's Bluetooth service is not running.
    serviceNotRunning,
    /// The adapter is switched off.
    poweredOff,
};

/// Connection state of one peripheral as the platform knows it.
enum class BlePeripheralState { Disconnected, Connecting, Connected, Disconnecting };

/// Why an operation of the central failed; `none` means it did not. The keypad link decides what, if anything,
/// the user is told.
enum class BleError {
    none,
    /// A connection was not made within the backend's bound.
    timedOut,
    /// The platform does not know the peripheral (any more).
    unknownDevice,
    /// Bluetooth is not powered on.
    notPowered,
    /// The Bluetooth service (bluetoothd) went away, and with it every connection.
    serviceGone,
    /// The radio link was lost: the peripheral went out of range or stopped answering.
    linkLost,
    /// The peripheral refused the connection (or its authentication).
    refused,
    /// The peripheral is not connected.
    notConnected,
    /// The platform has no signal strength for the peripheral.
    noRssi,
    /// Any other failure the platform reported (the backend logs its details).
    failed,
};

/// A GATT service of a connected peripheral. `handle` is the backend's own identifier (a D-Bus object path
/// for BlueZ); several services may share a UUID.
struct BleService
{
    QString handle;
    QUuid uuid;
};

/// A GATT characteristic of a service; `handle` as for services.
struct BleCharacteristic
{
    QString handle;
    QUuid uuid;
};

/// The Bluetooth LE central the keypad link drives. Peripherals are named by a platform identifier (a UUID).
/// Every operation returns at once; outcomes arrive as signals on the main thread, each with a `BleError`
/// (`BleError::none` when it succeeded).
class BleCentral : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~BleCentral() override = default;

    /// Current power state.
    virtual BleCentralState state() const = 0;
    /// Why no link is possible, when the state is not powered on. A change is reported through `stateChanged`
    /// (also when the state itself stays). By default the state alone tells: off, or no adapter.
    virtual BleUnavailableCause unavailableCause() const
    {
        switch (state()) {
        case BleCentralState::PoweredOff:
            return BleUnavailableCause::poweredOff;
        case BleCentralState::Unsupported:
            return BleUnavailableCause::noAdapter;
        case BleCentralState::Unknown:
        case BleCentralState::Resetting:
        case BleCentralState::Unauthorized:
        case BleCentralState::PoweredOn:
            break;
        }
        return BleUnavailableCause::none;
    }
    /// True while a scan runs.
    virtual bool isScanning() const = 0;
    /// Scans for peripherals that advertise `serviceUuid`; duplicate discoveries are coalesced.
    virtual void scanForPeripherals(const QUuid& serviceUuid) = 0;
    virtual void stopScan() = 0;
    /// The known peripherals among `identifiers`, in the platform's order.
    virtual QList<QUuid> retrievePeripherals(const QList<QUuid>& identifiers) const = 0;
    virtual BlePeripheralState peripheralState(const QUuid& peripheral) const = 0;
    /// The peripheral's name as the device registry records it; null when it has none.
    virtual QString peripheralName(const QUuid& peripheral) const = 0;
    /// The peripheral's address as the user may read it (e.g. "C4:7A:00:00:00:01"); null when it has none.
    virtual QString peripheralAddress(const QUuid& peripheral) const = 0;
    /// The signal strength last heard from the peripheral (in dBm); none when the platform has none.
    virtual std::optional<int> peripheralRssi(const QUuid& peripheral) const = 0;
    /// Asks for a connection (no time-out on the original platform; a backend may bound it and fail).
    virtual void connectPeripheral(const QUuid& peripheral) = 0;
    /// Cancels a pending or established connection; a disconnection is reported when it ends.
    virtual void cancelPeripheralConnection(const QUuid& peripheral) = 0;
    /// Discovers the services of a connected peripheral with one of `serviceUuids`.
    virtual void discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids) = 0;
    /// Discovers the characteristics of `service` with one of `characteristicUuids`.
    virtual void discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                         const QList<QUuid>& characteristicUuids) = 0;
    /// Enables (or disables) notifications of a characteristic.
    virtual void setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic, bool enabled) = 0;
    /// Reads the signal strength once; the answer is `rssiRead`.
    virtual void readRssi(const QUuid& peripheral) = 0;

Q_SIGNALS:
    void stateChanged(BleCentralState state);
    /// A scan found a peripheral, or heard it again after a while (a backend reports one peripheral at most
    /// every few seconds). `advertisedName` is the advertisement's local name and `peripheralName` the
    /// peripheral's own name; either is null when absent.
    void peripheralDiscovered(const QUuid& peripheral, const QString& advertisedName, const QString& peripheralName);
    void peripheralConnected(const QUuid& peripheral);
    void peripheralConnectFailed(const QUuid& peripheral, BleError error);
    /// A connection ended; `error` is `none` when the peer or the user ended it without an error.
    void peripheralDisconnected(const QUuid& peripheral, BleError error);
    void servicesDiscovered(const QUuid& peripheral, const QList<BleService>& services, BleError error);
    void characteristicsDiscovered(const QUuid& peripheral, const BleService& service,
                                   const QList<BleCharacteristic>& characteristics, BleError error);
    /// A notification or read of a characteristic value; `value` is null when the platform gave none.
    void valueUpdated(const QUuid& peripheral, const BleCharacteristic& characteristic, const QByteArray& value,
                      BleError error);
    void rssiRead(const QUuid& peripheral, int rssi, BleError error);
    /// The platform forgot a peripheral (BlueZ removed its device object): it is not being heard any more.
    void peripheralLost(const QUuid& peripheral);
};

Q_DECLARE_METATYPE(BleService)
Q_DECLARE_METATYPE(BleCharacteristic)
