// The process runner of the Linux backends, with real children (/bin/sh and friends).

#include "TestTimeouts.h"
#include "core/OwnEnvironment.h"
#include "platform/linux/system/ProcessRunner.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <optional>
#include <signal.h>

// The metatype declarations let ProcessCommand and ProcessResult::Outcome be used as QTest data
// columns.
Q_DECLARE_METATYPE(ProcessCommand)
Q_DECLARE_METATYPE(ProcessResult::Outcome)

namespace {

// Runs the script with /bin/sh -c and keeps its standard output; a timeout of 0 is the default
// used by noTimeLimitByDefault, where the command runs to its own end.
ProcessCommand shell(const QString& script, int timeoutMsecs = 0)
{
    return {.program = QStringLiteral("/bin/sh"),
            .arguments = {QStringLiteral("-c"), script},
            .timeoutMsecs = timeoutMsecs,
            .captureOutput = true};
}

/// Runs `command` on a runner and waits for its result.
std::optional<ProcessResult> runToEnd(ProcessRunner& runner, const ProcessCommand& command)
{
    // qWaitFor spins the event loop, which is how the callback gets to run; nullopt means no
    // result arrived within testTimeout().
    std::optional<ProcessResult> result;
    runner.run(command, [&](const ProcessResult& r) { result = r; });
    if (!QTest::qWaitFor([&] { return result.has_value(); }, testTimeout()))
        return std::nullopt;
    return result;
}

/// The pid a child wrote to `path`, once it has; 0 when it never did.
qint64 readPid(const QString& path)
{
    // Polls until the file holds a positive number, reopening it on each try, because the child
    // may not have written it yet.
    qint64 pid = 0;
    (void)QTest::qWaitFor(
        [&] {
            QFile file(path);
            if (file.open(QIODevice::ReadOnly))
                pid = file.readAll().trimmed().toLongLong();
            return pid > 0;
        },
        testTimeout());
    return pid;
}

/// No such process any more: killed and reaped (a zombie still answers signal 0).
bool isGone(qint64 pid)
{
    // Signal 0 only checks that the pid exists; a zombie still passes that check, so ESRCH shows
    // the child was also reaped.
    return ::kill(pid_t(pid), 0) == -1 && errno == ESRCH;
}

} // namespace

class TestProcessRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // status() is -1 for every outcome other than a normal exit; kill -9 $$ makes the shell kill
    // itself, and /etc/passwd exists but is not executable.
    void exitStatus_data()
    {
        QTest::addColumn<ProcessCommand>("command");
        QTest::addColumn<ProcessResult::Outcome>("outcome");
        QTest::addColumn<int>("status");
        QTest::addColumn<bool>("succeeded");
        using O = ProcessResult::Outcome;
        QTest::newRow("success") << shell(QStringLiteral("exit 0")) << O::exited << 0 << true;
        QTest::newRow("failure status") << shell(QStringLiteral("exit 3")) << O::exited << 3 << false;
        QTest::newRow("killed by a signal") << shell(QStringLiteral("kill -9 $$")) << O::crashed << -1 << false;
        QTest::newRow("missing program") << ProcessCommand{.program = QStringLiteral("/nonexistent/tool")}
                                         << O::failedToStart << -1 << false;
        QTest::newRow("not executable") << ProcessCommand{.program = QStringLiteral("/etc/passwd")} << O::failedToStart
                                        << -1 << false;
    }
    // The same command goes through run() and through runAndWait(), and both must give the same
    // outcome and status.
    void exitStatus()
    {
        QFETCH(ProcessCommand, command);
        QFETCH(ProcessResult::Outcome, outcome);
        QFETCH(int, status);
        QFETCH(bool, succeeded);
        ProcessRunner runner;
        const auto result = runToEnd(runner, command);
        QVERIFY(result);
        QCOMPARE(result->outcome, outcome);
        QCOMPARE(result->status(), status);
        QCOMPARE(result->succeeded(), succeeded);

        const ProcessResult waited = ProcessRunner::runAndWait(command);
        QCOMPARE(waited.outcome, outcome);
        QCOMPARE(waited.status(), status);
    }

    // Even the missing program and the empty program, which fail before any child runs, are
    // reported later from the event loop: calls is still 0 after the three run() calls, and all
    // three results arrive afterwards.
    void resultNeverArrivesInsideTheCall()
    {
        ProcessRunner runner;
        int calls = 0;
        runner.run({.program = QStringLiteral("/nonexistent/tool")}, [&](const ProcessResult&) { ++calls; });
        runner.run({.program = QString()}, [&](const ProcessResult&) { ++calls; });
        runner.run(shell(QStringLiteral("exit 0")), [&](const ProcessResult&) { ++calls; });
        QCOMPARE(calls, 0);
        QTRY_COMPARE_WITH_TIMEOUT(calls, 3, testTimeout());
    }

    // Arguments reach the child exactly as given: no shell expands, splits or runs anything in them.
    void argumentsAreNotInterpreted()
    {
        // Shell metacharacters, a space, a glob, non-ASCII text and an empty string; printf
        // repeats its format for each argument, so the empty one must come back as "[]".
        const QStringList arguments = {QStringLiteral("$HOME; echo injected"),
                                       QStringLiteral("`id`"),
                                       QStringLiteral("a b"),
                                       QStringLiteral("*"),
                                       QStringLiteral("한글 'q'"),
                                       QString()};
        const ProcessCommand command{.program = QStringLiteral("/usr/bin/printf"),
                                     .arguments = QStringList{QStringLiteral("[%s]\\n")} + arguments,
                                     .captureOutput = true};
        QByteArray expected;
        for (const QString& argument : arguments)
            expected += '[' + argument.toUtf8() + "]\n";
        ProcessRunner runner;
        const auto result = runToEnd(runner, command);
        QVERIFY(result);
        QVERIFY(result->succeeded());
        QCOMPARE(result->output, expected);
        QCOMPARE(ProcessRunner::runAndWait(command).output, expected);
    }

    // A child that reads its standard input sees its end at once instead of waiting for us.
    void childGetsNoStandardInput()
    {
        // cat with no arguments reads standard input until its end; the time limit only keeps a
        // blocked cat from hanging the test, and the expected outcome is a normal exit.
        const ProcessCommand command{
            .program = QStringLiteral("/bin/cat"), .timeoutMsecs = testTimeout(), .captureOutput = true};
        ProcessRunner runner;
        const auto result = runToEnd(runner, command);
        QVERIFY(result);
        QCOMPARE(result->outcome, ProcessResult::Outcome::exited);
        QCOMPARE(result->output, QByteArray());
        QCOMPARE(ProcessRunner::runAndWait(command).outcome, ProcessResult::Outcome::exited);
    }

    // Every way of starting a child gives it the null device as standard input and the user's environment: a
    // variable we set for ourselves is gone, or back at the user's value when we replaced one; the user's own
    // variables stay.
    void childrenGetTheNullDeviceAndTheUsersEnvironment_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("run") << QStringLiteral("run");
        QTest::newRow("run and wait") << QStringLiteral("wait");
        QTest::newRow("detached") << QStringLiteral("detached");
    }
    void childrenGetTheNullDeviceAndTheUsersEnvironment()
    {
        QFETCH(QString, how);
        qputenv("RIZOVO_TEST_REPLACED", "user");
        qputenv("RIZOVO_TEST_USERS_OWN", "kept");
        qunsetenv("RIZOVO_TEST_OURS");
        OwnEnvironment::set("RIZOVO_TEST_REPLACED", "ours");
        OwnEnvironment::set("RIZOVO_TEST_OURS", "offscreen");
        // Setting the variable a second time must keep the record that the user never had it, so
        // the child still sees it unset.
        OwnEnvironment::set("RIZOVO_TEST_OURS", "offscreen again"); // still not the user's
        QCOMPARE(qgetenv("RIZOVO_TEST_OURS"), QByteArray("offscreen again"));
        QCOMPARE(qgetenv("RIZOVO_TEST_REPLACED"), QByteArray("ours"));

        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("out"));
        // readlink shows where the child's standard input points, and ${VAR-unset} tells an unset
        // variable from an empty one. Writing to a .part file and then renaming it means the test
        // never reads half a file.
        const QString script = QStringLiteral("printf '%s|%s|%s|%s' \"$(readlink /proc/self/fd/0)\" "
                                              "\"${RIZOVO_TEST_OURS-unset}\" \"$RIZOVO_TEST_REPLACED\" "
                                              "\"$RIZOVO_TEST_USERS_OWN\" > '%1.part' && mv '%1.part' '%1'")
                                   .arg(out);
        const ProcessCommand command{.program = QStringLiteral("/bin/sh"),
                                     .arguments = {QStringLiteral("-c"), script},
                                     .timeoutMsecs = testTimeout()};
        if (how == QStringLiteral("run")) {
            ProcessRunner runner;
            QVERIFY(runToEnd(runner, command));
        } else if (how == QStringLiteral("wait")) {
            QVERIFY(ProcessRunner::runAndWait(command).succeeded());
        } else {
            // A detached start sends no result, so each case waits for the output file instead of
            // a callback.
            QVERIFY(ProcessRunner::startDetached(command.program, command.arguments));
        }
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(out), testTimeout());
        QFile file(out);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), QByteArray("/dev/null|unset|user|kept"));
    }

    void outputIsKeptOnlyWhenAsked()
    {
        ProcessRunner runner;
        ProcessCommand command = shell(QStringLiteral("echo out; echo err >&2"));
        auto result = runToEnd(runner, command);
        QVERIFY(result);
        QCOMPARE(result->output, QByteArray("out\n")); // standard error is dropped
        // With capture turned off, the output is empty even though the script still prints.
        command.captureOutput = false;
        result = runToEnd(runner, command);
        QVERIFY(result);
        QCOMPARE(result->output, QByteArray());
    }

    void workingDirectoryIsApplied()
    {
        QTemporaryDir dir;
        ProcessCommand command = shell(QStringLiteral("pwd -P"));
        command.workingDirectory = dir.path();
        ProcessRunner runner;
        const auto result = runToEnd(runner, command);
        QVERIFY(result);
        // pwd -P prints the physical path, so it is compared with the canonical path, which
        // resolves any symbolic link above the temporary folder.
        QCOMPARE(QString::fromUtf8(result->output.trimmed()), QFileInfo(dir.path()).canonicalFilePath());
    }

    void timeoutKillsAndReapsTheChild()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        // The shell becomes `sleep`, so the pid written is the one that must be killed.
        const ProcessCommand command = shell(QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(pidFile), 300);
        ProcessRunner runner;
        std::optional<ProcessResult> result;
        runner.run(command, [&](const ProcessResult& r) { result = r; });
        const qint64 pid = readPid(pidFile);
        QVERIFY(pid > 0);
        QTRY_VERIFY_WITH_TIMEOUT(result.has_value(), testTimeout());
        QCOMPARE(result->outcome, ProcessResult::Outcome::timedOut);
        QCOMPARE(result->status(), -1);
        QVERIFY(!result->succeeded());
        // After a timeout the child is both killed and reaped.
        QVERIFY(isGone(pid));

        // Removing the first pid file keeps readPid from returning the pid of the first, already
        // reaped child.
        QFile::remove(pidFile);
        const ProcessResult waited = ProcessRunner::runAndWait(command);
        QCOMPARE(waited.outcome, ProcessResult::Outcome::timedOut);
        // runAndWait returns only after the time limit has ended the child, so the pid read
        // afterwards must already be gone.
        QVERIFY(isGone(readPid(pidFile)));
    }

    void noTimeLimitByDefault()
    {
        // A command without a time limit runs to its own end.
        ProcessRunner runner;
        // A 0.2 s sleep with no limit still ends as a normal exit with status 5.
        const auto result = runToEnd(runner, shell(QStringLiteral("sleep 0.2; exit 5")));
        QVERIFY(result);
        QCOMPARE(result->outcome, ProcessResult::Outcome::exited);
        QCOMPARE(result->status(), 5);
    }

    void destroyingTheRunnerStopsItsChildrenWithoutReporting()
    {
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("pid"));
        int calls = 0;
        qint64 pid = 0;
        {
            ProcessRunner runner;
            runner.run(shell(QStringLiteral("echo $$ > '%1'; exec sleep 60").arg(pidFile)),
                       [&](const ProcessResult&) { ++calls; });
            pid = readPid(pidFile);
            QVERIFY(pid > 0);
        }
        // Leaving the scope destroys the runner, which must kill and reap its child.
        QVERIFY(isGone(pid));
        // Any result queued by the destruction would be delivered here; none may be.
        QCoreApplication::processEvents();
        QCOMPARE(calls, 0);
    }

    void detachedStartReportsWhetherItStarted()
    {
        QTemporaryDir dir;
        const QString marker = dir.filePath(QStringLiteral("ran"));
        QVERIFY(ProcessRunner::startDetached(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("cat; echo ran > '%1'").arg(marker)}));
        // `cat` ends at once: the detached child reads the null device, not our standard input.
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), testTimeout());
        // A missing program and an empty program name both make startDetached return false.
        QVERIFY(!ProcessRunner::startDetached(QStringLiteral("/nonexistent/tool"), {}));
        QVERIFY(!ProcessRunner::startDetached(QString(), {}));
    }
};

// Runs the test with a QCoreApplication, without a GUI; the .moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestProcessRunner)
#include "tst_ProcessRunner.moc"
