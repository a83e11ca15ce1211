// LogindWakeMonitor against the logind stand-in on a private system bus.
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "platform/linux/logind/LogindWakeMonitor.h"

#include <QCoreApplication>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString kPath = QStringLiteral("/org/freedesktop/login1");
const QString kManager = QStringLiteral("org.freedesktop.login1.Manager");
const QString kSignal = QStringLiteral("PrepareForSleep");

} // namespace

/// Counts every PrepareForSleep that reaches a connection, from whichever sender. On the monitor's own
/// connection it sees the signals in the order the monitor does, so once it has counted one, the monitor has
/// been handed it too.
class SleepSignalCounter : public QObject
{
    Q_OBJECT

public:
    explicit SleepSignalCounter(QDBusConnection bus) : m_bus(std::move(bus))
    {
        m_bus.connect(QString(), kPath, kManager, kSignal, this, SLOT(count(QDBusMessage)));
    }
    ~SleepSignalCounter() override
    {
        m_bus.disconnect(QString(), kPath, kManager, kSignal, this, SLOT(count(QDBusMessage)));
    }

    int seen = 0;

private Q_SLOTS:
    void count(const QDBusMessage&) { ++seen; }

private:
    QDBusConnection m_bus;
};

class TestLogindWakeMonitor : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<PrivateSystemBus> m_bus;
    QDBusConnection m_control{QString()};
    std::unique_ptr<HarnessProcess> m_logind;
    std::unique_ptr<LogindWakeMonitor> m_monitor;
    std::unique_ptr<SleepSignalCounter> m_counter;
    /// PrepareForSleep signals sent so far, by logind or by an impostor.
    int m_sent = 0;

    void startMonitor()
    {
        const QDBusConnection bus = m_bus->connect();
        m_monitor = std::make_unique<LogindWakeMonitor>(bus, 1500);
        m_counter = std::make_unique<SleepSignalCounter>(bus);
    }

    bool emitFromLogind(bool start)
    {
        ++m_sent;
        return m_logind->check("EmitPrepareForSleep", {start});
    }

    /// Emits PrepareForSleep(false) through a forged copy from another client, then through the stand-in.
    bool wakeOnceWithImpostor()
    {
        QDBusMessage forged = QDBusMessage::createSignal(kPath, kManager, kSignal);
        forged << false;
        ++m_sent;
        return m_control.send(forged) && emitFromLogind(false);
    }

    /// Waits until every signal sent so far has reached the monitor's connection and has been handled.
    bool allDelivered()
    {
        if (!QTest::qWaitFor([&] { return m_counter->seen >= m_sent; }, testTimeout()))
            return false;
        QCoreApplication::processEvents();
        return m_counter->seen == m_sent;
    }

    /// The monitor learns logind's owner asynchronously and ignores signals until then: wakes are sent until
    /// one is heard, and forgotten.
    bool waitUntilListening(QSignalSpy& woke)
    {
        QElapsedTimer elapsed;
        elapsed.start();
        while (elapsed.elapsed() < testTimeout()) {
            const int before = m_counter->seen;
            if (!m_logind->check("EmitPrepareForSleep", {false}))
                return false;
            // A signal sent before the connection's match rules were in place never arrives.
            static_cast<void>(QTest::qWaitFor([&] { return m_counter->seen > before; }, 200));
            QCoreApplication::processEvents();
            if (!woke.isEmpty()) {
                // Signals arrive in order, so any not seen by now never will.
                m_sent = m_counter->seen;
                woke.clear();
                return true;
            }
        }
        return false;
    }

private Q_SLOTS:
    void init()
    {
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_control = m_bus->connect();
        m_logind = std::make_unique<HarnessProcess>("mock_logind.py", "org.freedesktop.login1", m_control);
        m_sent = 0;
    }

    void cleanup()
    {
        m_counter.reset();
        m_monitor.reset();
        m_logind.reset();
        m_control = QDBusConnection(QString());
        m_bus.reset();
    }

    void wakesOnlyOnResumeFromLogind()
    {
        QVERIFY(m_logind->start());
        startMonitor();
        QSignalSpy woke(m_monitor.get(), &WakeMonitor::didWake);
        QVERIFY(waitUntilListening(woke));

        QVERIFY(emitFromLogind(true));
        QVERIFY(wakeOnceWithImpostor());
        QVERIFY(allDelivered());
        QCOMPARE(woke.size(), 1);
    }

    void followsALogindRestart()
    {
        // No logind at first: nothing to hear, nothing breaks.
        startMonitor();
        QSignalSpy woke(m_monitor.get(), &WakeMonitor::didWake);
        QVERIFY(m_logind->start());
        QVERIFY(wakeOnceWithImpostor());
        QVERIFY(woke.wait(testTimeout(3000)));

        m_logind->kill();
        QVERIFY(m_logind->start());
        QVERIFY(wakeOnceWithImpostor());
        QVERIFY(allDelivered());
        QCOMPARE(woke.size(), 2);
    }
};

QTEST_GUILESS_MAIN(TestLogindWakeMonitor)
#include "tst_LogindWakeMonitor.moc"
