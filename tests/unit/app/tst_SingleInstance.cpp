/*
 * Tests the lock, local socket and request protocol that let one running copy take over later
 * launches. A launch claims a folder: it gets the lock and listens (Primary), hands its request to
 * a holder that answers (Handed), gives up when the holder never answers (NoAnswer), or refuses a
 * folder or server that fails its checks (Failed). Where a holder's event loop must answer, the
 * launch runs on a worker thread through claimElsewhere while this thread spins the loop inside
 * the QTRY macros. Other cases check file modes, stale and foreign sockets, the activation token
 * sent as "show <token>" and the fallback folder when XDG_RUNTIME_DIR is unusable.
 */
#include "app/SingleInstance.h"

#include "TestTimeouts.h"

#include <QElapsedTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <memory>

#include <csignal>
#include <cstring>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {
// Uses lstat so a symbolic link reports its own mode rather than its target's; returns 0 when the
// path cannot be read, and keeps only the permission, setuid, setgid and sticky bits.
mode_t modeOf(const QString& path)
{
    struct stat info
    {
    };
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & 07777;
}

// Sets or clears one environment variable for the life of the object.
class ScopedEnv
{
public:
    // Records whether the variable existed and its old value before changing it; with set false
    // the variable is removed rather than emptied, which the "unset" and "empty" rows below tell
    // apart.
    ScopedEnv(const char* name, const QByteArray& value, bool set = true)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name))
    {
        if (set)
            qputenv(name, value);
        else
            qunsetenv(name);
    }
    // Restores the earlier state exactly, unsetting the variable again if it was absent before.
    ~ScopedEnv()
    {
        if (m_wasSet)
            qputenv(m_name, m_old);
        else
            qunsetenv(m_name);
    }

private:
    // Only the pointer is kept, so the name must stay valid for the object's life; every caller
    // here passes a string literal.
    const char* m_name;
    bool m_wasSet;
    QByteArray m_old;
};

// A launch runs its blocking claim on another thread, so the holder's event loop keeps running here.
QFuture<SingleInstance::Claim> claimElsewhere(const QString& folder, int timeoutMs, const QString& token = {})
{
    // The task runs on a pool thread, so it captures copies of its arguments, and each launch owns
    // its SingleInstance for the length of the task.
    return QtConcurrent::run([folder, timeoutMs, token] {
        SingleInstance launch(folder);
        launch.setActivationToken(token);
        return launch.claim(timeoutMs);
    });
}
} // namespace

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A launch that merely loses to another holder is not in error, so errorString stays empty.
    void onlyOneHoldsTheLock()
    {
        QTemporaryDir dir;
        auto first = std::make_unique<SingleInstance>(dir.path());
        SingleInstance second(dir.path());
        QVERIFY(first->tryLock());
        QVERIFY(!second.tryLock());
        QVERIFY(!second.holdsLock());
        QVERIFY(second.errorString().isEmpty());
        // Once the holder is gone the lock is free again.
        first.reset();
        QVERIFY(second.tryLock());
        // The lock file is created readable and writable by its owner only.
        QCOMPARE(modeOf(second.lockPath()), mode_t(0600));
    }

    // claim(0) on an empty folder takes the lock without waiting and starts listening; the socket
    // must give no access at all to group or others.
    void secondLaunchAsksTheFirst()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(0), SingleInstance::Claim::Primary);
        QVERIFY(first.isListening());
        QCOMPARE(modeOf(first.socketPath()) & 077, mode_t(0));
        QSignalSpy spy(&first, &SingleInstance::showRequested);

        // The second launch connects, is answered and reports Handed, and the holder emits
        // showRequested exactly once.
        QFuture<SingleInstance::Claim> second = claimElsewhere(dir.path(), testTimeout());
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), testTimeout());
        QCOMPARE(second.result(), SingleInstance::Claim::Handed);
        QCOMPARE(spy.count(), 1);
    }

    // The launch's activation token reaches the holder; a token that is not visible ASCII (or too long) is not
    // passed on, and the launch still hands over.
    void activationTokenIsHandedOver_data()
    {
        QTest::addColumn<QString>("token");
        QTest::addColumn<QString>("received");
        QTest::newRow("none") << QString() << QString();
        QTest::newRow("compositor token") << "sway-5:1702:7e3b"
                                          << "sway-5:1702:7e3b";
        // 255 characters is the longest token passed on; at 256 the launch still hands over but
        // the holder receives an empty token.
        QTest::newRow("255 characters") << QString(255, QLatin1Char('t')) << QString(255, QLatin1Char('t'));
        QTest::newRow("256 characters: not passed") << QString(256, QLatin1Char('t')) << QString();
        QTest::newRow("a space: not passed") << "two words" << QString();
        QTest::newRow("a line break: not passed") << "a\nshow" << QString();
        QTest::newRow("not ASCII: not passed") << QStringLiteral("토큰") << QString();
    }
    void activationTokenIsHandedOver()
    {
        QFETCH(QString, token);
        QFETCH(QString, received);
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(0), SingleInstance::Claim::Primary);
        QSignalSpy spy(&first, &SingleInstance::showRequested);
        QFuture<SingleInstance::Claim> second = claimElsewhere(dir.path(), testTimeout(), token);
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), testTimeout());
        QCOMPARE(second.result(), SingleInstance::Claim::Handed);
        QCOMPARE(spy.count(), 1);
        // The first argument of showRequested carries the token, empty when none was passed on.
        QCOMPARE(spy.at(0).at(0).toString(), received);
    }

    // A holder of an older version knows only the plain request and closes on the token line: the launch asks
    // it again the old way and still hands over.
    void olderHolderIsAskedWithoutTheToken()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.tryLock());
        // A plain QLocalServer plays the older holder on the real socket path: it reads one line
        // of at most 63 bytes, answers "ok" only to the exact bare request, and hangs up either
        // way.
        QLocalServer older;
        QVERIFY(older.listen(first.socketPath()));
        QByteArrayList requests;
        connect(&older, &QLocalServer::newConnection, &older, [&older, &requests] {
            QLocalSocket* socket = older.nextPendingConnection();
            connect(socket, &QLocalSocket::readyRead, socket, [socket, &requests] {
                if (!socket->canReadLine())
                    return;
                const QByteArray line = socket->readLine(64);
                requests.append(line);
                if (line == "show\n")
                    socket->write("ok\n");
                socket->flush();
                socket->disconnectFromServer();
            });
        });
        QFuture<SingleInstance::Claim> second = claimElsewhere(dir.path(), testTimeout(), QStringLiteral("tok-1"));
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), testTimeout());
        QCOMPARE(second.result(), SingleInstance::Claim::Handed);
        // The launch sends its token first, gets no "ok", then retries with the bare request, so
        // both lines arrive in that order.
        QCOMPARE(requests, (QByteArrayList{"show tok-1\n", "show\n"}));
    }

    // The holder has the lock but no socket yet, so the launch's first connect fails and it must
    // keep retrying within its timeout until the holder listens.
    void holderStillStartingIsAskedAgain()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.tryLock());
        QSignalSpy spy(&first, &SingleInstance::showRequested);
        QFuture<SingleInstance::Claim> second = claimElsewhere(dir.path(), testTimeout());
        // Nothing marks the launch's first attempt, which finds no socket yet; a short bounded wait lets it
        // make that attempt before the holder starts listening.
        QTest::qWait(200);
        // Still waiting after 200 ms shows the launch did not give up on the missing socket.
        QVERIFY(!second.isFinished());
        QVERIFY(first.listen());
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), testTimeout());
        QCOMPARE(second.result(), SingleInstance::Claim::Handed);
        QCOMPARE(spy.count(), 1);
    }

    // The holder keeps the lock but never listens, so a 300 ms claim ends as NoAnswer without
    // taking the lock or listening itself.
    void holderThatNeverAnswersEndsTheWait()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QVERIFY(first.tryLock());
        SingleInstance second(dir.path());
        QElapsedTimer clock;
        clock.start();
        QCOMPARE(second.claim(300), SingleInstance::Claim::NoAnswer);
        QVERIFY(!second.holdsLock());
        QVERIFY(!second.isListening());
        // Allows testTimeout(2000) of slack over the 300 ms wait; the elapsed time is printed if
        // the check fails.
        QVERIFY2(clock.elapsed() < 300 + testTimeout(2000), qPrintable(QString::number(clock.elapsed())));
    }

    // The worker's claim starts while the lock is held; once the holder is destroyed the lock is
    // free, and the waiting launch must end up Primary and listening.
    void holderThatQuitsLeavesTheLockToTheNext()
    {
        QTemporaryDir dir;
        auto first = std::make_unique<SingleInstance>(dir.path());
        QVERIFY(first->tryLock());
        auto second = QtConcurrent::run([folder = dir.path()] {
            SingleInstance next(folder);
            const SingleInstance::Claim claim = next.claim(testTimeout());
            return claim == SingleInstance::Claim::Primary && next.isListening();
        });
        first.reset();
        QTRY_VERIFY_WITH_TIMEOUT(second.isFinished(), testTimeout());
        QVERIFY(second.result());
    }

    // A launch that did not get the lock must never replace or remove the holder's socket.
    void onlyTheHolderListens()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(0), SingleInstance::Claim::Primary);
        {
            SingleInstance second(dir.path());
            // Listening without the lock fails, and destroying this launch at the end of the block
            // must leave the holder's socket in place, as the existence check and the later
            // request confirm.
            QVERIFY(!second.listen());
            QVERIFY(!second.isListening());
        }
        QVERIFY(QFile::exists(first.socketPath()));
        QFuture<bool> asked =
            QtConcurrent::run([folder = dir.path()] { return SingleInstance(folder).askRunningToShow(testTimeout()); });
        QTRY_VERIFY_WITH_TIMEOUT(asked.isFinished(), testTimeout());
        QVERIFY(asked.result());
    }

    // A regular file at the socket path must not stop a launch that gets the lock from listening
    // there.
    void staleSocketIsReplaced()
    {
        QTemporaryDir dir;
        SingleInstance next(dir.path());
        {
            // A socket file left behind by a holder that died without cleaning up.
            QFile stale(next.socketPath());
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        QCOMPARE(next.claim(0), SingleInstance::Claim::Primary);
        QVERIFY(next.isListening());
    }

    // Sends 400 bytes with no line break, which fits no valid request.
    void otherRequestsAreIgnored()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.path());
        QCOMPARE(first.claim(0), SingleInstance::Claim::Primary);
        QSignalSpy spy(&first, &SingleInstance::showRequested);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(testTimeout()));
        socket.write(QByteArray(400, 'x')); // longer than any request, token included
        socket.flush();
        // The holder closing the connection ends the wait, and the spy must stay empty.
        QTRY_COMPARE_WITH_TIMEOUT(socket.state(), QLocalSocket::UnconnectedState, testTimeout());
        QCOMPARE(spy.count(), 0);
    }

    // Group or world write access refuses the folder, even with the sticky bit, while read access
    // for others is accepted; a missing folder is created.
    void runtimeFolderIsChecked_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("refusal"); // empty: accepted
        QTest::newRow("private") << "folder" << 0700 << QString();
        QTest::newRow("readable by others") << "folder" << 0755 << QString();
        QTest::newRow("missing: created") << "missing" << 0 << QString();
        QTest::newRow("writable by the group") << "folder" << 0770 << "writable by other users";
        QTest::newRow("writable by all") << "folder" << 0777 << "writable by other users";
        QTest::newRow("sticky, writable by all") << "folder" << 01777 << "writable by other users";
        QTest::newRow("another user's") << "foreign" << 0700 << "belongs to another user";
        // A symbolic link is refused even when its target is a private folder, because lstat sees
        // the link itself.
        QTest::newRow("symbolic link to a private folder") << "link" << 0700 << "not a folder";
        QTest::newRow("plain file") << "file" << 0600 << "not a folder";
    }

    void runtimeFolderIsChecked()
    {
        QFETCH(QString, kind);
        QFETCH(int, mode);
        QFETCH(QString, refusal);
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("runtime"));
        const QByteArray native = QFile::encodeName(folder);
        if (kind == QLatin1String("folder") || kind == QLatin1String("foreign")) {
            QCOMPARE(::mkdir(native.constData(), 0700), 0);
            QCOMPARE(::chmod(native.constData(), mode_t(mode)), 0);
        } else if (kind == QLatin1String("link")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("target")));
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("target")), folder));
        } else if (kind == QLatin1String("file")) {
            QFile file(folder);
            QVERIFY(file.open(QIODevice::WriteOnly));
        }
        // Handing the folder to uid 65534 fails without privilege, and only then is the row
        // skipped.
        if (kind == QLatin1String("foreign") && ::chown(native.constData(), 65534, gid_t(-1)) != 0)
            QSKIP("handing a folder to another user needs root");

        SingleInstance instance(folder);
        const SingleInstance::Claim claim = instance.claim(0);
        if (refusal.isEmpty()) {
            QCOMPARE(claim, SingleInstance::Claim::Primary);
            if (kind == QLatin1String("missing"))
                QCOMPARE(modeOf(folder), mode_t(0700));
            return;
        }
        // Every refusal names the folder in its message and leaves neither the lock nor a lock
        // file behind.
        QCOMPARE(claim, SingleInstance::Claim::Failed);
        QVERIFY2(instance.errorString().contains(refusal), qPrintable(instance.errorString()));
        QVERIFY(instance.errorString().contains(folder));
        QVERIFY(!instance.holdsLock());
        QVERIFY(!QFile::exists(instance.lockPath()));
    }

    // XDG_RUNTIME_DIR is used only when set to an absolute path that exists; unset, empty,
    // relative or missing values fall back to a per-user folder under TMPDIR. "<dir>" is replaced
    // in the test by a real temporary folder.
    void folderWithoutRuntimeDir_data()
    {
        QTest::addColumn<bool>("set");
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<bool>("fallback");
        QTest::newRow("unset") << false << QByteArray() << true;
        QTest::newRow("empty") << true << QByteArray() << true;
        QTest::newRow("relative") << true << QByteArray("runtime") << true;
        QTest::newRow("missing") << true << QByteArray("/nonexistent/runtime") << true;
        QTest::newRow("existing") << true << QByteArray("<dir>") << false;
    }

    void folderWithoutRuntimeDir()
    {
        QFETCH(bool, set);
        QFETCH(QByteArray, value);
        QFETCH(bool, fallback);
        QTemporaryDir runtime;
        QTemporaryDir temp;
        if (value == "<dir>")
            value = QFile::encodeName(runtime.path());
        const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", value, set);
        const ScopedEnv tmpDir("TMPDIR", QFile::encodeName(temp.path()));

        // The fallback is "rizovo-" plus the effective uid inside TMPDIR, so uid 1000 gives
        // <TMPDIR>/rizovo-1000; an accepted runtime folder is expected in cleaned form.
        const QString expected =
            fallback ? temp.filePath(QStringLiteral("rizovo-%1").arg(::geteuid())) : QDir::cleanPath(runtime.path());
        QCOMPARE(SingleInstance::defaultFolder(), expected);
        SingleInstance instance;
        QCOMPARE(instance.claim(0), SingleInstance::Claim::Primary);
        QCOMPARE(instance.socketPath(), expected + QStringLiteral("/rizovo.socket"));
        // Either way the claim succeeds, the socket is rizovo.socket in that folder, and the
        // folder ends up with mode 0700.
        QCOMPARE(modeOf(expected), mode_t(0700));
    }

    // A server that answers like the holder but runs as another user is not believed.
    void serverOfAnotherUserIsNotAsked()
    {
        if (::geteuid() != 0)
            QSKIP("serving as another user needs root");
        QTemporaryDir dir;
        SingleInstance holder(dir.path());
        QVERIFY(holder.tryLock());
        SingleInstance launch(dir.path());

        // The child writes one byte to this pipe once it listens, so the parent does not ask
        // before the server exists.
        int ready[2];
        QCOMPARE(::pipe(ready), 0);
        const QByteArray path = QFile::encodeName(launch.socketPath());
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            // Bound as root in the private folder, listening as "nobody": the peer credentials a client sees
            // are those of the listen call.
            const int server = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            std::memcpy(address.sun_path, path.constData(), size_t(path.size()) + 1);
            // The child exits with status 1 if bind, switching to uid 65534 or listen fails, and
            // the parent then sees no byte on the pipe.
            if (::bind(server, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0 ||
                ::syscall(SYS_setresuid, 65534, 65534, 65534) != 0 || ::listen(server, 8) != 0)
                ::_exit(1);
            (void)::write(ready[1], "r", 1);
            // Answers every connection with "ok" as a holder would, until the parent kills it.
            for (;;) {
                const int client = ::accept(server, nullptr, nullptr);
                if (client >= 0) {
                    (void)::write(client, "ok\n", 3);
                    ::close(client);
                }
            }
        }
        ::close(ready[1]);
        pollfd wait{ready[0], POLLIN, 0};
        // Waits at most testTimeout() milliseconds for the ready byte.
        const bool listening = ::poll(&wait, 1, testTimeout()) == 1;
        ::close(ready[0]);

        // Both requests run before the child is killed and reaped, and the checks come after, so a
        // failing check cannot leave the child running.
        const bool asked = listening && launch.askRunningToShow(testTimeout());
        const SingleInstance::Claim claim = listening ? launch.claim(testTimeout()) : SingleInstance::Claim::Primary;
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        QVERIFY(listening);
        QVERIFY(!asked);
        // The launch must not believe the "ok" from a server owned by another user; the claim
        // fails with a message naming another user.
        QCOMPARE(claim, SingleInstance::Claim::Failed);
        QVERIFY2(launch.errorString().contains(QLatin1String("another user")), qPrintable(launch.errorString()));
    }
};

// Only a core event loop is needed for the local sockets, so no GUI application is created.
QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
