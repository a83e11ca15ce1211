// BluezCentral against the mock bluetoothd on a private system bus.
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "platform/KeypadIdentity.h"
#include "platform/linux/bluez/BluezAddress.h"
#include "platform/linux/bluez/BluezCentral.h"

#include <QDBusMessage>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// kUart is the scan and service filter and kUartTx the characteristic filter in these tests; both
// also appear, without braces, in the call strings the mock records.
const QUuid kUart = KeypadIdentity::serviceUuid();
const QUuid kUartTx = KeypadIdentity::notifyCharacteristicUuid();
const QString kName = KeypadIdentity::advertisedName();
// Every keypad the tests add gets this address. kKeypad is the identifier BluezAddress derives
// from it, and it is the UUID that every BluezCentral signal and query about the keypad is
// compared with.
const QString kAddress = QStringLiteral("C0:FF:EE:00:00:01");
const QUuid kKeypad = BluezAddress::identifierFor(kAddress);

// Builds AddDevice options for the keypad. The address is always overwritten with kAddress, and
// the name defaults to kName unless the caller set one. For example, keypad({{"name", "Keys"}})
// gives address C0:FF:EE:00:00:01 with name "Keys". Other keys such as known, connect or
// advertising pass through unchanged.
QVariantMap keypad(QVariantMap options = {})
{
    options.insert(QStringLiteral("address"), kAddress);
    if (!options.contains(QStringLiteral("name")))
        options.insert(QStringLiteral("name"), kName);
    return options;
}

} // namespace

class TestBluezCentral : public QObject
{
    Q_OBJECT

private:
    // cleanup releases these in reverse order: central, mock daemon, control connection, then the
    // bus. Nothing that talks over the bus outlives it.
    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<HarnessProcess> m_bluetoothd;
    std::unique_ptr<BluezCentral> m_central;
    // A second client connection to the private bus. It drives the mock daemon and sends forged
    // signals as a client other than the daemon. It starts unconnected and init assigns it.
    QDBusConnection m_control{QString()};

    // Short bounds, so that every failure path ends well inside the tests' 3000 ms waits: method
    // calls 1500 ms, connection attempts 600 ms, re-reads after 200 ms, and no minimum delay
    // before a connect failure is reported. Tests that need a minimum delay copy this and raise
    // it.
    BluezCentral::Timeouts timeouts() const
    {
        BluezCentral::Timeouts t;
        t.callMs = 1500;
        t.connectMs = 600;
        t.minConnectFailureMs = 0;
        t.rereadMs = 200;
        return t;
    }

    // Each central gets its own new bus connection, and any earlier central is destroyed by the
    // assignment. m_bus must already exist, so this may only run after init.
    void makeCentral(const BluezCentral::Timeouts& t)
    {
        m_central = std::make_unique<BluezCentral>(m_bus->connect(), t);
    }

    // The arguments go to mock_bluetoothd.py, for example --powered-off, --no-adapter or
    // --odd-paths. init creates the process but does not start it.
    bool startBluetoothd(const QStringList& arguments = {}) { return m_bluetoothd->start(arguments); }

    /// Scans, connects and waits for the connection.
    bool connectKeypad()
    {
        // The spy exists before connectPeripheral, so an emission at any time after the request is
        // caught. The final isEmpty check accepts a signal that arrived before wait began. It
        // returns false if the adapter is not powered on within 3000 ms.
        QSignalSpy connected(m_central.get(), &BluezCentral::peripheralConnected);
        if (!QTest::qWaitFor([&] { return m_central->state() == BleCentralState::PoweredOn; }, 3000))
            return false;
        m_central->connectPeripheral(kKeypad);
        return connected.wait(3000) || !connected.isEmpty();
    }

    /// Discovers the UART service and enables notifications of its TX characteristic.
    BleCharacteristic subscribe()
    {
        // Each step waits for the signal of the step before it. Any timeout or unexpected count
        // returns a default BleCharacteristic, which callers detect by its uuid or empty handle.
        QSignalSpy services(m_central.get(), &BluezCentral::servicesDiscovered);
        QSignalSpy characteristics(m_central.get(), &BluezCentral::characteristicsDiscovered);
        m_central->discoverServices(kKeypad, {kUart});
        if (!services.wait(2000))
            return {};
        // servicesDiscovered carries the service list as its second argument. Filtering on kUart
        // must leave exactly one service.
        const auto found = services.first().at(1).value<QList<BleService>>();
        if (found.size() != 1)
            return {};
        m_central->discoverCharacteristics(kKeypad, found.first(), {kUartTx});
        if (!characteristics.wait(2000))
            return {};
        // characteristicsDiscovered carries its list as the third argument. Filtering on kUartTx
        // must leave exactly one characteristic.
        const auto chars = characteristics.first().at(2).value<QList<BleCharacteristic>>();
        if (chars.size() != 1)
            return {};
        m_central->setNotifyValue(kKeypad, chars.first(), true);
        // No signal confirms a subscription, so the mock's call log is polled instead. "Calls"
        // answers with a string list of the methods it received, and subscribing is done once that
        // list holds "StartNotify " followed by the TX UUID.
        if (!QTest::qWaitFor(
                [&] {
                    return m_bluetoothd->control("Calls").arguments().value(0).toStringList().contains(
                        QStringLiteral("StartNotify ") + kUartTx.toString(QUuid::WithoutBraces));
                },
                2000))
            return {};
        return chars.first();
    }

private Q_SLOTS:
    void init()
    {
        // Runs before every test function: a fresh private bus, a control connection on it, and an
        // unstarted mock daemon that will claim org.bluez. Each test starts the daemon with its
        // own arguments.
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_control = m_bus->connect();
        m_bluetoothd = std::make_unique<HarnessProcess>(QStringLiteral("mock_bluetoothd.py"),
                                                        QStringLiteral("org.bluez"), m_control);
    }

    void cleanup()
    {
        m_central.reset();
        m_bluetoothd.reset();
        // Assigning an unnamed connection drops this reference to the bus connection before the
        // bus itself is destroyed.
        m_control = QDBusConnection(QString());
        m_bus.reset();
    }

    // Each row maps mock arguments to the expected state and cause. The last row never starts the
    // daemon, so nothing owns org.bluez on the bus.
    void stateAtStart_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<BleCentralState>("expected");
        QTest::addColumn<BleUnavailableCause>("cause");
        QTest::newRow("powered adapter") << true << QStringList() << BleCentralState::PoweredOn
                                         << BleUnavailableCause::none;
        QTest::newRow("adapter off") << true << QStringList{"--powered-off"} << BleCentralState::PoweredOff
                                     << BleUnavailableCause::poweredOff;
        QTest::newRow("no adapter") << true << QStringList{"--no-adapter"} << BleCentralState::Unsupported
                                    << BleUnavailableCause::noAdapter;
        QTest::newRow("no bluetoothd") << false << QStringList() << BleCentralState::Unsupported
                                       << BleUnavailableCause::serviceNotRunning;
    }
    void stateAtStart()
    {
        QFETCH(bool, running);
        QFETCH(QStringList, arguments);
        QFETCH(BleCentralState, expected);
        if (running)
            QVERIFY(startBluetoothd(arguments));
        makeCentral(timeouts());
        // Straight after construction, before the event loop runs, the central reports Unknown
        // with no cause. The real state is only learned asynchronously.
        QCOMPARE(m_central->state(), BleCentralState::Unknown);
        QCOMPARE(m_central->unavailableCause(), BleUnavailableCause::none);
        // QTRY_COMPARE_WITH_TIMEOUT spins the event loop for up to 3000 ms, so the central's D-Bus
        // replies can arrive.
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), expected, 3000);
        QFETCH(BleUnavailableCause, cause);
        QCOMPARE(m_central->unavailableCause(), cause);
    }

    void causeChangesAreReported()
    {
        // Without an adapter and then without bluetoothd the state stays "unsupported"; the cause changes.
        QVERIFY(startBluetoothd({"--no-adapter"}));
        makeCentral(timeouts());
        QTRY_COMPARE_WITH_TIMEOUT(m_central->unavailableCause(), BleUnavailableCause::noAdapter, 3000);
        // The spy is created after the no-adapter state has settled, so it counts only what
        // follows the kill.
        QSignalSpy states(m_central.get(), &BluezCentral::stateChanged);
        m_bluetoothd->kill();
        QTRY_COMPARE_WITH_TIMEOUT(m_central->unavailableCause(), BleUnavailableCause::serviceNotRunning, 3000);
        QCOMPARE(m_central->state(), BleCentralState::Unsupported);
        // The state stays Unsupported, yet stateChanged fires exactly once. A change of cause
        // alone is reported through this signal.
        QCOMPARE(states.count(), 1);
        QVERIFY(startBluetoothd({"--powered-off"}));
        QTRY_COMPARE_WITH_TIMEOUT(m_central->unavailableCause(), BleUnavailableCause::poweredOff, 3000);
    }

    void stateFollowsPowerAdaptersAndBluetoothd()
    {
        QVERIFY(startBluetoothd({"--no-adapter"}));
        makeCentral(timeouts());
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::Unsupported, 3000);
        QSignalSpy states(m_central.get(), &BluezCentral::stateChanged);

        // Each check sends a control command to the mock and must succeed. SetAdapterPresent adds
        // or removes the adapter, and SetPowered switches its power.
        QVERIFY(m_bluetoothd->check("SetAdapterPresent", {true}));
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);
        QVERIFY(m_bluetoothd->check("SetPowered", {false}));
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOff, 3000);
        QVERIFY(m_bluetoothd->check("SetPowered", {true}));
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);
        QVERIFY(m_bluetoothd->check("SetAdapterPresent", {false}));
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::Unsupported, 3000);
        QVERIFY(m_bluetoothd->check("SetAdapterPresent", {true}));
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);

        // bluetoothd leaves the bus and comes back: not powered while gone, read afresh and reported again.
        m_bluetoothd->kill();
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::Unsupported, 3000);
        QVERIFY(startBluetoothd());
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);

        // Collects the first argument of every stateChanged emission. The seven expected entries
        // match the seven transitions, one each, in order: adapter added, powered off, powered on,
        // removed, added again, daemon killed, daemon restarted.
        QList<BleCentralState> seen;
        for (const auto& arguments : std::as_const(states))
            seen << arguments.first().value<BleCentralState>();
        const QList<BleCentralState> expected = {BleCentralState::PoweredOn, BleCentralState::PoweredOff,
                                                 BleCentralState::PoweredOn, BleCentralState::Unsupported,
                                                 BleCentralState::PoweredOn, BleCentralState::Unsupported,
                                                 BleCentralState::PoweredOn};
        QCOMPARE(seen, expected);
    }

    // peripheralDiscovered's second argument is the advertised name and its third the peripheral
    // name. Rows cover a missing UUID list, a name differing from the alias, and no name at all.
    // In the "alias from the address" row both names must come out null.
    void scanReportsNames_data()
    {
        QTest::addColumn<QVariantMap>("device");
        QTest::addColumn<QString>("advertisedName");
        QTest::addColumn<QString>("peripheralName");
        QTest::newRow("name") << keypad() << kName << kName;
        // Setting uuids to false adds the device without advertised service UUIDs. It must still
        // be reported.
        QTest::newRow("name without UUIDs") << keypad({{"uuids", false}}) << kName << kName;
        QTest::newRow("other name, own alias") << keypad({{"name", "Keys"}, {"alias", kName}}) << "Keys" << kName;
        QTest::newRow("no name, alias from the address")
            << QVariantMap{{"address", kAddress}} << QString() << QString();
        QTest::newRow("no name, alias") << QVariantMap{{"address", kAddress}, {"alias", kName}} << QString() << kName;
    }
    void scanReportsNames()
    {
        QFETCH(QVariantMap, device);
        QFETCH(QString, advertisedName);
        QFETCH(QString, peripheralName);
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);
        QSignalSpy discovered(m_central.get(), &BluezCentral::peripheralDiscovered);

        m_central->scanForPeripherals(kUart);
        // isScanning turns true inside the call, before the mock has received StartDiscovery.
        QVERIFY(m_central->isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(
            m_bluetoothd->control("Calls").arguments().value(0).toStringList().contains("StartDiscovery"), 3000);
        QVERIFY(m_bluetoothd->check("AddDevice", {device}));
        QVERIFY(discovered.wait(3000));
        QCOMPARE(discovered.first().at(0).toUuid(), kKeypad);
        QCOMPARE(discovered.first().at(1).toString(), advertisedName);
        // QString comparison treats null and empty as equal, so nullness is checked separately. An
        // absent name must be null, not empty.
        QCOMPARE(discovered.first().at(1).toString().isNull(), advertisedName.isNull());
        QCOMPARE(discovered.first().at(2).toString(), peripheralName);
        QCOMPARE(discovered.first().at(2).toString().isNull(), peripheralName.isNull());

        const QStringList calls = m_bluetoothd->control("Calls").arguments().value(0).toStringList();
        // The discovery filter must name the scan UUID and the LE transport. The index comparison
        // also requires it to be set before StartDiscovery.
        const QString filter = "SetDiscoveryFilter UUIDs=" + kUart.toString(QUuid::WithoutBraces) + " Transport=le";
        QVERIFY(calls.contains(filter));
        QVERIFY(calls.indexOf(filter) < calls.indexOf("StartDiscovery"));

        // Further advertisements with the same names are not reported again; another keypad that comes into
        // range afterwards is, and its report comes after anything the first one caused.
        QVERIFY(m_bluetoothd->check(
            "SetDeviceProperty",
            {kAddress, "RSSI", QVariant::fromValue(QDBusVariant(QVariant::fromValue(short(-70))))}));
        // A second address with its own identifier. discovered reaching exactly two proves the
        // RSSI update on the first keypad produced no new report.
        const QString otherAddress = QStringLiteral("C0:FF:EE:00:00:02");
        QVERIFY(m_bluetoothd->check("AddDevice", {QVariantMap{{"address", otherAddress}, {"name", "Other"}}}));
        QTRY_COMPARE_WITH_TIMEOUT(discovered.size(), 2, testTimeout(3000));
        // The last report must belong to the second keypad, so it came after anything the first
        // keypad's RSSI update caused.
        QCOMPARE(discovered.last().at(0).toUuid(), BluezAddress::identifierFor(otherAddress));

        // stopScan clears isScanning synchronously, but StopDiscovery reaches the mock only later,
        // hence the polling.
        m_central->stopScan();
        QVERIFY(!m_central->isScanning());
        QTRY_VERIFY_WITH_TIMEOUT(
            m_bluetoothd->control("Calls").arguments().value(0).toStringList().contains("StopDiscovery"), 3000);
    }

    void scanAndRetrieveKnownDevices()
    {
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);
        // BlueZ knows the keypad from earlier, but it is not advertising now.
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}, {"advertising", false}})}));
        const QUuid stranger = BluezAddress::identifierFor("C0:FF:EE:00:00:99");
        // The stranger is unknown to the mock and is dropped. The two copies of kKeypad come back
        // as one entry. The call is retried because the central learns of the device object
        // asynchronously.
        QTRY_COMPARE_WITH_TIMEOUT(m_central->retrievePeripherals({stranger, kKeypad, kKeypad}), QList<QUuid>{kKeypad},
                                  3000);
        // A known device has a name before any scan or connection, and an unknown one has a null
        // name.
        QCOMPARE(m_central->peripheralName(kKeypad), kName);
        QVERIFY(m_central->peripheralName(stranger).isNull());
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Disconnected);

        // A device object that BlueZ has not heard lately is no discovery.
        QSignalSpy discovered(m_central.get(), &BluezCentral::peripheralDiscovered);
        m_central->scanForPeripherals(kUart);
        // Known devices are looked at in the first turn of a scan, long before its StartDiscovery goes out.
        QTRY_VERIFY_WITH_TIMEOUT(
            m_bluetoothd->control("Calls").arguments().value(0).toStringList().contains("StartDiscovery"),
            testTimeout(3000));
        // The scan start has been seen, and the not-advertising device has produced no report.
        QVERIFY(discovered.isEmpty());
        m_central->stopScan();

        // One it heard is reported as soon as a scan starts.
        QVERIFY(m_bluetoothd->check("AddDevice", {QVariantMap{{"address", "C0:FF:EE:00:00:02"}, {"name", "Other"}}}));
        // This device was just heard, so it must be reported without a new advertisement.
        m_central->scanForPeripherals(kUart);
        QVERIFY(discovered.wait(3000));
        m_central->stopScan();
        // The second StopDiscovery must reach the mock before the log is cleared, so the third
        // scan starts from a stopped discovery. ClearCalls empties the log.
        QTRY_VERIFY(m_bluetoothd->control("Calls").arguments().value(0).toStringList().count("StopDiscovery") == 2);
        QVERIFY(m_bluetoothd->check("ClearCalls"));
        // A third scan reports the same device again. Heard devices are reported anew at each scan
        // start.
        m_central->scanForPeripherals(kUart);
        QVERIFY(discovered.wait(3000));
        QCOMPARE(discovered.last().at(0).toUuid(), BluezAddress::identifierFor("C0:FF:EE:00:00:02"));
    }

    // The same flow runs on the mock's BlueZ-style object paths and, with --odd-paths, on
    // different ones. Connecting, discovery and notifications must work in both.
    void connectSubscribeAndNotify_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("BlueZ's object paths") << QStringList();
        QTest::newRow("other object paths") << QStringList{"--odd-paths"};
    }
    void connectSubscribeAndNotify()
    {
        QFETCH(QStringList, arguments);
        QVERIFY(startBluetoothd(arguments));
        makeCentral(timeouts());
        // known=true lets the central find the device without a scan, so connectKeypad can connect
        // at once.
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}})}));
        QVERIFY(connectKeypad());
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Connected);

        QSignalSpy services(m_central.get(), &BluezCentral::servicesDiscovered);
        // An empty filter asks for every service. The mock offers two.
        m_central->discoverServices(kKeypad, {});
        QVERIFY(services.wait(2000));
        QCOMPARE(services.first().at(1).value<QList<BleService>>().size(), 2); // battery and UART

        const BleCharacteristic tx = subscribe();
        QCOMPARE(tx.uuid, kUartTx);
        QSignalSpy values(m_central.get(), &BluezCentral::valueUpdated);
        // Two identical "5" notifications must both be delivered. Equal consecutive values are not
        // merged.
        QVERIFY(m_bluetoothd->check("Notify", {kAddress, QByteArray("5")}));
        QVERIFY(m_bluetoothd->check("Notify", {kAddress, QByteArray("5")}));
        QVERIFY(m_bluetoothd->check("Notify", {kAddress, QByteArray("12\n")}));
        QTRY_COMPARE_WITH_TIMEOUT(values.size(), 3, 3000);
        QCOMPARE(values.at(0).at(0).toUuid(), kKeypad);
        // The characteristic in each valueUpdated has the same handle that subscribe returned.
        QCOMPARE(values.at(0).at(1).value<BleCharacteristic>().handle, tx.handle);
        QCOMPARE(values.at(0).at(2).toByteArray(), QByteArray("5"));
        QCOMPARE(values.at(1).at(2).toByteArray(), QByteArray("5"));
        QCOMPARE(values.at(2).at(2).toByteArray(), QByteArray("12\n"));
        QCOMPARE(values.at(2).at(3).value<BleError>(), BleError::none);

        // The keypad ends the link.
        QSignalSpy disconnected(m_central.get(), &BluezCentral::peripheralDisconnected);
        // DropLink ends the link from the mock's side. A link ended by the device is reported with
        // BleError::none.
        QVERIFY(m_bluetoothd->check("DropLink", {kAddress}));
        QVERIFY(disconnected.wait(3000));
        QCOMPARE(disconnected.first().at(0).toUuid(), kKeypad);
        QCOMPARE(disconnected.first().at(1).value<BleError>(), BleError::none);
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Disconnected);
    }

    // The "unknown to BlueZ" row adds no device at all, and connectFailures skips AddDevice for
    // its empty map. The "hang" row runs into the 600 ms connect bound.
    void connectFailures_data()
    {
        QTest::addColumn<QVariantMap>("device");
        QTest::addColumn<BleError>("error");
        QTest::newRow("error reply") << keypad({{"known", true}, {"connect", "fail"}}) << BleError::failed;
        QTest::newRow("refused") << keypad({{"known", true}, {"connect", "refuse"}}) << BleError::refused;
        QTest::newRow("never answers") << keypad({{"known", true}, {"connect", "hang"}}) << BleError::timedOut;
        QTest::newRow("unknown to BlueZ") << QVariantMap() << BleError::unknownDevice;
    }
    void connectFailures()
    {
        QFETCH(QVariantMap, device);
        QFETCH(BleError, error);
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        if (!device.isEmpty())
            QVERIFY(m_bluetoothd->check("AddDevice", {device}));
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);
        // For rows with a device, the test waits until the central knows it. The empty row skips
        // this, and its connect goes to a device BlueZ lacks.
        QTRY_VERIFY_WITH_TIMEOUT(device.isEmpty() || !m_central->retrievePeripherals({kKeypad}).isEmpty(), 3000);

        QSignalSpy failed(m_central.get(), &BluezCentral::peripheralConnectFailed);
        m_central->connectPeripheral(kKeypad);
        // The state becomes Connecting synchronously. Failure is never emitted inside
        // connectPeripheral, even when the device is unknown and the outcome is clear at once.
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Connecting);
        QVERIFY(failed.isEmpty()); // never inside the request
        QVERIFY(failed.wait(3000));
        QCOMPARE(failed.first().at(0).toUuid(), kKeypad);
        QCOMPARE(failed.first().at(1).value<BleError>(), error);
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Disconnected);
        // Only the timed-out attempt leaves BlueZ still trying, so only it must be followed by a
        // Disconnect to the device.
        if (error == BleError::timedOut) {
            // BlueZ is told to stop trying.
            QTRY_VERIFY_WITH_TIMEOUT(
                m_bluetoothd->control("Calls").arguments().value(0).toStringList().contains("Disconnect " + kAddress),
                3000);
        }
    }

    // connectError maps an error name plus message to a code. The BlueZ Failed name is told apart
    // by its message, and a non-BlueZ name gives failed even when its message contains "refused"
    // and "timeout".
    void bluezErrorsBecomeCodes_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("message");
        QTest::addColumn<BleError>("error");
        // Builds one row from Latin-1 literals.
        const auto row = [](const char* tag, const char* name, const char* message, BleError error) {
            QTest::newRow(tag) << QString::fromLatin1(name) << QString::fromLatin1(message) << error;
        };
        row("adapter off", "org.bluez.Error.NotReady", "Resource Not Ready", BleError::notPowered);
        row("adapter off, 5.66", "org.bluez.Error.Failed", "le-connection-adapter-not-powered", BleError::notPowered);
        row("refused", "org.bluez.Error.Failed", "le-connection-refused", BleError::refused);
        row("refused, classic", "org.bluez.Error.Failed", "br-connection-refused", BleError::refused);
        row("authentication", "org.bluez.Error.AuthenticationRejected", "", BleError::refused);
        row("page time-out", "org.bluez.Error.Failed", "Page Timeout", BleError::timedOut);
        row("le time-out", "org.bluez.Error.Failed", "le-connection-page-timeout", BleError::timedOut);
        row("unreachable", "org.bluez.Error.Failed", "br-connection-unreachable", BleError::linkLost);
        row("aborted", "org.bluez.Error.Failed", "le-connection-abort-by-local", BleError::failed);
        row("gone", "org.bluez.Error.DoesNotExist", "Does Not Exist", BleError::unknownDevice);
        row("other", "org.freedesktop.DBus.Error.AccessDenied", "refused timeout", BleError::failed);
    }

    void bluezErrorsBecomeCodes()
    {
        QFETCH(QString, name);
        QFETCH(QString, message);
        QFETCH(BleError, error);
        // connectError is static and needs no bus or central.
        QCOMPARE(BluezCentral::connectError(name, message), error);
    }

    // Only the Timeout and Authentication reasons give an error. Remote, local, suspend, unknown
    // and unrecognised strings such as "x" all give none.
    void disconnectReasonsBecomeCodes_data()
    {
        QTest::addColumn<QString>("reason");
        QTest::addColumn<BleError>("error");
        QTest::newRow("time-out") << "org.bluez.Reason.Timeout" << BleError::linkLost;
        QTest::newRow("authentication") << "org.bluez.Reason.Authentication" << BleError::refused;
        QTest::newRow("remote") << "org.bluez.Reason.Remote" << BleError::none;
        QTest::newRow("local") << "org.bluez.Reason.Local" << BleError::none;
        QTest::newRow("suspend") << "org.bluez.Reason.Suspend" << BleError::none;
        QTest::newRow("unknown") << "org.bluez.Reason.Unknown" << BleError::none;
        QTest::newRow("garbage") << "x" << BleError::none;
    }

    void disconnectReasonsBecomeCodes()
    {
        QFETCH(QString, reason);
        QFETCH(BleError, error);
        QCOMPARE(BluezCentral::disconnectError(reason), error);
    }

    // The mock rejects the connection at once, but with minConnectFailureMs at 300 the failure
    // must not surface sooner. The timer starts before the request, and the 290 ms check leaves 10
    // ms of slack.
    void fastFailuresAreReportedAfterTheMinimumDelay()
    {
        QVERIFY(startBluetoothd());
        BluezCentral::Timeouts t = timeouts();
        t.minConnectFailureMs = 300;
        makeCentral(t);
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}, {"connect", "fail"}})}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_central->retrievePeripherals({kKeypad}).isEmpty(), 3000);
        QSignalSpy failed(m_central.get(), &BluezCentral::peripheralConnectFailed);
        QElapsedTimer elapsed;
        elapsed.start();
        m_central->connectPeripheral(kKeypad);
        QVERIFY(failed.wait(3000));
        QVERIFY2(elapsed.elapsed() >= 290, qPrintable(QString::number(elapsed.elapsed())));
    }

    void cancelEndsPendingAndEstablishedLinks()
    {
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}})}));
        QVERIFY(connectKeypad());
        QSignalSpy disconnected(m_central.get(), &BluezCentral::peripheralDisconnected);
        m_central->cancelPeripheralConnection(kKeypad);
        // Cancelling an established link moves it to Disconnecting synchronously. Completion comes
        // later as peripheralDisconnected with no error.
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Disconnecting);
        QVERIFY(disconnected.wait(3000));
        QCOMPARE(disconnected.first().at(1).value<BleError>(), BleError::none);

        // A connection still being made.
        QVERIFY(m_bluetoothd->check("SetConnectMode", {kAddress, "hang"}));
        // This spy starts before the hanging attempt, so it would catch any failure that the
        // cancelled attempt reported late.
        QSignalSpy failed(m_central.get(), &BluezCentral::peripheralConnectFailed);
        m_central->connectPeripheral(kKeypad);
        // Cancelling an attempt still in progress is reported as a disconnection, the second one
        // counted, and not as a connect failure.
        m_central->cancelPeripheralConnection(kKeypad);
        QVERIFY(disconnected.wait(3000));
        QCOMPARE(disconnected.size(), 2);
        // Nothing else is reported past the cancelled attempt's connect bound: a second attempt, made later
        // with the same bound, times out after it, and its failure is the only one.
        m_central->connectPeripheral(kKeypad);
        // The second attempt also hangs and times out after 600 ms. That is later than the
        // cancelled attempt's bound would have expired.
        QVERIFY(failed.wait(testTimeout()));
        // One failure, timed out, and still two disconnections: the cancelled attempt's bound
        // produced nothing.
        QCOMPARE(failed.size(), 1);
        QCOMPARE(failed.first().at(1).value<BleError>(), BleError::timedOut);
        QCOMPARE(disconnected.size(), 2);
    }

    void signalsFromOthersAreIgnored()
    {
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}})}));
        QVERIFY(connectKeypad());
        const BleCharacteristic tx = subscribe();
        QVERIFY(!tx.handle.isEmpty());
        QSignalSpy values(m_central.get(), &BluezCentral::valueUpdated);
        QSignalSpy disconnected(m_central.get(), &BluezCentral::peripheralDisconnected);
        QSignalSpy states(m_central.get(), &BluezCentral::stateChanged);

        // Another client on the bus forges BlueZ's signals.
        auto forge = [&](const QString& path, const QString& interface, const QVariantMap& changed) {
            QDBusMessage signal =
                QDBusMessage::createSignal(path, "org.freedesktop.DBus.Properties", "PropertiesChanged");
            signal << interface << changed << QStringList();
            QVERIFY(m_control.send(signal));
        };
        // Three forgeries on BlueZ-looking paths: a new TX value, the adapter powered off, and the
        // keypad disconnected. None of them may reach the central's signals or state.
        forge(tx.handle, "org.bluez.GattCharacteristic1", {{"Value", QByteArray("7")}});
        forge("/org/bluez/hci0", "org.bluez.Adapter1", {{"Powered", false}});
        forge("/org/bluez/hci0/dev_C0_FF_EE_00_00_01", "org.bluez.Device1", {{"Connected", false}});

        // A real notification after the forged ones proves they had time to arrive.
        QVERIFY(m_bluetoothd->check("Notify", {kAddress, QByteArray("8")}));
        QVERIFY(values.wait(3000));
        // Only the real "8" arrives. The forged "7" was dropped.
        QCOMPARE(values.size(), 1);
        QCOMPARE(values.first().at(2).toByteArray(), QByteArray("8"));
        QVERIFY(disconnected.isEmpty());
        QVERIFY(states.isEmpty());
        QCOMPARE(m_central->state(), BleCentralState::PoweredOn);
    }

    void bluetoothdRestartEndsLinks()
    {
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}})}));
        QVERIFY(connectKeypad());
        QSignalSpy disconnected(m_central.get(), &BluezCentral::peripheralDisconnected);
        QSignalSpy states(m_central.get(), &BluezCentral::stateChanged);
        m_bluetoothd->kill();
        QVERIFY(disconnected.wait(3000));
        // Losing the daemon ends the link with serviceGone.
        QCOMPARE(disconnected.first().at(1).value<BleError>(), BleError::serviceGone);
        // Not powered on when the disconnection is reported, so nobody reconnects through a dead service.
        QCOMPARE(states.size(), 1);
        QCOMPARE(m_central->peripheralState(kKeypad), BlePeripheralState::Disconnected);
        // The central forgets devices it knew once the daemon is gone.
        QVERIFY(m_central->retrievePeripherals({kKeypad}).isEmpty());

        QVERIFY(startBluetoothd());
        // The restarted mock starts without devices, so the keypad has to be added again before
        // reconnecting.
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}})}));
        QVERIFY(connectKeypad());
    }

    void frozenBluetoothdDoesNotStallTheEventLoop()
    {
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}})}));
        QTRY_VERIFY_WITH_TIMEOUT(!m_central->retrievePeripherals({kKeypad}).isEmpty(), 3000);
        QTRY_COMPARE_WITH_TIMEOUT(m_central->state(), BleCentralState::PoweredOn, 3000);

        // ticks counts 20 ms timer firings while the frozen mock answers nothing. The connect
        // fails at the 600 ms bound, which is room for about 30 ticks, so at least 10 shows the
        // event loop kept running while the calls waited.
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&] { ++ticks; });
        timer.start(20);
        QSignalSpy failed(m_central.get(), &BluezCentral::peripheralConnectFailed);
        m_bluetoothd->freeze();
        m_central->scanForPeripherals(kUart);
        m_central->connectPeripheral(kKeypad);
        m_central->readRssi(kKeypad);
        QVERIFY(failed.wait(3000));
        QCOMPARE(failed.first().at(1).value<BleError>(), BleError::timedOut);
        QVERIFY2(ticks >= 10, qPrintable(QString::number(ticks)));
        m_bluetoothd->thaw();
        // After thawing, the connect mode is set to ok explicitly before reconnecting through the
        // same central.
        QVERIFY(m_bluetoothd->check("SetConnectMode", {kAddress, "ok"}));
        QVERIFY(connectKeypad());
    }

    void signalStrength()
    {
        QVERIFY(startBluetoothd());
        makeCentral(timeouts());
        QSignalSpy rssi(m_central.get(), &BluezCentral::rssiRead);
        // Reading the RSSI of a keypad that was never added or connected yields notConnected as
        // the third rssiRead argument.
        m_central->readRssi(kKeypad);
        QVERIFY(rssi.wait(2000));
        QCOMPARE(rssi.last().at(2).value<BleError>(), BleError::notConnected);

        // Known but not heard: BlueZ has no RSSI for it.
        QVERIFY(m_bluetoothd->check("AddDevice", {keypad({{"known", true}, {"advertising", false}})}));
        QVERIFY(connectKeypad());
        m_central->readRssi(kKeypad);
        QVERIFY(rssi.wait(2000));
        QCOMPARE(rssi.last().at(2).value<BleError>(), BleError::noRssi);

        // Once BlueZ's change has arrived, a reading gives it.
        QVERIFY(m_bluetoothd->check(
            "SetDeviceProperty",
            {kAddress, "RSSI", QVariant::fromValue(QDBusVariant(QVariant::fromValue(short(-61))))}));
        // Each try issues a fresh readRssi and waits for its answer. QTRY repeats until the mock's
        // RSSI change has reached the central and a reading succeeds.
        const auto reading = [&] {
            m_central->readRssi(kKeypad);
            return rssi.wait(2000) && rssi.last().at(2).value<BleError>() == BleError::none;
        };
        QTRY_VERIFY_WITH_TIMEOUT(reading(), testTimeout());
        // The reading comes back in the second argument as the -61 set on the mock.
        QCOMPARE(rssi.last().at(1).toInt(), -61);
    }
};

// Runs the tests with a QCoreApplication and no GUI. The event loop it provides carries the D-Bus
// traffic and timers.
QTEST_GUILESS_MAIN(TestBluezCentral)
#include "tst_BluezCentral.moc"
