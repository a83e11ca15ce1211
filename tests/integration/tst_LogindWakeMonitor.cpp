// LogindWakeMonitor against the logind stand-in on a private system bus.
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "platform/linux/LogindWakeMonitor.h"

#include <QDBusMessage>
#include <QSignalSpy>
#include <QTest>

#include <memory>

class TestLogindWakeMonitor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateSystemBus> m_bus;
    QDBusConnection m_control{QString()};
    std::unique_ptr<HarnessProcess> m_logind;
    std::unique_ptr<LogindWakeMonitor> m_monitor;

    /// Emits PrepareForSleep(false) through the stand-in and through a forged copy from another client,
    /// then waits until the real one has arrived.
    bool wakeOnceWithImpostor()
    {
        QDBusMessage forged =
            QDBusMessage::createSignal("/org/freedesktop/login1", "org.freedesktop.login1.Manager", "PrepareForSleep");
        forged << false;
        return m_control.send(forged) && m_logind->check("EmitPrepareForSleep", {false});
    }

private Q_SLOTS:
    void init()
    {
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_control = m_bus->connect();
        m_logind = std::make_unique<HarnessProcess>("mock_logind.py", "org.freedesktop.login1", m_control);
    }

    void cleanup()
    {
        m_monitor.reset();
        m_logind.reset();
        m_control = QDBusConnection(QString());
        m_bus.reset();
    }

    void wakesOnlyOnResumeFromLogind()
    {
        QVERIFY(m_logind->start());
        m_monitor = std::make_unique<LogindWakeMonitor>(m_bus->connect(), 1500);
        QSignalSpy woke(m_monitor.get(), &WakeMonitor::didWake);
        // The owner is looked up asynchronously; a wake before the answer could not be checked.
        QTest::qWait(100);

        QVERIFY(m_logind->check("EmitPrepareForSleep", {true}));
        QVERIFY(wakeOnceWithImpostor());
        QVERIFY(woke.wait(3000));
        QTest::qWait(100);
        QCOMPARE(woke.size(), 1);
    }

    void followsALogindRestart()
    {
        // No logind at first: nothing to hear, nothing breaks.
        m_monitor = std::make_unique<LogindWakeMonitor>(m_bus->connect(), 1500);
        QSignalSpy woke(m_monitor.get(), &WakeMonitor::didWake);
        QVERIFY(m_logind->start());
        QVERIFY(wakeOnceWithImpostor());
        QVERIFY(woke.wait(3000));

        m_logind->kill();
        QVERIFY(m_logind->start());
        QVERIFY(wakeOnceWithImpostor());
        QTRY_COMPARE_WITH_TIMEOUT(woke.size(), 2, 3000);
        QTest::qWait(100);
        QCOMPARE(woke.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLogindWakeMonitor)
#include "tst_LogindWakeMonitor.moc"
