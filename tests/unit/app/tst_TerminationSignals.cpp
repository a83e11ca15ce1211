#include "app/TerminationSignals.h"

#include "TestTimeouts.h"

#include <QSignalSpy>
#include <QTest>

#include <csignal>

// A termination signal reaches the event loop as `received` instead of ending the process, so that the app can
// quit in order (and write the settings that wait for a merged write).
class TestTerminationSignals : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void signalsArriveThroughTheEventLoop_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGTERM") << SIGTERM;
        QTest::newRow("SIGINT") << SIGINT;
    }

    void signalsArriveThroughTheEventLoop()
    {
        QFETCH(int, signal);
        TerminationSignals watcher;
        QVERIFY(watcher.isListening());
        QSignalSpy received(&watcher, &TerminationSignals::received);
        // The handler only writes to its pipe: the process goes on, and the signal is announced by the loop.
        QCOMPARE(::raise(signal), 0);
        QVERIFY(received.isEmpty());
        QVERIFY(received.wait(testTimeout()));
        QCOMPARE(received.size(), 1);
        QCOMPARE(received.first().first().toInt(), signal);
    }
};

QTEST_GUILESS_MAIN(TestTerminationSignals)
#include "tst_TerminationSignals.moc"
