// The cost of one tray redraw for each style: settings read, image drawn, tooltip built, handed to the tray.

#include "FakeMenuBarUsage.h"
#include "FakeStatusBar.h"
#include "TestSettings.h"
#include "menubar/MenuBarController.h"
#include "platform/WakeMonitor.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

namespace {

// Builds a controller on settings, a fixed usage of 72.9 and a fake status bar, then times only
// render(); each style below is its own benchmark with its own settings.
void renderStyle(benchmark::State& state, const QVariantMap& values)
{
    TestSettings settings;
    auto defaults = settings.open();
    // The defaults are registered before the overrides are applied, so any key absent from values
    // falls back to its registered default; iconOnly passes an empty map and renders with the
    // defaults alone.
    defaults->registerDefaults(MenuBarSettings::registeredDefaults());
    for (auto it = values.begin(); it != values.end(); ++it)
        defaults->setValue(it.key(), it.value());
    FakeMenuBarUsage usage;
    usage.value = 72.9;
    FakeStatusBar statusBar;
    statusBar.ratio = 2;
    WakeMonitor wake;
    MenuBarController controller(*defaults, usage, statusBar, wake);
    // Installed before the loop, because each iteration clears the records of statusBar.item()
    // after rendering.
    controller.installStatusItem();
    for (auto _ : state) {
        controller.render();
        // Keep the fake's records from growing without bound.
        statusBar.item()->images.clear();
        statusBar.item()->toolTips.clear();
    }
}

void iconOnly(benchmark::State& state)
{
    renderStyle(state, {});
}
void iconAndUsageCapsule(benchmark::State& state)
{
    renderStyle(state,
                {{"menuBar.style", "iconAndUsage"}, {"menuBar.format", "both"}, {"menuBar.gaugeTint", "utilization"}});
}
void iconAndUsageRing(benchmark::State& state)
{
    renderStyle(state, {{"menuBar.style", "iconAndUsage"}, {"menuBar.format", "both"}, {"menuBar.gaugeShape", "ring"}});
}
void iconAndUsageBattery(benchmark::State& state)
{
    renderStyle(state,
                {{"menuBar.style", "iconAndUsage"}, {"menuBar.format", "gauge"}, {"menuBar.gaugeShape", "battery"}});
}
void usageOnlyPercent(benchmark::State& state)
{
    renderStyle(state, {{"menuBar.style", "usageOnly"}});
}
void character(benchmark::State& state)
{
    renderStyle(state, {{"menuBar.style", "character"}, {"menuBar.characterAnimates", false}});
}

} // namespace

BENCHMARK(iconOnly);
BENCHMARK(iconAndUsageCapsule);
BENCHMARK(iconAndUsageRing);
BENCHMARK(iconAndUsageBattery);
BENCHMARK(usageOnlyPercent);
BENCHMARK(character);

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
