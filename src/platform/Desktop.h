#pragma once

#include <QIcon>
#include <QString>
#include <QUrl>

#include <optional>

/// A running application as the desktop found it.
struct RunningApplication
{
    qint64 pid = 0;
    /// Absolute path of its executable.
    QString executable;
    /// Canonical path of the program its desktop entry runs, when the process was seen running it; empty when
    /// it was only found by a window. A quit request goes only to a process that still runs this program.
    QString program;

    bool operator==(const RunningApplication&) const = default;
};

/// The desktop session: opening URLs, applications and files, finding applications, the system beep.
/// Applications are named by an id (a desktop-entry id on Linux) and installed at a path.
class Desktop
{
public:
    virtual ~Desktop() = default;

    /// Opens `url` with the desktop's handler; false when it was not opened (for example no handler for its
    /// scheme), so that a caller can fall back.
    virtual bool openUrl(const QUrl& url) = 0;
    /// Launches the application installed at `path`; an application that already runs comes forward.
    virtual bool openApplication(const QString& path) = 0;
    /// Opens a file in its default application, or a folder in the file manager.
    virtual bool openFile(const QString& path) = 0;
    /// Where the application with `appId` is installed, if it is.
    virtual std::optional<QString> applicationPath(const QString& appId) const = 0;
    /// The running instance of the application with `appId`, if any.
    virtual std::optional<RunningApplication> runningApplication(const QString& appId) const = 0;
    /// Asks a running application to quit (not forced); false when it was not asked, for example because the
    /// process is no longer, or never was, one of this user's that runs the application's program.
    virtual bool terminateApplication(const RunningApplication& application) = 0;
    /// Unhides a running application and brings its window to the front.
    virtual bool activateApplication(const RunningApplication& application) = 0;
    /// The icon the desktop shows for a file or an application.
    virtual QIcon iconForFile(const QString& path) const = 0;
    /// The name the desktop shows for the application installed at `path` (a desktop entry's Korean name when
    /// it has one, else its name); none when `path` names no application the desktop can name.
    virtual std::optional<QString> applicationName(const QString& path) const = 0;
    /// The system beep.
    virtual void beep() = 0;
};
