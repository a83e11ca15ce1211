#pragma once

#include "platform/Desktop.h"
#include "platform/linux/xdg/MimeAppsIndex.h"

#include <QByteArray>
#include <QStringList>

#include <memory>

class ToplevelWindows;
class X11WindowFinder;

/// The freedesktop desktop: URLs and files open with xdg-open; a URL of a scheme other than http, https and
/// file counts as not opened when the MIME-apps files name no handler for it (read in-process, no child
/// process); applications are desktop entries (id = desktop-file id) launched from their Exec line without a
/// shell. On X11 an application whose window is open comes forward instead of starting again (EWMH
/// _NET_ACTIVE_WINDOW); running applications are found by their windows, else through /proc. Without an X
/// display applications are found through the compositor's list of windows where it offers one
/// (`useToplevelWindows`, wlroots), matched by the window's app id to the entry's id or StartupWMClass, and
/// otherwise simply launch. A quit request (SIGTERM) goes only
/// to a process of this user that runs the entry's own program, never to a launcher such as flatpak.
class XdgDesktop final : public Desktop
{
public:
    /// `searchPath` replaces $PATH for finding xdg-open (tests); empty means $PATH. `mimeFolders` replaces the
    /// XDG base folders of the environment for the MIME-apps files, `displayName` the X display and
    /// `procRoot` the process table /proc (tests).
    explicit XdgDesktop(QStringList searchPath = {}, std::optional<MimeAppsIndex::Folders> mimeFolders = {},
                        QByteArray displayName = {}, QString procRoot = {});
    ~XdgDesktop() override;
    XdgDesktop(const XdgDesktop&) = delete;
    XdgDesktop& operator=(const XdgDesktop&) = delete;

    bool openUrl(const QUrl& url) override;
    bool openApplication(const QString& path) override;
    bool openFile(const QString& path) override;
    std::optional<QString> applicationPath(const QString& appId) const override;
    std::optional<RunningApplication> runningApplication(const QString& appId) const override;
    bool terminateApplication(const RunningApplication& application) override;
    bool activateApplication(const RunningApplication& application) override;
    QIcon iconForFile(const QString& path) const override;
    std::optional<QString> applicationName(const QString& path) const override;
    void beep() override;

    /// Brings running applications forward through `windows` (the compositor's list of windows) before the X
    /// display is asked; not owned, null to stop.
    void useToplevelWindows(ToplevelWindows* windows) { m_toplevels = windows; }

    /// True when the desktop has a handler for URLs of `scheme`.
    bool hasSchemeHandler(const QString& scheme) const;

    /// True for programs that start or host other programs (flatpak and its sandbox, snap, env, shells): a
    /// process running one says nothing about which application it serves, so none is ever asked to quit on an
    /// application's behalf.
    static bool isLauncher(const QString& program);
    /// True when process `pid` of the process table at `procRoot` is this user's (real, effective and saved
    /// user id) and runs `program` (a canonical path): its executable is `program`, or `program` is a script
    /// and the process is its `#!` interpreter with the script as its first or second argument.
    static bool processRunsProgram(const QString& procRoot, qint64 pid, const QString& program);

private:
    QString tool(const QString& name) const;

    QStringList m_searchPath;
    QString m_procRoot;
    MimeAppsIndex m_mimeApps;
    ToplevelWindows* m_toplevels = nullptr;
    std::unique_ptr<X11WindowFinder> m_windows; // the finder keeps its connection; const lookups use it too
};
