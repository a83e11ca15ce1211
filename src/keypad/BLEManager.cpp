#include "keypad/BLEManager.h"

#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "keypad/KeyMapping.h"
#include "keypad/KeyPayload.h"
#include "platform/BleCentral.h"
#include "platform/WakeMonitor.h"

#include <QLocale>

#include <cstdio>

namespace {

const QString disconnectedByDevice = QStringLiteral("기기가 연결을 끊었어요");

} // namespace

BLEManager::BLEManager(BleCentral& central, WakeMonitor& wakeMonitor, UserDefaults& defaults, const Clock& clock,
                       QObject* parent)
    : BLEManager(central, wakeMonitor, defaults, clock, Timing(), parent)
{
}

BLEManager::BLEManager(BleCentral& central, WakeMonitor& wakeMonitor, UserDefaults& defaults, const Clock& clock,
                       Timing timing, QObject* parent)
    : QObject(parent), m_central(central), m_defaults(defaults), m_clock(clock), m_timing(timing)
{
    // A value that is stored but is no Boolean reads as the default.
    const QString autoReconnectSetting = QString::fromLatin1(autoReconnectKey);
    m_autoReconnect =
        m_defaults.hasObject(autoReconnectSetting) ? m_defaults.boolValue(autoReconnectSetting, true) : true;

    loadKeyMapping();
    loadKnownDevices();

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
    connect(&m_watchdog, &QTimer::timeout, this, [this] { attemptReconnect(ReconnectMode::Automatic); });
    m_watchdog.start();

    connect(&wakeMonitor, &WakeMonitor::didWake, this, [this] {
        QTimer::singleShot(m_timing.wakeDelay, this, [this] { attemptReconnect(ReconnectMode::Automatic); });
    });

    m_rssiTimer.setInterval(m_timing.rssiPollPeriod);
    connect(&m_rssiTimer, &QTimer::timeout, this, [this] {
        if (!m_peripheral.isNull())
            m_central.readRssi(m_peripheral);
    });
}

BLEManager::~BLEManager() = default;

QString BLEManager::advertisedName()
{
    return QStringLiteral("VER32-Iviziz");
}

QUuid BLEManager::serviceUuid()
{
    return QUuid(QStringLiteral("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"));
}

QUuid BLEManager::notifyCharacteristicUuid()
{
    return QUuid(QStringLiteral("6E400003-B5A3-F393-E0A9-E50E24DCCA9E"));
}

void BLEManager::setAutoReconnect(bool value)
{
    m_autoReconnect = value;
    m_defaults.setBool(QString::fromLatin1(autoReconnectKey), value);
    Q_EMIT autoReconnectChanged();
}

// ---- reconnection -------------------------------------------------------------------------------------------

void BLEManager::attemptReconnect(ReconnectMode mode)
{
    if (mode == ReconnectMode::Automatic && !m_autoReconnect)
        return;
    if (m_manuallyDisconnected)
        return;
    if (m_central.state() != BleCentralState::PoweredOn)
        return;
    if (m_connectionState == ConnectionState::Connected)
        return;

    // The keypad added last is asked for directly, beside the scan; whichever succeeds first wins.
    if (!m_knownDevices.isEmpty()) {
        const QList<QUuid> known = m_central.retrievePeripherals({m_knownDevices.last().id});
        if (!known.isEmpty()) {
            m_peripheral = known.first();
            if (m_central.peripheralState(m_peripheral) == BlePeripheralState::Disconnected)
                m_central.connectPeripheral(m_peripheral);
        }
    }
    if (!m_central.isScanning())
        startScan();
}

void BLEManager::startScan()
{
    if (m_central.state() != BleCentralState::PoweredOn)
        return;
    setConnectionState(ConnectionState::Scanning);
    m_central.scanForPeripherals(serviceUuid());
}

void BLEManager::disconnectKeypad()
{
    m_manuallyDisconnected = true;
    m_central.stopScan();
    if (m_peripheral.isNull())
        setConnectionState(ConnectionState::Disconnected);
    else
        m_central.cancelPeripheralConnection(m_peripheral);
}

void BLEManager::reconnect()
{
    m_manuallyDisconnected = false;
    if (!m_peripheral.isNull() && m_connectionState == ConnectionState::Connected) {
        // The reconnection follows from the disconnection handling (when autoReconnect is on).
        m_central.cancelPeripheralConnection(m_peripheral);
        return;
    }
    m_central.stopScan();
    attemptReconnect(ReconnectMode::Manual);
}

void BLEManager::handleDisconnect()
{
    m_peripheral = QUuid();
    setConnectedDeviceID(QUuid());
    setConnectedSince(QDateTime());
    setRssi(std::nullopt);
    m_rssiTimer.stop();
    setConnectionState(ConnectionState::Disconnected);
    attemptReconnect(ReconnectMode::Automatic);
}

// ---- central callbacks --------------------------------------------------------------------------------------

void BLEManager::onCentralState()
{
    if (m_central.state() != BleCentralState::PoweredOn) {
        setConnectionState(ConnectionState::Disconnected);
        return;
    }
    if (!m_manuallyDisconnected)
        attemptReconnect(ReconnectMode::Automatic);
}

void BLEManager::onDiscovered(const QUuid& peripheral, const QString& advertisedName, const QString& peripheralName)
{
    const QString candidate = advertisedName.isNull() ? peripheralName : advertisedName;
    if (candidate != BLEManager::advertisedName() && peripheralName != BLEManager::advertisedName())
        return;
    // A discovery that arrives after the user disconnected must not connect.
    if (m_connectionState == ConnectionState::Connected || m_manuallyDisconnected)
        return;
    m_peripheral = peripheral;
    m_central.stopScan();
    if (m_central.peripheralState(peripheral) == BlePeripheralState::Disconnected)
        m_central.connectPeripheral(peripheral);
}

void BLEManager::onConnected(const QUuid& peripheral)
{
    // The direct connection and the scan may both succeed; the first one wins and the other is dropped.
    if (m_connectionState == ConnectionState::Connected) {
        if (peripheral != m_peripheral)
            m_central.cancelPeripheralConnection(peripheral);
        return;
    }
    if (!m_peripheral.isNull() && m_peripheral != peripheral)
        m_central.cancelPeripheralConnection(m_peripheral);
    m_peripheral = peripheral;
    // Nothing is left to look for once connected.
    if (m_central.isScanning())
        m_central.stopScan();

    setConnectionState(ConnectionState::Connected);
    setConnectedDeviceID(peripheral);
    setConnectedSince(m_clock.now());
    recordDevice(peripheral);

    m_central.discoverServices(peripheral, {serviceUuid()});
    m_central.readRssi(peripheral);
    m_rssiTimer.start();
}

void BLEManager::onConnectFailed(const QUuid& peripheral, const QString& error)
{
    Q_UNUSED(error);
    // The report of an attempt that lost the race to another one changes nothing.
    if (!m_peripheral.isNull() && peripheral != m_peripheral)
        return;
    handleDisconnect();
}

void BLEManager::onDisconnected(const QUuid& peripheral, const QString& error)
{
    if (!m_peripheral.isNull() && peripheral != m_peripheral && peripheral != m_connectedDeviceID)
        return;
    const QString time = QLocale::system().toString(m_clock.now().toLocalTime().time(), QLocale::ShortFormat);
    m_lastDisconnect = time + QStringLiteral(" · ") + (error.isEmpty() ? disconnectedByDevice : error);
    Q_EMIT lastDisconnectChanged();
    handleDisconnect();
}

void BLEManager::onServicesDiscovered(const QUuid& peripheral, const QList<BleService>& services, const QString& error)
{
    if (!error.isNull())
        return;
    for (const BleService& service : services) {
        if (service.uuid == serviceUuid())
            m_central.discoverCharacteristics(peripheral, service, {notifyCharacteristicUuid()});
    }
}

void BLEManager::onCharacteristicsDiscovered(const QUuid& peripheral, const BleService& service,
                                             const QList<BleCharacteristic>& characteristics, const QString& error)
{
    Q_UNUSED(service);
    if (!error.isNull())
        return;
    for (const BleCharacteristic& characteristic : characteristics) {
        if (characteristic.uuid == notifyCharacteristicUuid())
            m_central.setNotifyValue(peripheral, characteristic, true);
    }
}

void BLEManager::onValueUpdated(const QUuid& peripheral, const BleCharacteristic& characteristic,
                                const QByteArray& value, const QString& error)
{
    // Only the notify characteristic has notifications enabled, so neither the peripheral nor the
    // characteristic is compared.
    Q_UNUSED(peripheral);
    Q_UNUSED(characteristic);
    if (!error.isNull() || value.isNull())
        return;
    const std::optional<qint64> raw = parseKeyPayload(value);
    if (!raw)
        return;

    ++m_totalPresses;
    Q_EMIT totalPressesChanged();
    m_lastKeyEvent = KeyEvent{QUuid::createUuid(), *raw};
    Q_EMIT lastKeyEventChanged();
    Q_EMIT keyPressed(positionForRaw(*raw), *raw);
}

void BLEManager::onRssiRead(const QUuid& peripheral, int rssi, const QString& error)
{
    if (!error.isNull())
        return;
    // A reading that arrives after its connection ended is stale.
    if (peripheral != m_peripheral || m_connectionState != ConnectionState::Connected)
        return;
    setRssi(rssi);
}

// ---- key map --------------------------------------------------------------------------------------------------

void BLEManager::loadKeyMapping()
{
    const QByteArray data = m_defaults.dataValue(QString::fromLatin1(keyMappingKey));
    if (data.isNull())
        return;
    // Undecodable data is left stored until the next save.
    if (auto mapping = decodeKeyMapping(data))
        m_keyMapping = std::move(*mapping);
}

qint64 BLEManager::positionForRaw(qint64 raw) const
{
    return m_keyMapping.value(raw, raw);
}

std::optional<qint64> BLEManager::rawNumberForPosition(qint64 position) const
{
    for (auto it = m_keyMapping.begin(); it != m_keyMapping.end(); ++it) {
        if (it.value() == position)
            return it.key();
    }
    return std::nullopt;
}

void BLEManager::assign(qint64 raw, qint64 position)
{
    for (auto it = m_keyMapping.begin(); it != m_keyMapping.end();)
        it = it.value() == position ? m_keyMapping.erase(it) : std::next(it);
    m_keyMapping.remove(raw);
    m_keyMapping.insert(raw, position);
    Q_EMIT keyMappingChanged();
    saveKeyMapping();
}

void BLEManager::saveKeyMapping()
{
    m_defaults.setData(QString::fromLatin1(keyMappingKey), encodeKeyMapping(m_keyMapping));
}

void BLEManager::clearKeyMapping()
{
    m_keyMapping.clear();
    Q_EMIT keyMappingChanged();
    saveKeyMapping();
}

// ---- device registry ----------------------------------------------------------------------------------------

void BLEManager::loadKnownDevices()
{
    const QByteArray data = m_defaults.dataValue(QString::fromLatin1(knownDevicesKey));
    if (data.isNull())
        return;
    if (auto devices = decodeDeviceRecords(data))
        m_knownDevices = std::move(*devices);
}

void BLEManager::saveKnownDevices()
{
    m_defaults.setData(QString::fromLatin1(knownDevicesKey), encodeDeviceRecords(m_knownDevices));
}

void BLEManager::recordDevice(const QUuid& peripheral)
{
    QString name = m_central.peripheralName(peripheral);
    if (name.isEmpty())
        name = advertisedName();
    const QDateTime now = m_clock.now();
    QList<DeviceRecord> devices = m_knownDevices;
    auto existing = std::find_if(devices.begin(), devices.end(),
                                 [&](const DeviceRecord& record) { return record.id == peripheral; });
    if (existing != devices.end()) {
        existing->originalName = name;
        existing->lastSeen = now;
    } else {
        devices.append(DeviceRecord{peripheral, name, std::nullopt, now});
    }
    setKnownDevices(std::move(devices));
    saveKnownDevices();
}

std::optional<DeviceRecord> BLEManager::connectedDevice() const
{
    if (m_connectedDeviceID.isNull())
        return std::nullopt;
    for (const DeviceRecord& record : m_knownDevices) {
        if (record.id == m_connectedDeviceID)
            return record;
    }
    return std::nullopt;
}

void BLEManager::rename(const QUuid& id, const QString& name)
{
    QList<DeviceRecord> devices = m_knownDevices;
    auto record = std::find_if(devices.begin(), devices.end(), [&](const DeviceRecord& r) { return r.id == id; });
    if (record == devices.end())
        return;
    const QString trimmed = name.trimmed();
    record->customName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    setKnownDevices(std::move(devices));
    saveKnownDevices();
}

void BLEManager::forget(const QUuid& id)
{
    // The connected keypad cannot be forgotten.
    if (!m_connectedDeviceID.isNull() && id == m_connectedDeviceID)
        return;
    QList<DeviceRecord> devices = m_knownDevices;
    devices.removeIf([&](const DeviceRecord& record) { return record.id == id; });
    setKnownDevices(std::move(devices));
    saveKnownDevices();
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
    if (m_connectedSince == since && m_connectedSince.isValid() == since.isValid())
        return;
    m_connectedSince = since;
    Q_EMIT connectedSinceChanged();
}

void BLEManager::setKnownDevices(QList<DeviceRecord> devices)
{
    if (m_knownDevices == devices)
        return;
    m_knownDevices = std::move(devices);
    Q_EMIT knownDevicesChanged();
    Q_EMIT connectedDeviceChanged();
}

QVariant BLEManager::lastKeyEventVariant() const
{
    return m_lastKeyEvent ? QVariant::fromValue(*m_lastKeyEvent) : QVariant();
}

QVariantMap BLEManager::keyMappingVariant() const
{
    QVariantMap map;
    for (auto it = m_keyMapping.begin(); it != m_keyMapping.end(); ++it)
        map.insert(QString::number(it.key()), it.value());
    return map;
}

QVariantList BLEManager::knownDevicesVariant() const
{
    QVariantList list;
    list.reserve(m_knownDevices.size());
    for (const DeviceRecord& record : m_knownDevices)
        list.append(QVariant::fromValue(record));
    return list;
}

QVariant BLEManager::connectedDeviceVariant() const
{
    const auto device = connectedDevice();
    return device ? QVariant::fromValue(*device) : QVariant();
}

QVariant BLEManager::rssiVariant() const
{
    return m_rssi ? QVariant(*m_rssi) : QVariant();
}
