// The job queue that every key-injecting backend shares, over a backend that records what it runs.

#include "TestTimeouts.h"
#include "core/LogCategories.h"
#include "platform/QueuedKeyInjector.h"

#include <QSignalSpy>
#include <QTest>

namespace {

class RecordingInjector final : public QueuedKeyInjector
{
public:
    RecordingInjector() : QueuedKeyInjector(lcKeys) {}

    KeySendingAvailability availability() override
    {
        return KeySendingAvailability::availableThrough(QStringLiteral("test"));
    }
    void requestAccess() override {}

    QStringList ran;
    int runs = 0;
    bool waiting = false;  // the peer has not answered yet
    bool peerGone = false; // no answer can come any more
    bool accepting = true; // the backend takes posts
    int waitsForPeer = 0;

protected:
    void runJobs() override
    {
        ++runs;
        if (waiting)
            return;
        while (!jobs().isEmpty()) {
            if (jobs().front().kind == KeyJob::Kind::Text) {
                ran << QStringLiteral("text ") + jobs().takeText();
                continue;
            }
            const KeyJob job = jobs().takeFront();
            ran << QStringLiteral("%1 %2").arg(job.kind == KeyJob::Kind::KeyDown ? "down" : "up").arg(job.keyCode);
        }
        finishIdle();
    }
    bool isWaiting() const override { return waiting; }
    bool waitForPeer(QDeadlineTimer) override
    {
        ++waitsForPeer;
        if (peerGone)
            return false;
        waiting = false; // the peer answers
        return true;
    }
    bool acceptsJobs() const override { return accepting; }
};

} // namespace

class TestQueuedKeyInjector : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Posts return at once; the backend runs them later, in order, from one turn of the event loop however
    // many posts came, and the chunks of one text arrive joined.
    void postsRunLaterInOrder()
    {
        RecordingInjector injector;
        QSignalSpy idle(&injector, &KeyInjector::idle);
        injector.postKey(12, 0, true);
        injector.postText(QStringLiteral("가나"));
        injector.postText(QStringLiteral("다"));
        injector.postKey(12, 0, false);
        QVERIFY(injector.isBusy());
        QCOMPARE(injector.ran, QStringList());
        QVERIFY(idle.wait(testTimeout()));
        QCOMPARE(injector.ran, (QStringList{"down 12", QStringLiteral("text 가나다"), "up 12"}));
        QCOMPARE(injector.runs, 1);
        QVERIFY(!injector.isBusy());
        QCOMPARE(idle.count(), 1);
    }

    // A post that finds the queue full is dropped, logged and beeped; one the backend does not take now (a
    // refused permission) is only reported.
    void droppedPosts_data()
    {
        QTest::addColumn<bool>("full");
        QTest::addColumn<int>("beeps");
        QTest::newRow("queue full") << true << 1;
        QTest::newRow("backend takes no posts") << false << 0;
    }
    void droppedPosts()
    {
        QFETCH(bool, full);
        QFETCH(int, beeps);
        RecordingInjector injector;
        int beeped = 0;
        injector.setBeep([&beeped] { ++beeped; });
        QSignalSpy dropped(&injector, &KeyInjector::jobsDropped);
        if (full) {
            for (quint16 code = 0; code < KeyJobQueue::defaultCapacity; ++code)
                injector.postKey(code, 0, true);
            QTest::ignoreMessage(QtWarningMsg, "Keyboard input dropped: 64 actions are already waiting");
        } else {
            injector.accepting = false;
        }
        injector.postText(QStringLiteral("x"));
        QCOMPARE(dropped.count(), 1);
        QCOMPARE(dropped.first().first().toInt(), 1);
        QCOMPARE(beeped, beeps);
        QCOMPARE(injector.isBusy(), full);
        if (full) {
            QVERIFY(injector.drain(testTimeout()));
            QCOMPARE(injector.ran.size(), KeyJobQueue::defaultCapacity);
            QVERIFY(!injector.ran.contains(QStringLiteral("text x")));
        }
    }

    // Draining runs the queue in place, waiting on the peer where the backend must; it gives up when no
    // answer can come.
    void drainWaitsForThePeer_data()
    {
        QTest::addColumn<bool>("peerGone");
        QTest::newRow("the peer answers") << false;
        QTest::newRow("the peer is gone") << true;
    }
    void drainWaitsForThePeer()
    {
        QFETCH(bool, peerGone);
        RecordingInjector injector;
        QSignalSpy idle(&injector, &KeyInjector::idle);
        injector.waiting = true;
        injector.peerGone = peerGone;
        injector.postKey(36, 0, true);
        injector.postKey(36, 0, false);
        QCOMPARE(injector.drain(testTimeout()), !peerGone);
        QCOMPARE(injector.waitsForPeer, 1);
        QCOMPARE(injector.ran, peerGone ? QStringList() : (QStringList{"down 36", "up 36"}));
        QCOMPARE(injector.isBusy(), peerGone);
        QCOMPARE(idle.count(), peerGone ? 0 : 1);
    }
};

QTEST_GUILESS_MAIN(TestQueuedKeyInjector)
#include "tst_QueuedKeyInjector.moc"
