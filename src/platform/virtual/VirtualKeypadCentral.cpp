/*
 * Turns lines read from a file descriptor into notifications of one virtual peripheral behind the
 * BLE central interface. A socket notifier drives readInput, which splits each chunk at line feeds
 * through takeLinePart and finishLine into the held queue. deliverHeldLines emits queued lines
 * only while the peripheral is connected and notifications are on. endInput marks the end; once
 * the queue is empty, inputFinished is emitted and the finish handlers run, once. BLE requests
 * mostly answer through later, a queued call, so their signals arrive after the request has
 * returned.
 */
#include "platform/virtual/VirtualKeypadCentral.h"

#include "core/LogCategories.h"
#include "platform/KeypadIdentity.h"

#include <QSocketNotifier>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

const QString keypadName = KeypadIdentity::advertisedName();
const QUuid serviceUuid = KeypadIdentity::serviceUuid();
const QUuid notifyCharacteristicUuid = KeypadIdentity::notifyCharacteristicUuid();

const BleService keypadService{QStringLiteral("virtual/service0001"), serviceUuid};
const BleCharacteristic keypadCharacteristic{QStringLiteral("virtual/service0001/char0003"), notifyCharacteristicUuid};

// Fixed signal strength that readRssi reports.
constexpr int virtualRssi = -42;

} // namespace

VirtualKeypadCentral::VirtualKeypadCentral(int fd, QObject* parent) : BleCentral(parent), m_fd(fd)
{
    // A closed descriptor is an input that has already ended.
    if (::fcntl(m_fd, F_GETFD) == -1) {
        later([this] { endInput(); });
        return;
    }
    m_notifier = std::make_unique<QSocketNotifier>(m_fd, QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &VirtualKeypadCentral::readInput);
}

VirtualKeypadCentral::~VirtualKeypadCentral() = default;

QUuid VirtualKeypadCentral::peripheralId()
{
    return KeypadIdentity::virtualKeypadId();
}

void VirtualKeypadCentral::readInput()
{
    // One read per readiness report never blocks: the descriptor said it has data or reached its end.
    char buffer[65536];
    const ssize_t count = ::read(m_fd, buffer, sizeof buffer);
    if (count < 0) {
        // Transient errors wait for the next readiness report; any other error ends the input like
        // end of file does.
        if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)
            return;
        endInput();
        return;
    }
    if (count == 0) {
        endInput();
        return;
    }
    // Only the bytes that arrived are scanned: a long line is never searched again from its start.
    const char* const end = buffer + count;
    for (const char* from = buffer; from < end;) {
        // Example: the chunk "ab\ncd" gives takeLinePart("ab") and finishLine, then
        // takeLinePart("cd") with no line feed, which leaves "cd" in m_partialLine for the next
        // read.
        const char* const lineFeed = static_cast<const char*>(std::memchr(from, '\n', size_t(end - from)));
        const char* const upTo = lineFeed ? lineFeed : end;
        takeLinePart(QByteArrayView(from, upTo - from));
        if (lineFeed)
            finishLine();
        // Without a line feed, `from` becomes end + 1, which ends the loop.
        from = upTo + 1;
    }
    deliverHeldLines();
}

void VirtualKeypadCentral::takeLinePart(QByteArrayView part)
{
    if (m_droppingLine)
        return;
    // Example: with 1000 bytes held and 30 arriving, 1030 > 1024, so the line is dropped; a line
    // of exactly 1024 bytes is kept.
    if (m_partialLine.size() + part.size() > maxLineBytes) {
        // No payload is that long: the line is dropped as it arrives, so it never fills memory.
        m_droppingLine = true;
        m_partialLine.clear();
        // Releases the buffer's capacity as well as its contents.
        m_partialLine.squeeze();
        ++m_droppedLines;
        if (!m_warnedAboutLongLine) {
            m_warnedAboutLongLine = true;
            qCWarning(lcKeypad,
                      "Virtual keypad: a line longer than %lld bytes was dropped; longer lines are "
                      "dropped without further warnings",
                      qint64(maxLineBytes));
        }
        return;
    }
    m_partialLine.append(part);
}

void VirtualKeypadCentral::finishLine()
{
    // Clearing the flag here lets the line after a dropped one be read again; the line feed of a
    // dropped line adds nothing.
    if (!std::exchange(m_droppingLine, false)) {
        // Constructed from a pointer and length so that an empty line is an empty, not a null, value.
        m_held.append(QByteArray(m_partialLine.constData(), m_partialLine.size()));
    }
    m_partialLine.clear();
}

void VirtualKeypadCentral::endInput()
{
    // Called on end of file, on read errors and from the constructor; only the first call counts.
    if (m_inputEnded)
        return;
    if (m_notifier)
        m_notifier->setEnabled(false);
    // The last line may end without a line feed.
    if (!m_partialLine.isEmpty())
        m_held.append(std::exchange(m_partialLine, QByteArray()));
    m_droppingLine = false;
    m_inputEnded = true;
    deliverHeldLines();
}

void VirtualKeypadCentral::deliverHeldLines()
{
    // Lines wait in order until the peripheral is connected and notifying; they are never
    // discarded.
    while (!m_held.isEmpty() && m_notifying && m_peripheralState == BlePeripheralState::Connected) {
        const QByteArray line = m_held.takeFirst();
        Q_EMIT valueUpdated(peripheralId(), keypadCharacteristic, line, BleError::none);
    }
    // Finish waits for the queue to drain, so held lines delay it until notifications are enabled.
    if (isFinished() && !m_finishReported) {
        m_finishReported = true;
        Q_EMIT inputFinished();
        // The flag is set and the list is taken before the handlers run, so a handler that calls
        // onFinished is queued instead of being added to this list.
        const auto handlers = std::exchange(m_finishHandlers, {});
        for (const auto& handler : handlers)
            handler();
    }
}

void VirtualKeypadCentral::onFinished(std::function<void()> handler)
{
    // Handlers added after the finish run through a queued call, never inside onFinished.
    if (!m_finishReported) {
        m_finishHandlers.push_back(std::move(handler));
        return;
    }
    later(std::move(handler));
}

void VirtualKeypadCentral::later(std::function<void()> step)
{
    QMetaObject::invokeMethod(this, std::move(step), Qt::QueuedConnection);
}

void VirtualKeypadCentral::scanForPeripherals(const QUuid& service)
{
    // Any scan counts as scanning, but only a scan for the keypad service finds it.
    m_scanning = true;
    if (service != serviceUuid)
        return;
    later([this] {
        // Checked again when the queued step runs, so a stopScan or a connect made in between
        // suppresses the discovery.
        if (m_scanning && m_peripheralState == BlePeripheralState::Disconnected)
            Q_EMIT peripheralDiscovered(peripheralId(), keypadName, keypadName);
    });
}

void VirtualKeypadCentral::stopScan()
{
    m_scanning = false;
}

QList<QUuid> VirtualKeypadCentral::retrievePeripherals(const QList<QUuid>& identifiers) const
{
    return identifiers.contains(peripheralId()) ? QList<QUuid>{peripheralId()} : QList<QUuid>{};
}

BlePeripheralState VirtualKeypadCentral::peripheralState(const QUuid& peripheral) const
{
    return peripheral == peripheralId() ? m_peripheralState : BlePeripheralState::Disconnected;
}

QString VirtualKeypadCentral::peripheralName(const QUuid& peripheral) const
{
    return peripheral == peripheralId() ? keypadName : QString();
}

void VirtualKeypadCentral::connectPeripheral(const QUuid& peripheral)
{
    if (peripheral != peripheralId()) {
        // Unknown peripherals fail, but asynchronously like every other answer.
        later([this, peripheral] { Q_EMIT peripheralConnectFailed(peripheral, BleError::unknownDevice); });
        return;
    }
    // A repeated connect while connecting or connected is ignored.
    if (m_peripheralState != BlePeripheralState::Disconnected)
        return;
    m_peripheralState = BlePeripheralState::Connecting;
    later([this] {
        // A cancel between the request and this step leaves the state Disconnected, so no
        // connected signal follows.
        if (m_peripheralState != BlePeripheralState::Connecting)
            return;
        m_peripheralState = BlePeripheralState::Connected;
        Q_EMIT peripheralConnected(peripheralId());
    });
}

void VirtualKeypadCentral::cancelPeripheralConnection(const QUuid& peripheral)
{
    if (peripheral != peripheralId() || m_peripheralState == BlePeripheralState::Disconnected)
        return;
    m_peripheralState = BlePeripheralState::Disconnected;
    // Notifications must be enabled again after reconnecting; held lines stay queued.
    m_notifying = false;
    later([this] { Q_EMIT peripheralDisconnected(peripheralId(), BleError::none); });
}

void VirtualKeypadCentral::discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids)
{
    // An empty filter asks for every service.
    const bool offered = serviceUuids.isEmpty() || serviceUuids.contains(serviceUuid);
    later([this, peripheral, offered] {
        Q_EMIT servicesDiscovered(peripheral, offered ? QList<BleService>{keypadService} : QList<BleService>{},
                                  BleError::none);
    });
}

void VirtualKeypadCentral::discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                                   const QList<QUuid>& characteristicUuids)
{
    const bool offered = service.uuid == serviceUuid &&
                         (characteristicUuids.isEmpty() || characteristicUuids.contains(notifyCharacteristicUuid));
    later([this, peripheral, service, offered] {
        Q_EMIT characteristicsDiscovered(
            peripheral, service, offered ? QList<BleCharacteristic>{keypadCharacteristic} : QList<BleCharacteristic>{},
            BleError::none);
    });
}

void VirtualKeypadCentral::setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic,
                                          bool enabled)
{
    if (peripheral != peripheralId() || characteristic.uuid != notifyCharacteristicUuid)
        return;
    // Enabling while not connected leaves notifications off; turning them off keeps new lines
    // held.
    m_notifying = enabled && m_peripheralState == BlePeripheralState::Connected;
    if (m_notifying)
        later([this] { deliverHeldLines(); });
}

void VirtualKeypadCentral::readRssi(const QUuid& peripheral)
{
    if (peripheral != peripheralId() || m_peripheralState != BlePeripheralState::Connected)
        return;
    later([this] { Q_EMIT rssiRead(peripheralId(), virtualRssi, BleError::none); });
}
