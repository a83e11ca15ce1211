/*
 * Reads four startup switches from UserDefaults, each true when unset, and turns them, with tray
 * availability, into a StartupDecision.
 */
#include "app/StartupPolicy.h"

#include "core/UserDefaults.h"
#include "menubar/AppKeys.h"
#include "menubar/MenuBarSettings.h"

StartupSettings StartupSettings::read(const UserDefaults& defaults, bool trayAvailable)
{
    StartupSettings settings;
    settings.showIcon = defaults.boolValue(QLatin1String(MenuBarKeys::showIcon), true);
    settings.showDockIcon = defaults.boolValue(QLatin1String(AppKeys::showDockIcon), true);
    settings.openWindowAtLaunch = defaults.boolValue(QLatin1String(AppKeys::openWindowAtLaunch), true);
    settings.runInBackground = defaults.boolValue(QLatin1String(AppKeys::runInBackground), true);
    settings.trayAvailable = trayAvailable;
    return settings;
}

StartupDecision decideStartup(const StartupSettings& settings)
{
    StartupDecision decision;
    const bool statusItemShown = settings.showIcon && settings.trayAvailable;
    // The taskbar entry follows the dock setting alone.
    decision.showsInTaskbar = settings.showDockIcon;
    // Example: icon on but no tray host, dock icon off, and no open-at-launch gives
    // statusItemShown false, so the window still opens.
    decision.openWindow = settings.openWindowAtLaunch || (!statusItemShown && !settings.showDockIcon);
    decision.quitOnLastWindowClosed = !settings.runInBackground;
    return decision;
}
