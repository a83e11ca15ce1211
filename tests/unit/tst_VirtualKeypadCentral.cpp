#include "FakeClock.h"
#include "FakeWakeMonitor.h"
#include "TestSettings.h"
#include "keypad/BLEManager.h"
#include "platform/virtual/VirtualKeypadCentral.h"

#include <QSignalSpy>
#include <QTest>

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
        QTest::qWait(50); // read while nobody listens

        TestSettings settings;
        auto defaults = settings.open();
        FakeWakeMonitor wake;
        FakeClock clock;
        BLEManager ble(central, wake, *defaults, clock);
        QList<qint64> raws;
        connect(&ble, &BLEManager::lastKeyEventChanged, this, [&] { raws.append(ble.lastKeyEvent()->rawNumber); });

        QTRY_COMPARE(raws, (QList<qint64>{1, 2}));
        QCOMPARE(ble.connectionState(), ConnectionState::Connected);
        QCOMPARE(ble.connectedDeviceID(), VirtualKeypadCentral::peripheralId());
        QCOMPARE(ble.knownDevices().first().originalName, QStringLiteral("VER32-Iviziz"));
        QCOMPARE(finished.count(), 0);

        // After a manual disconnection lines wait for the next connection.
        ble.disconnectKeypad();
        QTRY_COMPARE(ble.connectionState(), ConnectionState::Disconnected);
        send("\n4\n");
        QTest::qWait(50);
        QCOMPARE(raws.size(), 2);

        ble.reconnect();
        QTRY_COMPARE(raws, (QList<qint64>{1, 2, 3, 4}));
        closeInput();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(central.isFinished());
        QCOMPARE(ble.totalPresses(), 4);
    }

    void endOfInputWithoutLinesFinishesAtOnce()
    {
        VirtualKeypadCentral central(m_pipe[0]);
        QSignalSpy finished(&central, &VirtualKeypadCentral::inputFinished);
        closeInput();
        QTRY_COMPARE(finished.count(), 1);
        QVERIFY(central.isFinished());
    }
};

QTEST_GUILESS_MAIN(TestVirtualKeypadCentral)
#include "tst_VirtualKeypadCentral.moc"
