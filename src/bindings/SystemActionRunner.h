#pragma once

#include "bindings/SystemAction.h"

#include <QObject>

class Desktop;
class DisplayConfig;
class ScriptRunner;
class SystemControl;

/// Runs the system actions of links: Focus through the user's two Focus scripts, display mirroring and
/// settings, display sleep, lock, screen saver, mute and volume, area screenshot. Calls return at once; mute
/// and volume finish in the background. Beeps when mute or volume cannot be changed, when there are fewer
/// than two displays to mirror and when this desktop offers no way to do the action; every other failure is
/// silent.
class SystemActionRunner : public QObject
{
    Q_OBJECT

public:
    /// How far one volume step moves the output volume, in percent.
    static constexpr int volumeStep = 7;

    SystemActionRunner(SystemControl& system, DisplayConfig& displays, ScriptRunner& scripts, Desktop& desktop,
                       QObject* parent = nullptr);

    void run(SystemAction action);
    /// False for a system action this desktop offers no way to do (turning the displays off or mirroring them
    /// on some Wayland desktops); pressing its key only beeps.
    bool supports(SystemAction action) const;
    /// Mirrors every other display onto the main one, or ends mirroring when any display is mirrored.
    void toggleMirroring();
    /// True while a mute or volume change is under way.
    bool isBusy() const { return m_background > 0; }

Q_SIGNALS:
    /// A mute or volume change has ended.
    void workFinished();

private:
    void changeVolume(int step);
    void finishBackground();

    SystemControl& m_system;
    DisplayConfig& m_displays;
    ScriptRunner& m_scripts;
    Desktop& m_desktop;
    int m_background = 0;
};
