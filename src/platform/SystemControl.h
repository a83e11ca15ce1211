#pragma once

#include <QtGlobal>

#include <functional>
#include <optional>

/// The controls a desktop may lack.
enum class SystemFeature {
    DisplayOff,
    ScreenSaver,
};

/// Sound, screen and session controls of the desktop. Every operation returns at once; its outcome, when a
/// caller wants it, arrives later on the calling thread (a missing tool is a failure like any other).
class SystemControl
{
public:
    using Done = std::function<void(bool ok)>;

    virtual ~SystemControl() = default;

    /// False when this desktop offers no way to do `feature` (the action then only beeps).
    virtual bool offers(SystemFeature feature) const
    {
        Q_UNUSED(feature)
        return true;
    }

    /// Mutes the output, or unmutes it when muted.
    virtual void toggleMute(Done done = {}) = 0;
    /// The output volume, 0 to 100; nothing when it cannot be read.
    virtual void outputVolume(std::function<void(std::optional<int> percent)> done) = 0;
    /// Sets the output volume, 0 to 100.
    virtual void setOutputVolume(int percent, Done done = {}) = 0;
    /// Locks the session at once.
    virtual void lockScreen(Done done = {}) = 0;
    /// Starts the screen saver.
    virtual void startScreenSaver(Done done = {}) = 0;
    /// Turns the displays off.
    virtual void sleepDisplay(Done done = {}) = 0;
    /// Starts an interactive screenshot of an area the user picks.
    virtual void captureArea(Done done = {}) = 0;
    /// Opens the desktop's display settings.
    virtual void openDisplaySettings(Done done = {}) = 0;
};
