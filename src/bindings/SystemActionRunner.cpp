/*
 * Carries out system actions by dispatching each to the system control, the display configuration
 * or the script runner. Actions that finish asynchronously raise m_background before their call
 * and lower it in their callback through finishBackground, which emits workFinished. Unsupported
 * actions only beep.
 */
#include "bindings/SystemActionRunner.h"

#include "bindings/ScriptRunner.h"
#include "core/LogCategories.h"
#include "platform/Desktop.h"
#include "platform/DisplayConfig.h"
#include "platform/SystemControl.h"

#include <QPointer>

SystemActionRunner::SystemActionRunner(SystemControl& system, DisplayConfig& displays, ScriptRunner& scripts,
                                       Desktop& desktop, QObject* parent)
    : QObject(parent), m_system(system), m_displays(displays), m_scripts(scripts), m_desktop(desktop)
{
}

bool SystemActionRunner::supports(SystemAction action) const
{
    // Only mirroring, display sleep and the screen saver depend on the desktop; every other action
    // counts as supported.
    switch (action.value()) {
    case SystemAction::mirroringToggle:
        return m_displays.canMirror();
    case SystemAction::sleepDisplay:
        return m_system.offers(SystemFeature::DisplayOff);
    case SystemAction::screenSaver:
        return m_system.offers(SystemFeature::ScreenSaver);
    default:
        return true;
    }
}

void SystemActionRunner::run(SystemAction action)
{
    if (!supports(action)) {
        qCInfo(lcBindings, "%s: this desktop offers no way to do it", qPrintable(action.rawValue()));
        m_desktop.beep();
        return;
    }
    switch (action.value()) {
    case SystemAction::focusOn:
    case SystemAction::focusOff:
        // Both Focus actions run their fixed-name script, so ScriptRunner's one-run-per-name rule
        // applies.
        m_scripts.runScript(action.scriptName());
        break;
    case SystemAction::mirroringToggle:
        toggleMirroring();
        break;
    case SystemAction::displaySettings:
        m_system.openDisplaySettings();
        break;
    case SystemAction::sleepDisplay:
        m_system.sleepDisplay();
        break;
    case SystemAction::lockScreen:
        m_system.lockScreen();
        break;
    case SystemAction::screenSaver:
        m_system.startScreenSaver();
        break;
    case SystemAction::muteToggle:
        // Raised before the request so the pending count already includes it when the callback
        // lowers it.
        ++m_background;
        m_system.toggleMute([self = QPointer(this)](bool ok) {
            if (!self)
                return;
            if (!ok)
                self->m_desktop.beep();
            self->finishBackground();
        });
        break;
    case SystemAction::volumeUp:
        changeVolume(volumeStep);
        break;
    case SystemAction::volumeDown:
        changeVolume(-volumeStep);
        break;
    case SystemAction::screenshot:
        m_system.captureArea();
        break;
    }
}

void SystemActionRunner::changeVolume(int step)
{
    ++m_background;
    // Volume changes read the current level first, then write it. Each failed step beeps, and
    // every path ends in exactly one finishBackground while the runner lives.
    m_system.outputVolume([self = QPointer(this), step](std::optional<int> volume) {
        if (!self)
            return;
        if (!volume) {
            self->m_desktop.beep();
            self->finishBackground();
            return;
        }
        // The result is clamped to 0–100: a reading of 3 with a step of -5 writes 0.
        self->m_system.setOutputVolume(std::clamp(*volume + step, 0, 100), [self](bool ok) {
            if (!self)
                return;
            if (!ok)
                self->m_desktop.beep();
            self->finishBackground();
        });
    });
}

void SystemActionRunner::toggleMirroring()
{
    const QList<DisplayId> displays = m_displays.onlineDisplays();
    if (displays.size() < 2) {
        // Nothing to mirror onto: the display settings let the user attach a display.
        m_desktop.beep();
        m_system.openDisplaySettings();
        return;
    }
    const DisplayId main = m_displays.mainDisplay();
    DisplayId target = main;
    // If any online display is already in a mirror set, target becomes 0 instead of the main
    // display.
    for (const DisplayId display : displays) {
        if (m_displays.isInMirrorSet(display)) {
            target = 0;
            break;
        }
    }
    QList<DisplayId> others;
    for (const DisplayId display : displays) {
        if (display != main)
            others.append(display);
    }
    // Every display but the main one is passed, whichever target was chosen.
    m_displays.configureMirroring(others, target);
}

void SystemActionRunner::finishBackground()
{
    // The guard keeps the count from going below zero, but workFinished is emitted regardless.
    if (m_background > 0)
        --m_background;
    Q_EMIT workFinished();
}
