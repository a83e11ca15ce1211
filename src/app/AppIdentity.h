#pragma once

#include <QIcon>

/// How the desktop recognises Rizovo: the desktop-file id that taskbars and Wayland compositors match windows
/// against, and the application icon shown by the main window and the installed menu entry.
namespace AppIdentity {

/// The desktop-file id without ".desktop"; also the icon's name in the icon theme.
inline constexpr char desktopFileName[] = "com.rizovo.Rizovo";

/// The icon theme's icon of that name (the installed hicolor icon, or a theme's own), else the copy embedded
/// in the program, so a run from the build folder shows the same icon.
QIcon icon();

/// Sets the running application's desktop file name and window icon; call after the application object exists.
void apply();

} // namespace AppIdentity
