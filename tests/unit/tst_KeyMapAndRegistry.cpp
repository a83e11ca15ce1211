/*
 * Checks how BLEManager maps raw key numbers to keypad positions and keeps a registry of known
 * keypads. Both are saved as JSON under two settings keys. Each test builds a fresh
 * KeypadLinkFixture and gets the manager from start(). Stored data is written before start() so
 * that loading at startup can be observed. The tests then compare the public getters with the
 * exact bytes the manager saved back.
 */
#include "KeypadLinkFixture.h"
#include "keypad/KeyMapping.h"

#include <QSignalSpy>
#include <QTest>

using Mapping = QMap<qint64, qint64>;
using Assignments = QList<QPair<qint64, qint64>>;

namespace {

// Fixed keypad ids; keypadB also serves as an id that was never connected in the rename test.
const QUuid keypadA(QStringLiteral("8a0b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"));
const QUuid keypadB(QStringLiteral("11111111-2222-4333-8444-555555555555"));
// The settings keys are read directly so each test can see exactly what the manager persisted.
const QString keyMappingKey = QStringLiteral("BLEManager.keyMapping");
const QString knownDevicesKey = QStringLiteral("BLEManager.knownDevices");

} // namespace

class TestKeyMapAndRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // With no stored map, positionForRaw returns its input unchanged, but the reverse lookup finds
    // no raw number for any position from 1 to 16, so the identity holds only one way.
    void emptyMapIsIdentityOneWay()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        QCOMPARE(ble.positionForRaw(7), 7);
        QCOMPARE(ble.positionForRaw(40), 40);
        for (qint64 position = 1; position <= 16; ++position)
            QVERIFY(!ble.rawNumberForPosition(position));
    }

    // Each row applies its assignments in order, then gives the expected map and the exact stored
    // bytes. For example, 12→1 then 9→1 leaves only 9→1, so a position holds at most one raw
    // number, and 12→1 then 12→2 moves the raw number. The bytes are compared exactly, so key
    // order and spacing matter, and "3" comes before "12" here.
    void assign_data()
    {
        QTest::addColumn<Assignments>("assignments");
        QTest::addColumn<Mapping>("expected");
        QTest::addColumn<QByteArray>("stored");
        QTest::newRow("two keys") << Assignments{{12, 1}, {3, 2}} << Mapping{{12, 1}, {3, 2}}
                                  << QByteArray(R"({"3":2,"12":1})");
        QTest::newRow("new raw takes the position")
            << Assignments{{12, 1}, {9, 1}} << Mapping{{9, 1}} << QByteArray(R"({"9":1})");
        QTest::newRow("raw moves to another position")
            << Assignments{{12, 1}, {12, 2}} << Mapping{{12, 2}} << QByteArray(R"({"12":2})");
        QTest::newRow("negative raw") << Assignments{{-5, 16}} << Mapping{{-5, 16}} << QByteArray(R"({"-5":16})");
    }

    void assign()
    {
        QFETCH(Assignments, assignments);
        QFETCH(Mapping, expected);
        QFETCH(QByteArray, stored);
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        // The spy is attached before any assignment, so the count equals the number of assign
        // calls even when an assignment replaces or moves an entry.
        QSignalSpy changed(&ble, &BLEManager::keyMappingChanged);
        for (const auto& [raw, position] : assignments)
            ble.assign(raw, position);
        QCOMPARE(changed.count(), assignments.size());
        QCOMPARE(ble.keyMapping(), expected);
        QCOMPARE(link.settings.open()->dataValue(keyMappingKey), stored);
        // Every surviving pair must resolve both ways: raw to position, and position back to the
        // same raw number.
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            QCOMPARE(ble.positionForRaw(it.key()), it.value());
            QCOMPARE(ble.rawNumberForPosition(it.value()), std::optional<qint64>(it.key()));
        }
        // A raw number that lost its position falls back to itself.
        if (!expected.contains(12))
            QCOMPARE(ble.positionForRaw(12), 12);
        if (!expected.values().contains(1))
            QVERIFY(!ble.rawNumberForPosition(1));
    }

    // The file is written before start() so the map is loaded at startup from a quoted string, not
    // from raw bytes.
    void loadsMapWrittenByHand()
    {
        KeypadLinkFixture link;
        // The same JSON stored as a plain string, as a hand-edited file may hold it.
        link.settings.writeFile("[General]\nBLEManager.keyMapping=\"{ \\\"3\\\": 2, \\\"12\\\": 1 }\"\n");
        BLEManager& ble = link.start();
        QCOMPARE(ble.keyMapping(), (Mapping{{12, 1}, {3, 2}}));
        QCOMPARE(ble.positionForRaw(12), 1);
        QCOMPARE(ble.rawNumberForPosition(2), std::optional<qint64>(3));
        // The keyMapping property exposes the map with string keys, so "12" is used as the lookup
        // key.
        QCOMPARE(ble.property("keyMapping").toMap().value(QStringLiteral("12")).toLongLong(), 1);
    }

    // One corrupt value per row: a position that is not a number, and a device id that is not a
    // UUID.
    void corruptStoredDataIsIgnoredUntilTheNextSave_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QByteArray>("corrupt");
        QTest::newRow("key map") << keyMappingKey << QByteArray(R"({"12":"one"})");
        QTest::newRow("device list") << knownDevicesKey << QByteArray(R"([{"id":"nope"}])");
    }

    // A corrupt value loads as empty state and stays untouched in storage until the next assign or
    // connection overwrites that key.
    void corruptStoredDataIsIgnoredUntilTheNextSave()
    {
        QFETCH(QString, key);
        QFETCH(QByteArray, corrupt);
        KeypadLinkFixture link;
        // Written before start() so the manager meets the corrupt value while loading.
        link.defaults().setData(key, corrupt);
        BLEManager& ble = link.start();
        QVERIFY(ble.keyMapping().isEmpty());
        QVERIFY(ble.knownDevices().isEmpty());
        QCOMPARE(link.settings.open()->dataValue(key), corrupt);

        // Each action rewrites only its own key, and decoding both keys afterwards shows valid
        // data in place of the corrupt bytes.
        ble.assign(12, 1);
        link.connectByScan(keypadA);
        const std::optional<Mapping> saved = Mapping{{12, 1}};
        QCOMPARE(decodeKeyMapping(link.settings.open()->dataValue(keyMappingKey)), saved);
        QCOMPARE(decodeDeviceRecords(link.settings.open()->dataValue(knownDevicesKey))->size(), 1);
    }

    // Clearing writes an empty JSON object instead of removing the key.
    void clearKeyMappingSavesTheEmptyMap()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        ble.assign(12, 1);
        ble.clearKeyMapping();
        QVERIFY(ble.keyMapping().isEmpty());
        QCOMPARE(link.settings.open()->dataValue(keyMappingKey), QByteArray("{}"));
    }

    void connectionsAreRecorded()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        const QDateTime firstSeen(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        link.clock.set(firstSeen);
        // The peripheral advertises no name, yet the expected record still carries a non-empty
        // originalName, no customName, and the clock's time as lastSeen.
        link.connectByScan(keypadA, QString()); // a peripheral without a name of its own
        const DeviceRecord first{keypadA, QStringLiteral("VER32-Iviziz"), std::nullopt, firstSeen};
        QCOMPARE(ble.knownDevices(), QList<DeviceRecord>{first});
        // 2026-01-01T12:00:00Z is 788961600 s after 2001-01-01T00:00:00Z; no customName member.
        const QByteArray expected =
            R"([{"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz","lastSeen":788961600}])";
        QCOMPARE(link.settings.open()->dataValue(knownDevicesKey), expected);

        // The rename happens before both disconnects, so the custom name must survive a later
        // reconnection.
        ble.rename(keypadA, QStringLiteral("책상"));
        link.central.dropConnection(keypadA);
        link.connectByScan(keypadB);
        link.central.dropConnection(keypadB);

        // Connecting again updates the name and the time, keeps the custom name and the place in the list.
        link.clock.advance(90.5);
        // Reconnects through addPeripheral and completeConnection instead of connectByScan.
        link.central.addPeripheral(keypadA, QStringLiteral("VER32-Iviziz"));
        link.central.completeConnection(keypadA);
        QCOMPARE(ble.knownDevices().size(), 2);
        // keypadA stays first even though keypadB connected more recently.
        const DeviceRecord a = ble.knownDevices().first();
        QCOMPARE(a.id, keypadA);
        QCOMPARE(a.customName, std::optional<QString>(QStringLiteral("책상")));
        QCOMPARE(a.originalName, QStringLiteral("VER32-Iviziz"));
        QCOMPARE(a.lastSeen, link.clock.now());
        QCOMPARE(ble.connectedDevice(), std::optional<DeviceRecord>(a));
        // displayName prefers the custom name over the original name.
        QCOMPARE(ble.connectedDevice()->displayName(), QStringLiteral("책상"));
        QCOMPARE(decodeDeviceRecords(link.settings.open()->dataValue(knownDevicesKey)), ble.knownDevices());
    }

    // Names are trimmed, and a name that is blank or empty after trimming clears customName to
    // nullopt.
    void rename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("plain") << QStringLiteral("책상 위") << std::optional<QString>(QStringLiteral("책상 위"));
        QTest::newRow("trimmed") << QStringLiteral("  책상 위 \n") << std::optional<QString>(QStringLiteral("책상 위"));
        QTest::newRow("blank removes the name") << QStringLiteral(" \n\t ") << std::optional<QString>();
        QTest::newRow("empty removes the name") << QString() << std::optional<QString>();
    }

    void rename()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, expected);
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        link.connectByScan(keypadA);
        // A name is set first so the clearing rows have something to remove.
        ble.rename(keypadA, QStringLiteral("old"));
        ble.rename(keypadA, name);
        QCOMPARE(ble.knownDevices().first().customName, expected);
        QCOMPARE(decodeDeviceRecords(link.settings.open()->dataValue(knownDevicesKey))->first().customName, expected);

        const QList<DeviceRecord> before = ble.knownDevices();
        // Renaming an id that is not in the list changes nothing.
        ble.rename(keypadB, QStringLiteral("nobody"));
        QCOMPARE(ble.knownDevices(), before);
    }

    // Three keypads connect in order, and only keypadC remains connected.
    void forget()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        const QUuid keypadC = QUuid::createUuid();
        for (const QUuid& id : {keypadA, keypadB, keypadC}) {
            link.connectByScan(id);
            if (id != keypadC)
                link.central.dropConnection(id);
        }
        // The connected keypad stays.
        ble.forget(keypadC);
        QCOMPARE(ble.knownDevices().size(), 3);

        // The spy is attached after the ignored forget, so it counts only the removal that
        // succeeds; the remaining records keep their order.
        QSignalSpy changed(&ble, &BLEManager::knownDevicesChanged);
        ble.forget(keypadA);
        QCOMPARE(changed.count(), 1);
        QCOMPARE(ble.knownDevices().size(), 2);
        QCOMPARE(ble.knownDevices().at(0).id, keypadB);
        QCOMPARE(ble.knownDevices().at(1).id, keypadC);
        QCOMPARE(decodeDeviceRecords(link.settings.open()->dataValue(knownDevicesKey)), ble.knownDevices());
    }
};

QTEST_GUILESS_MAIN(TestKeyMapAndRegistry)
#include "tst_KeyMapAndRegistry.moc"
