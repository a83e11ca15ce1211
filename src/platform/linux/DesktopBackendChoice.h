#pragma once

#include <QString>

/// What a session offers for the desktop services beyond keys: the compositor's protocols (asked on our own
/// Wayland connection) and the session's variables.
struct DesktopOffers
{
    bool wayland = false;          // a Wayland session ($WAYLAND_DISPLAY or XDG_SESSION_TYPE=wayland)
    bool x11Display = false;       // $DISPLAY is set (an X11 session, or XWayland)
    bool dataControl = false;      // zwlr_data_control_manager_v1
    bool outputPower = false;      // zwlr_output_power_manager_v1 with an idle notification
    bool outputManagement = false; // zwlr_output_manager_v1
    QString currentDesktop;        // $XDG_CURRENT_DESKTOP, e.g. "GNOME", "ubuntu:GNOME", "KDE", "sway"

    bool isGnome() const;
    bool isKde() const;
};

enum class ClipboardBackend {
    DataControl,  ///< the compositor's data-control protocol
    X11Selection, ///< the X11 CLIPBOARD selection (X11, or XWayland where the desktop bridges its clipboard)
    QtFocused,    ///< Qt's clipboard, only while one of our windows has the focus
};

enum class DisplayOffBackend {
    Dpms,            ///< `xset dpms force off` (X11)
    WlrOutputPower,  ///< wlroots output power, back on at the next input
    MutterPowerSave, ///< GNOME: Mutter's PowerSaveMode
    KdeShortcut,     ///< KDE Plasma: the power manager's "Turn Off Screen" shortcut
    None,
};

enum class ScreenSaverBackend {
    XdgScreensaver, ///< `xdg-screensaver activate` (X11)
    SessionBus,     ///< org.gnome.ScreenSaver on GNOME, else org.freedesktop.ScreenSaver, else the session lock
};

enum class MirroringBackend {
    XRandr,
    WlrOutputManagement,
    MutterDisplayConfig,
    None,
};

/// Data control where the compositor offers it, else the X11 selection when there is an X display, else Qt's
/// clipboard while we have the focus.
ClipboardBackend chooseClipboardBackend(const DesktopOffers& offers);
/// X11 keeps DPMS; on Wayland wlroots' output power, else GNOME's or KDE's own way, else none.
DisplayOffBackend chooseDisplayOffBackend(const DesktopOffers& offers);
ScreenSaverBackend chooseScreenSaverBackend(const DesktopOffers& offers);
/// X11 keeps XRandR; on Wayland wlroots' output management, else GNOME's DisplayConfig, else none (KDE Plasma
/// for now, and every other desktop).
MirroringBackend chooseMirroringBackend(const DesktopOffers& offers);
