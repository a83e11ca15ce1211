#pragma once

/// The "app." user-default keys: the application's own settings (the taskbar entry, running in the
/// background, the window at launch). The tray screen shows and changes them beside the "menuBar." settings
/// (`MenuBarKeys`); the start-up registers their defaults and applies them.
namespace AppKeys {
inline constexpr char prefix[] = "app.";
inline constexpr char showDockIcon[] = "app.showDockIcon";
inline constexpr char runInBackground[] = "app.runInBackground";
inline constexpr char openWindowAtLaunch[] = "app.openWindowAtLaunch";
} // namespace AppKeys
