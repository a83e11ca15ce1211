/*
 * Drives the connection to one Bluetooth keypad through a BleCentral. The constructor wires every
 * central report to a handler and starts a watchdog timer. The watchdog, wake-ups and central
 * state changes all call attemptReconnect, which asks for the last registered keypad directly and
 * scans beside it. A discovered keypad connects at once when isTrusted allows it; otherwise it
 * waits in the found list for connectNew. After a connection, services, the notify characteristic
 * and notifications are enabled in turn, and each parsed notification becomes a key press mapped
 * through the key map. State changes are published through setters that emit only on change.
 */
#include "keypad/BLEManager.h"

#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "keypad/DisconnectReason.h"
#include "keypad/KeyPayload.h"
#include "platform/KeypadIdentity.h"
#include "platform/WakeMonitor.h"

#include <QLocale>

#include <algorithm>

// Delegates with the default Timing values.
BLEManager::BLEManager(BleCentral& central, WakeMonitor& wakeMonitor, UserDefaults& defaults, const Clock& clock,
                       QObject* parent)
    : BLEManager(central, wakeMonitor, defaults, clock, Timing(), parent)
{
}

BLEManager::BLEManager(BleCentral& central, WakeMonitor& wakeMonitor, UserDefaults& defaults, const Clock& clock,
                       Timing timing, QObject* parent)
    : QObject(parent), m_central(central), m_defaults(defaults), m_clock(clock), m_timing(timing), m_keyMap(defaults),
      m_registry(defaults)
{
    // A value that is stored but is no Boolean reads as the default.
    const QString autoReconnectSetting = QString::fromLatin1(autoReconnectKey);
    // Only a stored value can turn this off. When nothing is stored, the result is true whatever
    // default is registered.
    m_autoReconnect =
        m_defaults.hasObject(autoReconnectSetting) ? m_defaults.boolValue(autoReconnectSetting, true) : true;

    // Reports about a peripheral other than m_peripheral are filtered in the handlers, because a
    // direct connection and a scan may race.
    connect(&m_central, &BleCentral::stateChanged, this, &BLEManager::onCentralState);
    connect(&m_central, &BleCentral::peripheralDiscovered, this, &BLEManager::onDiscovered);
    connect(&m_central, &BleCentral::peripheralConnected, this, &BLEManager::onConnected);
    connect(&m_central, &BleCentral::peripheralConnectFailed, this, &BLEManager::onConnectFailed);
    connect(&m_central, &BleCentral::peripheralDisconnected, this, &BLEManager::onDisconnected);
    connect(&m_central, &BleCentral::servicesDiscovered, this, &BLEManager::onServicesDiscovered);
    connect(&m_central, &BleCentral::characteristicsDiscovered, this, &BLEManager::onCharacteristicsDiscovered);
    connect(&m_central, &BleCentral::valueUpdated, this, &BLEManager::onValueUpdated);
    connect(&m_central, &BleCentral::rssiRead, this, &BLEManager::onRssiRead);
    // A central reports its state once after it is created; a backend that is ready at once need not
    // signal, so the current state is taken up one turn later, after the owner has finished wiring.
    QMetaObject::invokeMethod(this, &BLEManager::onCentralState, Qt::QueuedConnection);

    // Holding the process active against power-saving naps has no Linux counterpart: nothing to do here.

    m_watchdog.setTimerType(Qt::PreciseTimer);
    m_watchdog.setInterval(m_timing.watchdogPeriod);
    // attemptReconnect returns early while connected or manually disconnected, so most ticks do
    // nothing.
    connect(&m_watchdog, &QTimer::timeout, this, [this] { attemptReconnect(ReconnectMode::Automatic); });
    m_watchdog.start();

    connect(&wakeMonitor, &WakeMonitor::didWake, this, [this] {
        // The delayed attempt uses this as its context, so it is dropped if the manager is
        // destroyed first.
        QTimer::singleShot(m_timing.wakeDelay, this, [this] { attemptReconnect(ReconnectMode::Automatic); });
    });

    m_rssiTimer.setInterval(m_timing.rssiPollPeriod);
    connect(&m_rssiTimer, &QTimer::timeout, this, [this] {
        // The timer runs only between onConnected and handleDisconnect. The null check covers a
        // tick that lands after m_peripheral was cleared.
        if (!m_peripheral.isNull())
            m_central.readRssi(m_peripheral);
    });
}

BLEManager::~BLEManager() = default;

QString BLEManager::advertisedName()
{
    return KeypadIdentity::advertisedName();
}

QUuid BLEManager::serviceUuid()
{
    return KeypadIdentity::serviceUuid();
}

QUuid BLEManager::notifyCharacteristicUuid()
{
    return KeypadIdentity::notifyCharacteristicUuid();
}

void BLEManager::setAutoReconnect(bool value)
{
    // Writes through to the settings file and signals even when the value is unchanged.
    m_autoReconnect = value;
    m_defaults.setBool(QString::fromLatin1(autoReconnectKey), value);
    Q_EMIT autoReconnectChanged();
}

// ---- reconnection -------------------------------------------------------------------------------------------

void BLEManager::attemptReconnect(ReconnectMode mode)
{
    // A manual attempt bypasses only the autoReconnect switch. A manual disconnect blocks both
    // kinds until connectNew or reconnect clears it.
    if (mode == ReconnectMode::Automatic && !m_autoReconnect)
        return;
    if (m_manuallyDisconnected)
        return;
    if (m_central.state() != BleCentralState::PoweredOn)
        return;
    if (m_connectionState == ConnectionState::Connected)
        return;

    // The keypad added last is asked for directly, beside the scan; whichever succeeds first wins.
    if (!m_registry.devices().isEmpty()) {
        const QList<QUuid> known = m_central.retrievePeripherals({m_registry.devices().last().id});
        if (!known.isEmpty()) {
            // m_peripheral is set before any connection succeeds, so the failure and disconnect
            // reports of this attempt pass the handlers' filters.
            m_peripheral = known.first();
            if (m_central.peripheralState(m_peripheral) == BlePeripheralState::Disconnected)
                m_central.connectPeripheral(m_peripheral);
        }
    }
    // The scan runs whether or not the direct request was made.
    if (!m_central.isScanning())
        startScan();
}

void BLEManager::startScan()
{
    if (m_central.state() != BleCentralState::PoweredOn)
        return;
    // A new scan hears every keypad again.
    setFoundKeypads({});
    // There is no separate state for connecting, so Scanning covers both searching and a pending
    // connection.
    setConnectionState(ConnectionState::Scanning);
    m_central.scanForPeripherals(serviceUuid());
}

void BLEManager::disconnectKeypad()
{
    // The flag stops the watchdog, wake, central-state and discovery paths from connecting again.
    m_manuallyDisconnected = true;
    m_central.stopScan();
    // With no peripheral no disconnect report will come, so the state is set here. Otherwise
    // onDisconnected and handleDisconnect set it.
    if (m_peripheral.isNull())
        setConnectionState(ConnectionState::Disconnected);
    else
        m_central.cancelPeripheralConnection(m_peripheral);
}

void BLEManager::connectNew(const QUuid& id)
{
    const bool found =
        std::any_of(m_found.cbegin(), m_found.cend(), [&](const FoundKeypad& keypad) { return keypad.id == id; });
    // Only an id in the current found list can be chosen, and only while the radio is on and
    // nothing is connected.
    if (!found || m_connectionState == ConnectionState::Connected || m_central.state() != BleCentralState::PoweredOn)
        return;
    m_manuallyDisconnected = false;
    if (m_central.isScanning())
        m_central.stopScan();
    // A pending direct connection to a remembered keypad gives way; its report is then ignored.
    if (!m_peripheral.isNull() && m_peripheral != id)
        m_central.cancelPeripheralConnection(m_peripheral);
    m_peripheral = id;
    setConnectionState(ConnectionState::Scanning);
    // The connection result arrives through onConnected or onConnectFailed.
    if (m_central.peripheralState(id) == BlePeripheralState::Disconnected)
        m_central.connectPeripheral(id);
}

void BLEManager::reconnect()
{
    m_manuallyDisconnected = false;
    // Cancelling leads to onDisconnected and then handleDisconnect, whose automatic attempt does
    // the reconnecting.
    if (!m_peripheral.isNull() && m_connectionState == ConnectionState::Connected) {
        // The reconnection follows from the disconnection handling (when autoReconnect is on).
        m_central.cancelPeripheralConnection(m_peripheral);
        return;
    }
    // Stopping the scan first makes attemptReconnect start a fresh one, which also clears the
    // found list.
    m_central.stopScan();
    attemptReconnect(ReconnectMode::Manual);
}

void BLEManager::handleDisconnect()
{
    // Clears every published trace of the connection before trying again.
    m_peripheral = QUuid();
    setConnectedDeviceID(QUuid());
    setConnectedSince(QDateTime());
    setRssi(std::nullopt);
    m_rssiTimer.stop();
    // Only Connected becomes Disconnected here. The final step then settles on Scanning or
    // Disconnected by whether a scan runs.
    if (m_connectionState == ConnectionState::Connected)
        setConnectionState(ConnectionState::Disconnected);
    // This may start a scan, which sets Scanning.
    attemptReconnect(ReconnectMode::Automatic);
    // A scan that goes on (say, beside a failed direct connection) is still a search for the keypad.
    if (m_connectionState != ConnectionState::Connected)
        setConnectionState(m_central.isScanning() ? ConnectionState::Scanning : ConnectionState::Disconnected);
}

// ---- central callbacks --------------------------------------------------------------------------------------

void BLEManager::onCentralState()
{
    const QString reason = ::unavailableReason(m_central.unavailableCause());
    // The reason text is compared so that its signal fires only when it changes.
    if (reason != m_unavailableReason) {
        m_unavailableReason = reason;
        Q_EMIT unavailableReasonChanged();
    }
    // While the radio is not powered on, no search or connection is shown.
    if (m_central.state() != BleCentralState::PoweredOn) {
        setConnectionState(ConnectionState::Disconnected);
        return;
    }
    if (!m_manuallyDisconnected)
        attemptReconnect(ReconnectMode::Automatic);
}

void BLEManager::onDiscovered(const QUuid& peripheral, const QString& advertisedName, const QString& peripheralName)
{
    // A null advertised name falls back to the peripheral's name, and a match on either name is
    // accepted.
    const QString candidate = advertisedName.isNull() ? peripheralName : advertisedName;
    if (candidate != BLEManager::advertisedName() && peripheralName != BLEManager::advertisedName())
        return;
    // A discovery that arrives after the user disconnected must not connect.
    if (m_connectionState == ConnectionState::Connected || m_manuallyDisconnected)
        return;
    if (!isTrusted(peripheral)) {
        // Anything nearby may advertise the name: an unknown keypad waits for the user's choice.
        QList<FoundKeypad> found = m_found;
        // Removing the old entry first keeps one entry per id, moved to the end with a fresh
        // address and signal strength.
        found.removeIf([&](const FoundKeypad& keypad) { return keypad.id == peripheral; });
        found.append(
            FoundKeypad{peripheral, m_central.peripheralAddress(peripheral), m_central.peripheralRssi(peripheral)});
        setFoundKeypads(std::move(found));
        return;
    }
    // A trusted keypad ends the scan and connects at once.
    m_peripheral = peripheral;
    m_central.stopScan();
    if (m_central.peripheralState(peripheral) == BlePeripheralState::Disconnected)
        m_central.connectPeripheral(peripheral);
}

void BLEManager::onConnected(const QUuid& peripheral)
{
    // The direct connection and the scan may both succeed; the first one wins and the other is dropped.
    if (m_connectionState == ConnectionState::Connected) {
        // A second connection to another peripheral is cancelled, and the first one stays.
        if (peripheral != m_peripheral)
            m_central.cancelPeripheralConnection(peripheral);
        return;
    }
    // A pending connection to another peripheral loses the race and is cancelled.
    if (!m_peripheral.isNull() && m_peripheral != peripheral)
        m_central.cancelPeripheralConnection(m_peripheral);
    m_peripheral = peripheral;
    // Nothing is left to look for once connected.
    if (m_central.isScanning())
        m_central.stopScan();

    setFoundKeypads({});
    setConnectionState(ConnectionState::Connected);
    setConnectedDeviceID(peripheral);
    setConnectedSince(m_clock.now());
    // Records or refreshes the keypad in the registry with the connection time.
    recordDevice(peripheral);

    // Starts the chain of service discovery, characteristic discovery and notify setup. Signal
    // strength is read now and then polled.
    m_central.discoverServices(peripheral, {serviceUuid()});
    m_central.readRssi(peripheral);
    m_rssiTimer.start();
}

void BLEManager::onConnectFailed(const QUuid& peripheral, BleError error)
{
    // The report of an attempt that lost the race to another one changes nothing.
    if (!m_peripheral.isNull() && peripheral != m_peripheral)
        return;
    // A failure without a known cause leaves the last disconnection as it was.
    if (isKnownDisconnectCause(error))
        noteDisconnect(error);
    handleDisconnect();
}

void BLEManager::onDisconnected(const QUuid& peripheral, BleError error)
{
    // With no peripheral pending, any report is taken. Otherwise it must concern the pending
    // peripheral or the connected device.
    if (!m_peripheral.isNull() && peripheral != m_peripheral && peripheral != m_connectedDeviceID)
        return;
    noteDisconnect(error);
    handleDisconnect();
}

void BLEManager::noteDisconnect(BleError error)
{
    // The note is the local time in the system's short format, a dot, then the reason text, as in
    // "14:05 · " followed by the reason.
    const QString time = QLocale::system().toString(m_clock.now().toLocalTime().time(), QLocale::ShortFormat);
    m_lastDisconnect = time + QStringLiteral(" · ") + disconnectReason(error);
    Q_EMIT lastDisconnectChanged();
}

void BLEManager::onServicesDiscovered(const QUuid& peripheral, const QList<BleService>& services, BleError error)
{
    // A failed discovery ends the setup silently. No retry is made here.
    if (error != BleError::none)
        return;
    for (const BleService& service : services) {
        if (service.uuid == serviceUuid())
            m_central.discoverCharacteristics(peripheral, service, {notifyCharacteristicUuid()});
    }
}

void BLEManager::onCharacteristicsDiscovered(const QUuid& peripheral, const BleService& service,
                                             const QList<BleCharacteristic>& characteristics, BleError error)
{
    Q_UNUSED(service);
    if (error != BleError::none)
        return;
    for (const BleCharacteristic& characteristic : characteristics) {
        if (characteristic.uuid == notifyCharacteristicUuid())
            m_central.setNotifyValue(peripheral, characteristic, true);
    }
}

void BLEManager::onValueUpdated(const QUuid& peripheral, const BleCharacteristic& characteristic,
                                const QByteArray& value, BleError error)
{
    // Only the notify characteristic has notifications enabled, so neither the peripheral nor the
    // characteristic is compared.
    Q_UNUSED(peripheral);
    Q_UNUSED(characteristic);
    // A null value or an unreadable payload counts nothing.
    if (error != BleError::none || value.isNull())
        return;
    const std::optional<qint64> raw = parseKeyPayload(value);
    if (!raw)
        return;

    ++m_totalPresses;
    Q_EMIT totalPressesChanged();
    // Each event gets a fresh UUID, so two presses of the same key still differ as values.
    m_lastKeyEvent = KeyEvent{QUuid::createUuid(), *raw};
    Q_EMIT lastKeyEventChanged();
    // The raw number goes out together with its mapped position.
    Q_EMIT keyPressed(positionForRaw(*raw), *raw);
}

void BLEManager::onRssiRead(const QUuid& peripheral, int rssi, BleError error)
{
    if (error != BleError::none)
        return;
    // A reading that arrives after its connection ended is stale.
    if (peripheral != m_peripheral || m_connectionState != ConnectionState::Connected)
        return;
    setRssi(rssi);
}

// ---- key map ----------------------------------------------------------------------------------------------

qint64 BLEManager::positionForRaw(qint64 raw) const
{
    return m_keyMap.positionForRaw(raw);
}

std::optional<qint64> BLEManager::rawNumberForPosition(qint64 position) const
{
    return m_keyMap.rawNumberForPosition(position);
}

void BLEManager::assign(qint64 raw, qint64 position)
{
    // assign and clear emit keyMappingChanged. saveKeyMapping emits nothing, since it leaves the
    // mapping unchanged.
    m_keyMap.assign(raw, position);
    Q_EMIT keyMappingChanged();
}

void BLEManager::saveKeyMapping()
{
    m_keyMap.save();
}

void BLEManager::clearKeyMapping()
{
    m_keyMap.clear();
    Q_EMIT keyMappingChanged();
}

// ---- device registry ----------------------------------------------------------------------------------------

void BLEManager::recordDevice(const QUuid& peripheral)
{
    QString name = m_central.peripheralName(peripheral);
    // A peripheral without a name is recorded under the advertised name.
    if (name.isEmpty())
        name = advertisedName();
    announceKnownDevices(m_registry.record(peripheral, name, m_clock.now()));
}

bool BLEManager::isTrusted(const QUuid& peripheral) const
{
    // The virtual keypad is always trusted. While the registry holds no other keypad, any keypad
    // is trusted, so the first one can connect without a choice. After that only registered ones
    // are.
    if (peripheral == KeypadIdentity::virtualKeypadId())
        return true;
    const QList<DeviceRecord>& devices = m_registry.devices();
    const bool anyBluetooth = std::any_of(devices.cbegin(), devices.cend(), [](const DeviceRecord& record) {
        return record.id != KeypadIdentity::virtualKeypadId();
    });
    return !anyBluetooth || m_registry.find(peripheral).has_value();
}

void BLEManager::setFoundKeypads(QList<FoundKeypad> found)
{
    // An unchanged list emits no signal.
    if (m_found == found)
        return;
    m_found = std::move(found);
    Q_EMIT foundKeypadsChanged();
}

void BLEManager::simulatePress(qint64 position)
{
    // Only emits simulatedPress. The press counter and the last key event stay as they are.
    Q_EMIT simulatedPress(position);
}

std::optional<DeviceRecord> BLEManager::connectedDevice() const
{
    return m_registry.find(m_connectedDeviceID);
}

void BLEManager::rename(const QUuid& id, const QString& name)
{
    announceKnownDevices(m_registry.rename(id, name));
}

void BLEManager::forget(const QUuid& id)
{
    // The connected keypad cannot be forgotten.
    if (!m_connectedDeviceID.isNull() && id == m_connectedDeviceID)
        return;
    announceKnownDevices(m_registry.forget(id));
}

void BLEManager::announceKnownDevices(bool changed)
{
    if (!changed)
        return;
    // Both signals fire, since a rename or forget may touch the connected device's record.
    Q_EMIT knownDevicesChanged();
    Q_EMIT connectedDeviceChanged();
}

// ---- published fields -----------------------------------------------------------------------------------------

void BLEManager::setConnectionState(ConnectionState state)
{
    if (m_connectionState == state)
        return;
    m_connectionState = state;
    Q_EMIT connectionStateChanged();
}

void BLEManager::setConnectedDeviceID(const QUuid& id)
{
    if (m_connectedDeviceID == id)
        return;
    m_connectedDeviceID = id;
    Q_EMIT connectedDeviceIDChanged();
    Q_EMIT connectedDeviceChanged();
}

void BLEManager::setRssi(std::optional<int> rssi)
{
    if (m_rssi == rssi)
        return;
    m_rssi = rssi;
    Q_EMIT rssiChanged();
}

void BLEManager::setConnectedSince(const QDateTime& since)
{
    // Validity is compared too, so a switch between an invalid and a valid time always signals.
    if (m_connectedSince == since && m_connectedSince.isValid() == since.isValid())
        return;
    m_connectedSince = since;
    Q_EMIT connectedSinceChanged();
}

QVariant BLEManager::lastKeyEventVariant() const
{
    return m_lastKeyEvent ? QVariant::fromValue(*m_lastKeyEvent) : QVariant();
}

QVariantMap BLEManager::keyMappingVariant() const
{
    QVariantMap map;
    const QMap<qint64, qint64>& entries = m_keyMap.entries();
    for (auto it = entries.begin(); it != entries.end(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

QVariantList BLEManager::knownDevicesVariant() const
{
    QVariantList list;
    list.reserve(m_registry.devices().size());
    for (const DeviceRecord& record : m_registry.devices())
        list.append(QVariant::fromValue(record));
    return list;
}

QVariantList BLEManager::foundKeypadsVariant() const
{
    QVariantList list;
    list.reserve(m_found.size());
    for (const FoundKeypad& keypad : m_found) {
        list.append(QVariantMap{{QStringLiteral("id"), keypad.id},
                                {QStringLiteral("address"), keypad.address},
                                {QStringLiteral("signal"), keypad.rssi ? QVariant(*keypad.rssi) : QVariant()}});
    }
    return list;
}

QVariant BLEManager::connectedDeviceVariant() const
{
    const auto device = connectedDevice();
    return device ? QVariant::fromValue(*device) : QVariant();
}

QVariant BLEManager::rssiVariant() const
{
    // No reading yet, or no connection, gives an invalid QVariant.
    return m_rssi ? QVariant(*m_rssi) : QVariant();
}
