/*
 * Reads the usage alert settings from user defaults, snapping each threshold onto the slider's
 * range and steps.
 */
#include "usage/UsageAlertSettings.h"

#include "core/UserDefaults.h"

#include <QVariant>

#include <algorithm>
#include <cmath>

namespace {

// A stored threshold; the fallback when nothing usable is stored.
int storedThreshold(const UserDefaults& defaults, const char* key, int fallback)
{
    bool ok = false;
    const double value = defaults.value(QLatin1String(key)).toDouble(&ok);
    // A value that does not convert, or is infinite or NaN, gives the fallback.
    return ok && std::isfinite(value) ? UsageAlertSettings::threshold(value) : fallback;
}

} // namespace

UsageAlertSettings UsageAlertSettings::read(const UserDefaults& defaults)
{
    UsageAlertSettings settings;
    settings.enabled = defaults.boolValue(QLatin1String(UsageAlertKeys::enabled), true);
    settings.onReset = defaults.boolValue(QLatin1String(UsageAlertKeys::onReset), false);
    settings.first = storedThreshold(defaults, UsageAlertKeys::first, defaultFirst);
    // The second is raised to the first: first 90 with a stored second of 85 gives 90.
    settings.second = std::max(settings.first, storedThreshold(defaults, UsageAlertKeys::second, defaultSecond));
    return settings;
}

int UsageAlertSettings::threshold(double value)
{
    const double clamped = std::clamp(value, double(minimumThreshold), double(maximumThreshold));
    // Here 87 gives lround(17.4) = 17, so 85, and 87.5 gives lround(17.5) = 18, so 90.
    return int(std::lround(clamped / thresholdStep)) * thresholdStep;
}
