#pragma once

#include "platform/BleCentral.h"

#include <QHash>

#include <memory>

/// The central of the screenshot tool: the virtual keypad, plus what a screenshot needs to stage that the
/// virtual keypad cannot do by itself — Bluetooth unavailable for a cause, key presses, an unknown keypad
/// nearby, a signal strength.
class ScreenshotCentral final : public BleCentral
{
    Q_OBJECT

public:
    explicit ScreenshotCentral(std::unique_ptr<BleCentral> inner, QObject* parent = nullptr);
    ~ScreenshotCentral() override;

    /// Bluetooth becomes unavailable for `cause` (`none`: available again).
    void setUnavailable(BleUnavailableCause cause);
    /// One key press of `raw` from the connected keypad.
    void press(qint64 raw);
    /// An unknown keypad at `address` heard with `rssi` by the next scans; the virtual keypad stays silent.
    void offerUnknownKeypad(const QUuid& id, const QString& address, int rssi);

    BleCentralState state() const override;
    BleUnavailableCause unavailableCause() const override { return m_cause; }
    bool isScanning() const override { return m_inner->isScanning(); }
    void scanForPeripherals(const QUuid& serviceUuid) override;
    void stopScan() override { m_inner->stopScan(); }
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
    void readRssi(const QUuid& peripheral) override { m_inner->readRssi(peripheral); }

private:
    std::unique_ptr<BleCentral> m_inner;
    BleUnavailableCause m_cause = BleUnavailableCause::none;
    QUuid m_unknownId;
    QString m_unknownAddress;
    int m_unknownRssi = 0;
    QUuid m_connected;
    BleCharacteristic m_notifying;
};
