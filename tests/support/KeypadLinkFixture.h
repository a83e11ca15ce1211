#pragma once

#include "FakeBleCentral.h"
#include "FakeClock.h"
#include "FakeWakeMonitor.h"
#include "TestSettings.h"
#include "keypad/BLEManager.h"

#include <QCoreApplication>

#include <memory>

/// A keypad link over a fake central, a fake wake monitor, a fake clock and a fresh settings file.
/// Write settings first (`settings`, or `defaults()` before `start`), then `start`.
struct KeypadLinkFixture
{
    /// Periods long enough that no timer fires unless a test asks for short ones.
    static BLEManager::Timing quietTiming()
    {
        using namespace std::chrono_literals;
        return {1h, 1h, 1h};
    }

    explicit KeypadLinkFixture(BleCentralState state = BleCentralState::PoweredOn) : central(state) {}
    ~KeypadLinkFixture() { ble.reset(); }

    UserDefaults& defaults()
    {
        if (!m_defaults)
            m_defaults = settings.open();
        return *m_defaults;
    }

    /// Builds the link and lets it take up the central's state.
    BLEManager& start(BLEManager::Timing timing = quietTiming())
    {
        ble = std::make_unique<BLEManager>(central, wake, defaults(), clock, timing);
        QCoreApplication::processEvents();
        return *ble;
    }

    /// Discovers `peripheral` under the keypad's name and completes the connection the link asks for.
    void connectByScan(const QUuid& peripheral, const QString& name = BLEManager::advertisedName())
    {
        central.discover(peripheral, BLEManager::advertisedName(), name);
        central.completeConnection(peripheral);
    }

    TestSettings settings;
    FakeBleCentral central;
    FakeWakeMonitor wake;
    FakeClock clock;
    std::unique_ptr<BLEManager> ble;

private:
    std::unique_ptr<UserDefaults> m_defaults;
};
