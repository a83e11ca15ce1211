#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

/// A headless sway of tests/harness/headless-sway.sh (no screen, no input devices; as root it runs as
/// nobody), stopped with the object. Tests of the Wayland key injector start their own; tests of the tray start
/// one with a swaybar on a session bus of their own.
class HeadlessSway
{
public:
    HeadlessSway() = default;
    ~HeadlessSway();
    HeadlessSway(const HeadlessSway&) = delete;
    HeadlessSway& operator=(const HeadlessSway&) = delete;

    /// Starts sway and waits until it accepts clients; false (with `error()`) when it could not. `script`
    /// holds variables for the script: RIZOVO_SWAY_BAR for a bar, DBUS_SESSION_BUS_ADDRESS for its bus.
    bool start(const QProcessEnvironment& script = QProcessEnvironment());
    /// The compositor's socket, an absolute path (for $WAYLAND_DISPLAY).
    QString socket() const { return m_socket; }
    /// Runs one command through swaymsg; true when sway accepted it.
    bool command(const QString& command) const;
    QString error() const { return m_error; }
    /// The environment of a Qt client of this compositor: $WAYLAND_DISPLAY, the wayland platform, and a
    /// runtime folder of the caller's own.
    QProcessEnvironment clientEnvironment() const;

private:
    QProcess m_process;
    QString m_socket;
    QString m_ipcSocket;
    QString m_error;
};
