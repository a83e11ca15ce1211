#include "TestSettings.h"
#include "TestTimeouts.h"
#include "keypad/DeviceRecord.h"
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
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        if (!process.waitForStarted())
            return {};
        process.write("5\n");
        process.closeWriteChannel();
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
        QDir().mkpath(home.filePath(QStringLiteral("config/Rizovo")));
        QFile file(settingsPath(home));
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contents);
    }

    /// The keypad's connection records the device: the registry must be readable afterwards.
    static void verifyStartedAndSavedNextChange(const QTemporaryDir& home)
    {
        int exitCode = -1;
        const QByteArray out = runWithOnePress(home, &exitCode);
        QCOMPARE(exitCode, 0);
        QCOMPARE(out, QByteArray("Key pressed: 5\n"));
        UserDefaults defaults(settingsPath(home));
        const auto records = decodeDeviceRecords(defaults.dataValue(QStringLiteral("BLEManager.knownDevices")));
        QVERIFY(records.has_value());
        QCOMPARE(records->size(), 1);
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
        QByteArray contents = "[General]\n";
        for (const QString& key : storedKeys())
            contents += key.toUtf8() + '=' + garbage + '\n';
        contents += "[ZevovoVore]\ngeometry=" + garbage + '\n';
        writeSettings(home, contents);
        verifyStartedAndSavedNextChange(home);
    }
};

QTEST_GUILESS_MAIN(TestHostileSettings)
#include "tst_HostileSettings.moc"
