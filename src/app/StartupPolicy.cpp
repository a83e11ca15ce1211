#include "app/StartupPolicy.h"

StartupDecision decideStartup(const StartupSettings& settings)
{
    StartupDecision decision;
    decision.statusItemShown = settings.showIcon && settings.trayAvailable;
    decision.showsInTaskbar = settings.showDockIcon;
    decision.openWindow = settings.openWindowAtLaunch || (!decision.statusItemShown && !settings.showDockIcon);
    decision.quitOnLastWindowClosed = !settings.runInBackground;
    return decision;
}
