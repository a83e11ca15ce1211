/*
 * Plays the platform's Bluetooth central in two directions. Calls from the link are only recorded
 * into lists and counters and, for connects, a per-peripheral state. Methods the test calls change
 * the name, address, RSSI and state tables and then emit the signal the link listens to. State is
 * updated before each signal, so handlers that query the fake see the new value. clearRecords
 * resets only the records, not the peripherals or the power state.
 */
#include "FakeBleCentral.h"

#include "platform/KeypadIdentity.h"

FakeBleCentral::FakeBleCentral(BleCentralState state, QObject* parent) : BleCentral(parent), m_state(state) {}

void FakeBleCentral::scanForPeripherals(const QUuid& serviceUuid)
{
    m_scannedServices.append(serviceUuid);
    m_scanning = true;
}

void FakeBleCentral::stopScan()
{
    ++m_stopScanCount;
    m_scanning = false;
}

QList<QUuid> FakeBleCentral::retrievePeripherals(const QList<QUuid>& identifiers) const
{
    // The list is mutable, so this const lookup can still record the request. Only peripherals
    // that were added or discovered come back, in the order asked, and duplicates are kept.
    m_retrieveRequests.append(identifiers);
    QList<QUuid> known;
    for (const QUuid& id : identifiers) {
        if (m_names.contains(id))
            known.append(id);
    }
    return known;
}

BlePeripheralState FakeBleCentral::peripheralState(const QUuid& peripheral) const
{
    // A peripheral never connected or played reads as Disconnected.
    return m_states.value(peripheral, BlePeripheralState::Disconnected);
}

QString FakeBleCentral::peripheralName(const QUuid& peripheral) const
{
    return m_names.value(peripheral);
}

std::optional<int> FakeBleCentral::peripheralRssi(const QUuid& peripheral) const
{
    const auto it = m_rssi.constFind(peripheral);
    // No RSSI is known until setHeard gives one.
    return it == m_rssi.cend() ? std::nullopt : std::optional<int>(*it);
}

void FakeBleCentral::setHeard(const QUuid& peripheral, const QString& address, int rssi)
{
    m_addresses.insert(peripheral, address);
    m_rssi.insert(peripheral, rssi);
}

void FakeBleCentral::connectPeripheral(const QUuid& peripheral)
{
    m_connectRequests.append(peripheral);
    // A connect only moves the peripheral to Connecting. The test ends the attempt with
    // completeConnection, failConnection or dropConnection.
    m_states.insert(peripheral, BlePeripheralState::Connecting);
}

void FakeBleCentral::cancelPeripheralConnection(const QUuid& peripheral)
{
    // Cancelling is recorded but leaves the peripheral's state and emits nothing.
    m_cancelRequests.append(peripheral);
}

void FakeBleCentral::discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids)
{
    m_serviceDiscoveries.append({peripheral, serviceUuids});
}

void FakeBleCentral::discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                             const QList<QUuid>& characteristicUuids)
{
    // Only the peripheral and the asked UUIDs are kept, so the service cannot be checked.
    Q_UNUSED(service);
    m_characteristicDiscoveries.append({peripheral, characteristicUuids});
}

void FakeBleCentral::setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic, bool enabled)
{
    Q_UNUSED(peripheral);
    // Turning notifications off is not recorded.
    if (enabled)
        m_enabledNotifications.append(characteristic);
}

void FakeBleCentral::readRssi(const QUuid& peripheral)
{
    Q_UNUSED(peripheral);
    // Only counted; the test answers later with answerRssi.
    ++m_rssiReadCount;
}

void FakeBleCentral::setState(BleCentralState state, bool report)
{
    m_state = state;
    // Without power every scan and every connection ends.
    if (state != BleCentralState::PoweredOn) {
        m_scanning = false;
        // Entries stay in the table and no peripheralDisconnected is emitted; the link learns of
        // the loss only through the state report.
        for (auto it = m_states.begin(); it != m_states.end(); ++it)
            it.value() = BlePeripheralState::Disconnected;
    }
    // With report false the state changes silently, so the link can be tested against a missed
    // report.
    if (report)
        Q_EMIT stateChanged(state);
}

void FakeBleCentral::addPeripheral(const QUuid& peripheral, const QString& name)
{
    m_names.insert(peripheral, name);
}

void FakeBleCentral::discover(const QUuid& peripheral, const QString& advertisedName, const QString& peripheralName)
{
    // A name given earlier by addPeripheral is kept, while the signal still carries the discovered
    // name.
    if (!m_names.contains(peripheral))
        m_names.insert(peripheral, peripheralName);
    Q_EMIT peripheralDiscovered(peripheral, advertisedName, peripheralName);
}

void FakeBleCentral::completeConnection(const QUuid& peripheral)
{
    m_states.insert(peripheral, BlePeripheralState::Connected);
    Q_EMIT peripheralConnected(peripheral);
}

void FakeBleCentral::failConnection(const QUuid& peripheral, BleError error)
{
    m_states.insert(peripheral, BlePeripheralState::Disconnected);
    Q_EMIT peripheralConnectFailed(peripheral, error);
}

void FakeBleCentral::dropConnection(const QUuid& peripheral, BleError error)
{
    m_states.insert(peripheral, BlePeripheralState::Disconnected);
    Q_EMIT peripheralDisconnected(peripheral, error);
}

void FakeBleCentral::notify(const QUuid& peripheral, const QByteArray& value, BleError error)
{
    // Every notification arrives on the keypad characteristic, whatever the peripheral.
    Q_EMIT valueUpdated(peripheral, keypadCharacteristic(), value, error);
}

void FakeBleCentral::answerRssi(const QUuid& peripheral, int rssi, BleError error)
{
    Q_EMIT rssiRead(peripheral, rssi, error);
}

// Names, addresses, RSSI, connection states and power stay as they are.
void FakeBleCentral::clearRecords()
{
    m_scannedServices.clear();
    m_stopScanCount = 0;
    m_connectRequests.clear();
    m_cancelRequests.clear();
    m_retrieveRequests.clear();
    m_serviceDiscoveries.clear();
    m_characteristicDiscoveries.clear();
    m_enabledNotifications.clear();
    m_rssiReadCount = 0;
}

BleService FakeBleCentral::keypadService()
{
    // Fixed object paths, so the service and the characteristic compare equal across calls.
    return {QStringLiteral("/fake/service0010"), KeypadIdentity::serviceUuid()};
}

BleCharacteristic FakeBleCentral::keypadCharacteristic()
{
    return {QStringLiteral("/fake/service0010/char0011"), KeypadIdentity::notifyCharacteristicUuid()};
}
