// The key map and the device registry as the keypad link publishes them: the operations the screens call,
// the change signals, and how connections feed the registry. The map and the registry themselves are tested
// in tst_KeyMap and tst_DeviceRegistry.
#include "KeypadLinkFixture.h"
#include "keypad/KeyMapping.h"

#include <QSignalSpy>
#include <QTest>

using Mapping = QMap<qint64, qint64>;

namespace {

const QUuid keypadA(QStringLiteral("8a0b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"));
const QUuid keypadB(QStringLiteral("11111111-2222-4333-8444-555555555555"));
// Both keys name settings entries the link persists to; the tests read the raw stored bytes under
// them to check what was written.
const QString keyMappingKey = QStringLiteral("BLEManager.keyMapping");
const QString knownDevicesKey = QStringLiteral("BLEManager.knownDevices");

} // namespace

class TestKeyMapAndRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyMapOperations()
    {
        KeypadLinkFixture link;
        // Seeding the stored map before start shows that start loads it: the first comparison
        // expects {3→2} without any assign call.
        link.defaults().setData(keyMappingKey, R"({"3":2})");
        BLEManager& ble = link.start();
        QCOMPARE(ble.keyMapping(), (Mapping{{3, 2}}));
        QSignalSpy changed(&ble, &BLEManager::keyMappingChanged);

        ble.assign(12, 1);
        // Both calls change the map and emit, but the second gives position 1 to raw 9 and drops
        // raw 12, so a position keeps at most one raw number.
        ble.assign(9, 1);
        QCOMPARE(changed.count(), 2);
        QCOMPARE(ble.keyMapping(), (Mapping{{3, 2}, {9, 1}}));
        QCOMPARE(ble.positionForRaw(9), 1);
        // An unmapped raw number maps to itself, so raw 12, now unassigned, reports position 12.
        QCOMPARE(ble.positionForRaw(12), 12);
        QCOMPARE(ble.rawNumberForPosition(2), std::optional<qint64>(3));
        // A position with no raw number assigned to it gives nullopt.
        QVERIFY(!ble.rawNumberForPosition(12));
        // The QML property turns the map into string keys with qint64 values.
        QCOMPARE(ble.property("keyMapping").toMap(),
                 (QVariantMap{{QStringLiteral("3"), qint64(2)}, {QStringLiteral("9"), qint64(1)}}));
        // Each assign persists at once, and the stored JSON lists the keys in numeric order.
        QCOMPARE(link.settings.open()->dataValue(keyMappingKey), QByteArray(R"({"3":2,"9":1})"));

        ble.clearKeyMapping();
        QCOMPARE(changed.count(), 3);
        QVERIFY(ble.keyMapping().isEmpty());
        QCOMPARE(link.settings.open()->dataValue(keyMappingKey), QByteArray("{}"));

        // The keycap screen's explicit save writes the map as it is.
        link.defaults().setData(keyMappingKey, "garbage");
        // Garbage planted behind the link's back is overwritten with the in-memory map, which is
        // empty after the clear.
        ble.saveKeyMapping();
        QCOMPARE(link.settings.open()->dataValue(keyMappingKey), QByteArray("{}"));
    }

    void connectionsAreRecorded()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        QSignalSpy devices(&ble, &BLEManager::knownDevicesChanged);
        QSignalSpy connectedDevice(&ble, &BLEManager::connectedDeviceChanged);
        const QDateTime firstSeen(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        // A fixed clock makes lastSeen exactly comparable.
        link.clock.set(firstSeen);
        link.connectByScan(keypadA, QString()); // a peripheral without a name of its own
        // With no name of its own, the record's originalName falls back to
        // BLEManager::advertisedName(), and no custom name is set.
        const DeviceRecord first{keypadA, BLEManager::advertisedName(), std::nullopt, firstSeen};
        QCOMPARE(ble.knownDevices(), QList<DeviceRecord>{first});
        QCOMPARE(devices.count(), 1);
        // Connecting may announce the connected device more than once, so the test only requires
        // at least one announcement.
        QVERIFY(connectedDevice.count() >= 1);
        QCOMPARE(ble.connectedDevice(), std::optional<DeviceRecord>(first));
        // The registry is persisted as it changes: the stored bytes decode to the same list.
        QCOMPARE(decodeDeviceRecords(link.settings.open()->dataValue(knownDevicesKey)), ble.knownDevices());

        ble.rename(keypadA, QStringLiteral("책상"));
        QCOMPARE(devices.count(), 2);
        // Dropping the connection clears the connected device but keeps the record.
        link.central.dropConnection(keypadA);
        QVERIFY(!ble.connectedDevice());

        // Connecting again takes the peripheral's own name and the time; the custom name stays.
        link.clock.advance(90.5);
        link.central.addPeripheral(keypadA, QStringLiteral("Pad"));
        link.central.completeConnection(keypadA);
        // Reconnecting updates the existing record for the same id rather than adding a second
        // one.
        QCOMPARE(ble.knownDevices().size(), 1);
        const DeviceRecord a = ble.knownDevices().first();
        QCOMPARE(a, (DeviceRecord{keypadA, QStringLiteral("Pad"), QStringLiteral("책상"), link.clock.now()}));
        QCOMPARE(ble.connectedDevice(), std::optional<DeviceRecord>(a));
        // The QML property's displayName prefers the custom name over the peripheral's own.
        QCOMPARE(ble.property("connectedDevice").value<DeviceRecord>().displayName(), QStringLiteral("책상"));
        QCOMPARE(ble.property("knownDevices").toList().size(), 1);
    }

    void renameAnnouncesOnlyChanges()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        link.connectByScan(keypadA);
        QSignalSpy changed(&ble, &BLEManager::knownDevicesChanged);
        ble.rename(keypadA, QStringLiteral(" 책상 "));
        QCOMPARE(changed.count(), 1);
        // The name is trimmed before it is stored, so " 책상 " is kept as "책상".
        QCOMPARE(ble.knownDevices().first().customName, std::optional<QString>(QStringLiteral("책상")));
        ble.rename(keypadA, QStringLiteral("책상"));
        ble.rename(keypadB, QStringLiteral("nobody"));
        // Renaming to the name already stored, or renaming an id the registry doesn't hold, emits
        // nothing.
        QCOMPARE(changed.count(), 1);
    }

    void forgetRefusesTheConnectedKeypad()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        link.connectByScan(keypadA);
        link.central.dropConnection(keypadA);
        // With A remembered, B connects only as the user's choice.
        link.central.discover(keypadB, BLEManager::advertisedName(), QString());
        // connectNew is the explicit choice that lets B connect while A is remembered.
        ble.connectNew(keypadB);
        link.central.completeConnection(keypadB);
        QSignalSpy changed(&ble, &BLEManager::knownDevicesChanged);

        // B is the connected keypad, so forgetting it is refused: both records stay and nothing is
        // emitted.
        ble.forget(keypadB);
        QCOMPARE(ble.knownDevices().size(), 2);
        QCOMPARE(changed.count(), 0);

        // A is disconnected, so it is removed with one announcement, and the stored list follows.
        ble.forget(keypadA);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ble.knownDevices().size(), 1);
        QCOMPARE(ble.knownDevices().first().id, keypadB);
        QCOMPARE(decodeDeviceRecords(link.settings.open()->dataValue(knownDevicesKey)), ble.knownDevices());
    }
};

QTEST_GUILESS_MAIN(TestKeyMapAndRegistry)
#include "tst_KeyMapAndRegistry.moc"
