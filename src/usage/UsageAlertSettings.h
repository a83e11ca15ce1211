#pragma once

class UserDefaults;

/// The settings keys of the usage alerts, written only through these constants.
namespace UsageAlertKeys {
/// Boolean, on when never written: threshold notices (and reset notices, when asked for) are sent.
inline constexpr char enabled[] = "usageAlerts.enabled";
/// Integer percent, 50–100 in steps of 5: the first threshold.
inline constexpr char first[] = "usageAlerts.first";
/// Integer percent, 50–100 in steps of 5, never below the first: the second threshold.
inline constexpr char second[] = "usageAlerts.second";
/// Boolean, off when never written: a notice when a window resets.
inline constexpr char onReset[] = "usageAlerts.onReset";
/// Data (UTF-8 JSON): what was sent in which window, per bucket (see UsageAlertRules).
inline constexpr char sent[] = "usageAlerts.sent";
} // namespace UsageAlertKeys

/// The usage alerts' settings as they apply: thresholds on the slider's steps, the second never below the
/// first. Anything unreadable reads as the default.
struct UsageAlertSettings
{
    static constexpr int minimumThreshold = 50;
    static constexpr int maximumThreshold = 100;
    static constexpr int thresholdStep = 5;
    static constexpr int defaultFirst = 80;
    static constexpr int defaultSecond = 95;

    bool enabled = true;
    int first = defaultFirst;
    int second = defaultSecond;
    bool onReset = false;

    static UsageAlertSettings read(const UserDefaults& defaults);
    /// `value` on the nearest step within the range.
    static int threshold(double value);
};
