#pragma once

#include <chrono>

class UserDefaults;

namespace StartupPolicy {
/// How long after start a tray host may still appear before the window opens instead (panels often start
/// after the autostart entries).
inline constexpr std::chrono::milliseconds trayWait{10000};
} // namespace StartupPolicy

/// The settings that decide how the application starts and when it quits.
struct StartupSettings
{
    bool showIcon = true;           ///< "menuBar.showIcon"
    bool showDockIcon = true;       ///< "app.showDockIcon"
    bool openWindowAtLaunch = true; ///< "app.openWindowAtLaunch"
    bool runInBackground = true;    ///< "app.runInBackground"
    bool trayAvailable = false;     ///< a system tray host is running

    /// The four settings as stored now (registered defaults included), with `trayAvailable`.
    static StartupSettings read(const UserDefaults& defaults, bool trayAvailable);
};

/// What the application does with them, at start and whenever one of them is consulted again.
struct StartupDecision
{
    /// The main window is listed in the taskbar (a regular application) or not (an accessory).
    bool showsInTaskbar = true;
    /// The main window opens at start.
    bool openWindow = true;
    /// Closing the last window quits the application.
    bool quitOnLastWindowClosed = false;
};

/// The window opens when asked to, or when neither a shown tray icon (on, and a tray host to show it) nor the
/// taskbar entry would show the application (it would be unreachable otherwise). The application quits with
/// its last window only when it must not run in the background.
StartupDecision decideStartup(const StartupSettings& settings);

/// After `StartupPolicy::trayWait`, with the window closed: true when no tray icon shows the application (none
/// asked for, or no tray host), so the window must open. A taskbar entry does not count: Linux lists windows,
/// not applications, so a closed window leaves nothing in the taskbar.
bool opensWindowAfterTrayWait(const StartupSettings& settings);
