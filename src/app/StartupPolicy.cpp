#include "app/StartupPolicy.h"

#include "core/UserDefaults.h"

StartupSettings StartupSettings::read(const UserDefaults& defaults, bool trayAvailable)
{
    StartupSettings settings;
    settings.showIcon = defaults.boolValue(QStringLiteral("menuBar.showIcon"), true);
    settings.showDockIcon = defaults.boolValue(QStringLiteral("app.showDockIcon"), true);
    settings.openWindowAtLaunch = defaults.boolValue(QStringLiteral("app.openWindowAtLaunch"), true);
    settings.runInBackground = defaults.boolValue(QStringLiteral("app.runInBackground"), true);
    settings.trayAvailable = trayAvailable;
    return settings;
}

StartupDecision decideStartup(const StartupSettings& settings)
{
    StartupDecision decision;
    const bool statusItemShown = settings.showIcon && settings.trayAvailable;
    decision.showsInTaskbar = settings.showDockIcon;
    decision.openWindow = settings.openWindowAtLaunch || (!statusItemShown && !settings.showDockIcon);
    decision.quitOnLastWindowClosed = !settings.runInBackground;
    return decision;
}

bool opensWindowAfterTrayWait(const StartupSettings& settings)
{
    return !(settings.showIcon && settings.trayAvailable);
}
