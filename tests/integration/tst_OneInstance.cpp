/*
 * Starts the rizovo binary named by RIZOVO_BINARY in private temporary homes and checks how
 * launches share one running instance. Home redirects the XDG folders, TMPDIR and the Qt platform
 * into its own directory, so the lock and rizovo.socket that one launch makes in the runtime
 * folder are seen only by launches prepared from the same Home. The tests check four cases: ten
 * simultaneous launches leave exactly one running, a frozen instance makes a later launch give up
 * with exit 0, the virtual keypad refuses with exit 1 beside a running instance, and a runtime
 * folder writable by others is refused. stop() and describe() end processes and build failure
 * messages for all of them.
 */
#include "TestTimeouts.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <array>
#include <memory>

#include <csignal>

#include <sys/stat.h>
#include <unistd.h>

namespace {
// A private home for the launches: settings, data and the runtime folder of the instance lock and socket.
struct Home
{
    // QTemporaryDir removes the whole tree when Home is destroyed, so any process still using it
    // must be stopped before the test function returns.
    QTemporaryDir dir;

    Home()
    {
        QDir(dir.path()).mkpath(QStringLiteral("config/Rizovo"));
        QDir(dir.path()).mkpath(QStringLiteral("data"));
        QDir(dir.path()).mkpath(QStringLiteral("tmp"));
        // The runtime folder is made on its own and set to mode 0700 (owner only), because
        // unsafeRuntimeFolderIsRefused shows that a folder writable by others is refused; a looser
        // mode here would make every launch exit 1.
        QDir(dir.path()).mkdir(QStringLiteral("runtime"));
        ::chmod(QFile::encodeName(runtime()).constData(), 0700);
    }

    QString runtime() const { return dir.filePath(QStringLiteral("runtime")); }

    QProcessEnvironment environment() const
    {
        // Starts from the caller's environment and overrides only what would reach outside the
        // temporary home: the config, data, runtime and temp folders, the Qt platform (offscreen,
        // so no display is needed) and the session bus address.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), dir.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime());
        env.insert(QStringLiteral("TMPDIR"), dir.filePath(QStringLiteral("tmp")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        return env;
    }

    // Sets up the process without starting it, so a caller can still change its environment, as
    // unsafeRuntimeFolderIsRefused does by removing XDG_RUNTIME_DIR.
    void prepare(QProcess& process, const QStringList& arguments = {}) const
    {
        process.setProcessEnvironment(environment());
        process.setProgram(qEnvironmentVariable("RIZOVO_BINARY"));
        process.setArguments(arguments);
    }
};

// Asks the process to end with terminate() and falls back to kill() if it has not ended within
// testTimeout(). A process that has already ended is left alone, so this can be called on every
// launch, won or lost.
void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(testTimeout())) {
        process.kill();
        process.waitForFinished(testTimeout());
    }
}

QByteArray describe(QProcess& process)
{
    // readAllStandardError drains what has been read so far, so calling this twice on one process
    // gives the stderr text only once.
    return "exit " + QByteArray::number(process.exitCode()) + ", stderr: " + process.readAllStandardError();
}
} // namespace

class TestOneInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { QVERIFY2(QFile::exists(qEnvironmentVariable("RIZOVO_BINARY")), "RIZOVO_BINARY not set"); }

    // Ten launches race for the lock: exactly one may keep running, and every other one must hand
    // over and exit normally with code 0.
    void tenLaunchesAtOnceLeaveOne()
    {
        Home home;
        std::array<std::unique_ptr<QProcess>, 10> launches;
        for (auto& launch : launches) {
            launch = std::make_unique<QProcess>();
            // Each shell waits for a line before it becomes `rizovo`, so the ten start at the same instant.
            launch->setProcessEnvironment(home.environment());
            launch->setProgram(QStringLiteral("/bin/sh"));
            // With sh -c, the argument after the script becomes $0, so the script waits for one
            // stdin line and then execs the binary; exec keeps the same process, so QProcess state
            // and exit codes come from rizovo itself.
            launch->setArguments({QStringLiteral("-c"), QStringLiteral("read -r _ && exec \"$0\""),
                                  qEnvironmentVariable("RIZOVO_BINARY")});
            launch->start();
        }
        for (auto& launch : launches)
            QVERIFY(launch->waitForStarted(testTimeout()));
        // All ten shells are started and waiting before any newline is written, so releasing them
        // back to back starts the ten binaries as close together as possible.
        for (auto& launch : launches)
            launch->write("\n");
        for (auto& launch : launches)
            launch->closeWriteChannel();

        const auto finished = [&launches] {
            return std::count_if(launches.begin(), launches.end(),
                                 [](const auto& launch) { return launch->state() == QProcess::NotRunning; });
        };
        // At least nine must end; the one that won the lock keeps running, so waiting for all ten
        // would only run into the timeout.
        QTRY_VERIFY_WITH_TIMEOUT(finished() >= 9, testTimeout(60000));
        QProcess* survivor = nullptr;
        for (auto& launch : launches) {
            if (launch->state() != QProcess::NotRunning) {
                // A second running process means two launches each believe they own the instance.
                QVERIFY2(!survivor, "two launches are running");
                survivor = launch.get();
                continue;
            }
            const QByteArray status = describe(*launch);
            QVERIFY2(launch->exitStatus() == QProcess::NormalExit && launch->exitCode() == 0, status.constData());
        }
        QVERIFY(survivor);

        // The survivor is the instance: a later launch hands over to it and it keeps running.
        QProcess later;
        home.prepare(later);
        later.start();
        QVERIFY(later.waitForFinished(testTimeout(30000)));
        const QByteArray status = describe(later);
        QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0, status.constData());
        // "did not answer" is what a launch prints when the instance stays silent (see
        // busyInstanceGetsNoTwin), so its absence shows the survivor really took the hand-over.
        QVERIFY2(!status.contains("did not answer"), status.constData());
        QCOMPARE(survivor->state(), QProcess::Running);
        for (auto& launch : launches)
            stop(*launch);
    }

    // A running instance too busy to answer (here: stopped) must not get a twin: the launch gives up and
    // exits 0 instead of starting a second full instance.
    void busyInstanceGetsNoTwin()
    {
        Home home;
        QProcess running;
        home.prepare(running);
        running.start();
        QVERIFY(running.waitForStarted(testTimeout()));
        // The socket shows that the instance is set up, so it is frozen only after it owns the
        // lock; SIGSTOP leaves it holding the lock but unable to answer on the socket.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.runtime() + QStringLiteral("/rizovo.socket")), testTimeout(30000));
        QCOMPARE(::kill(pid_t(running.processId()), SIGSTOP), 0);

        QProcess later;
        home.prepare(later);
        later.start();
        const bool ended = later.waitForFinished(testTimeout(30000));
        ::kill(pid_t(running.processId()), SIGCONT);
        if (!ended)
            stop(later);
        QVERIFY2(ended, "the later launch kept running beside the busy one");
        const QByteArray status = describe(later);
        QVERIFY2(later.exitStatus() == QProcess::NormalExit && later.exitCode() == 0, status.constData());
        QVERIFY2(status.contains("did not answer"), status.constData());
        QCOMPARE(running.state(), QProcess::Running);
        stop(running);
    }

    void virtualKeypadRefusesWhileOneRuns()
    {
        Home home;
        QProcess running;
        home.prepare(running);
        running.start();
        QVERIFY(running.waitForStarted(testTimeout()));
        // The socket appears right after the lock is taken.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(home.runtime() + QStringLiteral("/rizovo.socket")), testTimeout(30000));

        QProcess keypad;
        home.prepare(keypad, {QStringLiteral("--virtual-keypad")});
        keypad.start();
        // --virtual-keypad takes its input from stdin (tst_MainWindowX11 writes keys to it), so
        // closing the channel keeps it from waiting for input.
        keypad.closeWriteChannel();
        QVERIFY(keypad.waitForFinished(testTimeout(30000)));
        QCOMPARE(keypad.exitStatus(), QProcess::NormalExit);
        // Exit code 1 with this message sets the refusal apart from the code-0 hand-over that a
        // plain launch makes beside a running instance.
        QCOMPARE(keypad.exitCode(), 1);
        QVERIFY(keypad.readAllStandardError().contains("rizovo is already running; quit it first\n"));
        QCOMPARE(running.state(), QProcess::Running);
        stop(running);
    }

    void unsafeRuntimeFolderIsRefused_data()
    {
        QTest::addColumn<bool>("fromEnvironment");
        QTest::newRow("XDG_RUNTIME_DIR") << true;
        QTest::newRow("fallback folder") << false;
    }

    void unsafeRuntimeFolderIsRefused()
    {
        QFETCH(bool, fromEnvironment);
        Home home;
        QString folder = home.runtime();
        QProcess launch;
        home.prepare(launch);
        // In the fallback row, XDG_RUNTIME_DIR is removed and the folder is expected at
        // TMPDIR/rizovo-<effective uid>; Home points TMPDIR at its own tmp folder.
        if (!fromEnvironment) {
            folder = home.dir.filePath(QStringLiteral("tmp/rizovo-%1").arg(::geteuid()));
            QVERIFY(QDir().mkdir(folder));
            QProcessEnvironment env = launch.processEnvironment();
            env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
            launch.setProcessEnvironment(env);
        }
        // Mode 0777 makes the folder writable by every user, which the launch must detect before
        // it uses the folder.
        QCOMPARE(::chmod(QFile::encodeName(folder).constData(), 0777), 0);

        launch.start();
        QVERIFY(launch.waitForFinished(testTimeout(30000)));
        QCOMPARE(launch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(launch.exitCode(), 1);
        const QByteArray err = launch.readAllStandardError();
        // The folder name is encoded with QFile::encodeName so that it matches the bytes the
        // program writes to stderr.
        QVERIFY2(err.contains("writable by other users") && err.contains(QFile::encodeName(folder)), err.constData());
        // No socket may be created in the refused folder, so the refusal has to come before the
        // instance is set up.
        QVERIFY(!QFile::exists(folder + QStringLiteral("/rizovo.socket")));
    }
};

QTEST_GUILESS_MAIN(TestOneInstance)
#include "tst_OneInstance.moc"
