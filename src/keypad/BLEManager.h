#pragma once

#include "keypad/ConnectionState.h"
#include "keypad/DeviceRecord.h"
#include "keypad/DeviceRegistry.h"
#include "keypad/KeyEvent.h"
#include "keypad/KeyMap.h"
#include "platform/BleCentral.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QUuid>
#include <QVariant>

#include <chrono>
#include <optional>

class Clock;
class UserDefaults;
class WakeMonitor;

/// The keypad link: a Bluetooth LE central that finds the keypad "VER32-Iviziz", connects to it, subscribes
/// to its key notifications and publishes each valid one as a `KeyEvent`. It reconnects by itself after a
/// disconnection, after a wake from sleep and on a watchdog period, unless the user disconnected it or turned
/// `autoReconnect` off. While no Bluetooth keypad is remembered, the first keypad found by name connects; once
/// one is, the automatic scan connects only to remembered keypads, and an unknown one that advertises the name
/// is published in `foundKeypads` and connects only through `connectNew`. The virtual keypad (the user's own
/// standard input) is always trusted. It publishes the key map (raw number → position, `KeyMap`) and the registry of
/// remembered keypads (`DeviceRegistry`) that it owns. It writes nothing to standard output: a key press is
/// the `keyPressed` signal.
class BLEManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(KeypadLink::ConnectionState connectionState READ connectionState NOTIFY connectionStateChanged)
    Q_PROPERTY(QString connectionStateLabel READ connectionStateLabel NOTIFY connectionStateChanged)
    Q_PROPERTY(QVariant lastKeyEvent READ lastKeyEventVariant NOTIFY lastKeyEventChanged)
    Q_PROPERTY(QVariantMap keyMapping READ keyMappingVariant NOTIFY keyMappingChanged)
    Q_PROPERTY(QVariantList knownDevices READ knownDevicesVariant NOTIFY knownDevicesChanged)
    Q_PROPERTY(QVariantList foundKeypads READ foundKeypadsVariant NOTIFY foundKeypadsChanged)
    Q_PROPERTY(QUuid connectedDeviceID READ connectedDeviceID NOTIFY connectedDeviceIDChanged)
    Q_PROPERTY(QVariant connectedDevice READ connectedDeviceVariant NOTIFY connectedDeviceChanged)
    Q_PROPERTY(QVariant rssi READ rssiVariant NOTIFY rssiChanged)
    Q_PROPERTY(QDateTime connectedSince READ connectedSince NOTIFY connectedSinceChanged)
    Q_PROPERTY(qint64 totalPresses READ totalPresses NOTIFY totalPressesChanged)
    Q_PROPERTY(QString lastDisconnect READ lastDisconnect NOTIFY lastDisconnectChanged)
    Q_PROPERTY(QString unavailableReason READ unavailableReason NOTIFY unavailableReasonChanged)
    Q_PROPERTY(bool autoReconnect READ autoReconnect WRITE setAutoReconnect NOTIFY autoReconnectChanged)
    Q_PROPERTY(QString advertisedName READ advertisedName CONSTANT)
    Q_PROPERTY(QUuid serviceUuid READ serviceUuid CONSTANT)
    Q_PROPERTY(QUuid notifyCharacteristicUuid READ notifyCharacteristicUuid CONSTANT)

public:
    /// Periods of the link; tests shorten them.
    struct Timing
    {
        std::chrono::milliseconds watchdogPeriod{15000};
        std::chrono::milliseconds wakeDelay{2000};
        std::chrono::milliseconds rssiPollPeriod{3000};
    };

    /// Settings key of `autoReconnect`.
    static constexpr const char* autoReconnectKey = "BLEManager.autoReconnect";
    /// Settings key of the stored key map.
    static constexpr const char* keyMappingKey = KeyMap::settingsKey;
    /// Settings key of the stored device registry.
    static constexpr const char* knownDevicesKey = DeviceRegistry::settingsKey;

    /// Reads `autoReconnect`, loads the key map and the registry, subscribes to the central, starts the
    /// watchdog and the wake subscription. The central's current state is taken up one event-loop turn later
    /// (as a platform delivers its first state report), which starts the first scan when it is powered on.
    BLEManager(BleCentral& central, WakeMonitor& wakeMonitor, UserDefaults& defaults, const Clock& clock, Timing timing,
               QObject* parent = nullptr);
    BLEManager(BleCentral& central, WakeMonitor& wakeMonitor, UserDefaults& defaults, const Clock& clock,
               QObject* parent = nullptr);
    ~BLEManager() override;

    /// The advertised name that is accepted (`KeypadIdentity`).
    static QString advertisedName();
    /// The keypad's service (`KeypadIdentity`).
    static QUuid serviceUuid();
    /// The keypad's notify characteristic (`KeypadIdentity`).
    static QUuid notifyCharacteristicUuid();

    ConnectionState connectionState() const { return m_connectionState; }
    QString connectionStateLabel() const { return ::connectionStateLabel(m_connectionState); }
    /// The most recent valid key press; none before the first.
    std::optional<KeyEvent> lastKeyEvent() const { return m_lastKeyEvent; }
    QMap<qint64, qint64> keyMapping() const { return m_keyMap.entries(); }
    QList<DeviceRecord> knownDevices() const { return m_registry.devices(); }

    /// An unknown keypad the current scan heard advertising the keypad's name while another one is remembered.
    struct FoundKeypad
    {
        QUuid id;
        /// As the platform shows it; null when it has none.
        QString address;
        /// Signal strength in dBm when the platform heard one.
        std::optional<int> rssi;

        friend bool operator==(const FoundKeypad&, const FoundKeypad&) = default;
    };
    /// The unknown keypads found by the current scan, in the order they were heard; emptied when a scan starts
    /// and when a keypad connects.
    QList<FoundKeypad> foundKeypads() const { return m_found; }
    /// The connected peripheral's identifier; null when nothing is connected.
    QUuid connectedDeviceID() const { return m_connectedDeviceID; }
    std::optional<int> rssi() const { return m_rssi; }
    /// Moment of the last successful connection; invalid when not connected.
    QDateTime connectedSince() const { return m_connectedSince; }
    qint64 totalPresses() const { return m_totalPresses; }
    /// Short time, " · " and the reason of the last disconnection; null before the first.
    QString lastDisconnect() const { return m_lastDisconnect; }
    /// Why no link can be made now (no adapter, no bluetoothd, Bluetooth off); empty while one can. The
    /// connection state stays one of its three values beside it.
    QString unavailableReason() const { return m_unavailableReason; }
    bool autoReconnect() const { return m_autoReconnect; }
    /// Stores the value under "BLEManager.autoReconnect" at once; triggers nothing else.
    void setAutoReconnect(bool value);

    /// The mapped position of `raw`, or `raw` itself when it has no entry.
    Q_INVOKABLE qint64 positionForRaw(qint64 raw) const;
    /// The first raw number (in ascending order) mapped to `position`; none when no entry holds it.
    std::optional<qint64> rawNumberForPosition(qint64 position) const;
    /// Makes `position` belong to `raw` only and `raw` to `position` only, then saves the map.
    Q_INVOKABLE void assign(qint64 raw, qint64 position);
    /// Writes the whole map under "BLEManager.keyMapping".
    Q_INVOKABLE void saveKeyMapping();
    /// Empties the map and saves it (the keycap screen's reset-all).
    Q_INVOKABLE void clearKeyMapping();

    /// A press of `position` that did not come from the keypad (a script through the app's D-Bus interface):
    /// announced as `simulatedPress` alone, so it is dispatched and lit like a keypad press but neither counted,
    /// matched to a keycap, printed nor announced as a press of the keypad.
    void simulatePress(qint64 position);

    /// The first remembered record of the connected peripheral; none when nothing is connected or unknown.
    std::optional<DeviceRecord> connectedDevice() const;
    /// Gives a remembered keypad a name (trimmed; blank text removes the name), then saves the registry.
    Q_INVOKABLE void rename(const QUuid& id, const QString& name);
    /// Removes every record with `id` unless it is the connected keypad, then saves the registry.
    Q_INVOKABLE void forget(const QUuid& id);

    /// The user's disconnect: stops scanning and drops the connection; nothing reconnects until `reconnect`.
    /// (Not named `disconnect`, which would hide QObject::disconnect.)
    Q_INVOKABLE void disconnectKeypad();
    /// The user's choice of a keypad from `foundKeypads`: connects it (it is remembered once connected). Does
    /// nothing for an id that is not in the list or while a keypad is connected.
    Q_INVOKABLE void connectNew(const QUuid& id);
    /// "연결하기" / "다시 연결": clears the manual disconnection; drops a live connection (the automatic
    /// reconnection follows) or starts the direct connection and the scan at once.
    Q_INVOKABLE void reconnect();

Q_SIGNALS:
    void connectionStateChanged();
    void lastKeyEventChanged();
    /// A valid key press, after `lastKeyEvent` was updated: its mapped position (the raw number itself when
    /// unmapped) and the raw number.
    void keyPressed(qint64 position, qint64 raw);
    /// A press of `position` made by `simulatePress`, not by the keypad.
    void simulatedPress(qint64 position);
    void keyMappingChanged();
    void knownDevicesChanged();
    void foundKeypadsChanged();
    void connectedDeviceIDChanged();
    /// `connectedDevice` may have changed (the connected id or the registry changed).
    void connectedDeviceChanged();
    void rssiChanged();
    void connectedSinceChanged();
    void totalPressesChanged();
    void lastDisconnectChanged();
    void unavailableReasonChanged();
    void autoReconnectChanged();

private:
    enum class ReconnectMode { Automatic, Manual };

    void attemptReconnect(ReconnectMode mode);
    void startScan();
    void handleDisconnect();

    void onCentralState();
    void onDiscovered(const QUuid& peripheral, const QString& advertisedName, const QString& peripheralName);
    void onConnected(const QUuid& peripheral);
    void onConnectFailed(const QUuid& peripheral, BleError error);
    void onDisconnected(const QUuid& peripheral, BleError error);
    void onServicesDiscovered(const QUuid& peripheral, const QList<BleService>& services, BleError error);
    void onCharacteristicsDiscovered(const QUuid& peripheral, const BleService& service,
                                     const QList<BleCharacteristic>& characteristics, BleError error);
    void onValueUpdated(const QUuid& peripheral, const BleCharacteristic& characteristic, const QByteArray& value,
                        BleError error);
    void onRssiRead(const QUuid& peripheral, int rssi, BleError error);

    void recordDevice(const QUuid& peripheral);
    /// True when the automatic scan may connect `peripheral` by itself.
    bool isTrusted(const QUuid& peripheral) const;
    void setFoundKeypads(QList<FoundKeypad> found);
    /// Notes the time and the reason of a disconnection (or of a failed connection) in `lastDisconnect`.
    void noteDisconnect(BleError error);
    /// Announces a change of the registry's list (and so perhaps of `connectedDevice`).
    void announceKnownDevices(bool changed);

    void setConnectionState(ConnectionState state);
    void setConnectedDeviceID(const QUuid& id);
    void setRssi(std::optional<int> rssi);
    void setConnectedSince(const QDateTime& since);

    QVariant lastKeyEventVariant() const;
    QVariantMap keyMappingVariant() const;
    QVariantList knownDevicesVariant() const;
    QVariantList foundKeypadsVariant() const;
    QVariant connectedDeviceVariant() const;
    QVariant rssiVariant() const;

    BleCentral& m_central;
    UserDefaults& m_defaults;
    const Clock& m_clock;
    Timing m_timing;

    ConnectionState m_connectionState = ConnectionState::Disconnected;
    std::optional<KeyEvent> m_lastKeyEvent;
    KeyMap m_keyMap;
    DeviceRegistry m_registry;
    QList<FoundKeypad> m_found;
    QUuid m_connectedDeviceID;
    std::optional<int> m_rssi;
    QDateTime m_connectedSince;
    qint64 m_totalPresses = 0;
    QString m_lastDisconnect;
    QString m_unavailableReason;
    bool m_autoReconnect = true;

    /// The keypad being connected or connected; null when none.
    QUuid m_peripheral;
    bool m_manuallyDisconnected = false;
    QTimer m_rssiTimer;
    QTimer m_watchdog;
};
