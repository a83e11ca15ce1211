// One key notification's whole handling: payload bytes from the central → BLEManager parses and publishes a
// KeyEvent and its mapped position → the router's dispatch decision → the store's dispatch → the runner call.
// The runner is a counting fake, so what is measured is Rizovo's own path.

#include "FakeBleCentral.h"
#include "FakeClock.h"
#include "FakeWakeMonitor.h"
#include "TestSettings.h"
#include "app/KeyPressRouter.h"
#include "bindings/ActionRunner.h"
#include "bindings/KeyBindingStore.h"
#include "keypad/BLEManager.h"
#include "screens/ShellModel.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

class CountingRunner final : public ActionRunner
{
public:
    void postKeystroke(quint16, quint64) override { ++calls; }
    void runRura(RuraAction) override { ++calls; }
    void runMacro(const MacroAction&) override { ++calls; }
    void runLink(const LinkAction&) override { ++calls; }
    bool isBusy() const override { return false; }
    void setUsagePanel(UsagePanelToggle*) override {}

    qint64 calls = 0;
};

struct Keypad
{
    Keypad()
    {
        using namespace std::chrono_literals;
        defaults = settings.open();
        ble = std::make_unique<BLEManager>(central, wake, *defaults, clock, BLEManager::Timing{1h, 1h, 1h});
        QCoreApplication::processEvents();
        central.discover(peripheral, BLEManager::advertisedName(), BLEManager::advertisedName());
        central.completeConnection(peripheral);
        ble->assign(12, 3);
        store = std::make_unique<KeyBindingStore>(*defaults, &runner);
        store->setBindings(
            {{3, KeyAction(RuraAction(RuraAction::newChat))}, {5, KeyAction(ShortcutKey{12, 0x140000, "⌃⌘Q"})}});
        router = std::make_unique<KeyPressRouter>(*ble, *store, shell, [this] { return mainWindowKey; });
    }

    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults;
    FakeBleCentral central;
    FakeWakeMonitor wake;
    FakeClock clock;
    std::unique_ptr<BLEManager> ble;
    CountingRunner runner;
    bool mainWindowKey = false;
    std::unique_ptr<KeyBindingStore> store;
    ShellModel shell;
    std::unique_ptr<KeyPressRouter> router;
    QUuid peripheral = QUuid::createUuid();
};

void run(benchmark::State& state, Keypad& keypad, const QByteArray& payload, qint64 expectedCallsPerPress)
{
    const qint64 before = keypad.runner.calls;
    for (auto _ : state)
        keypad.central.notify(keypad.peripheral, payload);
    if (keypad.runner.calls - before != expectedCallsPerPress * qint64(state.iterations()))
        state.SkipWithError("the runner was not called as expected");
}

// Raw 12 is mapped to position 3, bound to a deck action.
void BM_KeypressMappedDeckAction(benchmark::State& state)
{
    Keypad keypad;
    run(state, keypad, "12", 1);
}
BENCHMARK(BM_KeypressMappedDeckAction);

// Raw 5 is not mapped and stands for position 5, bound to a shortcut.
void BM_KeypressUnmappedShortcut(benchmark::State& state)
{
    Keypad keypad;
    run(state, keypad, " 5\n", 1);
}
BENCHMARK(BM_KeypressUnmappedShortcut);

// The main window is in front on a screen that picks keys: the press is decided and runs nothing.
void BM_KeypressNotRun(benchmark::State& state)
{
    Keypad keypad;
    keypad.mainWindowKey = true;
    keypad.shell.select(AppTab::keycap);
    run(state, keypad, "12", 0);
}
BENCHMARK(BM_KeypressNotRun);

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
