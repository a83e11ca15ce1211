#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

typedef struct _XDisplay Display;

/// Finds the open window of an application on an X11 desktop and brings it forward, so that opening an
/// application that already runs shows it instead of starting a second copy. The same lookup tells whether the
/// application runs.
///
/// The windows are the window manager's clients (the root's `_NET_CLIENT_LIST_STACKING`, topmost first, else
/// `_NET_CLIENT_LIST`). A window belongs to the application when its `_NET_WM_PID` names a process of this user
/// on this machine that runs the application's program, or when its `WM_CLASS` (instance or class, either
/// case) is the entry's `StartupWMClass` or its desktop-file id. A window of this process never matches. The connection
/// is opened at the first use and kept; its protocol errors are trapped (a window may close while it is read).
class X11WindowFinder
{
public:
    /// What identifies an application's windows.
    struct Application
    {
        /// Canonical path of the program the entry's Exec line runs; empty when it is not installed.
        QString program;
        /// The entry's StartupWMClass (when it has one) and its desktop-file id without ".desktop".
        QStringList wmClasses;

        /// From a desktop entry file; `desktopId` (e.g. "org.gnome.Nautilus.desktop") defaults to its file name.
        static Application fromDesktopEntry(const QString& desktopFilePath, const QString& desktopId = {});
    };

    struct FoundWindow
    {
        unsigned long id = 0;
        /// The window's `_NET_WM_PID`; 0 when it has none or belongs to another machine.
        qint64 pid = 0;
    };

    /// `displayName` empty: $DISPLAY.
    explicit X11WindowFinder(QByteArray displayName = {});
    ~X11WindowFinder();
    X11WindowFinder(const X11WindowFinder&) = delete;
    X11WindowFinder& operator=(const X11WindowFinder&) = delete;

    /// The application's topmost window; none without a display or a matching window.
    std::optional<FoundWindow> findWindow(const Application& application);
    /// The topmost window whose `_NET_WM_PID` is `pid` (a process on this machine); none for pid 0.
    std::optional<FoundWindow> findWindowOfProcess(qint64 pid);
    /// True when the application has a window open.
    bool isRunning(const Application& application) { return findWindow(application).has_value(); }
    /// Asks the window manager to activate `window` (unhide, raise, focus) with the server's current time, as a
    /// request on the user's behalf; false without a display or when the request failed.
    bool activate(unsigned long window);

    /// The program a parsed Exec command line runs (`env VAR=value program …` runs `program`), resolved in
    /// $PATH and canonical; empty when it is not found.
    static QString programOf(const QStringList& commandLine);
    /// The StartupWMClass of the [Desktop Entry] group; empty when none.
    static QString startupWmClass(const QByteArray& desktopEntryContents);
    /// True when `pid` is a process of this user whose executable is `program`, or whose first argument (or
    /// second, for a script started by its interpreter) is `program`.
    static bool processRunsProgram(qint64 pid, const QString& program);

private:
    bool open();
    /// The topmost client window for which `matches(window, pid)` holds; windows of this process never match.
    std::optional<FoundWindow> findFirst(const std::function<bool(unsigned long window, qint64 pid)>& matches);
    unsigned long serverTime();

    QByteArray m_displayName;
    Display* m_display = nullptr;
    unsigned long m_timeWindow = 0;
};
