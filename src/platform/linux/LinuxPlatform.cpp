#include "platform/Platform.h"

#include "core/Clock.h"
#include "platform/BleCentral.h"
#include "platform/WakeMonitor.h"

Platform makePlatform(const PlatformOptions& options)
{
    Q_UNUSED(options);
    Platform platform;
    platform.clock = std::make_unique<SystemClock>();
    platform.wakeMonitor = std::make_unique<WakeMonitor>();
    return platform;
}
