#pragma once

/// The settings that decide how the application starts and when it quits.
struct StartupSettings
{
    bool showIcon = true;           ///< "menuBar.showIcon"
    bool showDockIcon = true;       ///< "app.showDockIcon"
    bool openWindowAtLaunch = true; ///< "app.openWindowAtLaunch"
    bool runInBackground = true;    ///< "app.runInBackground"
    bool trayAvailable = false;     ///< a system tray host is running
};

/// What the start-up does with them.
struct StartupDecision
{
    /// The status item counts as shown only when it is on and a tray can show it.
    bool statusItemShown = false;
    /// The main window is listed in the taskbar (a regular application) or not (an accessory).
    bool showsInTaskbar = true;
    bool openWindow = true;
    /// Closing the last window quits the application.
    bool quitOnLastWindowClosed = false;
};

/// The window opens when asked to, or when neither the status item nor the taskbar entry would show the
/// application (it would be unreachable otherwise). The application quits with its last window only when it
/// must not run in the background.
StartupDecision decideStartup(const StartupSettings& settings);
