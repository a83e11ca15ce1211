/*
 * Opens URLs, files and applications, and finds, activates and stops running applications on a
 * freedesktop desktop. URLs and files go to xdg-open as detached processes, with xdg-open found on
 * the configured search path. An application given as a desktop entry is launched from its command
 * line, unless a window matching the entry can be activated through the X window finder. A running
 * application is found first through a matching window's process id, else by scanning /proc for a
 * process whose executable or first argument matches the entry's command. Scheme handlers come
 * from an in-process MIME apps index, so openUrl can refuse at once.
 */
#include "platform/linux/XdgDesktop.h"

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/ProcessRunner.h"
#include "platform/linux/X11WindowFinder.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <signal.h>

// Without explicit MIME folders the index reads the folders the environment names; the window
// finder talks to the X display named by displayName.
XdgDesktop::XdgDesktop(QStringList searchPath, std::optional<MimeAppsIndex::Folders> mimeFolders,
                       QByteArray displayName)
    : m_searchPath(std::move(searchPath)),
      m_mimeApps(mimeFolders ? std::move(*mimeFolders) : MimeAppsIndex::Folders::fromEnvironment()),
      m_windows(std::make_unique<X11WindowFinder>(std::move(displayName)))
{
}

XdgDesktop::~XdgDesktop() = default;

// QStandardPaths::findExecutable searches m_searchPath, or the system path when it is empty, and
// returns an empty string when nothing is found.
QString XdgDesktop::tool(const QString& name) const
{
    return QStandardPaths::findExecutable(name, m_searchPath);
}

bool XdgDesktop::hasSchemeHandler(const QString& scheme) const
{
    // Read in-process (and only again when the files change), so the answer is there at once.
    return m_mimeApps.hasSchemeHandler(scheme);
}

bool XdgDesktop::openUrl(const QUrl& url)
{
    // An invalid URL, or one without a scheme, has nothing to dispatch on, so it is refused before
    // any process starts.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    // Schemes compare in lower case, so "HTTP" and "http" are treated alike.
    const QString scheme = url.scheme().toLower();
    const bool common =
        scheme == QStringLiteral("http") || scheme == QStringLiteral("https") || scheme == QStringLiteral("file");
    // xdg-open would accept any URL and fail later; the caller needs to know now to fall back to the web.
    if (!common && !hasSchemeHandler(scheme))
        return false;
    return ProcessRunner::startDetached(tool(QStringLiteral("xdg-open")), {url.toString(QUrl::FullyEncoded)});
}

bool XdgDesktop::openFile(const QString& path)
{
    // An empty path is refused outright.
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return ProcessRunner::startDetached(tool(QStringLiteral("xdg-open")),
                                        {QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)});
}

bool XdgDesktop::openApplication(const QString& path)
{
    const QFileInfo info(path);
    // Three cases are tried in order: a .desktop entry is launched from its command line, an
    // executable file is started with no arguments, and anything else is opened as a document
    // through openFile.
    if (path.endsWith(QStringLiteral(".desktop"))) {
        const QStringList command = DesktopEntry::read(path).commandLine();
        if (command.isEmpty())
            return false;
        // An application that already runs shows its window instead of starting a second copy.
        if (const auto window = m_windows->findWindow(X11WindowFinder::Application::fromDesktopEntry(path));
            window && m_windows->activate(window->id))
            return true;
        // The first word of the command line is the program and the rest are its arguments,
        // started without a shell.
        return ProcessRunner::startDetached(command.first(), command.mid(1));
    }
    if (info.isFile() && info.isExecutable())
        return ProcessRunner::startDetached(info.absoluteFilePath(), {});
    return openFile(path);
}

std::optional<QString> XdgDesktop::applicationPath(const QString& appId) const
{
    // An id containing a slash would name a path rather than a desktop-file id, so it is refused;
    // e.g. "org.example.App" is looked up as org.example.App.desktop.
    if (appId.isEmpty() || appId.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString path =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, appId + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

std::optional<RunningApplication> XdgDesktop::runningApplication(const QString& appId) const
{
    // An id without a desktop entry has no running application.
    const auto path = applicationPath(appId);
    if (!path)
        return std::nullopt;
    // A window of the application tells at once; a process without a window (or a desktop without X) is looked
    // for in /proc.
    if (const auto window = m_windows->findWindow(
            X11WindowFinder::Application::fromDesktopEntry(*path, appId + QStringLiteral(".desktop")));
        window && window->pid > 0) {
        // The executable is the target of the /proc/<pid>/exe link, and is empty when that link
        // cannot be read.
        const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(window->pid)).symLinkTarget();
        return RunningApplication{window->pid, exe};
    }
    // Without a window, the entry's command line is the pattern looked for in /proc.
    const QStringList command = DesktopEntry::read(*path).commandLine();
    if (command.isEmpty())
        return std::nullopt;
    QString program = command.first();
    // A bare program name is resolved on PATH and then canonicalised, so that a symlinked launcher
    // compares equal to the /proc exe target; baseName keeps the written name for matching
    // argv[0].
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    const QString canonical = QFileInfo(program).canonicalFilePath();
    const QString baseName = QFileInfo(command.first()).fileName();

    const QDir proc(QStringLiteral("/proc"));
    std::optional<RunningApplication> found;
    // Each numeric /proc entry is a process; our own process is skipped, so the application never
    // finds itself.
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid())
            continue;
        const QString exe = QFileInfo(proc.filePath(entry + QStringLiteral("/exe"))).symLinkTarget();
        bool matches = !canonical.isEmpty() && exe == canonical;
        if (!matches) {
            // Scripts and wrappers: the interpreter is the executable, the program is the first argument.
            QFile cmdline(proc.filePath(entry + QStringLiteral("/cmdline")));
            if (cmdline.open(QIODevice::ReadOnly)) {
                // At most 4096 bytes of the NUL-separated argument list are read, and only
                // argv[0]'s file name is compared; e.g. both /usr/bin/foo and foo match a baseName
                // of foo.
                const QList<QByteArray> argv = cmdline.read(4096).split('\0');
                matches = !argv.isEmpty() && QFileInfo(QString::fromLocal8Bit(argv.first())).fileName() == baseName;
            }
        }
        // Among several matches the lowest pid is kept, so the result does not depend on directory
        // order.
        if (matches && (!found || pid < found->pid))
            found = RunningApplication{pid, exe.isEmpty() ? program : exe};
    }
    return found;
}

bool XdgDesktop::terminateApplication(const RunningApplication& application)
{
    // Pids 0 and 1 and negative pids are refused: kill with 0 or a negative pid signals whole
    // process groups, and pid 1 is init.
    if (application.pid <= 1)
        return false;
    return ::kill(pid_t(application.pid), SIGTERM) == 0;
}

bool XdgDesktop::activateApplication(const RunningApplication& application)
{
    // Activation needs a window owned by that process; without one it reports failure.
    const auto window = m_windows->findWindowOfProcess(application.pid);
    return window && m_windows->activate(window->id);
}

QIcon XdgDesktop::iconForFile(const QString& path) const
{
    // A desktop entry's Icon is either an absolute file path or a theme icon name.
    if (path.endsWith(QStringLiteral(".desktop"))) {
        const QString icon = DesktopEntry::read(path).icon;
        if (QFileInfo(icon).isAbsolute())
            return QIcon(icon);
        return QIcon::fromTheme(icon);
    }
    // Other files take their MIME type's theme icon, falling back to the generic icon of the
    // type's family.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(path);
    return QIcon::fromTheme(type.iconName(), QIcon::fromTheme(type.genericIconName()));
}

std::optional<QString> XdgDesktop::applicationName(const QString& path) const
{
    if (!path.endsWith(QStringLiteral(".desktop")))
        return std::nullopt;
    const QString name = DesktopEntry::read(path).displayName();
    if (name.isEmpty())
        return std::nullopt;
    return name;
}

void XdgDesktop::beep()
{
    // QApplication::beep needs a widget application; under a plain QCoreApplication or
    // QGuiApplication nothing happens.
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
