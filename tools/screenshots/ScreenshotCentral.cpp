/*
 * Wraps another BleCentral: calls are forwarded to it and its signals re-emitted, while a few
 * conditions can be staged on top. A set unavailability cause overrides the inner state. press
 * sends a value update on the peripheral last reported connected and the characteristic last
 * passed to setNotifyValue, so a press only makes sense after both have happened. An offered
 * unknown keypad is announced on the next scan, hides the inner discoveries, and answers its own
 * address and signal strength.
 */
#include "ScreenshotCentral.h"

#include "platform/KeypadIdentity.h"

ScreenshotCentral::ScreenshotCentral(std::unique_ptr<BleCentral> inner, QObject* parent)
    : BleCentral(parent), m_inner(std::move(inner))
{
    BleCentral* source = m_inner.get();
    // Re-emits with this object's state() rather than the inner value, so a staged cause still
    // wins when the inner central changes state.
    connect(source, &BleCentral::stateChanged, this, [this] { Q_EMIT stateChanged(state()); });
    // Stays filtered until offerUnknownKeypad is called again with a null id.
    connect(source, &BleCentral::peripheralDiscovered, this,
            [this](const QUuid& peripheral, const QString& advertised, const QString& name) {
                // While an unknown keypad is staged, the virtual one is not heard.
                if (m_unknownId.isNull())
                    Q_EMIT peripheralDiscovered(peripheral, advertised, name);
            });
    connect(source, &BleCentral::peripheralConnected, this, [this](const QUuid& peripheral) {
        // Kept so that press() has a peripheral to report values from.
        m_connected = peripheral;
        Q_EMIT peripheralConnected(peripheral);
    });
    connect(source, &BleCentral::peripheralConnectFailed, this, &BleCentral::peripheralConnectFailed);
    connect(source, &BleCentral::peripheralDisconnected, this, [this](const QUuid& peripheral, BleError error) {
        // Only the tracked peripheral clears the field; a disconnect from any other peripheral
        // leaves it in place.
        if (peripheral == m_connected)
            m_connected = QUuid();
        Q_EMIT peripheralDisconnected(peripheral, error);
    });
    connect(source, &BleCentral::servicesDiscovered, this, &BleCentral::servicesDiscovered);
    connect(source, &BleCentral::characteristicsDiscovered, this, &BleCentral::characteristicsDiscovered);
    connect(source, &BleCentral::valueUpdated, this, &BleCentral::valueUpdated);
    connect(source, &BleCentral::rssiRead, this, &BleCentral::rssiRead);
}

ScreenshotCentral::~ScreenshotCentral() = default;

void ScreenshotCentral::setUnavailable(BleUnavailableCause cause)
{
    m_cause = cause;
    // Emits even when the cause has not changed.
    Q_EMIT stateChanged(state());
}

void ScreenshotCentral::press(qint64 raw)
{
    // The value is the decimal text of `raw`, so press(12) sends the two bytes "12".
    Q_EMIT valueUpdated(m_connected, m_notifying, QByteArray::number(raw), BleError::none);
}

void ScreenshotCentral::offerUnknownKeypad(const QUuid& id, const QString& address, int rssi)
{
    // Emits nothing; the keypad shows up only when scanForPeripherals is next called.
    m_unknownId = id;
    m_unknownAddress = address;
    m_unknownRssi = rssi;
}

BleCentralState ScreenshotCentral::state() const
{
    switch (m_cause) {
    case BleUnavailableCause::none:
        break;
    case BleUnavailableCause::poweredOff:
        return BleCentralState::PoweredOff;
    case BleUnavailableCause::noAdapter:
    case BleUnavailableCause::serviceNotRunning:
        return BleCentralState::Unsupported;
    }
    // Reached only for `none`, so the inner central's own state shows through.
    return m_inner->state();
}

void ScreenshotCentral::scanForPeripherals(const QUuid& serviceUuid)
{
    m_inner->scanForPeripherals(serviceUuid);
    if (!m_unknownId.isNull()) {
        const QString name = KeypadIdentity::advertisedName();
        // Queued, so the discovery arrives after the caller's scan call has returned. The same
        // name is used as both the advertised and the display name.
        QMetaObject::invokeMethod(
            this, [this, name] { Q_EMIT peripheralDiscovered(m_unknownId, name, name); }, Qt::QueuedConnection);
    }
}

QList<QUuid> ScreenshotCentral::retrievePeripherals(const QList<QUuid>& identifiers) const
{
    return m_inner->retrievePeripherals(identifiers);
}

BlePeripheralState ScreenshotCentral::peripheralState(const QUuid& peripheral) const
{
    return m_inner->peripheralState(peripheral);
}

QString ScreenshotCentral::peripheralName(const QUuid& peripheral) const
{
    return m_inner->peripheralName(peripheral);
}

QString ScreenshotCentral::peripheralAddress(const QUuid& peripheral) const
{
    // The staged keypad's address and signal strength come from offerUnknownKeypad, because the
    // inner central does not know that id.
    return peripheral == m_unknownId ? m_unknownAddress : m_inner->peripheralAddress(peripheral);
}

std::optional<int> ScreenshotCentral::peripheralRssi(const QUuid& peripheral) const
{
    return peripheral == m_unknownId ? std::optional<int>(m_unknownRssi) : m_inner->peripheralRssi(peripheral);
}

void ScreenshotCentral::connectPeripheral(const QUuid& peripheral)
{
    m_inner->connectPeripheral(peripheral);
}

void ScreenshotCentral::cancelPeripheralConnection(const QUuid& peripheral)
{
    m_inner->cancelPeripheralConnection(peripheral);
}

void ScreenshotCentral::discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids)
{
    m_inner->discoverServices(peripheral, serviceUuids);
}

void ScreenshotCentral::discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                                const QList<QUuid>& characteristicUuids)
{
    m_inner->discoverCharacteristics(peripheral, service, characteristicUuids);
}

void ScreenshotCentral::setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic, bool enabled)
{
    // Recorded even when notifications are being turned off.
    m_notifying = characteristic;
    m_inner->setNotifyValue(peripheral, characteristic, enabled);
}
