/*
 * Runs the application binary named by RIZOVO_BINARY against settings files filled with random
 * bytes or with malformed values under every stored key, and checks that after one virtual keypad
 * press it exits normally and leaves a readable device registry with one record. A third test
 * starts the application with a harness bluetoothd on a private system bus, seeds the registry
 * with an unreadable record beside a good one, and then uses the harness's recorded calls, the
 * application's log and the saved settings to check which device connects and that the bad record
 * is kept aside. The helpers point every child's config, data and runtime folders into a temporary
 * home, so each run sees only its own settings file.
 */
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "keypad/DeviceRecord.h"
#include "keypad/DeviceRegistry.h"
#include "menubar/MenuBarSettings.h"

#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

/// Starts the real application on a settings file that holds garbage: it must run with its defaults where a
/// stored value is unreadable, and save the next change.
class TestHostileSettings : public QObject
{
    Q_OBJECT

private:
    static QStringList storedKeys()
    {
        // The keys the application stores, with each MenuBarSettings default added only if not
        // already listed, so the garbage test writes every key once.
        QStringList keys = {QStringLiteral("BLEManager.autoReconnect"),    QStringLiteral("BLEManager.keyMapping"),
                            QStringLiteral("BLEManager.knownDevices"),     QStringLiteral("KeyBindingStore.bindings"),
                            QStringLiteral("KeyBindingStore.runsActions"), QStringLiteral("preferWebChat"),
                            QStringLiteral("ProfileStore.name"),           QStringLiteral("app.showDockIcon"),
                            QStringLiteral("app.runInBackground"),         QStringLiteral("app.openWindowAtLaunch")};
        for (const QString& key : MenuBarSettings::registeredDefaults().keys()) {
            if (!keys.contains(key))
                keys << key;
        }
        return keys;
    }

    /// Runs `rizovo --virtual-keypad` with one key press on the given settings folder; returns its stdout.
    static QByteArray runWithOnePress(const QTemporaryDir& home, int* exitCode)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Without display variables the child cannot reach the tester's session; the XDG folders
        // put its configuration under home, where settingsPath looks.
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        // If the process cannot start, the output is empty and *exitCode is left as the caller set
        // it, so the caller's -1 fails its comparison.
        if (!process.waitForStarted())
            return {};
        // One press of key 5, then the write channel is closed, so the child gets no further
        // input.
        process.write("5\n");
        process.closeWriteChannel();
        // A run that outlasts the timeout is killed; a killed or crashed process has no normal
        // exit, so *exitCode becomes -1.
        if (!process.waitForFinished(testTimeout(120000))) {
            process.kill();
            process.waitForFinished();
        }
        *exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        return process.readAllStandardOutput();
    }

    static QString settingsPath(const QTemporaryDir& home)
    {
        return home.filePath(QStringLiteral("config/Rizovo/Rizovo.conf"));
    }

    static void writeSettings(const QTemporaryDir& home, const QByteArray& contents)
    {
        // Creates the Rizovo folder under config first, because QFile does not create missing
        // parent folders.
        QDir().mkpath(home.filePath(QStringLiteral("config/Rizovo")));
        QFile file(settingsPath(home));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    /// The keypad's connection records the device: the registry must be readable afterwards.
    static void verifyStartedAndSavedNextChange(const QTemporaryDir& home)
    {
        // Starts at -1, so a run that never started fails the comparison below.
        int exitCode = -1;
        const QByteArray out = runWithOnePress(home, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(out, QByteArray("Key pressed: 5\n"));
        // The child has exited, so this reads what it saved last.
        UserDefaults defaults(settingsPath(home));
        const auto records = decodeDeviceRecords(defaults.dataValue(QStringLiteral("BLEManager.knownDevices")));
        QVERIFY(records.has_value());
        QCOMPARE(records->size(), 1);
        // Exactly one record, the keypad the press went through, shows the change was saved over
        // the garbage.
        QCOMPARE(records->first().originalName, QStringLiteral("VER32-Iviziz"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariable("RIZOVO_BINARY").isEmpty())
            QSKIP("RIZOVO_BINARY is not set");
    }

    void randomBytes_data()
    {
        QTest::addColumn<quint32>("seed");
        QTest::addColumn<int>("size");
        // Fixed seeds make each row write the same bytes on every run.
        QTest::newRow("small") << 1u << 64;
        QTest::newRow("4 KiB") << 2u << 4096;
        QTest::newRow("64 KiB") << 3u << 65536;
    }

    void randomBytes()
    {
        QFETCH(quint32, seed);
        QFETCH(int, size);
        QTemporaryDir home;
        QRandomGenerator random(seed);
        QByteArray bytes(size, Qt::Uninitialized);
        // bounded(256) yields 0 to 255, so every byte value can occur, including ones that break
        // the settings format.
        for (char& byte : bytes)
            byte = char(random.bounded(256));
        writeSettings(home, bytes);
        verifyStartedAndSavedNextChange(home);
    }

    void everyKeyHoldsGarbage_data()
    {
        QTest::addColumn<QByteArray>("garbage");
        QTest::newRow("binary") << QByteArray("\"\\x1\\xff\\xfe\\0garbage\"");
        QTest::newRow("byte array of junk") << QByteArray("\"@ByteArray(\\x1\\x2{[)\"");
        QTest::newRow("broken variant") << QByteArray("\"@Variant(\\0\\0\\0\\x7f\\xff\\xff)\"");
        QTest::newRow("truncated JSON") << QByteArray("\"{\\\"1\\\":\"");
        QTest::newRow("huge number") << QByteArray("-1e999");
        QTest::newRow("list") << QByteArray("a, b, c");
        QTest::newRow("empty") << QByteArray("");
    }

    void everyKeyHoldsGarbage()
    {
        QFETCH(QByteArray, garbage);
        QTemporaryDir home;
        // Every stored key in [General] gets the same raw value, and one more key goes into a
        // second group.
        QByteArray contents = "[General]\n";
        for (const QString& key : storedKeys())
            contents += key.toUtf8() + '=' + garbage + '\n';
        contents += "[ZevovoVore]\ngeometry=" + garbage + '\n';
        writeSettings(home, contents);
        verifyStartedAndSavedNextChange(home);
    }

    // One record the registry cannot read (a time written as text) beside the user's "My keypad": the keypad is
    // still remembered, a stranger advertising the keypad's name is offered but not connected, and "My keypad"
    // connects and keeps its name; the unreadable record is kept aside, byte for byte.
    void unreadableRecordForgetsNoKeypad()
    {
        PrivateSystemBus systemBus;
        QVERIFY(systemBus.isRunning());
        HarnessProcess bluetoothd(QStringLiteral("mock_bluetoothd.py"), QStringLiteral("org.bluez"),
                                  systemBus.connect());
        QVERIFY(bluetoothd.start());

        // The good record has a custom name; the bad one stores lastSeen as text, which the
        // registry cannot read.
        const QByteArray mine = R"({"id":"00000000-0000-0000-0000-C47A00000001","originalName":"VER32-Iviziz",)"
                                R"("customName":"My keypad","lastSeen":780000000})";
        const QByteArray bad = R"({"id":"00000000-0000-0000-0000-C47A00000009","originalName":"VER32-Iviziz",)"
                               R"("lastSeen":"yesterday"})";
        QTemporaryDir home;
        QDir().mkpath(home.filePath(QStringLiteral("config/Rizovo")));
        {
            UserDefaults defaults(settingsPath(home));
            defaults.setData(QStringLiteral("BLEManager.knownDevices"), "[" + bad + "," + mine + "]");
        }
        const auto deviceOptions = [](const QString& address) {
            return QVariantMap{{QStringLiteral("address"), address},
                               {QStringLiteral("name"), QStringLiteral("VER32-Iviziz")},
                               {QStringLiteral("rssi"), QVariant::fromValue(qint16(-50))}};
        };
        // A second address advertising the keypad's name is added before the application starts,
        // so it is a stranger to the registry.
        QVERIFY(bluetoothd.check(QStringLiteral("AddDevice"), {deviceOptions(QStringLiteral("C4:7A:00:00:00:02"))}));

        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        // The offscreen platform lets the child run with no display; the logging rule turns on the
        // keypad debug lines that the stderr checks read.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("rura.Rizovo.keypad.debug=true"));
        // Points the child's system bus at the private one, where the harness bluetoothd runs.
        environment.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus.address());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        environment.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), home.filePath(QStringLiteral("claude")));
        QProcess rizovo;
        rizovo.setProcessEnvironment(environment);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), QStringList());
        QVERIFY(rizovo.waitForStarted());
        QByteArray err;
        // Stderr is gathered across polls, because readAllStandardError returns only the output
        // that arrived since the last read.
        QTRY_VERIFY_WITH_TIMEOUT((err += rizovo.readAllStandardError()).contains("C4:7A:00:00:00:02 is offered"),
                                 testTimeout(30000));
        // By the time the stranger is offered, the log must already report the unreadable record.
        QVERIFY2(err.contains("could not be read"), err.constData());
        const auto calls = [&] {
            const QDBusMessage reply = bluetoothd.control(QStringLiteral("Calls"));
            return reply.arguments().isEmpty() ? QStringList() : reply.arguments().first().toStringList();
        };
        // Offered but never connected: no Connect to the stranger's address is recorded.
        QVERIFY2(!calls().contains(QStringLiteral("Connect C4:7A:00:00:00:02")), qPrintable(calls().join(", ")));

        // The user's keypad comes into range and connects by itself.
        QVERIFY(bluetoothd.check(QStringLiteral("AddDevice"), {deviceOptions(QStringLiteral("C4:7A:00:00:00:01"))}));
        QTRY_VERIFY_WITH_TIMEOUT(calls().contains(QStringLiteral("Connect C4:7A:00:00:00:01")), testTimeout(30000));
        // Polls the saved file until the unreadable record appears under its own key.
        QTRY_VERIFY_WITH_TIMEOUT(
            !UserDefaults(settingsPath(home)).dataList(QStringLiteral("BLEManager.knownDevices.unreadable")).isEmpty(),
            testTimeout(30000));
        rizovo.terminate(); // SIGTERM: an orderly quit
        QVERIFY(rizovo.waitForFinished(testTimeout(30000)));
        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        // Checked again after the quit, so no late connection to the stranger went unseen.
        QVERIFY2(!calls().contains(QStringLiteral("Connect C4:7A:00:00:00:02")), qPrintable(calls().join(", ")));

        UserDefaults defaults(settingsPath(home));
        const auto records = decodeDeviceRecords(defaults.dataValue(QStringLiteral("BLEManager.knownDevices")));
        QVERIFY(records.has_value());
        QCOMPARE(records->size(), 1);
        QCOMPARE(records->first().displayName(), QStringLiteral("My keypad"));
        // The set-aside list holds exactly the bad record's bytes as they were seeded.
        QCOMPARE(defaults.dataList(QStringLiteral("BLEManager.knownDevices.unreadable")), QList<QByteArray>{bad});
        DeviceRegistry registry(defaults);
        // A registry built from the saved settings still reports the unreadable record.
        QVERIFY(registry.hasUnreadable());
    }
};

// Runs under a QCoreApplication, whose event loop delivers the harness's D-Bus replies during the
// QTRY waits.
QTEST_GUILESS_MAIN(TestHostileSettings)
#include "tst_HostileSettings.moc"
