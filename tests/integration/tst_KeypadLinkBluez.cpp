// The keypad link end to end on Linux: BLEManager over BluezCentral and LogindWakeMonitor, against the mock
// bluetoothd and logind on a private system bus.
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "core/Clock.h"
#include "keypad/BLEManager.h"
#include "platform/KeypadIdentity.h"
#include "platform/linux/bluez/BluezAddress.h"
#include "platform/linux/bluez/BluezCentral.h"
#include "platform/linux/logind/LogindWakeMonitor.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <memory>

using namespace std::chrono_literals;

namespace {

const QString kName = KeypadIdentity::advertisedName();
const QString kAddress = QStringLiteral("C0:FF:EE:00:00:01");
// The identifier that BluezCentral and BLEManager use for the device at kAddress;
// connectedDeviceID, knownDevices and peripheralState are all compared against it.
const QUuid kKeypad = BluezAddress::identifierFor(kAddress);
// The exact entry the mock's call log holds once notifications are enabled on the keypad's notify
// characteristic; waitNotifying and pressAndRead only send presses after they see it.
const QString kStartNotify =
    QStringLiteral("StartNotify ") + KeypadIdentity::notifyCharacteristicUuid().toString(QUuid::WithoutBraces);

// Builds the AddDevice map for the mock. The address is always set to kAddress, overriding any
// caller value, and the name defaults to kName unless the caller gives one. For example,
// keypad({{"uuids", false}}) yields address kAddress, name kName and uuids false. Rows that need
// no name at all build their map directly instead.
QVariantMap keypad(QVariantMap options = {})
{
    options.insert(QStringLiteral("address"), kAddress);
    if (!options.contains(QStringLiteral("name")))
        options.insert(QStringLiteral("name"), kName);
    return options;
}

} // namespace

// init builds a fresh private bus, the two mocks and the settings for each test, but starts
// neither mock. Each test starts what it needs, then calls startLink.
class TestKeypadLinkBluez : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateSystemBus> m_bus;
    // The connection used to drive the mocks. It is constructed from an empty name until init
    // connects it to the private bus.
    QDBusConnection m_control{QString()};
    std::unique_ptr<HarnessProcess> m_bluetoothd;
    std::unique_ptr<HarnessProcess> m_logind;
    std::unique_ptr<TestSettings> m_settings;
    std::unique_ptr<UserDefaults> m_defaults;
    SystemClock m_clock;
    std::unique_ptr<BluezCentral> m_central;
    std::unique_ptr<LogindWakeMonitor> m_wake;
    std::unique_ptr<BLEManager> m_link;

    // Passed to BluezCentral as its connect time-out. hangingConnectFailsAndIsRetried allows this
    // bound plus slack for the abandoned attempt's Disconnect.
    static constexpr int kConnectBoundMs = 700;
    // Tests that expect nothing to happen wait one or two of these periods plus 100 ms. The frozen
    // test counts 300 / 20 = 15 timer ticks per period.
    static constexpr int kWatchdogMs = 300;
    static constexpr int kWakeDelayMs = 50;

    // Builds the central and the wake monitor before the link, because BLEManager is handed
    // references to them and to m_defaults and m_clock. cleanup destroys the link first for the
    // same reason.
    void startLink()
    {
        QDBusConnection bus = m_bus->connect();
        BluezCentral::Timeouts timeouts;
        // The 1500 ms call time-out is also the gap limit in
        // frozenBluetoothdDoesNotStallTheEventLoop, so one call blocking the loop for its full
        // time-out would fail that check.
        timeouts.callMs = 1500;
        timeouts.connectMs = kConnectBoundMs;
        timeouts.minConnectFailureMs = 100;
        timeouts.rereadMs = 200;
        m_central = std::make_unique<BluezCentral>(bus, timeouts);
        m_wake = std::make_unique<LogindWakeMonitor>(bus, 1500);
        BLEManager::Timing timing;
        timing.watchdogPeriod = std::chrono::milliseconds(kWatchdogMs);
        timing.wakeDelay = std::chrono::milliseconds(kWakeDelayMs);
        timing.rssiPollPeriod = 100ms;
        m_link = std::make_unique<BLEManager>(*m_central, *m_wake, *m_defaults, m_clock, timing);
    }

    /// Remembers the keypad as the device registry stores it.
    void rememberKeypad()
    {
        // The id is written uppercase and without braces. Tests call this before startLink.
        const QByteArray stored = "[{\"id\":\"" + kKeypad.toString(QUuid::WithoutBraces).toUpper().toLatin1() +
                                  "\",\"originalName\":\"" + kName.toUtf8() + "\",\"lastSeen\":700000000}]";
        // Stored as raw data under the key BLEManager reads its known devices from, in this test's
        // own settings.
        m_defaults->setData(QString::fromLatin1(BLEManager::knownDevicesKey), stored);
    }

    // Reads the mock's call log through its Calls control method. If the reply carries no
    // arguments, value(0) yields an empty list, so checks on it read as "not called".
    QStringList calls() { return m_bluetoothd->control("Calls").arguments().value(0).toStringList(); }

    // Polls connectionState through the event loop. hangingConnectFailsAndIsRetried passes a
    // longer bound because a hanging attempt may still be running.
    bool waitConnected(int timeoutMs = 5000)
    {
        return QTest::qWaitFor([&] { return m_link->connectionState() == ConnectionState::Connected; }, timeoutMs);
    }

    /// Waits until the keypad's notifications are on.
    bool waitNotifying()
    {
        return QTest::qWaitFor([&] { return calls().contains(kStartNotify); }, testTimeout());
    }

    // Has the mock send a notification carrying the raw payload from kAddress. True only means the
    // mock accepted the command, not that the link counted a press.
    bool press(const QByteArray& payload) { return m_bluetoothd->check("Notify", {kAddress, payload}); }

private Q_SLOTS:
    // Each test gets its own private system bus. The mocks are created but not started, so a test
    // can begin without bluetoothd or logind.
    void init()
    {
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_control = m_bus->connect();
        m_bluetoothd = std::make_unique<HarnessProcess>("mock_bluetoothd.py", "org.bluez", m_control);
        m_logind = std::make_unique<HarnessProcess>("mock_logind.py", "org.freedesktop.login1", m_control);
        m_settings = std::make_unique<TestSettings>();
        m_defaults = m_settings->open();
    }

    // The link goes first, since it holds references to the central, wake monitor, defaults and
    // clock. The mocks and the control connection go before the bus they live on, and the defaults
    // go before the settings that opened them.
    void cleanup()
    {
        m_link.reset();
        m_wake.reset();
        m_central.reset();
        m_logind.reset();
        m_bluetoothd.reset();
        // Swapping in a connection with an empty name drops this object's handle to the private
        // bus before the bus is reset.
        m_control = QDBusConnection(QString());
        m_bus.reset();
        m_defaults.reset();
        m_settings.reset();
    }

    // The rows show the rules: the name match is case-sensitive, and the peripheral name (alias)
    // is used when the advertised name does not match. When an advertised name exists, it is what
    // gets recorded: the "Keys" row records "Keys" even though the alias matched.
    void acceptsByAdvertisedOrPeripheralName_data()
    {
        QTest::addColumn<QVariantMap>("device");
        QTest::addColumn<QString>("recordedName"); // empty: not accepted
        QTest::newRow("advertised name") << keypad() << kName;
        QTest::newRow("advertised name, no UUIDs yet") << keypad({{"uuids", false}}) << kName;
        QTest::newRow("other advertised name, peripheral name")
            << keypad({{"name", "Keys"}, {"alias", kName}}) << "Keys";
        // Built without keypad(), so the map has no advertised name at all, only the alias.
        QTest::newRow("peripheral name only") << QVariantMap{{"address", kAddress}, {"alias", kName}} << kName;
        QTest::newRow("other letter case") << keypad({{"name", "ver32-iviziz"}}) << QString();
        QTest::newRow("peripheral name in other letter case")
            << QVariantMap{{"address", kAddress}, {"alias", "VER32-IVIZIZ"}} << QString();
        QTest::newRow("no name") << QVariantMap{{"address", kAddress}} << QString();
    }
    // Rejection cannot be shown by waiting for nothing. Instead, once discovery is running, a
    // correctly named second device is added, and the test checks that the link connects to that
    // one while the rejected device never got a Connect call.
    void acceptsByAdvertisedOrPeripheralName()
    {
        QFETCH(QVariantMap, device);
        QFETCH(QString, recordedName);
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {device}));
        startLink();
        if (recordedName.isEmpty()) {
            // Waiting for discovery means the rejected device has already been seen before the
            // second device appears.
            QTRY_VERIFY_WITH_TIMEOUT(calls().contains("StartDiscovery"), testTimeout(3000));
            // The device was seen when discovery started. A keypad that comes into range after it is taken,
            // so by then the first one had its chance and was passed over.
            const QString sentinel = QStringLiteral("C0:FF:EE:00:00:02");
            QVERIFY(m_bluetoothd->check("AddDevice", {QVariantMap{{"address", sentinel}, {"name", kName}}}));
            QVERIFY(waitConnected());
            QCOMPARE(m_link->connectedDeviceID(), BluezAddress::identifierFor(sentinel));
            QVERIFY(!calls().contains("Connect " + kAddress));
            // One known device: only the second device was remembered, not the rejected one.
            QCOMPARE(m_link->knownDevices().size(), 1);
            return;
        }
        QVERIFY(waitConnected());
        QCOMPARE(m_link->connectedDeviceID(), kKeypad);
        QCOMPARE(m_link->knownDevices().size(), 1);
        QCOMPARE(m_link->knownDevices().first().id, kKeypad);
        QCOMPARE(m_link->knownDevices().first().originalName, recordedName);
    }

    void connectsOnceBluetoothAppears_data()
    {
        QTest::addColumn<bool>("bluetoothdAtStart");
        QTest::newRow("no bluetoothd") << false;
        QTest::newRow("no adapter") << true;
    }
    // Two ways Bluetooth can be missing: no bluetoothd on the bus, or bluetoothd without an
    // adapter. The central reports both as Unsupported.
    void connectsOnceBluetoothAppears()
    {
        QFETCH(bool, bluetoothdAtStart);
        if (bluetoothdAtStart)
            QVERIFY(m_bluetoothd->start({"--no-adapter"}));
        startLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::Unsupported, 3000);
        // Without Bluetooth the watchdog finds nothing to do and shows nothing: no event to wait for, so
        // a watchdog period is let pass.
        QTest::qWait(kWatchdogMs + 100);
        QCOMPARE(m_link->connectionState(), ConnectionState::Disconnected);
        QVERIFY(!m_central->isScanning());
        // Bluetooth becomes available to match the starting case: the adapter appears on the
        // running daemon, or the daemon starts.
        if (bluetoothdAtStart)
            QVERIFY(m_bluetoothd->check("SetAdapterPresent", {true}));
        else
            QVERIFY(m_bluetoothd->start());
        // Added only after Bluetooth is available, so the link has to start discovery by itself,
        // without startLink being called again.
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        QVERIFY(waitConnected());
    }

    void keyPresses()
    {
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        startLink();
        QVERIFY(waitConnected());
        QVERIFY(waitNotifying());
        QSignalSpy events(m_link.get(), &BLEManager::lastKeyEventChanged);

        // Valid payloads among invalid ones; two equal ones are two presses.
        const QList<QByteArray> payloads = {"5", "5", " 12\n", "x", "", "0x05", QByteArray(1, '\x05'), "-1", "1.5"};
        for (const QByteArray& payload : payloads)
            QVERIFY(press(payload));
        QVERIFY(press("+3"));
        // Waits for the count to reach 5. Since "+3" was sent last, the last event must then read
        // 3, and the spy must hold one lastKeyEventChanged per counted press.
        QTRY_COMPARE_WITH_TIMEOUT(m_link->totalPresses(), 5, testTimeout(3000));
        QCOMPARE(m_link->lastKeyEvent()->rawNumber, 3);
        QCOMPARE(events.size(), 5);
        // A last press shows that nothing else came in between.
        QVERIFY(press("7"));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->lastKeyEvent()->rawNumber, 7, testTimeout(3000));
        QCOMPARE(m_link->totalPresses(), 6);
        QCOMPARE(events.size(), 6);
    }

    void droppedLinkReconnects_data()
    {
        // Each row gives the reason the mock reports and the text lastDisconnect must end with
        // after " · ".
        QTest::addColumn<QString>("reason"); // empty: BlueZ gives none (before 5.64)
        QTest::addColumn<QString>("shown");
        QTest::newRow("no reason") << QString() << QStringLiteral("기기가 연결을 끊었어요");
        QTest::newRow("ended by the keypad") << "org.bluez.Reason.Remote" << QStringLiteral("기기가 연결을 끊었어요");
        QTest::newRow("supervision time-out")
            << "org.bluez.Reason.Timeout" << QStringLiteral("기기가 범위를 벗어났어요");
        QTest::newRow("authentication") << "org.bluez.Reason.Authentication"
                                        << QStringLiteral("기기가 연결을 거부했어요");
    }

    void droppedLinkReconnects()
    {
        QFETCH(QString, reason);
        QFETCH(QString, shown);
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        startLink();
        QVERIFY(waitConnected());
        QVERIFY(m_link->lastDisconnect().isNull());

        // With no reason, DropLink is used, which reports the drop without one.
        if (reason.isEmpty())
            QVERIFY(m_bluetoothd->check("DropLink", {kAddress}));
        else
            QVERIFY(m_bluetoothd->check("DropLinkWithReason", {kAddress, reason}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_link->lastDisconnect().isNull(), 3000);
        // Only the suffix is checked, because the text has a part before " · ". On failure,
        // QVERIFY2 prints the whole text.
        QVERIFY2(m_link->lastDisconnect().endsWith(QStringLiteral(" · ") + shown),
                 qPrintable(m_link->lastDisconnect()));
        // No reconnect() call is made: the link has to reconnect and re-enable notifications by
        // itself.
        QVERIFY(waitConnected());
        QVERIFY(waitNotifying());
        QVERIFY(press("9"));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->totalPresses(), 1, 3000);
    }

    void withoutAutoReconnectWaitsForTheUser()
    {
        // Written before startLink, so the link sees auto-reconnect off from the start.
        m_defaults->setBool(QString::fromLatin1(BLEManager::autoReconnectKey), false);
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        startLink();
        // The link decides when Bluetooth reports powered on, in the same turn: it starts no scan.
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, testTimeout(3000));
        QCOMPARE(m_link->connectionState(), ConnectionState::Disconnected);
        QVERIFY(!m_central->isScanning());

        m_link->reconnect();
        QVERIFY(waitConnected());
        // Likewise when the disconnection is reported.
        QVERIFY(m_bluetoothd->check("DropLink", {kAddress}));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->connectionState(), ConnectionState::Disconnected, testTimeout(3000));
        QVERIFY(!m_central->isScanning());
        // The central also sees the keypad as disconnected, so no connect attempt is pending
        // either.
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Disconnected);
        m_link->reconnect();
        QVERIFY(waitConnected());
    }

    void userDisconnectOutlastsWatchdogAndWake()
    {
        QVERIFY(m_logind->start());
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        startLink();
        QVERIFY(waitConnected());

        // The user's disconnect must hold through the sleep and wake signalled through logind
        // below.
        m_link->disconnectKeypad();
        QTRY_COMPARE_WITH_TIMEOUT(m_link->connectionState(), ConnectionState::Disconnected, 3000);
        QVERIFY(!m_link->lastDisconnect().isNull());
        // Empties the mock's call log, so the checks after the wake see only calls made since.
        QVERIFY(m_bluetoothd->check("ClearCalls"));
        QSignalSpy woke(m_wake.get(), &WakeMonitor::didWake);
        QVERIFY(m_logind->check("EmitPrepareForSleep", {true}));
        QVERIFY(m_logind->check("EmitPrepareForSleep", {false}));
        // didWake confirms the monitor turned logind's PrepareForSleep(false) into a wake before
        // the quiet period starts.
        QVERIFY(woke.wait(testTimeout(3000)));
        // Held back, the link does nothing visible: no event to wait for, so the wake delay and two watchdog
        // periods are let pass.
        QTest::qWait(kWakeDelayMs + 2 * kWatchdogMs + 100);
        QCOMPARE(m_link->connectionState(), ConnectionState::Disconnected);
        QVERIFY(!calls().contains("Connect " + kAddress));
        QVERIFY(!calls().contains("StartDiscovery"));

        // Only the user's reconnect lifts the hold.
        m_link->reconnect();
        QVERIFY(waitConnected());
    }

    void adapterPowerCycle()
    {
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        startLink();
        QVERIFY(waitConnected());
        // Powering the adapter off must drop the link and leave the Bluetooth-off text as the
        // disconnect reason.
        QVERIFY(m_bluetoothd->check("SetPowered", {false}));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->connectionState(), ConnectionState::Disconnected, 3000);
        QVERIFY2(m_link->lastDisconnect().endsWith(QStringLiteral(" · 블루투스가 꺼졌어요")),
                 qPrintable(m_link->lastDisconnect()));
        // While Bluetooth is off the watchdog finds nothing to do and shows nothing: no event to wait for, so
        // a watchdog period is let pass.
        QTest::qWait(kWatchdogMs + 100);
        QCOMPARE(m_link->connectionState(), ConnectionState::Disconnected);
        QVERIFY(!m_central->isScanning());
        // Power returns, and the link reconnects by itself, with no reconnect() call.
        QVERIFY(m_bluetoothd->check("SetPowered", {true}));
        QVERIFY(waitConnected());
        QVERIFY(waitNotifying());
    }

    void bluetoothdRestart()
    {
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        startLink();
        QVERIFY(waitConnected());
        m_bluetoothd->kill();
        QTRY_COMPARE_WITH_TIMEOUT(m_link->connectionState(), ConnectionState::Disconnected, 3000);
        // No text of its own: the link shows the service's absence as its state.
        QVERIFY2(m_link->lastDisconnect().endsWith(QStringLiteral(" · 기기가 연결을 끊었어요")),
                 qPrintable(m_link->lastDisconnect()));

        // The restarted mock starts with no devices, so the keypad is added again before the link
        // can find it.
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        QVERIFY(waitConnected());
        QVERIFY(waitNotifying());
        QVERIFY(press("4"));
        QTRY_COMPARE_WITH_TIMEOUT(m_link->totalPresses(), 1, 3000);
    }

    void rememberedKeypadIsConnectedDirectly()
    {
        rememberKeypad();
        QVERIFY(m_bluetoothd->start());
        // BlueZ knows it from before; it does not advertise, so no scan can find it.
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}, {"advertising", false}})}));
        startLink();
        QVERIFY(waitConnected());
        QCOMPARE(m_link->knownDevices().size(), 1);
        // lastSeen has been refreshed to within a minute of now, replacing the stored value.
        QVERIFY(m_link->knownDevices().first().lastSeen.secsTo(QDateTime::currentDateTimeUtc()) < 60);
    }

    void rememberedKeypadUnknownToBluezIsFoundByTheScan()
    {
        rememberKeypad();
        QVERIFY(m_bluetoothd->start());
        startLink();
        // BlueZ has no such device, so the link scans instead of calling Connect.
        QTRY_VERIFY_WITH_TIMEOUT(calls().contains("StartDiscovery"), 3000);
        QVERIFY(!calls().contains("Connect " + kAddress));
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        QVERIFY(waitConnected());
        // Still one entry: the device found by the scan matched the remembered id and was not
        // stored again.
        QCOMPARE(m_link->knownDevices().size(), 1);
    }

    // When a keypad is remembered, a different device advertising the same name is only offered
    // through foundKeypads, with its id, address and signal strength, and is connected only when
    // the user picks it with connectNew.
    void unknownKeypadWaitsForTheUser()
    {
        rememberKeypad();
        QVERIFY(m_bluetoothd->start());
        // The remembered keypad is away (BlueZ knows it, but it does not answer); another device advertises
        // its name.
        QVERIFY(
            m_bluetoothd->check("AddDevice", {keypad({{"known", true}, {"advertising", false}, {"inRange", false}})}));
        const QString strangerAddress = QStringLiteral("C0:FF:EE:00:00:02");
        const QUuid stranger = BluezAddress::identifierFor(strangerAddress);
        QVERIFY(m_bluetoothd->check("AddDevice",
                                    {QVariantMap{{"address", strangerAddress}, {"name", kName}, {"rssi", -47}}}));
        startLink();
        QTRY_COMPARE_WITH_TIMEOUT(m_link->foundKeypads().size(), 1, testTimeout(3000));
        const BLEManager::FoundKeypad found = m_link->foundKeypads().first();
        QCOMPARE(found.id, stranger);
        QCOMPARE(found.address, strangerAddress);
        QCOMPARE(found.rssi, std::optional<int>(-47));
        QVERIFY(!calls().contains("Connect " + strangerAddress));
        QCOMPARE(m_link->connectionState(), ConnectionState::Scanning);

        // A watchdog round later it is still only offered.
        QSignalSpy ticks(m_central.get(), &BluezCentral::peripheralConnectFailed);
        // The direct request for the remembered keypad times out.
        QVERIFY(ticks.wait(testTimeout(3000)));
        QCOMPARE(ticks.first().at(0).toUuid(), kKeypad);
        QVERIFY(!calls().contains("Connect " + strangerAddress));
        QVERIFY(m_link->connectedDeviceID().isNull());

        m_link->connectNew(stranger);
        QVERIFY(waitConnected());
        QCOMPARE(m_link->connectedDeviceID(), stranger);
        // Two known devices: the remembered keypad and the one the user picked. Picking it also
        // empties the offered list.
        QCOMPARE(m_link->knownDevices().size(), 2);
        QVERIFY(m_link->foundKeypads().isEmpty());
    }

    void hangingConnectFailsAndIsRetried()
    {
        QVERIFY(m_bluetoothd->start());
        // With connect mode "hang", the mock never answers Connect, so only the link's own bound
        // ends the attempt.
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"connect", "hang"}})}));
        startLink();
        QTRY_VERIFY_WITH_TIMEOUT(calls().contains("Connect " + kAddress), 3000);
        // After the bound the attempt is given up (and BlueZ told so), then the failed-connection handling
        // starts over by itself.
        QTRY_VERIFY_WITH_TIMEOUT(calls().contains("Disconnect " + kAddress), kConnectBoundMs + 2000);
        QTRY_VERIFY_WITH_TIMEOUT(calls().count("Connect " + kAddress) >= 2, 3000);
        // The failure says why.
        QVERIFY2(m_link->lastDisconnect().endsWith(QStringLiteral(" · 연결 시간이 초과됐어요")),
                 qPrintable(m_link->lastDisconnect()));
        // Later attempts succeed. The wait allows for an attempt that is still hanging until the
        // bound.
        QVERIFY(m_bluetoothd->check("SetConnectMode", {kAddress, "ok"}));
        QVERIFY(waitConnected(kConnectBoundMs + 5000));
    }

    void applicationFindsAndFollowsTheKeypad()
    {
        // The real program with its default backends, on the private bus as its system bus.
        QVERIFY(m_bluetoothd->start());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        // An empty home directory keeps the program's settings and data apart from the user's and
        // from other runs.
        QTemporaryDir home;
        QProcess app;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Points the program at the private bus as its system bus, where the mocks live.
        environment.insert("DBUS_SYSTEM_BUS_ADDRESS", m_bus->address());
        environment.insert("HOME", home.path());
        environment.insert("XDG_CONFIG_HOME", home.filePath("config"));
        environment.insert("XDG_DATA_HOME", home.filePath("data"));
        environment.insert("XDG_RUNTIME_DIR", home.path());
        app.setProcessEnvironment(environment);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(qEnvironmentVariable("RIZOVO_BINARY"), QStringList());
        QVERIFY(app.waitForStarted(5000));
        // Stops the program even when a QVERIFY returns early: terminate, wait up to 5 s, kill if
        // needed, then wait again.
        const auto cleanup = qScopeGuard([&] {
            app.terminate();
            if (!app.waitForFinished(5000))
                app.kill();
            app.waitForFinished(5000);
        });
        // Kept across both presses, so the final check can count how often "6" was printed.
        QByteArray output;
        // Once the program has asked for notifications, one press must come out as one line.
        const auto pressAndRead = [&](const QByteArray& number) {
            // The program may take a while to find and subscribe to the keypad, hence the longer
            // bound. The press is only sent once notifications are on.
            if (!QTest::qWaitFor([&] { return calls().contains(kStartNotify); }, testTimeout(20000)) || !press(number))
                return false;
            return QTest::qWaitFor(
                [&] {
                    output += app.readAllStandardOutput();
                    return output.contains("Key pressed: " + number + "\n");
                },
                5000);
        };
        QVERIFY(pressAndRead("5"));

        // The keypad goes away and comes back: the program reconnects by itself.
        QVERIFY(m_bluetoothd->check("ClearCalls"));
        QVERIFY(m_bluetoothd->check("DropLink", {kAddress}));
        QVERIFY(pressAndRead("6"));
        QCOMPARE(output.count("Key pressed: 6\n"), 1);
    }

    void frozenBluetoothdDoesNotStallTheEventLoop()
    {
        QVERIFY(m_bluetoothd->start());
        startLink();
        // Scanning first means the link is active and issuing calls before the mock freezes.
        QTRY_COMPARE_WITH_TIMEOUT(m_link->connectionState(), ConnectionState::Scanning, 3000);

        // A call that waited for the frozen bluetoothd would stop the event loop for the call's time-out; the
        // loop's own ticks must keep coming with no such gap.
        int ticks = 0;
        qint64 longestGap = 0;
        QElapsedTimer sinceTick;
        sinceTick.start();
        QTimer timer;
        // Records the longest gap between 20 ms ticks. A blocking call shows up as one long gap.
        connect(&timer, &QTimer::timeout, [&] {
            ++ticks;
            longestGap = std::max(longestGap, sinceTick.restart());
        });
        timer.start(20);
        m_bluetoothd->freeze();
        // Calls go out to the frozen bluetoothd from the user and from the watchdog (over two of its periods).
        const int ticksPerWatchdog = kWatchdogMs / 20;
        m_link->reconnect();
        // 2 × 15 = 30 ticks, about two watchdog periods of calls going out to the frozen mock.
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 2 * ticksPerWatchdog, testTimeout());
        // Disconnecting and reconnecting as the user sends more calls into the frozen mock during
        // the next two periods.
        m_link->disconnectKeypad();
        m_link->reconnect();
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 4 * ticksPerWatchdog, testTimeout());
        QVERIFY2(longestGap < 1500, qPrintable(QString::number(longestGap)));
        // Thawed before the keypad is added. The longer wait allows calls still pending from the
        // frozen period to end first.
        m_bluetoothd->thaw();

        QVERIFY(m_bluetoothd->check("AddDevice", {keypad()}));
        QVERIFY(waitConnected(8000));
    }
};

// Runs the tests under a QCoreApplication, without a GUI.
QTEST_GUILESS_MAIN(TestKeypadLinkBluez)
#include "tst_KeypadLinkBluez.moc"
