#pragma once

#include "platform/BleCentral.h"

#include <QHash>
#include <QList>
#include <QUuid>

/// A scripted central: records what the keypad link asks of it and lets a test play the platform's answers.
class FakeBleCentral final : public BleCentral
{
    Q_OBJECT

public:
    struct Request
    {
        QUuid peripheral;
        QList<QUuid> uuids;
    };

    explicit FakeBleCentral(BleCentralState state = BleCentralState::PoweredOn, QObject* parent = nullptr);

    BleCentralState state() const override { return m_state; }
    BleUnavailableCause unavailableCause() const override
    {
        return m_cause ? *m_cause : BleCentral::unavailableCause();
    }
    bool isScanning() const override { return m_scanning; }
    void scanForPeripherals(const QUuid& serviceUuid) override;
    void stopScan() override;
    QList<QUuid> retrievePeripherals(const QList<QUuid>& identifiers) const override;
    BlePeripheralState peripheralState(const QUuid& peripheral) const override;
    QString peripheralName(const QUuid& peripheral) const override;
    QString peripheralAddress(const QUuid& peripheral) const override { return m_addresses.value(peripheral); }
    std::optional<int> peripheralRssi(const QUuid& peripheral) const override;
    void connectPeripheral(const QUuid& peripheral) override;
    void cancelPeripheralConnection(const QUuid& peripheral) override;
    void discoverServices(const QUuid& peripheral, const QList<QUuid>& serviceUuids) override;
    void discoverCharacteristics(const QUuid& peripheral, const BleService& service,
                                 const QList<QUuid>& characteristicUuids) override;
    void setNotifyValue(const QUuid& peripheral, const BleCharacteristic& characteristic, bool enabled) override;
    void readRssi(const QUuid& peripheral) override;

    // ---- what the test plays ----
    /// Reports the state with another cause of unavailability (as when bluetoothd is not running).
    void setUnavailableCause(BleUnavailableCause cause)
    {
        m_cause = cause;
        Q_EMIT stateChanged(m_state);
    }
    /// Changes the power state and reports it (unless `report` is false, as when a report is missed).
    void setState(BleCentralState state, bool report = true);
    /// Makes a peripheral known to the platform (retrievable by identifier) with its own name.
    void addPeripheral(const QUuid& peripheral, const QString& name = QString());
    void discover(const QUuid& peripheral, const QString& advertisedName, const QString& peripheralName);
    /// The platform forgets a peripheral (as BlueZ removes a device it no longer hears).
    void lose(const QUuid& peripheral) { Q_EMIT peripheralLost(peripheral); }
    /// Gives a peripheral the address and signal strength the platform reports for it.
    void setHeard(const QUuid& peripheral, const QString& address, int rssi);
    void completeConnection(const QUuid& peripheral);
    void failConnection(const QUuid& peripheral, BleError error = BleError::failed);
    void dropConnection(const QUuid& peripheral, BleError error = BleError::none);
    void notify(const QUuid& peripheral, const QByteArray& value, BleError error = BleError::none);
    void answerRssi(const QUuid& peripheral, int rssi, BleError error = BleError::none);

    // ---- what the link asked ----
    QList<QUuid> scannedServices() const { return m_scannedServices; }
    int stopScanCount() const { return m_stopScanCount; }
    QList<QUuid> connectRequests() const { return m_connectRequests; }
    QList<QUuid> cancelRequests() const { return m_cancelRequests; }
    QList<QList<QUuid>> retrieveRequests() const { return m_retrieveRequests; }
    QList<Request> serviceDiscoveries() const { return m_serviceDiscoveries; }
    QList<Request> characteristicDiscoveries() const { return m_characteristicDiscoveries; }
    QList<BleCharacteristic> enabledNotifications() const { return m_enabledNotifications; }
    int rssiReadCount() const { return m_rssiReadCount; }
    /// Forgets what was asked so far.
    void clearRecords();

    static BleService keypadService();
    static BleCharacteristic keypadCharacteristic();

private:
    BleCentralState m_state;
    std::optional<BleUnavailableCause> m_cause;
    bool m_scanning = false;
    QHash<QUuid, QString> m_names;
    QHash<QUuid, QString> m_addresses;
    QHash<QUuid, int> m_rssi;
    QHash<QUuid, BlePeripheralState> m_states;
    QList<QUuid> m_scannedServices;
    int m_stopScanCount = 0;
    QList<QUuid> m_connectRequests;
    QList<QUuid> m_cancelRequests;
    QList<Request> m_serviceDiscoveries;
    QList<Request> m_characteristicDiscoveries;
    QList<BleCharacteristic> m_enabledNotifications;
    int m_rssiReadCount = 0;
    mutable QList<QList<QUuid>> m_retrieveRequests;
};
