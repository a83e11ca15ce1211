/*
 * Exercises the registry of known keypads against a scratch settings store. Each test builds a
 * DeviceRegistry over one opened settings object and drives record, rename, find and forget. It
 * then checks both the in-memory list and what a fresh open() of the same store holds. Building a
 * second registry from that store shows that every change is written at once and reads back
 * unchanged. The tests fix the stored JSON shape, the 32-record bound and its eviction rule, name
 * trimming, and how unreadable stored data is treated.
 */
#include "TestSettings.h"
#include "keypad/DeviceRegistry.h"

#include <QTest>

namespace {

const QUuid keypadA(QStringLiteral("8a0b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"));
const QUuid keypadB(QStringLiteral("11111111-2222-4333-8444-555555555555"));
const QString knownDevicesKey = QStringLiteral("BLEManager.knownDevices");
const QString keypadName = QStringLiteral("VER32-Iviziz");
const QDateTime firstSeen(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

} // namespace

class TestDeviceRegistry : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void recordAppendsThenUpdates()
    {
        TestSettings settings;
        const auto defaults = settings.open();
        DeviceRegistry registry(*defaults);
        QVERIFY(registry.devices().isEmpty());

        // record returns true when the list changed; a first sighting appends a record with no
        // custom name.
        QVERIFY(registry.record(keypadA, keypadName, firstSeen));
        const DeviceRecord first{keypadA, keypadName, std::nullopt, firstSeen};
        QCOMPARE(registry.devices(), QList<DeviceRecord>{first});
        // 2026-01-01T12:00:00Z is 788961600 s after 2001-01-01T00:00:00Z; no customName member.
        const QByteArray expected =
            R"([{"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz","lastSeen":788961600}])";
        // Reading through a separate open() checks the bytes actually stored, such as the id
        // written in upper case without braces.
        QCOMPARE(settings.open()->dataValue(knownDevicesKey), expected);

        // A custom name is set before B arrives, so the later update can show that the name
        // survives and that A keeps its place ahead of B.
        QVERIFY(registry.rename(keypadA, QStringLiteral("책상")));
        QVERIFY(registry.record(keypadB, QStringLiteral("Pad"), firstSeen));

        // A second connection updates the name and the time, keeps the custom name and the place in the list.
        const QDateTime later = firstSeen.addMSecs(90500);
        // later is 90.5 s after firstSeen, and the in-memory record must hold it to the
        // millisecond along with the new advertised name.
        QVERIFY(registry.record(keypadA, QStringLiteral("VER32-Iviziz v2"), later));
        QCOMPARE(registry.devices().size(), 2);
        const DeviceRecord a = registry.devices().first();
        QCOMPARE(a, (DeviceRecord{keypadA, QStringLiteral("VER32-Iviziz v2"), QStringLiteral("책상"), later}));
        QCOMPARE(registry.find(keypadA), std::optional<DeviceRecord>(a));
        // displayName prefers the custom name over the advertised one.
        QCOMPARE(a.displayName(), QStringLiteral("책상"));
        // The same connection again changes nothing, but the list is still saved.
        QVERIFY(!registry.record(keypadA, QStringLiteral("VER32-Iviziz v2"), later));
        // A registry built afresh from storage must equal the live one, so the saved form
        // round-trips every field including the custom name.
        QCOMPARE(DeviceRegistry(*settings.open()).devices(), registry.devices());
    }

    void keepsAtMost32Records()
    {
        TestSettings settings;
        const auto defaults = settings.open();
        DeviceRegistry registry(*defaults);
        QList<QUuid> ids;
        for (int i = 0; i < 32; ++i) {
            ids.append(QUuid::createUuid());
            // Each id gets a later time, so ids.at(i) is seen i seconds after firstSeen and
            // ids.at(0) is the oldest until it is recorded again.
            registry.record(ids.last(), keypadName, firstSeen.addSecs(i));
        }
        // The first keypad is seen again, so the second is now the one seen longest ago.
        registry.record(ids.at(0), keypadName, firstSeen.addSecs(100));
        QCOMPARE(registry.devices().size(), 32);

        const QUuid newcomer = QUuid::createUuid();
        // With 32 records a newcomer pushes out the one with the oldest time, here ids.at(1) at +1
        // s, and goes to the end; record still reports a change.
        QVERIFY(registry.record(newcomer, keypadName, firstSeen.addSecs(200)));
        QCOMPARE(registry.devices().size(), 32);
        QVERIFY(!registry.find(ids.at(1)));
        // ids.at(0) was refreshed to +100 s, so it survives.
        QVERIFY(registry.find(ids.at(0)));
        QCOMPARE(registry.devices().last().id, newcomer);
        QCOMPARE(DeviceRegistry(*settings.open()).devices(), registry.devices());

        // The keypad being recorded is the connected one: it stays even when its time is the oldest (a clock
        // set back).
        const QUuid early = QUuid::createUuid();
        registry.record(early, keypadName, firstSeen.addSecs(-1000));
        QCOMPARE(registry.devices().size(), 32);
        QVERIFY(registry.find(early));
        // Among the others ids.at(2), at +2 s, is now the oldest and is the one dropped.
        QVERIFY(!registry.find(ids.at(2)));
    }

    void find()
    {
        TestSettings settings;
        const auto defaults = settings.open();
        DeviceRegistry registry(*defaults);
        registry.record(keypadA, keypadName, firstSeen);
        QCOMPARE(registry.find(keypadA)->id, keypadA);
        QVERIFY(!registry.find(keypadB));
        // The null QUuid matches nothing.
        QVERIFY(!registry.find(QUuid()));
    }

    void rename_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<std::optional<QString>>("expected");
        QTest::newRow("plain") << QStringLiteral("책상 위") << std::optional<QString>(QStringLiteral("책상 위"));
        QTest::newRow("trimmed") << QStringLiteral("  책상 위 \n") << std::optional<QString>(QStringLiteral("책상 위"));
        // Whitespace-only input clears the custom name instead of storing an empty one.
        QTest::newRow("blank removes the name") << QStringLiteral(" \n\t ") << std::optional<QString>();
        QTest::newRow("empty removes the name") << QString() << std::optional<QString>();
    }

    void rename()
    {
        QFETCH(QString, name);
        QFETCH(std::optional<QString>, expected);
        TestSettings settings;
        const auto defaults = settings.open();
        DeviceRegistry registry(*defaults);
        registry.record(keypadA, keypadName, firstSeen);
        // A name is set first, so the blank and empty rows show an existing custom name being
        // removed.
        registry.rename(keypadA, QStringLiteral("old"));
        // rename reports true for a known keypad even when it only clears the name.
        QVERIFY(registry.rename(keypadA, name));
        QCOMPARE(registry.devices().first().customName, expected);
        QCOMPARE(DeviceRegistry(*settings.open()).devices().first().customName, expected);

        const QList<DeviceRecord> before = registry.devices();
        // An unknown id returns false and leaves every record as it was.
        QVERIFY(!registry.rename(keypadB, QStringLiteral("nobody")));
        QCOMPARE(registry.devices(), before);
    }

    void forgetKeepsTheOrderOfTheOthers()
    {
        TestSettings settings;
        const auto defaults = settings.open();
        DeviceRegistry registry(*defaults);
        const QUuid keypadC = QUuid::createUuid();
        for (const QUuid& id : {keypadA, keypadB, keypadC})
            registry.record(id, keypadName, firstSeen);

        // Forgetting the first entry shifts the rest up without reordering them.
        QVERIFY(registry.forget(keypadA));
        QCOMPARE(registry.devices().size(), 2);
        QCOMPARE(registry.devices().at(0).id, keypadB);
        QCOMPARE(registry.devices().at(1).id, keypadC);
        QCOMPARE(DeviceRegistry(*settings.open()).devices(), registry.devices());
        QVERIFY(!registry.forget(keypadA));
    }

    void corruptStoredDataIsIgnoredUntilTheNextSave()
    {
        TestSettings settings;
        // The id is not a UUID, so nothing is loaded.
        const QByteArray corrupt = R"([{"id":"nope"}])";
        settings.open()->setData(knownDevicesKey, corrupt);
        const auto defaults = settings.open();
        DeviceRegistry registry(*defaults);
        QVERIFY(registry.devices().isEmpty());
        // Loading leaves the unreadable bytes in place; only a save replaces them.
        QCOMPARE(settings.open()->dataValue(knownDevicesKey), corrupt);

        registry.record(keypadA, keypadName, firstSeen);
        // The first record overwrites the corrupt value with a list that decodes again and holds
        // just this keypad.
        QCOMPARE(decodeDeviceRecords(settings.open()->dataValue(knownDevicesKey))->size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestDeviceRegistry)
#include "tst_DeviceRegistry.moc"
