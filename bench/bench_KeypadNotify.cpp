// Key press delivery over BlueZ: a notification of the mock bluetoothd (a PropertiesChanged of the keypad's
// TX characteristic on a private system bus) until BLEManager publishes lastKeyEvent. Reports the median and
// the 99th percentile over 1000 single presses, and a burst of 1000 notifications sent at once, none lost.
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "core/Clock.h"
#include "keypad/BLEManager.h"
#include "platform/KeypadIdentity.h"
#include "platform/WakeMonitor.h"
#include "platform/linux/bluez/BluezAddress.h"
#include "platform/linux/bluez/BluezCentral.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDBusMetaType>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <time.h>

namespace {

const QString kAddress = QStringLiteral("C0:FF:EE:00:00:01");
constexpr int kPresses = 1000;
/// A raw number no measured press uses: once it arrives, every press sent before it has arrived.
constexpr qint64 kSentinel = 999999;

double monotonicSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

/// The mock bluetoothd with a connected keypad whose notifications are on, and the keypad link over it.
struct Rig
{
    std::unique_ptr<PrivateSystemBus> bus;
    QDBusConnection control{QString()};
    std::unique_ptr<HarnessProcess> bluetoothd;
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults;
    SystemClock clock;
    WakeMonitor wake;
    std::unique_ptr<BluezCentral> central;
    std::unique_ptr<BLEManager> link;

    bool start()
    {
        if (!qEnvironmentVariableIsSet("RIZOVO_HARNESS_DIR"))
            qputenv("RIZOVO_HARNESS_DIR",
                    QFileInfo(QStringLiteral(__FILE__)).dir().filePath("../tests/harness").toUtf8());
        bus = std::make_unique<PrivateSystemBus>();
        if (!bus->isRunning())
            return false;
        control = bus->connect();
        bluetoothd = std::make_unique<HarnessProcess>("mock_bluetoothd.py", "org.bluez", control);
        if (!bluetoothd->start() ||
            !bluetoothd->check("AddDevice",
                               {QVariantMap{{"address", kAddress}, {"name", KeypadIdentity::advertisedName()}}}))
            return false;
        defaults = settings.open();
        central = std::make_unique<BluezCentral>(bus->connect());
        link = std::make_unique<BLEManager>(*central, wake, *defaults, clock);
        // Connected and subscribed once a probe press arrives.
        if (!QTest::qWaitFor([&] { return link->connectionState() == ConnectionState::Connected; }, 10000))
            return false;
        const bool probed = QTest::qWaitFor(
            [&] {
                return bluetoothd->check("Notify", {kAddress, QByteArray("0")}) && link->totalPresses() > 0;
            },
            10000);
        // Every probe press arrives before measuring.
        return probed && sentinelArrived();
    }

    /// Sends the sentinel press and waits until the link has published it.
    bool sentinelArrived()
    {
        return bluetoothd->check("Notify", {kAddress, QByteArray::number(kSentinel)}) &&
               QTest::qWaitFor([&] { return link->lastKeyEvent() && link->lastKeyEvent()->rawNumber == kSentinel; },
                               10000);
    }
};

Rig& rig()
{
    static Rig instance;
    static const bool ready = instance.start();
    if (!ready) {
        std::fprintf(stderr, "the mock bluetoothd could not be set up\n");
        std::exit(1);
    }
    return instance;
}

void BM_PressToKeyEvent(benchmark::State& state)
{
    Rig& r = rig();
    std::vector<double> latencies;
    latencies.reserve(kPresses);
    qint64 lost = 0;
    for (auto _ : state) {
        latencies.clear();
        for (int i = 0; i < kPresses; ++i) {
            const qint64 before = r.link->totalPresses();
            double arrived = 0;
            const auto connection =
                QObject::connect(r.link.get(), &BLEManager::lastKeyEventChanged, [&] { arrived = monotonicSeconds(); });
            QDBusMessage notify = QDBusMessage::createMethodCall("org.bluez", "/org/rizovo/mock",
                                                                 "org.rizovo.MockControl", "NotifyTimed");
            notify << kAddress << QByteArray::number(i % 16 + 1);
            QDBusPendingCallWatcher watcher(r.control.asyncCall(notify, 5000));
            // An event loop, not QTest::qWaitFor, which sleeps between its polls.
            QEventLoop loop;
            QTimer::singleShot(5000, &loop, &QEventLoop::quit);
            const auto check = [&] {
                if (watcher.isFinished() && arrived > 0)
                    loop.quit();
            };
            QObject::connect(r.link.get(), &BLEManager::lastKeyEventChanged, &loop, check, Qt::QueuedConnection);
            QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, &loop, check);
            loop.exec();
            QObject::disconnect(connection);
            const QDBusPendingReply<double> sent = watcher;
            if (r.link->totalPresses() != before + 1 || sent.isError() || sent.value() < 0) {
                ++lost;
                continue;
            }
            latencies.push_back((arrived - sent.value()) * 1000.0);
        }
    }
    std::sort(latencies.begin(), latencies.end());
    if (!latencies.empty()) {
        state.counters["median_ms"] = latencies[latencies.size() / 2];
        state.counters["p99_ms"] = latencies[std::min(latencies.size() - 1, latencies.size() * 99 / 100)];
        state.counters["max_ms"] = latencies.back();
    }
    state.counters["lost"] = double(lost);
}
BENCHMARK(BM_PressToKeyEvent)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BurstOf1000(benchmark::State& state)
{
    Rig& r = rig();
    QList<QByteArray> values;
    for (int i = 0; i < kPresses; ++i)
        values << QByteArray::number(i);
    qint64 lost = 0;
    for (auto _ : state) {
        const qint64 before = r.link->totalPresses();
        qint64 lastRaw = -1;
        bool inOrder = true;
        const auto connection = QObject::connect(r.link.get(), &BLEManager::lastKeyEventChanged, [&] {
            const qint64 raw = r.link->lastKeyEvent()->rawNumber;
            inOrder = inOrder && raw == lastRaw + 1;
            lastRaw = raw;
        });
        QDBusMessage burst =
            QDBusMessage::createMethodCall("org.bluez", "/org/rizovo/mock", "org.rizovo.MockControl", "NotifyMany");
        burst << kAddress << QVariant::fromValue(values);
        QDBusPendingCallWatcher watcher(r.control.asyncCall(burst, 30000));
        // A timeout is not an error here: the presses that never came are counted as lost.
        static_cast<void>(QTest::qWaitFor([&] { return r.link->totalPresses() - before >= kPresses; }, 30000));
        QObject::disconnect(connection);
        // Anything beyond the burst would show up as extra presses before the sentinel.
        if (!r.sentinelArrived())
            state.SkipWithError("the sentinel press did not arrive");
        lost += kPresses + 1 - (r.link->totalPresses() - before);
        if (!inOrder)
            state.SkipWithError("presses arrived out of order");
    }
    state.counters["lost"] = double(lost);
}
BENCHMARK(BM_BurstOf1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("DBUS_SESSION_BUS_ADDRESS", "disabled:");
    QCoreApplication app(argc, argv);
    qDBusRegisterMetaType<QList<QByteArray>>();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
