#include "FakeClock.h"
#include "FakeWakeMonitor.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "keypad/BLEManager.h"
#include "platform/virtual/VirtualKeypadCentral.h"

#include <QSignalSpy>
#include <QTest>

#include <sys/ioctl.h>
#include <unistd.h>

/// The virtual keypad over a pipe, driven by a real keypad link.
class TestVirtualKeypadCentral : public QObject
{
    Q_OBJECT

private:
    int m_pipe[2] = {-1, -1};

    void send(const QByteArray& bytes) { QCOMPARE(::write(m_pipe[1], bytes.constData(), bytes.size()), bytes.size()); }
    void closeInput()
    {
        ::close(m_pipe[1]);
        m_pipe[1] = -1;
    }
    /// Bytes written to the pipe that the central has not read yet.
    int unread() const
    {
        int count = -1;
        return ::ioctl(m_pipe[0], FIONREAD, &count) == 0 ? count : -1;
    }

private Q_SLOTS:
    void init() { QCOMPARE(::pipe(m_pipe), 0); }
    void cleanup()
    {
        for (int& fd : m_pipe) {
            if (fd >= 0)
                ::close(fd);
            fd = -1;
        }
    }

    void linesAreHeldUntilNotificationsAreEnabled()
    {
        VirtualKeypadCentral central(m_pipe[0]);
        QSignalSpy finished(&central, &VirtualKeypadCentral::inputFinished);
        send("1\n\n2\n3");
        // Read while nobody listens.
        QTRY_COMPARE_WITH_TIMEOUT(unread(), 0, testTimeout());

        TestSettings settings;
        auto defaults = settings.open();
        FakeWakeMonitor wake;
        FakeClock clock;
        BLEManager ble(central, wake, *defaults, clock);
        QList<qint64> raws;
        connect(&ble, &BLEManager::lastKeyEventChanged, this, [&] { raws.append(ble.lastKeyEvent()->rawNumber); });

        QTRY_COMPARE_WITH_TIMEOUT(raws, (QList<qint64>{1, 2}), testTimeout());
        QCOMPARE(ble.connectionState(), ConnectionState::Connected);
        QCOMPARE(ble.connectedDeviceID(), VirtualKeypadCentral::peripheralId());
        QCOMPARE(ble.knownDevices().first().originalName, BLEManager::advertisedName());
        QCOMPARE(finished.count(), 0);

        // After a manual disconnection lines wait for the next connection.
        ble.disconnectKeypad();
        QTRY_COMPARE_WITH_TIMEOUT(ble.connectionState(), ConnectionState::Disconnected, testTimeout());
        send("\n4\n");
        // Lines are delivered in the same turn that reads them, so once they are read they are held.
        QTRY_COMPARE_WITH_TIMEOUT(unread(), 0, testTimeout());
        QCOMPARE(raws.size(), 2);

        ble.reconnect();
        QTRY_COMPARE_WITH_TIMEOUT(raws, (QList<qint64>{1, 2, 3, 4}), testTimeout());
        int handled = 0;
        central.onFinished([&] { ++handled; });
        closeInput();
        QTRY_COMPARE_WITH_TIMEOUT(finished.count(), 1, testTimeout());
        QVERIFY(central.isFinished());
        QCOMPARE(handled, 1);
        QCOMPARE(ble.totalPresses(), 4);
    }

    void endOfInputWithoutLinesFinishesAtOnce()
    {
        VirtualKeypadCentral central(m_pipe[0]);
        FiniteInput& input = central;
        int handled = 0;
        input.onFinished([&] { ++handled; });
        closeInput();
        QTRY_COMPARE_WITH_TIMEOUT(handled, 1, testTimeout());
        QVERIFY(input.isFinished());

        // A handler added after the end still runs, once, from the event loop.
        int late = 0;
        input.onFinished([&] { ++late; });
        QCOMPARE(late, 0);
        QTRY_COMPARE_WITH_TIMEOUT(late, 1, testTimeout());
        QCOMPARE(handled, 1);
    }
};

QTEST_GUILESS_MAIN(TestVirtualKeypadCentral)
#include "tst_VirtualKeypadCentral.moc"
