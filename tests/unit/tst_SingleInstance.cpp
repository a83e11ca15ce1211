/*
 * Checks SingleInstance. A first instance listens on a local socket path, and a second launch asks
 * it to show itself. Further tests cover the socket's file permissions, asking when no instance is
 * running, replacing a leftover file at the path, and ignoring unexpected bytes.
 */
#include "app/SingleInstance.h"

#include <QLocalServer>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtConcurrent>

#include <sys/stat.h>

class TestSingleInstance : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void secondLaunchAsksTheFirst()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rizovo.socket"));
        SingleInstance first(path);
        QVERIFY(first.listen());
        QSignalSpy spy(&first, &SingleInstance::showRequested);

        // The second launch blocks while it waits for the answer, so it runs on another thread.
        QFuture<bool> answered = QtConcurrent::run([path] { return SingleInstance(path).askRunningToShow(3000); });
        // QTRY_VERIFY keeps the event loop running, so the listening instance can accept the
        // request and answer it while this thread waits.
        QTRY_VERIFY(answered.isFinished());
        QVERIFY(answered.result());
        QCOMPARE(spy.count(), 1);
    }

    void socketIsPrivate()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.filePath(QStringLiteral("rizovo.socket")));
        QVERIFY(first.listen());
        struct stat info
        {
        };
        QCOMPARE(::stat(QFile::encodeName(first.socketPath()).constData(), &info), 0);
        // No permission bits for group or others may be set on the socket file.
        QCOMPARE(info.st_mode & 077, 0u);
    }

    void nobodyRunning()
    {
        QTemporaryDir dir;
        SingleInstance lonely(dir.filePath(QStringLiteral("rizovo.socket")));
        // With nothing listening, the request fails within the short timeout.
        QVERIFY(!lonely.askRunningToShow(300));
    }

    void staleSocketIsReplaced()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("rizovo.socket"));
        {
            // A socket file left behind by an instance that died without cleaning up.
            QFile stale(path);
            QVERIFY(stale.open(QIODevice::WriteOnly));
        }
        SingleInstance next(path);
        // Asking fails against the leftover plain file, and listen must still succeed by replacing
        // it.
        QVERIFY(!next.askRunningToShow(300));
        QVERIFY(next.listen());
        QVERIFY(next.isListening());
    }

    void otherRequestsAreIgnored()
    {
        QTemporaryDir dir;
        SingleInstance first(dir.filePath(QStringLiteral("rizovo.socket")));
        QVERIFY(first.listen());
        QSignalSpy spy(&first, &SingleInstance::showRequested);
        QLocalSocket socket;
        socket.connectToServer(first.socketPath());
        QVERIFY(socket.waitForConnected(1000));
        // 200 arbitrary bytes are not a show request, so the server drops the connection without
        // emitting showRequested.
        socket.write(QByteArray(200, 'x'));
        socket.flush();
        QTRY_COMPARE(socket.state(), QLocalSocket::UnconnectedState);
        QCOMPARE(spy.count(), 0);
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "tst_SingleInstance.moc"
