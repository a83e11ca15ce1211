/*
 * Unit tests for DevicesModel, which turns a BLEManager's state into display text: signal bars,
 * timers and ages, the header detail line, remembered keypad rows, and press and disconnect
 * summaries. Most tests build a KeypadLinkFixture with a simulated central and clock and drive the
 * link through it. They then attach a DevicesModel with setBle and compare its getters. Pure
 * formatting helpers are checked as static functions over data rows, and again through the
 * QVariant entry point used from QML. setBle is called only after the link has started, and in
 * connectedKeypadRows after the whole connection history exists, so the model is expected to read
 * the existing state when it is attached.
 */
#include "KeypadLinkFixture.h"
#include "screens/DevicesModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Two fixed keypad identifiers; the tests only compare them for equality.
const QUuid keypadA(QStringLiteral("8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9"));
const QUuid keypadB(QStringLiteral("11111111-2222-4333-8444-555555555555"));

// Scans the remembered rows in order and returns the first whose "id" entry equals id; returns an
// empty map when none matches, which the forget checks use to test for absence.
QVariantMap rowOf(const DevicesModel& model, const QUuid& id)
{
    for (const QVariant& row : model.remembered()) {
        if (row.toMap().value(QStringLiteral("id")).toUuid() == id)
            return row.toMap();
    }
    return {};
}

} // namespace

class TestDevicesModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Pins the process time zone to UTC so the date-time arithmetic in these tests does not depend
    // on the machine's zone.
    void initTestCase() { qputenv("TZ", "UTC"); }

    // The rows sit on each side of every bar boundary: -54 and 0 give four bars, -55 to -66 three,
    // -67 to -79 two, and -80 and below one. A missing reading gives zero bars and its own help
    // text.
    void signalBars_data()
    {
        QTest::addColumn<std::optional<int>>("rssi");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("help");
        QTest::newRow("-54") << std::optional<int>(-54) << 4 << QStringLiteral("신호 세기 -54 dBm");
        QTest::newRow("-55") << std::optional<int>(-55) << 3 << QStringLiteral("신호 세기 -55 dBm");
        QTest::newRow("-66") << std::optional<int>(-66) << 3 << QStringLiteral("신호 세기 -66 dBm");
        QTest::newRow("-67") << std::optional<int>(-67) << 2 << QStringLiteral("신호 세기 -67 dBm");
        QTest::newRow("-79") << std::optional<int>(-79) << 2 << QStringLiteral("신호 세기 -79 dBm");
        QTest::newRow("-80") << std::optional<int>(-80) << 1 << QStringLiteral("신호 세기 -80 dBm");
        QTest::newRow("-127") << std::optional<int>(-127) << 1 << QStringLiteral("신호 세기 -127 dBm");
        QTest::newRow("0") << std::optional<int>(0) << 4 << QStringLiteral("신호 세기 0 dBm");
        QTest::newRow("none") << std::optional<int>() << 0 << QStringLiteral("신호 없음");
    }
    void signalBars()
    {
        QFETCH(std::optional<int>, rssi);
        QFETCH(int, level);
        QFETCH(QString, help);
        QCOMPARE(DevicesModel::signalBarLevel(rssi), level);
        QCOMPARE(DevicesModel::signalHelpFor(rssi), help);
        // From QML a missing reading is undefined or null.
        DevicesModel model;
        // A missing reading is passed as an invalid QVariant here and as a null-pointer QVariant
        // on the next line; both must give the same level as the static helper.
        const QVariant value = rssi ? QVariant(*rssi) : QVariant();
        QCOMPARE(model.levelFor(value), level);
        QCOMPARE(model.levelFor(rssi ? QVariant(*rssi) : QVariant::fromValue(nullptr)), level);
    }

    // Hours are not folded into days in the timer, so 2 days 5 h 7 s gives 53:00:07. The age keeps
    // at most the two largest units, so 3723 s reads as 1 h 2 min. A negative span, meaning a time
    // in the future, counts as zero.
    void times_data()
    {
        QTest::addColumn<qint64>("seconds");
        QTest::addColumn<QString>("timer");
        QTest::addColumn<QString>("age");
        QTest::newRow("0 s") << qint64(0) << QStringLiteral("0:00") << QStringLiteral("0초");
        QTest::newRow("59 s") << qint64(59) << QStringLiteral("0:59") << QStringLiteral("59초");
        QTest::newRow("61 s") << qint64(61) << QStringLiteral("1:01") << QStringLiteral("1분 1초");
        QTest::newRow("1 h") << qint64(3600) << QStringLiteral("1:00:00") << QStringLiteral("1시간");
        QTest::newRow("1 h 2 min 3 s") << qint64(3723) << QStringLiteral("1:02:03") << QStringLiteral("1시간 2분");
        QTest::newRow("2 days 5 h") << qint64(2 * 86400 + 5 * 3600 + 7) << QStringLiteral("53:00:07")
                                    << QStringLiteral("2일 5시간");
        QTest::newRow("in the future") << qint64(-30) << QStringLiteral("0:00") << QStringLiteral("0초");
    }
    void times()
    {
        QFETCH(qint64, seconds);
        QFETCH(QString, timer);
        QFETCH(QString, age);
        QCOMPARE(DevicesModel::timerText(seconds), timer);
        // relativeAge receives both the past instant and now explicitly, so the result never
        // depends on the wall clock.
        const QDateTime now = QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        QCOMPARE(DevicesModel::relativeAge(now.addSecs(-seconds), now), age);
    }

    // The line under "연결된 기기 없음": why no link is possible comes before what the link is doing.
    void headerDetail_data()
    {
        QTest::addColumn<BleCentralState>("state");
        QTest::addColumn<std::optional<BleUnavailableCause>>("cause");
        QTest::addColumn<bool>("autoReconnect");
        QTest::addColumn<QString>("detail");
        // An empty cause means the detail follows from the central state alone.
        const std::optional<BleUnavailableCause> byState;
        QTest::newRow("scanning") << BleCentralState::PoweredOn << byState << true
                                  << QStringLiteral("VER32-Iviziz를 찾는 중이에요…");
        QTest::newRow("waiting for the user")
            << BleCentralState::PoweredOn << byState << false << QStringLiteral("‘연결하기’를 눌러 다시 찾아보세요");
        QTest::newRow("adapter off") << BleCentralState::PoweredOff << byState << true
                                     << QStringLiteral("블루투스가 꺼져 있어요");
        QTest::newRow("no adapter") << BleCentralState::Unsupported << byState << true
                                    << QStringLiteral("블루투스 어댑터를 찾을 수 없어요");
        // An explicit cause replaces the generic no-adapter text for the same Unsupported state.
        QTest::newRow("no bluetoothd") << BleCentralState::Unsupported
                                       << std::optional<BleUnavailableCause>(BleUnavailableCause::serviceNotRunning)
                                       << true << QStringLiteral("블루투스 서비스(bluetoothd)가 실행 중이 아니에요");
        // An Unknown state expects the same hint as powered-on with automatic reconnect turned
        // off.
        QTest::newRow("not known yet") << BleCentralState::Unknown << byState << true
                                       << QStringLiteral("‘연결하기’를 눌러 다시 찾아보세요");
    }
    void headerDetail()
    {
        QFETCH(BleCentralState, state);
        QFETCH(std::optional<BleUnavailableCause>, cause);
        QFETCH(bool, autoReconnect);
        QFETCH(QString, detail);
        KeypadLinkFixture link(state);
        // The setting, the cause below and the fixture's state are all in place before start() is
        // called.
        link.defaults().setBool(QStringLiteral("BLEManager.autoReconnect"), autoReconnect);
        if (cause)
            link.central.setUnavailableCause(*cause);
        DevicesModel model;
        model.setBle(&link.start());
        QCOMPARE(model.headerDetail(), detail);
        // The three states stay as they were.
        QCOMPARE(link.ble->connectionState(), detail.startsWith(QStringLiteral("VER32"))
                                                  ? ConnectionState::Scanning
                                                  : ConnectionState::Disconnected);
    }

    // A change in the central's power state must reach both the manager's unavailable reason and
    // the model's header, and the model must emit changed for it.
    void causeFollowsTheCentral()
    {
        KeypadLinkFixture link;
        DevicesModel model;
        model.setBle(&link.start());
        QSignalSpy changed(&model, &DevicesModel::changed);
        link.central.setState(BleCentralState::PoweredOff);
        QCOMPARE(link.ble->unavailableReason(), QStringLiteral("블루투스가 꺼져 있어요"));
        QCOMPARE(model.headerDetail(), QStringLiteral("블루투스가 꺼져 있어요"));
        // At least one changed signal is required, not an exact count.
        QVERIFY(changed.count() > 0);
        link.central.setState(BleCentralState::PoweredOn);
        QVERIFY(link.ble->unavailableReason().isEmpty());
        QCOMPARE(model.headerDetail(), QStringLiteral("VER32-Iviziz를 찾는 중이에요…"));
    }

    // Builds a history of two keypads. A is connected by scan at 12:00, then disconnected by the
    // user and dropped. B is discovered and connected after the clock moves to 12:30, and answers
    // an RSSI request with -70.
    void connectedKeypadRows()
    {
        KeypadLinkFixture link;
        link.clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC));
        BLEManager& ble = link.start();
        link.connectByScan(keypadA);
        ble.disconnectKeypad();
        link.central.dropConnection(keypadA);
        link.clock.set(QDateTime(QDate(2026, 3, 1), QTime(12, 30), Qt::UTC));
        ble.reconnect();
        link.central.discover(keypadB, BLEManager::advertisedName(), BLEManager::advertisedName());
        ble.connectNew(keypadB);
        link.central.completeConnection(keypadB);
        link.central.answerRssi(keypadB, -70);

        DevicesModel model;
        // The model's clock reads 12:35:10. A, last seen at 12:00, therefore reads as 35 min 10 s
        // ago, and B, connected since 12:30, shows a connected time of 5:10.
        model.setNow([] { return QDateTime(QDate(2026, 3, 1), QTime(12, 35, 10), Qt::UTC); });
        model.setBle(&ble);
        QCOMPARE(model.remembered().size(), 2);
        QCOMPARE(rowOf(model, keypadA).value(QStringLiteral("connected")).toBool(), false);
        QCOMPARE(rowOf(model, keypadB).value(QStringLiteral("connected")).toBool(), true);
        QCOMPARE(model.lastSeenLine(rowOf(model, keypadA).value(QStringLiteral("lastSeen")).toDateTime()),
                 QStringLiteral("마지막 연결 35분 10초 전"));
        QCOMPARE(model.connectedFor(), QStringLiteral("5:10"));
        QCOMPARE(model.deviceIdText(), QStringLiteral("11111111-2222-4333-8444-555555555555"));
        QCOMPARE(model.signalText(), QStringLiteral("-70 dBm"));
        // -70 dBm lies in the -67 to -79 band, hence two bars.
        QCOMPARE(model.signalLevel(), 2);
        // Only the cause after the separator is compared; the text before it is not checked.
        QVERIFY(model.lastDisconnectText().endsWith(QStringLiteral(" · 기기가 연결을 끊었어요")));

        // The connected keypad cannot be forgotten; another one can.
        QSignalSpy rows(&model, &DevicesModel::rememberedChanged);
        // Forgetting the connected keypad B keeps its row. Forgetting A removes it, and across
        // both calls rememberedChanged fires exactly once.
        ble.forget(keypadB);
        QVERIFY(!rowOf(model, keypadB).isEmpty());
        ble.forget(keypadA);
        QVERIFY(rowOf(model, keypadA).isEmpty());
        QCOMPARE(model.remembered().size(), 1);
        QCOMPARE(rows.count(), 1);
    }

    // A new name is trimmed of surrounding whitespace. A name made only of whitespace clears the
    // custom name, so both the row and the connected device fall back to the advertised name.
    void renameToBlankShowsTheAdvertisedName()
    {
        KeypadLinkFixture link;
        link.central.addPeripheral(keypadA, QStringLiteral("VER32-Iviziz"));
        BLEManager& ble = link.start();
        link.connectByScan(keypadA);
        DevicesModel model;
        model.setBle(&ble);
        ble.rename(keypadA, QStringLiteral("  내 키패드 \n"));
        QCOMPARE(rowOf(model, keypadA).value(QStringLiteral("displayName")).toString(), QStringLiteral("내 키패드"));
        ble.rename(keypadA, QStringLiteral(" \t "));
        QCOMPARE(rowOf(model, keypadA).value(QStringLiteral("displayName")).toString(), QStringLiteral("VER32-Iviziz"));
        QCOMPARE(ble.connectedDevice()->displayName(), QStringLiteral("VER32-Iviziz"));
    }

    // Before any connection the press count is zero, the last disconnection reads none, and the
    // link-dependent fields show a dash. Two notifications count as two presses, and a linkLost
    // drop sets the out-of-range cause and clears the connected time again.
    void countsAndTheLastDisconnection()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        DevicesModel model;
        model.setBle(&ble);
        QCOMPARE(model.pressesText(), QStringLiteral("0회"));
        QCOMPARE(model.lastDisconnectText(), QStringLiteral("없음"));
        QCOMPARE(model.connectedFor(), QStringLiteral("–"));
        QCOMPARE(model.deviceIdText(), QStringLiteral("–"));
        QCOMPARE(model.signalText(), QStringLiteral("–"));
        link.connectByScan(keypadB);
        link.central.notify(keypadB, "3");
        link.central.notify(keypadB, "3");
        QCOMPARE(model.pressesText(), QStringLiteral("2회"));
        link.central.dropConnection(keypadB, BleError::linkLost);
        QVERIFY(model.lastDisconnectText().endsWith(QStringLiteral(" · 기기가 범위를 벗어났어요")));
        QCOMPARE(model.connectedFor(), QStringLiteral("–"));
    }
};

QTEST_GUILESS_MAIN(TestDevicesModel)
#include "tst_DevicesModel.moc"
