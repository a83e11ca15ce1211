#pragma once

#include <QString>

#include <functional>

/// The ways this program can send keys on Linux.
enum class KeyBackend {
    /// The X server's XTest extension (an X11 session, or X clients under XWayland when forced).
    XTest,
    /// The compositor's virtual keyboard (`zwp_virtual_keyboard_manager_v1`, wlroots compositors).
    VirtualKeyboard,
    /// The desktop's RemoteDesktop portal (GNOME, KDE Plasma).
    Portal,
    /// A Wayland session that offers neither.
    None,
};

/// What the session says about itself: the environment variables that name it.
struct KeySession
{
    QString waylandDisplay; // $WAYLAND_DISPLAY
    QString sessionType;    // $XDG_SESSION_TYPE
    QString forcedBackend;  // $RIZOVO_KEY_BACKEND: "x11", "wayland" or "portal"

    static KeySession fromEnvironment();
    bool isWayland() const;
};

/// What the desktop offers, asked only when the choice needs it (each question talks to the compositor or
/// the bus).
struct KeyBackendOffers
{
    std::function<bool()> virtualKeyboard; // the compositor offers the virtual keyboard protocol
    std::function<bool()> portal;          // the RemoteDesktop portal is on the session bus
};

/// The backend to use: a forced one when $RIZOVO_KEY_BACKEND names one; else on a Wayland session the
/// virtual keyboard when the compositor offers it, else the portal when it is there, else none; else XTest.
/// An unknown forced name is ignored.
KeyBackend chooseKeyBackend(const KeySession& session, const KeyBackendOffers& offers);
