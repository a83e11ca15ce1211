#include "platform/linux/xdg/XdgDesktop.h"

#include "core/LogCategories.h"
#include "platform/ToplevelWindows.h"
#include "platform/linux/system/ProcessRunner.h"
#include "platform/linux/system/SystemBell.h"
#include "platform/linux/x11/X11WindowFinder.h"
#include "platform/linux/xdg/DesktopEntry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <climits>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr qint64 kMaxCommandLineBytes = 4096;

// The target of a symbolic link such as /proc/PID/exe; a program replaced while it runs is marked " (deleted)".
QString linkTarget(const QString& path)
{
    char target[PATH_MAX] = {};
    const ssize_t length = ::readlink(QFile::encodeName(path).constData(), target, sizeof target - 1);
    if (length <= 0)
        return {};
    QString result = QFile::decodeName(QByteArray(target, length));
    if (result.endsWith(QStringLiteral(" (deleted)")))
        result.chop(10);
    return result;
}

QString canonicalExecutable(const QString& program)
{
    if (program.isEmpty())
        return {};
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

// The program that runs a script: the interpreter of its "#!" line, or the program `env` looks up.
QString scriptInterpreter(const QString& script)
{
    QFile file(script);
    if (!QFileInfo(script).isFile() || !file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray head = file.read(256);
    if (!head.startsWith("#!"))
        return {};
    const QList<QByteArray> words = head.mid(2, head.indexOf('\n') - 2).simplified().split(' ');
    if (words.isEmpty() || words.first().isEmpty())
        return {};
    const QString interpreter = QFile::decodeName(words.first());
    if (QFileInfo(interpreter).fileName() == QStringLiteral("env") && words.size() > 1)
        return canonicalExecutable(QFile::decodeName(words.at(1)));
    return canonicalExecutable(interpreter);
}

// Real, effective and saved user id of a process all ours: "Uid:" of its status file.
bool ownedByThisUser(const QString& processDir)
{
    QFile status(processDir + QStringLiteral("/status"));
    if (!status.open(QIODevice::ReadOnly))
        return false;
    const QByteArray uid = QByteArray::number(::getuid());
    for (const QByteArray& line : status.read(16384).split('\n')) {
        if (!line.startsWith("Uid:"))
            continue;
        const QList<QByteArray> ids = line.mid(4).simplified().split(' ');
        return ids.size() >= 3 && ids[0] == uid && ids[1] == uid && ids[2] == uid;
    }
    return false;
}

} // namespace

XdgDesktop::XdgDesktop(QStringList searchPath, std::optional<MimeAppsIndex::Folders> mimeFolders,
                       QByteArray displayName, QString procRoot)
    : m_searchPath(std::move(searchPath)), m_procRoot(procRoot.isEmpty() ? QStringLiteral("/proc") : procRoot),
      m_mimeApps(mimeFolders ? std::move(*mimeFolders) : MimeAppsIndex::Folders::fromEnvironment()),
      m_windows(std::make_unique<X11WindowFinder>(std::move(displayName)))
{
}

XdgDesktop::~XdgDesktop() = default;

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
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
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
    if (path.isEmpty())
        return false;
    const QString absolute = QFileInfo(path).absoluteFilePath();
    return ProcessRunner::startDetached(tool(QStringLiteral("xdg-open")),
                                        {QUrl::fromLocalFile(absolute).toString(QUrl::FullyEncoded)});
}

bool XdgDesktop::openApplication(const QString& path)
{
    const QFileInfo info(path);
    if (path.endsWith(QStringLiteral(".desktop"))) {
        const QStringList command = DesktopEntry::read(path).commandLine();
        if (command.isEmpty())
            return false;
        // An application that already runs shows its window instead of starting a second copy.
        if (m_toplevels) {
            const auto application = X11WindowFinder::Application::fromDesktopEntry(path);
            if (const auto window = m_toplevels->windowOf(application.wmClasses);
                window && m_toplevels->activate(window->id)) {
                qCInfo(lcDesktop, "%s runs already: its window was brought forward", qPrintable(window->appId));
                return true;
            }
        }
        if (const auto window = m_windows->findWindow(X11WindowFinder::Application::fromDesktopEntry(path));
            window && m_windows->activate(window->id))
            return true;
        return ProcessRunner::startDetached(command.first(), command.mid(1));
    }
    if (info.isFile() && info.isExecutable())
        return ProcessRunner::startDetached(info.absoluteFilePath(), {});
    return openFile(path);
}

std::optional<QString> XdgDesktop::applicationPath(const QString& appId) const
{
    if (appId.isEmpty() || appId.contains(QLatin1Char('/')))
        return std::nullopt;
    const QString path =
        QStandardPaths::locate(QStandardPaths::ApplicationsLocation, appId + QStringLiteral(".desktop"));
    if (path.isEmpty())
        return std::nullopt;
    return path;
}

bool XdgDesktop::isLauncher(const QString& program)
{
    static const QStringList launchers = {
        QStringLiteral("flatpak"), QStringLiteral("flatpak-spawn"), QStringLiteral("flatpak-bwrap"),
        QStringLiteral("bwrap"),   QStringLiteral("snap"),          QStringLiteral("env"),
        QStringLiteral("sh"),      QStringLiteral("dash"),          QStringLiteral("bash"),
        QStringLiteral("zsh"),     QStringLiteral("ksh"),           QStringLiteral("busybox")};
    return launchers.contains(QFileInfo(program).fileName());
}

bool XdgDesktop::processRunsProgram(const QString& procRoot, qint64 pid, const QString& program)
{
    if (pid <= 1 || program.isEmpty())
        return false;
    const QString dir = procRoot + QLatin1Char('/') + QString::number(pid);
    if (!ownedByThisUser(dir))
        return false;
    const QString exe = linkTarget(dir + QStringLiteral("/exe"));
    if (exe.isEmpty())
        return false;
    if (exe == program)
        return true;
    // A script runs as its interpreter with the script's path after the interpreter (and its one option); the
    // interpreter must be the script's own, so an editor or a viewer holding the script is no match.
    const QString interpreter = scriptInterpreter(program);
    if (interpreter.isEmpty() || exe != interpreter)
        return false;
    QFile cmdline(dir + QStringLiteral("/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> argv = cmdline.read(kMaxCommandLineBytes).split('\0');
    for (qsizetype i = 1; i < qMin<qsizetype>(argv.size(), 3); ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        if (argument.startsWith(QLatin1Char('/')) && QFileInfo(argument).canonicalFilePath() == program)
            return true;
    }
    return false;
}

std::optional<RunningApplication> XdgDesktop::runningApplication(const QString& appId) const
{
    const auto path = applicationPath(appId);
    if (!path)
        return std::nullopt;
    const auto application = X11WindowFinder::Application::fromDesktopEntry(*path, appId + QStringLiteral(".desktop"));
    // Only the entry's own program identifies the application's processes; a launcher runs anything.
    const QString program = isLauncher(application.program) ? QString() : application.program;

    // A window of the application tells at once; a process without a window (or a desktop without X) is looked
    // for in /proc. A window whose process is not seen running the program can be brought forward, but its
    // process is not known well enough to be asked to quit.
    if (const auto window = m_windows->findWindow(application); window && window->pid > 0) {
        const QString exe = linkTarget(m_procRoot + QStringLiteral("/%1/exe").arg(window->pid));
        const bool runsProgram = processRunsProgram(m_procRoot, window->pid, program);
        return RunningApplication{window->pid, exe, runsProgram ? program : QString()};
    }
    if (program.isEmpty())
        return std::nullopt;

    const QDir proc(m_procRoot);
    std::optional<RunningApplication> found;
    for (const QString& entry : proc.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (!isPid || pid == QCoreApplication::applicationPid() || (found && pid >= found->pid))
            continue;
        if (processRunsProgram(m_procRoot, pid, program))
            found = RunningApplication{pid, linkTarget(proc.filePath(entry + QStringLiteral("/exe"))), program};
    }
    return found;
}

bool XdgDesktop::terminateApplication(const RunningApplication& application)
{
    if (application.pid <= 1 || application.pid == QCoreApplication::applicationPid() ||
        isLauncher(application.program))
        return false;
    // Checked again now: the process may have ended and its pid been given to another.
    if (!processRunsProgram(m_procRoot, application.pid, application.program))
        return false;
    return ::kill(pid_t(application.pid), SIGTERM) == 0;
}

bool XdgDesktop::activateApplication(const RunningApplication& application)
{
    const auto window = m_windows->findWindowOfProcess(application.pid);
    return window && m_windows->activate(window->id);
}

QIcon XdgDesktop::iconForFile(const QString& path) const
{
    if (path.endsWith(QStringLiteral(".desktop"))) {
        const QString icon = DesktopEntry::read(path).icon;
        if (QFileInfo(icon).isAbsolute())
            return QIcon(icon);
        return QIcon::fromTheme(icon);
    }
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
    SystemBell::ring();
}
