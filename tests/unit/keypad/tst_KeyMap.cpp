/*
 * Tests the mapping from raw key numbers to button positions, stored as JSON under one settings
 * key. Each test opens a scratch settings store and drives a KeyMap through assign or clear. It
 * compares the in-memory entries, both lookups and the stored bytes, then loads a fresh KeyMap to
 * confirm the round trip. The rows show that a raw number and a position each appear in at most
 * one pair. Further tests cover hand-written and unreadable stored values.
 */
#include "TestSettings.h"
#include "keypad/KeyMap.h"
#include "keypad/KeyMapping.h"

#include <QTest>

using Mapping = QMap<qint64, qint64>;
using Assignments = QList<QPair<qint64, qint64>>;

namespace {

const QString keyMappingKey = QStringLiteral("BLEManager.keyMapping");

} // namespace

class TestKeyMap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void emptyMapIsIdentityOneWay()
    {
        TestSettings settings;
        const auto defaults = settings.open();
        const KeyMap map(*defaults);
        QVERIFY(map.entries().isEmpty());
        // An unmapped raw number maps to itself as a position, but no position maps back to a raw
        // number.
        QCOMPARE(map.positionForRaw(7), 7);
        QCOMPARE(map.positionForRaw(40), 40);
        for (qint64 position = 1; position <= 16; ++position)
            QVERIFY(!map.rawNumberForPosition(position));
        // Nothing is written until something changes.
        QVERIFY(!defaults->hasObject(keyMappingKey));
    }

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
        TestSettings settings;
        const auto defaults = settings.open();
        KeyMap map(*defaults);
        for (const auto& [raw, position] : assignments)
            map.assign(raw, position);
        QCOMPARE(map.entries(), expected);
        QCOMPARE(settings.open()->dataValue(keyMappingKey), stored);
        for (auto it = expected.begin(); it != expected.end(); ++it) {
            // Both lookups must agree for every pair.
            QCOMPARE(map.positionForRaw(it.key()), it.value());
            QCOMPARE(map.rawNumberForPosition(it.value()), std::optional<qint64>(it.key()));
        }
        // A raw number that lost its position falls back to itself.
        if (!expected.contains(12))
            QCOMPARE(map.positionForRaw(12), 12);
        // In the rows where position 1 was freed, it has no raw number.
        if (!expected.values().contains(1))
            QVERIFY(!map.rawNumberForPosition(1));
        // What was saved is what the next start loads.
        QCOMPARE(KeyMap(*settings.open()).entries(), expected);
    }

    void loadsMapWrittenByHand()
    {
        TestSettings settings;
        // The same JSON stored as a plain string, as a hand-edited file may hold it.
        settings.writeFile("[General]\nBLEManager.keyMapping=\"{ \\\"3\\\": 2, \\\"12\\\": 1 }\"\n");
        const KeyMap map(*settings.open());
        QCOMPARE(map.entries(), (Mapping{{12, 1}, {3, 2}}));
        QCOMPARE(map.positionForRaw(12), 1);
        QCOMPARE(map.rawNumberForPosition(2), std::optional<qint64>(3));
    }

    void corruptStoredDataIsIgnoredUntilTheNextSave()
    {
        TestSettings settings;
        // A string where a number belongs makes the whole map unreadable.
        const QByteArray corrupt = R"({"12":"one"})";
        settings.open()->setData(keyMappingKey, corrupt);
        const auto defaults = settings.open();
        KeyMap map(*defaults);
        QVERIFY(map.entries().isEmpty());
        // Loading does not rewrite the stored bytes.
        QCOMPARE(settings.open()->dataValue(keyMappingKey), corrupt);

        map.assign(12, 1);
        QCOMPARE(decodeKeyMapping(settings.open()->dataValue(keyMappingKey)), std::optional<Mapping>(Mapping{{12, 1}}));
    }

    void clearSavesTheEmptyMap()
    {
        TestSettings settings;
        const auto defaults = settings.open();
        KeyMap map(*defaults);
        map.assign(12, 1);
        map.clear();
        QVERIFY(map.entries().isEmpty());
        // Clearing writes an empty object instead of removing the key.
        QCOMPARE(settings.open()->dataValue(keyMappingKey), QByteArray("{}"));
    }
};

QTEST_GUILESS_MAIN(TestKeyMap)
#include "tst_KeyMap.moc"
