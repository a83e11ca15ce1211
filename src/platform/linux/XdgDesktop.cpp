#include "platform/linux/XdgDesktop.h"

#include "platform/linux/DesktopEntry.h"
#include "platform/linux/ProcessRunner.h"
#include "platform/linux/X11ErrorTrap.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <signal.h>

namespace {

constexpr int kToolTimeoutMsecs = 3000;

} // namespace

XdgDesktop::XdgDesktop(QStringList searchPath) : m_searchPath(std::move(searchPath)) {}

QString XdgDesktop::tool(const QString& name) const
{
    return QStandardPaths::findExecutable(name, m_searchPath);
}

bool XdgDesktop::hasSchemeHandler(const QString& scheme) const
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*$"));
    const QString xdgMime = tool(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty() || !valid.match(scheme).hasMatch())
        return false;
    // The caller needs the answer now to choose between the handler and the web, so this one waits; the
    // query only reads the desktop's configuration and is bounded by the time limit.
    const ProcessResult result =
        ProcessRunner::runAndWait({.program = xdgMime,
                                   .arguments = {QStringLiteral("query"), QStringLiteral("default"),
                                                 QStringLiteral("x-scheme-handler/") + scheme.toLower()},
                                   .timeoutMsecs = kToolTimeoutMsecs,
                                   .captureOutput = true});
    return result.succeeded() && !result.output.trimmed().isEmpty();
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

std::optional<RunningApplication> XdgDesktop::runningApplication(const QString& appId) const
{
    const auto path = applicationPath(appId);
    if (!path)
        return std::nullopt;
    const QStringList command = DesktopEntry::read(*path).commandLine();
    if (command.isEmpty())
        return std::nullopt;
    QString program = command.first();
    if (!program.contains(QLatin1Char('/')))
        program = QStandardPaths::findExecutable(program);
    const QString canonical = QFileInfo(program).canonicalFilePath();
    const QString baseName = QFileInfo(command.first()).fileName();

    const QDir proc(QStringLiteral("/proc"));
    std::optional<RunningApplication> found;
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
                const QList<QByteArray> argv = cmdline.read(4096).split('\0');
                matches = !argv.isEmpty() && QFileInfo(QString::fromLocal8Bit(argv.first())).fileName() == baseName;
            }
        }
        if (matches && (!found || pid < found->pid))
            found = RunningApplication{pid, exe.isEmpty() ? program : exe};
    }
    return found;
}

bool XdgDesktop::terminateApplication(const RunningApplication& application)
{
    if (application.pid <= 1)
        return false;
    return ::kill(pid_t(application.pid), SIGTERM) == 0;
}

bool XdgDesktop::activateApplication(const RunningApplication& application)
{
    Display* display = XOpenDisplay(nullptr);
    if (!display)
        return false;
    X11ErrorTrap::watch(display);
    const Window root = DefaultRootWindow(display);
    const Atom clientList = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom wmPid = XInternAtom(display, "_NET_WM_PID", False);
    const Atom activeWindow = XInternAtom(display, "_NET_ACTIVE_WINDOW", False);
    const auto readCardinals = [display](Window window, Atom property, Atom type) {
        QList<unsigned long> values;
        Atom actualType = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        if (XGetWindowProperty(display, window, property, 0, 4096, False, type, &actualType, &format, &count, &after,
                               &data) == Success &&
            data && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);
            values = QList<unsigned long>(items, items + count);
        }
        if (data)
            XFree(data);
        return values;
    };
    bool activated = false;
    for (const unsigned long window : readCardinals(root, clientList, XA_WINDOW)) {
        const QList<unsigned long> pid = readCardinals(window, wmPid, XA_CARDINAL);
        if (pid.isEmpty() || qint64(pid.first()) != application.pid)
            continue;
        // The window manager unhides (de-iconifies) and raises the window it is asked to activate.
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = activeWindow;
        event.xclient.format = 32;
        event.xclient.data.l[0] = 2; // a request on the user's behalf, like a pager's
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(display, root, False, SubstructureNotifyMask | SubstructureRedirectMask, &event);
        activated = true;
        break;
    }
    X11ErrorTrap::sync(display);
    X11ErrorTrap::unwatch(display);
    XCloseDisplay(display);
    return activated;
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

void XdgDesktop::beep()
{
    if (qobject_cast<QApplication*>(QCoreApplication::instance()))
        QApplication::beep();
}
