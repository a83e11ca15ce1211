#pragma once

#include "platform/BleCentral.h"

/// A central for a system without a usable Bluetooth backend: it reports Unsupported and does nothing,
/// so the keypad link stays disconnected and the rest of the application runs.
class NullBleCentral final : public BleCentral
{
    Q_OBJECT

public:
    using BleCentral::BleCentral;

    BleCentralState state() const override { return BleCentralState::Unsupported; }
    bool isScanning() const override { return false; }
    void scanForPeripherals(const QUuid&) override {}
    void stopScan() override {}
    QList<QUuid> retrievePeripherals(const QList<QUuid>&) const override { return {}; }
    BlePeripheralState peripheralState(const QUuid&) const override { return BlePeripheralState::Disconnected; }
    QString peripheralName(const QUuid&) const override { return {}; }
    void connectPeripheral(const QUuid&) override {}
    void cancelPeripheralConnection(const QUuid&) override {}
    void discoverServices(const QUuid&, const QList<QUuid>&) override {}
    void discoverCharacteristics(const QUuid&, const BleService&, const QList<QUuid>&) override {}
    void setNotifyValue(const QUuid&, const BleCharacteristic&, bool) override {}
    void readRssi(const QUuid&) override {}
};
