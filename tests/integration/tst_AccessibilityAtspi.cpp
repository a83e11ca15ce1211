#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "UsageTestServer.h"
#include "XvfbServer.h"
#include "usage/UsageHistoryDatabase.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

// The real rizovo under a private Xvfb, a private session bus and the AT-SPI accessibility bus, checked by a
// script in tests/harness that drives it through AT-SPI as a screen reader does (atspi_driver.py).
//
// A driver may press keypad keys: rizovo then runs with the virtual keypad, and every line "press N" the
// driver prints becomes the payload N on rizovo's standard input. The driver finds rizovo's settings file in
// RIZOVO_APP_CONFIG, its throw-away home in RIZOVO_APP_HOME and its X display in RIZOVO_APP_DISPLAY (to type
// into fields with the keyboard); rizovo's XDG_DATA_DIRS holds only the fixture applications written by
// `writeFixtureApplications`. A run may start from a settings file of its own, and may have the stand-in
// bluetoothd on a private system bus, which the driver controls through the same DBUS_SYSTEM_BUS_ADDRESS.

namespace {
const char kBusLauncher[] = "/usr/libexec/at-spi-bus-launcher";
const char kPython[] = "/usr/bin/python3";

QString harnessFile(const QString& name)
{
    return QDir(qEnvironmentVariable("RIZOVO_HARNESS_DIR")).filePath(name);
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(testTimeout(5000))) {
        process.kill();
        process.waitForFinished(testTimeout(5000));
    }
}

/// A settings file whose one value, under `key`, is the JSON document `json` stored as a byte array.
QByteArray settingsHolding(const char* key, QByteArray json)
{
    json.replace('\\', "\\\\").replace('"', "\\\"");
    return QByteArray("[General]\n") + key + "=\"@ByteArray(" + json + ")\"\n";
}

QString readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

bool writeFile(const QString& path, const QByteArray& contents, QFile::Permissions permissions = {})
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(contents) != contents.size())
        return false;
    file.close();
    return permissions == QFile::Permissions() || QFile::setPermissions(path, permissions);
}

// Desktop entries under `dataDir`/applications: two that the application chooser lists (one with a Korean
// name, whose program is a stand-in that records its arguments in `home`/launched), and two that it must
// not (NoDisplay, and shown only in KDE).
bool writeFixtureApplications(const QString& dataDir, const QString& home)
{
    const QString standIn = QDir(home).filePath(QStringLiteral("stand-in.sh"));
    // The stand-in writes its arguments one a line, and renames the record into place when it is complete.
    const QByteArray record = QFile::encodeName(QDir(home).filePath(QStringLiteral("launched")));
    const QByteArray script =
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record + ".tmp'\nmv '" + record + ".tmp' '" + record + "'\n";
    const QDir apps(QDir(dataDir).filePath(QStringLiteral("applications")));
    const QFile::Permissions executable = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;
    return writeFile(standIn, script, executable) &&
           writeFile(apps.filePath(QStringLiteral("org.example.StandIn.desktop")),
                     "[Desktop Entry]\nType=Application\nName=Stand-in\nName[ko]=대역 프로그램\nExec=" +
                         QFile::encodeName(standIn) + " --from-rizovo\n") &&
           writeFile(apps.filePath(QStringLiteral("another.desktop")),
                     "[Desktop Entry]\nType=Application\nName=Another App\nExec=/bin/true\n") &&
           writeFile(apps.filePath(QStringLiteral("helper.desktop")),
                     "[Desktop Entry]\nType=Application\nName=Hidden Helper\nNoDisplay=true\nExec=/bin/true\n") &&
           writeFile(apps.filePath(QStringLiteral("kde-tool.desktop")),
                     "[Desktop Entry]\nType=Application\nName=KDE Tool\nOnlyShowIn=KDE;\nExec=/bin/true\n");
}
} // namespace

class TestAccessibilityAtspi : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(QFile::exists(qEnvironmentVariable("RIZOVO_BINARY")), "RIZOVO_BINARY not set");
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        if (!QFile::exists(QString::fromLatin1(kBusLauncher)))
            QSKIP("at-spi2-core (at-spi-bus-launcher) is not installed");
        if (QProcess::execute(QString::fromLatin1(kPython), {QStringLiteral("-c"), QStringLiteral("import pyatspi")}) !=
            0)
            QSKIP("python3-pyatspi is not installed");
        if (!m_xvfb.start())
            QSKIP(qPrintable(m_xvfb.error()));
        QVERIFY(m_home.isValid());
        QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("runtime")));
        QFile::setPermissions(runtimeDir(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        startSessionBus();
        QVERIFY2(!m_sessionAddress.isEmpty(), "the private session bus did not start");

        // The launcher owns org.a11y.Bus on the session bus and starts the accessibility bus, whose socket
        // goes under XDG_RUNTIME_DIR: a private one, so parallel runs never share it.
        m_launcher.setProcessEnvironment(environment());
        m_launcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_launcher.setStandardOutputFile(QProcess::nullDevice());
        m_launcher.start(QString::fromLatin1(kBusLauncher), {QStringLiteral("--launch-immediately")});
        QVERIFY2(m_launcher.waitForStarted(testTimeout(5000)), qPrintable(m_launcher.errorString()));
        QDBusConnection bus = QDBusConnection::connectToBus(m_sessionAddress, QStringLiteral("atspi-test"));
        QVERIFY2(bus.isConnected(), qPrintable(bus.lastError().message()));
        QTRY_VERIFY_WITH_TIMEOUT(bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value(),
                                 testTimeout(15000));
    }

    void cleanupTestCase()
    {
        QDBusConnection::disconnectFromBus(QStringLiteral("atspi-test"));
        stop(m_launcher); // it ends the accessibility bus it started
        stop(m_sessionBus);
    }

    // One row per driver script; each gets a fresh rizovo with throw-away settings.
    void screenReaderScenario_data()
    {
        QTest::addColumn<QString>("script");
        QTest::addColumn<bool>("virtualKeypad");
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("bluez");
        QTest::addColumn<bool>("trayHost");
        QTest::addColumn<bool>("endsApp");
        QTest::addColumn<bool>("usage");
        QTest::newRow("sidebar tabs and pressing 설정")
            << QStringLiteral("atspi_sidebar.py") << false << QByteArray() << false << false << false << false;
        QTest::newRow("test and shortcuts tabs, recording shortcuts")
            << QStringLiteral("atspi_shortcuts.py") << false << QByteArray() << false << false << false << false;
        QTest::newRow("트레이 controls by name")
            << QStringLiteral("atspi_menubar.py") << false << QByteArray() << false << false << false << false;
        QTest::newRow("links and AI screens bind keys, the chosen application launches")
            << QStringLiteral("atspi_links_ai.py") << true << QByteArray() << false << false << false << false;
        // Two bindings that type a harmless key, for the reset to clear.
        QTest::newRow("keycap matching, devices and the reset with the virtual keypad")
            << QStringLiteral("atspi_keypad_screens.py") << true
            << settingsHolding("KeyBindingStore.bindings",
                               "{\"3\":{\"shortcut\":{\"_0\":{\"keyCode\":0,\"modifiers\":0,\"display\":\"A\"}}},"
                               "\"7\":{\"shortcut\":{\"_0\":{\"keyCode\":0,\"modifiers\":0,\"display\":\"A\"}}}}")
            << false << false << false << false;
        // A remembered keypad (C4:7A:00:00:00:01) that is away.
        QTest::newRow("an unknown keypad is offered, not connected")
            << QStringLiteral("atspi_unknown_keypad.py") << false
            << settingsHolding("BLEManager.knownDevices",
                               "[{\"id\":\"00000000-0000-0000-0000-C47A00000001\",\"originalName\":\"VER32-Iviziz\","
                               "\"lastSeen\":780000000}]")
            << true << false << false << false;
        // A StatusNotifierItem host (mock_sni_watcher.py on the session bus), which the driver asks to click the
        // tray icon and its menu; the usage panel's key is 4. The run ends with the popover's "종료".
        QTest::newRow("tray popover and usage panel by name, 종료 quits")
            << QStringLiteral("atspi_tray_windows.py") << true
            << settingsHolding("KeyBindingStore.bindings", "{\"4\":{\"rura\":{\"_0\":\"usagePanel\"}}}") << false
            << true << true << false;
        // A Claude login, the usage stand-in and a usage history that rises towards the limit; the usage panel's
        // key is 4.
        QTest::newRow("usage panel's pace line by name")
            << QStringLiteral("atspi_usage_pace.py") << true
            << settingsHolding("KeyBindingStore.bindings", "{\"4\":{\"rura\":{\"_0\":\"usagePanel\"}}}") << false
            << false << false << true;
    }

    void screenReaderScenario()
    {
        QFETCH(QString, script);
        QFETCH(bool, virtualKeypad);
        QFETCH(QByteArray, settings);
        QFETCH(bool, bluez);
        QFETCH(bool, trayHost);
        QFETCH(bool, endsApp);
        QFETCH(bool, usage);
        QTemporaryDir appHome;
        QVERIFY(appHome.isValid());
        QDir(appHome.path()).mkpath(QStringLiteral("config"));
        QDir(appHome.path()).mkpath(QStringLiteral("data"));
        QDir(appHome.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(appHome.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcessEnvironment appEnv = environment();
        appEnv.insert(QStringLiteral("XDG_CONFIG_HOME"), appHome.filePath(QStringLiteral("config")));
        appEnv.insert(QStringLiteral("XDG_DATA_HOME"), appHome.filePath(QStringLiteral("data")));
        appEnv.insert(QStringLiteral("XDG_RUNTIME_DIR"), appHome.filePath(QStringLiteral("runtime")));
        // No Claude login of the machine's user is read (screens that appear may load the usage).
        appEnv.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), appHome.filePath(QStringLiteral("claude")));
        QVERIFY(writeFixtureApplications(appHome.filePath(QStringLiteral("apps")), appHome.path()));
        appEnv.insert(QStringLiteral("XDG_DATA_DIRS"), appHome.filePath(QStringLiteral("apps")));
        appEnv.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        appEnv.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
        appEnv.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // Qt's AT-SPI bridge otherwise waits for the desktop to say a screen reader is on.
        appEnv.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));

        const QString settingsFile = appHome.filePath(QStringLiteral("config/Rizovo/Rizovo.conf"));
        if (!settings.isEmpty())
            QVERIFY(writeFile(settingsFile, settings));

        // A Claude login, the usage stand-in and a usage history (see atspi_usage_pace.py): the five-hour limit
        // rose by 10 % every 20 minutes and is at 70 % now, so it reaches 100 % in about an hour.
        UsageTestServer usageServer;
        QDateTime paceAround;
        if (usage) {
            QVERIFY2(usageServer.start(), qPrintable(usageServer.error()));
            const QDateTime now = QDateTime::currentDateTimeUtc();
            const QDateTime fiveHourReset = now.addSecs(3 * 3600);
            const QDateTime weekReset = now.addDays(3);
            UsageTestServer::Answer answer;
            answer.body = QStringLiteral(R"({"five_hour":{"utilization":70,"resets_at":"%1"},)"
                                         R"("seven_day":{"utilization":40,"resets_at":"%2"}})")
                              .arg(fiveHourReset.toString(Qt::ISODate), weekReset.toString(Qt::ISODate))
                              .toUtf8();
            // The start-up's fetch, and more should the panel find it a minute old on a slow machine.
            for (int i = 0; i < 3; ++i)
                QVERIFY(usageServer.enqueue(answer));
            QVERIFY(writeFile(appHome.filePath(QStringLiteral("claude/.credentials.json")),
                              R"({"claudeAiOauth":{"accessToken":"tok","expiresAt":4102444800000}})",
                              QFile::ReadOwner | QFile::WriteOwner));
            appEnv.insert(QStringLiteral("RIZOVO_API_BASE_URL"), usageServer.baseUrl());
            appEnv.insert(QStringLiteral("RIZOVO_EXTRA_CA_FILE"), usageServer.caFile());
            UsageHistoryDatabase history;
            QVERIFY(history.open(appHome.filePath(QStringLiteral("data/Rizovo/usage.sqlite")), now));
            QList<UsageSample> samples;
            for (int i = 0; i < 3; ++i) {
                const QDateTime time = now.addSecs(-20 * 60 * (3 - i));
                samples.append({time, QStringLiteral("five_hour"), 40.0 + 10 * i, fiveHourReset});
                samples.append({time, QStringLiteral("seven_day"), 40.0, weekReset});
            }
            QVERIFY(history.append(samples, now));
            paceAround = now.addSecs(3600);
        }

        // The stand-in bluetoothd on a private system bus, which rizovo and the driver both find through
        // DBUS_SYSTEM_BUS_ADDRESS.
        std::unique_ptr<PrivateSystemBus> systemBus;
        std::unique_ptr<HarnessProcess> bluetoothd;
        if (bluez) {
            systemBus = std::make_unique<PrivateSystemBus>();
            QVERIFY(systemBus->isRunning());
            bluetoothd = std::make_unique<HarnessProcess>(QStringLiteral("mock_bluetoothd.py"),
                                                          QStringLiteral("org.bluez"), systemBus->connect());
            QVERIFY(bluetoothd->start());
            appEnv.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus->address());
        }

        // The tray host stand-in on the session bus, before rizovo looks for one.
        QProcess trayWatcher;
        auto stopTrayWatcher = qScopeGuard([&] { stop(trayWatcher); });
        if (trayHost)
            QVERIFY(startTrayWatcher(trayWatcher));

        // Output goes to files: a pipe nobody reads could fill up and stall the app.
        const QString appLog = appHome.filePath(QStringLiteral("rizovo.log"));
        QProcess app;
        app.setProcessEnvironment(appEnv);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.setStandardOutputFile(appLog);
        app.start(qEnvironmentVariable("RIZOVO_BINARY"),
                  virtualKeypad ? QStringList{QStringLiteral("--virtual-keypad")} : QStringList{});
        QVERIFY2(app.waitForStarted(testTimeout(5000)), qPrintable(app.errorString()));

        QProcess driver;
        // Scripts that type with XTest use the app's display; they read what the app stored.
        QProcessEnvironment driverEnv = environment();
        driverEnv.insert(QStringLiteral("RIZOVO_TEST_DISPLAY"), m_xvfb.display());
        driverEnv.insert(QStringLiteral("RIZOVO_TEST_CONFIG_HOME"), appHome.filePath(QStringLiteral("config")));
        // Scripts that check the app's files find its settings folder here.
        driverEnv.insert(QStringLiteral("RIZOVO_APP_CONFIG_HOME"), appHome.filePath(QStringLiteral("config")));
        driverEnv.insert(QStringLiteral("RIZOVO_APP_CONFIG"), settingsFile);
        driverEnv.insert(QStringLiteral("RIZOVO_APP_HOME"), appHome.path());
        // For typing with the keyboard (xdotool) once rizovo holds the display: Qt's bridge has no editable text.
        driverEnv.insert(QStringLiteral("RIZOVO_APP_DISPLAY"), m_xvfb.display());
        if (bluez)
            driverEnv.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), systemBus->address());
        if (usage)
            driverEnv.insert(QStringLiteral("RIZOVO_PACE_AROUND"), QString::number(paceAround.toSecsSinceEpoch()));
        driver.setProcessEnvironment(driverEnv);
        driver.setProcessChannelMode(QProcess::MergedChannels);
        driver.start(QString::fromLatin1(kPython), {harnessFile(script)});
        QVERIFY2(driver.waitForStarted(testTimeout(5000)), qPrintable(driver.errorString()));
        // The driver waits for the app itself; this side only stops it early when the app is gone.
        QDeadlineTimer deadline(testTimeout(180000));
        bool appRan = true;
        QByteArray output;
        const auto forwardPresses = [&] {
            while (driver.canReadLine()) {
                const QByteArray line = driver.readLine();
                output += line;
                if (virtualKeypad && line.startsWith("press ")) {
                    app.write(line.mid(6).trimmed() + '\n');
                    app.waitForBytesWritten(testTimeout(5000)); // nothing else runs the test's event loop
                }
            }
        };
        while (!driver.waitForFinished(100) && !deadline.hasExpired()) {
            forwardPresses();
            if (app.state() != QProcess::Running && !endsApp) {
                appRan = false;
                break;
            }
        }
        const bool finished = driver.state() == QProcess::NotRunning;
        if (!finished)
            stop(driver);
        forwardPresses();
        output += driver.readAll();
        // A run that quits rizovo through its own command expects a normal end with status 0.
        const bool quitCleanly = endsApp && app.waitForFinished(testTimeout(15000)) &&
                                 app.exitStatus() == QProcess::NormalExit && app.exitCode() == 0;
        appRan = appRan && (endsApp || app.state() == QProcess::Running);
        stop(app);

        qInfo().noquote() << QString::fromUtf8(output).trimmed();
        const QString failure =
            QString::fromUtf8(output) + QStringLiteral("\n--- rizovo's output ---\n") + readFile(appLog);
        QVERIFY2(appRan, qPrintable(QStringLiteral("rizovo ended during the run:\n") + failure));
        QVERIFY2(finished, qPrintable(QStringLiteral("the driver did not finish:\n") + failure));
        QVERIFY2(driver.exitStatus() == QProcess::NormalExit && driver.exitCode() == 0, qPrintable(failure));
        if (endsApp)
            QVERIFY2(quitCleanly, qPrintable(QStringLiteral("rizovo did not end normally:\n") + failure));
    }

private:
    QString runtimeDir() const { return QDir(m_home.path()).filePath(QStringLiteral("runtime")); }

    /// What the bus launcher and the driver see: the private session bus, a private runtime folder, and no
    /// accessibility bus of the machine's own. No display either: they find the accessibility bus through the
    /// session bus, and an X client that comes and goes would make Xvfb reset (it does so whenever its last
    /// client leaves) just as the app connects.
    QProcessEnvironment environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.remove(QStringLiteral("AT_SPI_BUS_ADDRESS"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_sessionAddress);
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeDir());
        return env;
    }

    /// mock_sni_watcher.py owning org.kde.StatusNotifierWatcher on the private session bus (it takes the bus
    /// from DBUS_SYSTEM_BUS_ADDRESS), so rizovo exports its tray icon as a StatusNotifierItem there.
    bool startTrayWatcher(QProcess& watcher) const
    {
        QProcessEnvironment env = environment();
        env.insert(QStringLiteral("DBUS_SYSTEM_BUS_ADDRESS"), m_sessionAddress);
        watcher.setProcessEnvironment(env);
        watcher.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        watcher.start(QString::fromLatin1(kPython), {harnessFile(QStringLiteral("mock_sni_watcher.py"))});
        if (!watcher.waitForStarted(testTimeout(5000)))
            return false;
        QByteArray output;
        while (!output.contains("ready\n") && watcher.waitForReadyRead(testTimeout(30000)))
            output += watcher.readAllStandardOutput();
        return output.contains("ready\n");
    }

    void startSessionBus()
    {
        m_sessionBus.setStandardErrorFile(QProcess::nullDevice());
        m_sessionBus.start(QStringLiteral("dbus-daemon"),
                           {QStringLiteral("--config-file=") + harnessFile(QStringLiteral("private-session-bus.conf")),
                            QStringLiteral("--nofork"), QStringLiteral("--nopidfile"), QStringLiteral("--nosyslog"),
                            QStringLiteral("--print-address")});
        if (!m_sessionBus.waitForStarted(testTimeout(5000)))
            return;
        QByteArray line;
        while (!line.contains('\n') && m_sessionBus.waitForReadyRead(testTimeout(5000)))
            line += m_sessionBus.readAllStandardOutput();
        m_sessionAddress = QString::fromUtf8(line.trimmed());
    }

    XvfbServer m_xvfb;
    QTemporaryDir m_home;
    QProcess m_sessionBus;
    QString m_sessionAddress;
    QProcess m_launcher;
};

QTEST_GUILESS_MAIN(TestAccessibilityAtspi)
#include "tst_AccessibilityAtspi.moc"
