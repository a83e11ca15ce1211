#pragma once

#include <QJsonDocument>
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

    struct Options
    {
        int outputs = 1;       ///< headless outputs of 1024x768, side by side
        bool debugLog = false; ///< sway logs at debug level (`log()`)
        /// With text, a swaybar at the top with this as its "colors { … }" block (e.g. "background #000000").
        QString bar{};
        /// The bus swaybar uses as its session bus, where it is a StatusNotifierItem host; none when empty.
        QString sessionBus{};
    };

    /// Starts sway and waits until it accepts clients; false (with `error()`) when it could not.
    bool start(const Options& options);
    bool start() { return start(Options{}); }
    /// What sway logged so far.
    QByteArray log() const;
    /// sway's answer to an IPC message of `type` ("get_tree", "get_outputs", …) or the result of `command`
    /// ("run_command"), as JSON; null when swaymsg failed.
    QJsonDocument message(const QString& type, const QString& command = {}) const;
    /// The app id of the focused window in sway's tree; empty when none has the focus.
    QString focusedAppId() const;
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
