#pragma once

#include "platform/BleCentral.h"
#include "platform/FiniteInput.h"

#include <QByteArray>
#include <QList>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;

/// A Bluetooth central with one virtual keypad "VER32-Iviziz" that types what arrives on a file descriptor
/// (standard input by default): every line, without its line feed, becomes one notification of the keypad's
/// notify characteristic. The central is powered on from the start; the keypad is found by a scan for its
/// service and connects when asked. Lines read while notifications are not enabled are held, not dropped.
/// The descriptor may be a pipe, a terminal, a regular file or /dev/null; it is read without blocking the
/// event loop (one read per readiness report), and only the bytes of each read are scanned for line feeds.
/// A line longer than `maxLineBytes` is no payload: it is dropped as it arrives (one warning per run), so
/// input without line feeds never fills memory. As a `FiniteInput` it tells when its input has ended.
class VirtualKeypadCentral final : public BleCentral, public FiniteInput
{
    Q_OBJECT

public:
    /// Longest line delivered; longer ones are dropped.
    static constexpr qsizetype maxLineBytes = 1024;

    /// Reads lines from `fd`, which stays open (it is not owned).
    explicit VirtualKeypadCentral(int fd = 0, QObject* parent = nullptr);
    ~VirtualKeypadCentral() override;

    /// The virtual keypad's platform identifier.
    static QUuid peripheralId();

    /// Lines dropped for being longer than `maxLineBytes`.
    qint64 droppedLines() const { return m_droppedLines; }
    /// True once the input has ended and every line read has been delivered.
    bool isFinished() const override { return m_inputEnded && m_held.isEmpty(); }
    void onFinished(std::function<void()> handler) override;

    BleCentralState state() const override { return BleCentralState::PoweredOn; }
    bool isScanning() const override { return m_scanning; }
    void scanForPeripherals(const QUuid& serviceUuid) override;
    void stopScan() override;
    QList<QUuid> retrievePeripherals(const QList<QUuid>& identifiers) const override;
    BlePeripheralState peripheralState(const QUuid& peripheral) const override;
    QString peripheralName(const QUuid& peripheral) const override;
    /// The virtual keypad has no address.
    QString peripheralAddress(const QUuid&) const override { return {}; }
    std::optional<int> peripheralRssi(const QUuid&) const override { return std::nullopt; }
    void connectPeripheral(const QUuid& peripheral) override;
    void cancelPeripheralConnection(const QUuid& peripheral) override;
    void discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids) override;
    void discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                 const QList<QUuid>& characteristicUuids) override;
    void setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic, bool enabled) override;
    void readRssi(const QUuid& peripheral) override;

Q_SIGNALS:
    /// The input has ended and every line read has been delivered; emitted once, before the `onFinished`
    /// handlers run.
    void inputFinished();

private:
    void readInput();
    /// Adds bytes of the line being read (dropping it once it grows too long).
    void takeLinePart(QByteArrayView part);
    /// A line feed arrived: holds the line read, unless it was dropped.
    void finishLine();
    void endInput();
    void deliverHeldLines();
    void later(std::function<void()> step);

    int m_fd;
    std::unique_ptr<QSocketNotifier> m_notifier;
    QByteArray m_partialLine;
    /// The line being read is too long: its bytes are skipped up to its line feed.
    bool m_droppingLine = false;
    bool m_warnedAboutLongLine = false;
    qint64 m_droppedLines = 0;
    QList<QByteArray> m_held;
    bool m_inputEnded = false;
    bool m_finishReported = false;
    std::vector<std::function<void()>> m_finishHandlers;
    bool m_scanning = false;
    bool m_notifying = false;
    BlePeripheralState m_peripheralState = BlePeripheralState::Disconnected;
};
