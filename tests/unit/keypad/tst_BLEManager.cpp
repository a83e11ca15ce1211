/*
 * Drives the keypad link through a simulated Bluetooth central, wake source, clock and settings
 * held by KeypadLinkFixture, and checks what BLEManager asks the central for and what it reports.
 * Control starts in the fake central: tests emit discoveries, connection results, notifications
 * and drops. They then read the requests the manager made (retrieve, connect, cancel, scan,
 * service and characteristic discovery, notification enabling, signal reads) from the fake's
 * records. Remembered keypads are kept in the BLEManager.knownDevices setting as JSON. They decide
 * whether a direct connection is requested at start, and whether a discovered keypad connects by
 * itself or is only offered to the user. The Timing given to start() sets the watchdog period, the
 * wake delay and the signal-poll period, in that order, so that timer-driven behaviour shows up
 * within the test timeout.
 */
#include "KeypadLinkFixture.h"
#include "TestTimeouts.h"

#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryFile>
#include <QTest>

#include <cstdio>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Fixed ids, so data rows and remembered-device JSON can name the same keypads; A is the one
// rememberKeypadA stores.
const QUuid keypadA(QStringLiteral("8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9"));
const QUuid keypadB(QStringLiteral("11111111-2222-4333-8444-555555555555"));

/// Remembers keypad A in the settings and makes the platform know it.
void rememberKeypadA(KeypadLinkFixture& link)
{
    // This is the JSON the manager reads at start; its id string must match keypadA.
    link.defaults().setData(QStringLiteral("BLEManager.knownDevices"),
                            R"([{"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz",)"
                            R"("lastSeen":700000000}])");
    // Without this the platform knows no peripheral for the remembered id, and no direct
    // connection is requested, as trustedDiscovery shows.
    link.central.addPeripheral(keypadA, BLEManager::advertisedName());
}

/// Runs `work` with the process's standard output going to a temporary file and returns what was written.
template <typename Work> QByteArray standardOutputOf(Work work)
{
    QTemporaryFile file;
    if (!file.open())
        return "(no temporary file)";
    // Flushing before and after the swap keeps buffered output on the right side of it: earlier
    // text goes to the real stdout, and text written during work goes to the file.
    std::fflush(stdout);
    // A duplicate of the real stdout descriptor, used afterwards to put stdout back.
    const int saved = ::dup(STDOUT_FILENO);
    ::dup2(file.handle(), STDOUT_FILENO);
    work();
    std::fflush(stdout);
    ::dup2(saved, STDOUT_FILENO);
    ::close(saved);
    // The writes through the shared descriptor left the file position at the end, so it is rewound
    // before reading.
    file.seek(0);
    return file.readAll();
}

} // namespace

class TestBLEManager : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // lastDisconnect formats its time in local time, while tests set the clock in UTC; forcing UTC
    // makes the expected clock times match.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void keypadIdentity()
    {
        QCOMPARE(BLEManager::advertisedName(), QStringLiteral("VER32-Iviziz"));
        QCOMPARE(BLEManager::serviceUuid(), QUuid(QStringLiteral("6E400001-B5A3-F393-E0A9-E50E24DCCA9E")));
        QCOMPARE(BLEManager::notifyCharacteristicUuid(), QUuid(QStringLiteral("6E400003-B5A3-F393-E0A9-E50E24DCCA9E")));
    }

    void startScansAndConnectsToRememberedKeypad()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        // Constructed by hand instead of through link.start(), so the state before the first
        // event-loop turn can be checked.
        link.ble = std::make_unique<BLEManager>(link.central, link.wake, link.defaults(), link.clock,
                                                KeypadLinkFixture::quietTiming());
        // The central's state is taken up one event-loop turn after construction.
        QCOMPARE(link.ble->connectionState(), ConnectionState::Disconnected);
        QVERIFY(link.central.scannedServices().isEmpty());
        QCoreApplication::processEvents();

        BLEManager& ble = *link.ble;
        // One turn later the manager asks the platform for the remembered keypad, requests a
        // direct connection to it, and scans for the keypad service, all in the same turn.
        QCOMPARE(link.central.retrieveRequests(), QList<QList<QUuid>>{{keypadA}});
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        QCOMPARE(link.central.scannedServices(), QList<QUuid>{BLEManager::serviceUuid()});
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);

        // Advancing the clock shows that connectedSince and lastSeen take the time of the
        // connection, not the time of start.
        link.clock.advance(60);
        // The keypad now reports a different name, and the remembered originalName is updated to
        // it.
        link.central.addPeripheral(keypadA, QStringLiteral("Keypad v2"));
        link.central.completeConnection(keypadA);
        QCOMPARE(ble.connectionState(), ConnectionState::Connected);
        QCOMPARE(ble.connectedDeviceID(), keypadA);
        QCOMPARE(ble.connectedSince(), link.clock.now());
        // Connecting stops the scan, reads the signal strength once, and starts a service
        // discovery limited to the keypad service.
        QVERIFY(!link.central.isScanning());
        QCOMPARE(link.central.rssiReadCount(), 1);
        QCOMPARE(link.central.serviceDiscoveries().size(), 1);
        QCOMPARE(link.central.serviceDiscoveries().first().uuids, QList<QUuid>{BLEManager::serviceUuid()});
        QCOMPARE(ble.knownDevices().size(), 1);
        QCOMPARE(ble.knownDevices().first().lastSeen, link.clock.now());
        QCOMPARE(ble.knownDevices().first().originalName, QStringLiteral("Keypad v2"));
        QCOMPARE(ble.connectedDevice()->id, keypadA);

        // Only the keypad's service and characteristic are followed; reports with an error stop the chain.
        const BleService otherService{QStringLiteral("/s1"), QUuid::createUuid()};
        const BleCharacteristic otherCharacteristic{QStringLiteral("/s1/c1"), QUuid::createUuid()};
        // An error report is ignored even though it lists the keypad service.
        Q_EMIT link.central.servicesDiscovered(keypadA, {FakeBleCentral::keypadService()}, BleError::failed);
        QVERIFY(link.central.characteristicDiscoveries().isEmpty());
        Q_EMIT link.central.servicesDiscovered(keypadA, {otherService, FakeBleCentral::keypadService()},
                                               BleError::none);
        // From the valid report only the keypad service is followed, and its characteristic
        // discovery is limited to the notify characteristic.
        QCOMPARE(link.central.characteristicDiscoveries().size(), 1);
        QCOMPARE(link.central.characteristicDiscoveries().first().uuids,
                 QList<QUuid>{BLEManager::notifyCharacteristicUuid()});
        const QList<BleCharacteristic> characteristics{otherCharacteristic, FakeBleCentral::keypadCharacteristic()};
        Q_EMIT link.central.characteristicsDiscovered(keypadA, FakeBleCentral::keypadService(), characteristics,
                                                      BleError::failed);
        QVERIFY(link.central.enabledNotifications().isEmpty());
        Q_EMIT link.central.characteristicsDiscovered(keypadA, FakeBleCentral::keypadService(), characteristics,
                                                      BleError::none);
        // Notifications are enabled once, and only on the keypad's characteristic.
        QCOMPARE(link.central.enabledNotifications().size(), 1);
        QCOMPARE(link.central.enabledNotifications().first().uuid, BLEManager::notifyCharacteristicUuid());
    }

    void discoveryAcceptance_data()
    {
        QTest::addColumn<QString>("advertisedName");
        QTest::addColumn<QString>("peripheralName");
        QTest::addColumn<bool>("accepted");
        const QString keypad = BLEManager::advertisedName();
        QTest::newRow("advertised name") << keypad << QString() << true;
        QTest::newRow("peripheral name when nothing advertised") << QString() << keypad << true;
        // Either name matching is enough, so a keypad peripheral name is accepted even when
        // something else is advertised.
        QTest::newRow("other advertised name, keypad peripheral name") << QStringLiteral("UART") << keypad << true;
        // Matching is exact: a difference in letter case is refused, and so is a trailing space in
        // the next row.
        QTest::newRow("other letter case") << QStringLiteral("ver32-iviziz") << QStringLiteral("VER32-IVIZIZ") << false;
        QTest::newRow("trailing space") << QStringLiteral("VER32-Iviziz ") << QString() << false;
        QTest::newRow("advertised other name hides nothing")
            << QStringLiteral("UART") << QStringLiteral("Pad") << false;
        QTest::newRow("no names") << QString() << QString() << false;
    }

    void discoveryAcceptance()
    {
        QFETCH(QString, advertisedName);
        QFETCH(QString, peripheralName);
        QFETCH(bool, accepted);
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        QVERIFY(link.central.isScanning());

        // Nothing is remembered, so acceptance alone decides whether keypad B is connected.
        link.central.discover(keypadB, advertisedName, peripheralName);
        // An accepted keypad is connected at once and the scan stops; a refused one leaves the
        // scan running.
        QCOMPARE(link.central.connectRequests(), accepted ? QList<QUuid>{keypadB} : QList<QUuid>{});
        QCOMPARE(link.central.isScanning(), !accepted);
        // The state stays Scanning until the connection completes.
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
    }

    void notificationsBecomeKeyEvents()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        link.connectByScan(keypadB);
        // Maps raw key 5 to position 9; an unmapped key such as 7 comes out unchanged, as
        // keyPressed shows below.
        ble.assign(5, 9);
        QSignalSpy events(&ble, &BLEManager::lastKeyEventChanged);
        QSignalSpy presses(&ble, &BLEManager::totalPressesChanged);
        QSignalSpy pressed(&ble, &BLEManager::keyPressed);

        // Ignored: invalid payloads, a missing value and an update that carries an error.
        link.central.notify(keypadB, QByteArray("5x"));
        link.central.notify(keypadB, QByteArray("\x05"));
        link.central.notify(keypadB, QByteArray());
        // A valid value is still dropped when the update carries an error.
        link.central.notify(keypadB, QByteArray("5"), BleError::failed);
        QCOMPARE(ble.totalPresses(), 0);
        QVERIFY(!ble.lastKeyEvent());
        QCOMPARE(events.count(), 0);
        QCOMPARE(pressed.count(), 0);

        // Two equal presses are two events; the link itself prints nothing.
        KeyEvent first;
        KeyEvent second;
        // Standard output is captured so the test fails if the link prints key presses.
        const QByteArray printed = standardOutputOf([&] {
            link.central.notify(keypadB, QByteArray("5\n"));
            first = *ble.lastKeyEvent();
            // Whitespace around the digits is trimmed, like the trailing newline in the press
            // before.
            link.central.notify(keypadB, QByteArray(" 5 "));
            second = *ble.lastKeyEvent();
        });
        QCOMPARE(printed, QByteArray());
        QCOMPARE(events.count(), 2);
        // Each press also comes with its mapped position.
        QCOMPARE(pressed.count(), 2);
        // keyPressed carries the mapped position first, then the raw number: key 5 maps to 9.
        QCOMPARE(pressed.at(1), (QVariantList{qint64(9), qint64(5)}));
        link.central.notify(keypadB, QByteArray("7"));
        QCOMPARE(pressed.at(2), (QVariantList{qint64(7), qint64(7)}));
        QCOMPARE(ble.totalPresses(), 3);
        QCOMPARE(presses.count(), 3);
        QCOMPARE(first.rawNumber, 5);
        QCOMPARE(second.rawNumber, 5);
        QVERIFY(!first.id.isNull());
        // Each event gets its own id, so two equal presses can still be told apart.
        QVERIFY(first.id != second.id);
        QCOMPARE(ble.lastKeyEvent()->rawNumber, 7);
        // The meta-object property returns the same event as the getter.
        QCOMPARE(ble.property("lastKeyEvent").value<KeyEvent>(), *ble.lastKeyEvent());
    }

    void disconnectionIsReportedAndReconnects_data()
    {
        QTest::addColumn<BleError>("error");
        QTest::addColumn<QString>("reason");
        // Causes without a message of their own share this generic reason.
        const QString generic = QStringLiteral("기기가 연결을 끊었어요");
        QTest::newRow("peer ended it") << BleError::none << generic;
        QTest::newRow("Bluetooth service stopped") << BleError::serviceGone << generic;
        QTest::newRow("unknown device") << BleError::unknownDevice << generic;
        QTest::newRow("other failure") << BleError::failed << generic;
        QTest::newRow("out of range") << BleError::linkLost << QStringLiteral("기기가 범위를 벗어났어요");
        QTest::newRow("timed out") << BleError::timedOut << QStringLiteral("연결 시간이 초과됐어요");
        QTest::newRow("refused") << BleError::refused << QStringLiteral("기기가 연결을 거부했어요");
        QTest::newRow("Bluetooth off") << BleError::notPowered << QStringLiteral("블루투스가 꺼졌어요");
    }

    void disconnectionIsReportedAndReconnects()
    {
        QFETCH(BleError, error);
        QFETCH(QString, reason);
        KeypadLinkFixture link;
        rememberKeypadA(link);
        // The watchdog ticks with the signal poll's period, so its ticks show how long the poll had to fire.
        BLEManager& ble = link.start(BLEManager::Timing{20ms, 1h, 20ms});
        link.central.completeConnection(keypadA);
        // A press and a signal answer before the drop set up state that must survive the drop (the
        // press) or be cleared (the signal).
        link.central.notify(keypadA, "3");
        link.central.answerRssi(keypadA, -61);
        // rssi is optional: empty when unknown, as it is after the drop below.
        QCOMPARE(ble.rssi(), std::optional<int>(-61));
        // Records are cleared so the checks below see only requests made after the drop.
        link.central.clearRecords();

        // The clock is fixed so the formatted time in lastDisconnect is known.
        link.clock.set(QDateTime(QDate(2026, 3, 4), QTime(21, 5, 30), Qt::UTC));
        link.central.dropConnection(keypadA, error);
        // lastDisconnect is the local short time, a middle dot, then the reason.
        QCOMPARE(ble.lastDisconnect(),
                 QLocale::system().toString(QTime(21, 5, 30), QLocale::ShortFormat) + QStringLiteral(" · ") + reason);
        QVERIFY(ble.connectedDeviceID().isNull());
        QVERIFY(!ble.connectedSince().isValid());
        QVERIFY(!ble.rssi());
        QVERIFY(!ble.connectedDevice());
        // What the user saw last stays.
        QCOMPARE(ble.totalPresses(), 1);
        QCOMPARE(ble.lastKeyEvent()->rawNumber, 3);
        // Reconnection starts at once: direct request and scan.
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        QCOMPARE(link.central.scannedServices().size(), 1);
        // The signal poll ended with the connection: after three watchdog ticks (each asks the platform for
        // the remembered keypad) a running poll would have asked for the signal strength twice. A late answer
        // is stale.
        const auto watchdogTicks = [&] { return link.central.retrieveRequests().size() - 1; };
        QTRY_VERIFY_WITH_TIMEOUT(watchdogTicks() >= 3, testTimeout());
        QCOMPARE(link.central.rssiReadCount(), 0);
        link.central.answerRssi(keypadA, -40);
        // A signal answer that arrives for the dropped connection is ignored.
        QVERIFY(!ble.rssi());

        link.central.completeConnection(keypadA);
        QCOMPARE(ble.connectionState(), ConnectionState::Connected);
        // The first read happens on connecting, and the later ones show that the poll restarted
        // with the new connection.
        QTRY_VERIFY_WITH_TIMEOUT(link.central.rssiReadCount() >= 3, testTimeout());
    }

    void failedConnectionRetries_data()
    {
        QTest::addColumn<BleError>("error");
        QTest::addColumn<QString>("reason");
        // A failure with no known cause leaves lastDisconnect null, unlike a disconnection, which
        // always gets a reason.
        QTest::newRow("no known cause") << BleError::failed << QString();
        QTest::newRow("unknown device") << BleError::unknownDevice << QString();
        QTest::newRow("timed out") << BleError::timedOut << QStringLiteral("연결 시간이 초과됐어요");
        QTest::newRow("refused") << BleError::refused << QStringLiteral("기기가 연결을 거부했어요");
        QTest::newRow("out of range") << BleError::linkLost << QStringLiteral("기기가 범위를 벗어났어요");
        QTest::newRow("Bluetooth off") << BleError::notPowered << QStringLiteral("블루투스가 꺼졌어요");
    }

    void failedConnectionRetries()
    {
        QFETCH(BleError, error);
        QFETCH(QString, reason);
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        link.clock.set(QDateTime(QDate(2026, 3, 4), QTime(8, 15), Qt::UTC));
        // It carries the keypad's name and nothing is remembered, so a connection is requested
        // directly.
        link.central.discover(keypadB, BLEManager::advertisedName(), QString());
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadB});
        link.central.failConnection(keypadB, error);
        // A failure says why when its cause is known, and only then.
        if (reason.isNull())
            QVERIFY(ble.lastDisconnect().isNull());
        else
            QCOMPARE(ble.lastDisconnect(),
                     QLocale::system().toString(QTime(8, 15), QLocale::ShortFormat) + QStringLiteral(" · ") + reason);
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        // The scan stopped when keypad B was accepted; the failure starts a second one.
        QCOMPARE(link.central.scannedServices().size(), 2);
    }

    void failedDirectConnectionKeepsScanning()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        BLEManager& ble = link.start();
        QSignalSpy states(&ble, &BLEManager::connectionStateChanged);
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        QVERIFY(link.central.isScanning());

        // The direct request fails while the scan goes on: the link is still looking for the keypad, and
        // says so without a flicker through "disconnected".
        link.central.failConnection(keypadA, BleError::timedOut);
        QVERIFY(link.central.isScanning());
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        QCOMPARE(states.count(), 0);

        // Once no scan runs any more (the user stopped it), the end of the attempt shows the link disconnected.
        ble.disconnectKeypad();
        QVERIFY(!link.central.isScanning());
        link.central.failConnection(keypadA, BleError::failed);
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
    }

    void rememberedKeypadMakesOthersWait()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        BLEManager& ble = link.start();
        QSignalSpy found(&ble, &BLEManager::foundKeypadsChanged);
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});

        // Another device advertising the keypad's name is offered, never connected by itself.
        link.central.setHeard(keypadB, QStringLiteral("C4:7A:00:00:00:02"), -48);
        link.central.discover(keypadB, BLEManager::advertisedName(), BLEManager::advertisedName());
        // A keypad is remembered, so the other one is only listed in foundKeypads: no connection
        // is requested and the scan goes on.
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        QVERIFY(link.central.isScanning());
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        QCOMPARE(found.count(), 1);
        QCOMPARE(ble.foundKeypads(),
                 (QList<BLEManager::FoundKeypad>{{keypadB, QStringLiteral("C4:7A:00:00:00:02"), -48}}));
        // The published property is a list of maps with the keys id, address and signal.
        const QVariantList published = ble.property("foundKeypads").toList();
        QCOMPARE(published.size(), 1);
        const QVariantMap offered = published.first().toMap();
        QCOMPARE(offered.value(QStringLiteral("id")).value<QUuid>(), keypadB);
        QCOMPARE(offered.value(QStringLiteral("address")).toString(), QStringLiteral("C4:7A:00:00:00:02"));
        QCOMPARE(offered.value(QStringLiteral("signal")).toInt(), -48);
        // Heard again, it is not listed twice.
        link.central.discover(keypadB, BLEManager::advertisedName(), QString());
        QCOMPARE(ble.foundKeypads().size(), 1);

        // Only what was offered can be chosen.
        ble.connectNew(QUuid::createUuid());
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});

        // The user's choice connects it; the pending direct request gives way and its late report is ignored.
        ble.connectNew(keypadB);
        QCOMPARE(link.central.connectRequests(), (QList<QUuid>{keypadA, keypadB}));
        // Choosing keypad B cancels the pending direct request to A.
        QCOMPARE(link.central.cancelRequests(), QList<QUuid>{keypadA});
        link.central.failConnection(keypadA, BleError::timedOut);
        // The cancelled attempt's late failure leaves no disconnect message.
        QVERIFY(ble.lastDisconnect().isNull());
        link.central.completeConnection(keypadB);
        QCOMPARE(ble.connectionState(), ConnectionState::Connected);
        QCOMPARE(ble.connectedDeviceID(), keypadB);
        // Once B is connected, the offer list is emptied and B is appended to the known devices.
        QVERIFY(ble.foundKeypads().isEmpty());
        QCOMPARE(ble.knownDevices().size(), 2);
        QCOMPARE(ble.knownDevices().last().id, keypadB);

        // Now remembered (and the one added last), it is asked for by itself after a disconnection.
        link.central.clearRecords();
        link.central.dropConnection(keypadB);
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadB});
    }

    void trustedDiscovery_data()
    {
        QTest::addColumn<QByteArray>("remembered");
        QTest::addColumn<QUuid>("discovered");
        QTest::addColumn<bool>("connects");
        const QByteArray a = R"({"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz",)"
                             R"("lastSeen":700000000})";
        // A second remembered entry whose id is handled specially: when discovered it always
        // connects, and when it is the only one remembered it does not make others wait.
        const QByteArray virtualKeypad = R"({"id":"5A1D2C3B-0000-4000-8000-56455233325F",)"
                                         R"("originalName":"VER32-Iviziz","lastSeen":700000001})";
        QTest::newRow("nothing remembered: the first one found") << QByteArray("[]") << keypadB << true;
        QTest::newRow("only the virtual keypad remembered") << "[" + virtualKeypad + "]" << keypadB << true;
        // A real remembered keypad makes an unknown discovery wait, even when the special entry is
        // remembered too.
        QTest::newRow("another keypad remembered") << "[" + a + "," + virtualKeypad + "]" << keypadB << false;
        QTest::newRow("the remembered keypad") << "[" + a + "]" << keypadA << true;
        QTest::newRow("the virtual keypad always")
            << "[" + a + "]" << QUuid(QStringLiteral("5A1D2C3B-0000-4000-8000-56455233325F")) << true;
    }

    void trustedDiscovery()
    {
        QFETCH(QByteArray, remembered);
        QFETCH(QUuid, discovered);
        QFETCH(bool, connects);
        KeypadLinkFixture link;
        link.defaults().setData(QStringLiteral("BLEManager.knownDevices"), remembered);
        BLEManager& ble = link.start();
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{}); // the platform knows no remembered keypad
        link.central.discover(discovered, BLEManager::advertisedName(), QString());
        QCOMPARE(link.central.connectRequests(), connects ? QList<QUuid>{discovered} : QList<QUuid>{});
        // A keypad that connects by itself is not offered; one that has to wait is.
        QCOMPARE(ble.foundKeypads().isEmpty(), connects);
    }

    void autoReconnectSetting_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("expected");
        // With no file the setting is on, and a value that is not a Boolean also falls back to on.
        QTest::newRow("nothing stored") << QByteArray() << true;
        QTest::newRow("stored true") << QByteArray("[General]\nBLEManager.autoReconnect=true\n") << true;
        QTest::newRow("stored false") << QByteArray("[General]\nBLEManager.autoReconnect=false\n") << false;
        QTest::newRow("not a Boolean") << QByteArray("[General]\nBLEManager.autoReconnect=maybe\n") << true;
    }

    void autoReconnectSetting()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, expected);
        KeypadLinkFixture link;
        if (!file.isNull())
            link.settings.writeFile(file);
        BLEManager& ble = link.start();
        QCOMPARE(ble.autoReconnect(), expected);

        QSignalSpy changed(&ble, &BLEManager::autoReconnectChanged);
        ble.setAutoReconnect(!expected);
        QCOMPARE(changed.count(), 1);
        // A fresh reader is given the old value as its fallback, so this passes only if the new
        // value was written through to the file.
        QCOMPARE(link.settings.open()->boolValue(QStringLiteral("BLEManager.autoReconnect"), expected), !expected);
    }

    void autoReconnectOffWaitsForTheUser()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        // Set before start, so the manager reads it when it is constructed.
        link.defaults().setBool(QStringLiteral("BLEManager.autoReconnect"), false);
        BLEManager& ble = link.start();
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
        QVERIFY(link.central.scannedServices().isEmpty());
        QVERIFY(link.central.connectRequests().isEmpty());

        // "연결하기": the scan and the direct connection.
        ble.reconnect();
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        QCOMPARE(link.central.scannedServices().size(), 1);

        link.central.completeConnection(keypadA);
        link.central.clearRecords();
        link.central.dropConnection(keypadA);
        // With auto-reconnect off, a drop neither scans nor asks for the keypad again.
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
        QVERIFY(link.central.scannedServices().isEmpty());
        QVERIFY(link.central.connectRequests().isEmpty());
    }

    void manualDisconnectSurvivesWatchdogAndWake()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        // A 20ms watchdog and a 10ms wake delay, so both would act within the wait below; the
        // signal poll is pushed out to an hour.
        BLEManager& ble = link.start(BLEManager::Timing{20ms, 10ms, 1h});
        link.central.completeConnection(keypadA);

        ble.disconnectKeypad();
        QCOMPARE(link.central.cancelRequests(), QList<QUuid>{keypadA});
        QCOMPARE(ble.connectionState(), ConnectionState::Connected); // until the central reports it
        link.central.dropConnection(keypadA);
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
        // A disconnection the user asked for still records a reason line.
        QVERIFY(!ble.lastDisconnect().isNull());

        link.central.clearRecords();
        link.wake.wake();
        // Both restart triggers fire here: a wake and a power-on report.
        link.central.setState(BleCentralState::PoweredOn);
        // Nothing the link does while it holds back is visible, so there is no later event to wait for: let
        // the wake delay and several watchdog periods pass.
        QTest::qWait(120);
        // Neither the wake nor the watchdog restarted anything after the manual disconnection.
        QVERIFY(link.central.scannedServices().isEmpty());
        QVERIFY(link.central.connectRequests().isEmpty());
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
        // A discovery that was already on its way connects nothing either.
        link.central.discover(keypadB, BLEManager::advertisedName(), QString());
        QVERIFY(link.central.connectRequests().isEmpty());

        // Only an explicit reconnect lifts the hold, starting the scan and the direct request
        // again.
        ble.reconnect();
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
    }

    void disconnectWithoutPeripheralStopsAtOnce()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        // No peripheral is pending, so there is nothing to cancel and the state drops to
        // Disconnected at once, unlike the connected case.
        ble.disconnectKeypad();
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
        QVERIFY(!link.central.isScanning());
        QVERIFY(link.central.cancelRequests().isEmpty());
    }

    void reconnectWhileConnectedDropsAndReconnects()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        BLEManager& ble = link.start();
        link.central.completeConnection(keypadA);
        link.central.clearRecords();

        ble.reconnect();
        // A reconnect while connected cancels first and waits: there is no scan until the drop is
        // reported.
        QCOMPARE(link.central.cancelRequests(), QList<QUuid>{keypadA});
        QVERIFY(link.central.scannedServices().isEmpty());
        link.central.dropConnection(keypadA);
        // The drop then triggers the direct request again.
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        link.central.completeConnection(keypadA);
        QCOMPARE(ble.connectionState(), ConnectionState::Connected);
    }

    void watchdogAndWakeRetry_data()
    {
        QTest::addColumn<bool>("byWake");
        QTest::newRow("watchdog") << false;
        QTest::newRow("wake") << true;
    }

    void watchdogAndWakeRetry()
    {
        QFETCH(bool, byWake);
        // The central comes up powered on without reporting it; only the timers can notice.
        KeypadLinkFixture link(BleCentralState::Unknown);
        // Only the timer under test is short; the other two are set to an hour so they cannot
        // start the scan.
        BLEManager& ble = link.start(byWake ? BLEManager::Timing{1h, 30ms, 1h} : BLEManager::Timing{30ms, 1h, 1h});
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
        link.central.setState(BleCentralState::PoweredOn, false);
        if (byWake) {
            link.wake.wake();
            QVERIFY(link.central.scannedServices().isEmpty()); // the wake is followed after a delay
        }
        // The timer notices the powered-on central and starts the scan, and the state follows to
        // Scanning.
        QTRY_COMPARE_WITH_TIMEOUT(link.central.scannedServices().size(), 1, testTimeout());
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
    }

    void powerOffAndOn()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        BLEManager& ble = link.start();
        link.central.failConnection(keypadA); // the keypad is away; only the scan runs
        link.central.clearRecords();

        link.central.setState(BleCentralState::PoweredOff);
        // Powering off drops to Disconnected without cancelling or requesting anything.
        QCOMPARE(ble.connectionState(), ConnectionState::Disconnected);
        QVERIFY(link.central.connectRequests().isEmpty());
        QVERIFY(link.central.cancelRequests().isEmpty());

        // Powering back on restarts both the direct request and the scan.
        link.central.setState(BleCentralState::PoweredOn);
        QCOMPARE(ble.connectionState(), ConnectionState::Scanning);
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        QCOMPARE(link.central.scannedServices().size(), 1);
    }

    void directConnectionAndScanRace()
    {
        KeypadLinkFixture link;
        rememberKeypadA(link);
        // The scan finds another remembered keypad and connects it first; the direct request's late outcome,
        // success or failure, must not disturb the connection that won.
        link.defaults().setData(QStringLiteral("BLEManager.knownDevices"),
                                R"([{"id":"11111111-2222-4333-8444-555555555555","originalName":"VER32-Iviziz",)"
                                R"("lastSeen":600000000},)"
                                R"({"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz",)"
                                R"("lastSeen":700000000}])");
        // Only keypad A is known to the platform, so the direct request goes to A, and B can only
        // be reached through the scan.
        BLEManager& ble = link.start();
        QCOMPARE(link.central.connectRequests(), QList<QUuid>{keypadA});
        // B is remembered, so its discovery connects by itself even though a request to A is
        // pending.
        link.central.discover(keypadB, BLEManager::advertisedName(), QString());
        link.central.completeConnection(keypadB);
        link.central.completeConnection(keypadA);
        // A's late success is cancelled at once, because B already holds the connection.
        QCOMPARE(link.central.cancelRequests(), QList<QUuid>{keypadA});
        link.central.failConnection(keypadA);
        link.central.dropConnection(keypadA);
        QCOMPARE(ble.connectionState(), ConnectionState::Connected);
        QVERIFY(ble.lastDisconnect().isNull());
        QCOMPARE(ble.connectedDeviceID(), keypadB);
        QCOMPARE(ble.knownDevices().size(), 2);
        // B's entry stays first in the list, and its lastSeen becomes the time of the connection.
        QCOMPARE(ble.knownDevices().first().id, keypadB);
        QCOMPARE(ble.knownDevices().first().lastSeen, link.clock.now());
    }
};

QTEST_GUILESS_MAIN(TestBLEManager)
#include "tst_BLEManager.moc"
