#include "TestTimeouts.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {
// A private home for one run: settings, data and the runtime folder of the single-instance socket.
struct Home
{
    QTemporaryDir dir;

    Home(const QByteArray& settings = {})
    {
        QDir(dir.path()).mkpath(QStringLiteral("config/Rizovo"));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (!settings.isEmpty()) {
            QFile file(dir.filePath(QStringLiteral("config/Rizovo/Rizovo.conf")));
            file.open(QIODevice::WriteOnly);
            file.write(settings);
        }
    }

    void prepare(QProcess& process) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("RIZOVO_TRACE_FIRST_FRAME"), QStringLiteral("1"));
        process.setProcessEnvironment(env);
        process.setProgram(qEnvironmentVariable("RIZOVO_BINARY"));
    }
};

QString socketPath(const Home& home)
{
    return home.dir.filePath(QStringLiteral("runtime/rizovo.socket"));
}

// True once the running instance has taken a request in its event loop, so its start-up sequence (window
// included) has run: an unknown request is read there and answered by closing the connection.
bool startupFinished(const Home& home)
{
    if (!QTest::qWaitFor([&] { return QFile::exists(socketPath(home)); }, testTimeout(15000)))
        return false;
    QLocalSocket probe;
    probe.connectToServer(socketPath(home));
    if (!probe.waitForConnected(testTimeout()))
        return false;
    probe.write("ping\n");
    return probe.waitForDisconnected(testTimeout()) || probe.state() == QLocalSocket::UnconnectedState;
}

// The wall-clock time of the first frame the process reported; -1 while none.
qint64 firstFrameAt(const QByteArray& err)
{
    const QRegularExpressionMatch match =
        QRegularExpression(QStringLiteral("first frame at (\\d+)")).match(QString::fromUtf8(err));
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
}
} // namespace

class TestAppStartup : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(qEnvironmentVariable("RIZOVO_BINARY")), "RIZOVO_BINARY not set"); }

    void windowOpensByTheStartupRule_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("opens");
        QTest::newRow("first launch") << QByteArray() << true;
        QTest::newRow("no window asked, taskbar entry shown")
            << QByteArray("[General]\napp.openWindowAtLaunch=false\n") << false;
        // Offscreen there is no tray, so with the taskbar entry off nothing else would show the application.
        QTest::newRow("no window asked, no taskbar entry, no tray")
            << QByteArray("[General]\napp.openWindowAtLaunch=false\napp.showDockIcon=false\n") << true;
    }

    void windowOpensByTheStartupRule()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, opens);
        Home home(settings);
        QProcess app;
        home.prepare(app);
        app.start();
        QVERIFY(app.waitForStarted());
        QByteArray err;
        if (opens) {
            QTRY_VERIFY_WITH_TIMEOUT((err += app.readAllStandardError()).contains("first frame at"),
                                     testTimeout(15000));
        } else {
            // No window by now, and the only first frame is the one a second launch asks for: a window opened by
            // the start-up would have drawn before the request.
            QVERIFY(startupFinished(home));
            QVERIFY(!(err += app.readAllStandardError()).contains("first frame at"));
            const qint64 asked = QDateTime::currentMSecsSinceEpoch();
            QProcess second;
            home.prepare(second);
            second.start();
            QVERIFY(second.waitForFinished(testTimeout(15000)));
            QTRY_VERIFY_WITH_TIMEOUT(firstFrameAt(err += app.readAllStandardError()) != -1, testTimeout(15000));
            QVERIFY2(firstFrameAt(err) >= asked, err.constData());
        }
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
    }

    // Offscreen no tray host ever appears: with no window asked for at start, the window opens once the tray has
    // had its 10 s, so Rizovo never runs with nothing to see or click.
    void windowOpensWhenNoTrayAppears()
    {
        Home home("[General]\napp.openWindowAtLaunch=false\n");
        QProcess app;
        home.prepare(app);
        const qint64 started = QDateTime::currentMSecsSinceEpoch();
        app.start();
        QVERIFY(app.waitForStarted());
        QVERIFY(startupFinished(home));
        QByteArray err = app.readAllStandardError();
        QVERIFY(!err.contains("first frame at"));
        QTRY_VERIFY_WITH_TIMEOUT(firstFrameAt(err += app.readAllStandardError()) != -1, testTimeout(40000));
        QVERIFY2(firstFrameAt(err) - started >= 9000, err.constData());
        QCOMPARE(app.state(), QProcess::Running);
        stop(app);
    }

    void secondLaunchShowsTheFirstsWindowAndExits()
    {
        // No window at start, so the first frame can only come from the second launch's request.
        Home home("[General]\napp.openWindowAtLaunch=false\n");
        QProcess first;
        home.prepare(first);
        first.start();
        QVERIFY(first.waitForStarted());
        QVERIFY(startupFinished(home));
        QByteArray firstErr = first.readAllStandardError();
        QVERIFY(!firstErr.contains("first frame at"));

        QProcess second;
        home.prepare(second);
        second.start();
        QVERIFY(second.waitForFinished(testTimeout(15000)));
        QCOMPARE(second.exitStatus(), QProcess::NormalExit);
        QCOMPARE(second.exitCode(), 0);

        QTRY_VERIFY_WITH_TIMEOUT((firstErr += first.readAllStandardError()).contains("first frame at"),
                                 testTimeout(15000));
        QCOMPARE(first.state(), QProcess::Running);
        stop(first);
    }
};

QTEST_GUILESS_MAIN(TestAppStartup)
#include "tst_AppStartup.moc"
