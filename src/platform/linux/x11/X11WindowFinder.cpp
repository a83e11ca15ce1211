#include "platform/linux/x11/X11WindowFinder.h"

#include "platform/linux/x11/X11ErrorTrap.h"
#include "platform/linux/xdg/DesktopEntry.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace {

constexpr qint64 kMaxEntryBytes = 1 << 20;

// Window ids from a 32-bit list property (Xlib hands them over as longs).
QList<unsigned long> windowList(Display* display, ::Window window, Atom property)
{
    QList<unsigned long> values;
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, 16384, False, XA_WINDOW, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 32) {
        const auto* items = reinterpret_cast<const unsigned long*>(data);
        values = QList<unsigned long>(items, items + count);
    }
    if (data)
        XFree(data);
    return values;
}

qint64 windowPid(Display* display, ::Window window, Atom property)
{
    Atom actualType = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    qint64 pid = 0;
    if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &actualType, &format, &count, &after,
                           &data) == Success &&
        data && format == 32 && count == 1)
        pid = qint64(*reinterpret_cast<const unsigned long*>(data));
    if (data)
        XFree(data);
    return pid;
}

// A pid names a process only on the machine the window's client runs on; a window without the machine's name
// is taken as local, as most local clients set it and remote ones are rare.
bool isLocalClient(Display* display, ::Window window)
{
    XTextProperty machine{};
    if (!XGetWMClientMachine(display, window, &machine) || !machine.value)
        return true;
    const QString name = QString::fromLatin1(reinterpret_cast<const char*>(machine.value), int(machine.nitems));
    XFree(machine.value);
    char host[HOST_NAME_MAX + 1] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return true;
    return name.compare(QString::fromLocal8Bit(host), Qt::CaseInsensitive) == 0;
}

bool classMatches(Display* display, ::Window window, const QStringList& names)
{
    if (names.isEmpty())
        return false;
    XClassHint hint{};
    if (!XGetClassHint(display, window, &hint))
        return false;
    const QString instance = hint.res_name ? QString::fromLocal8Bit(hint.res_name) : QString();
    const QString className = hint.res_class ? QString::fromLocal8Bit(hint.res_class) : QString();
    if (hint.res_name)
        XFree(hint.res_name);
    if (hint.res_class)
        XFree(hint.res_class);
    for (const QString& name : names) {
        if ((!instance.isEmpty() && instance.compare(name, Qt::CaseInsensitive) == 0) ||
            (!className.isEmpty() && className.compare(name, Qt::CaseInsensitive) == 0))
            return true;
    }
    return false;
}

QString canonicalProgram(const QString& program)
{
    if (program.isEmpty())
        return {};
    const QString path = program.contains(QLatin1Char('/')) ? program : QStandardPaths::findExecutable(program);
    return path.isEmpty() ? QString() : QFileInfo(path).canonicalFilePath();
}

} // namespace

X11WindowFinder::Application X11WindowFinder::Application::fromDesktopEntry(const QString& desktopFilePath,
                                                                            const QString& desktopId)
{
    Application application;
    QString id = desktopId.isEmpty() ? QFileInfo(desktopFilePath).fileName() : desktopId;
    if (id.endsWith(QStringLiteral(".desktop")))
        id.chop(8);
    // Only a regular file is read: a FIFO in its place would block.
    QFile file(desktopFilePath);
    if (QFileInfo(desktopFilePath).isFile() && file.open(QIODevice::ReadOnly)) {
        const QByteArray contents = file.read(kMaxEntryBytes);
        application.program = programOf(DesktopEntry::parse(contents, desktopFilePath).commandLine());
        const QString wmClass = startupWmClass(contents);
        if (!wmClass.isEmpty())
            application.wmClasses.append(wmClass);
    }
    if (!id.isEmpty())
        application.wmClasses.append(id);
    return application;
}

QString X11WindowFinder::programOf(const QStringList& commandLine)
{
    qsizetype at = 0;
    if (!commandLine.isEmpty() && QFileInfo(commandLine.first()).fileName() == QStringLiteral("env")) {
        // env's own options (-u and -C take the next argument) and the variables it sets come before the program.
        for (at = 1; at < commandLine.size(); ++at) {
            const QString& argument = commandLine[at];
            if (argument == QStringLiteral("-u") || argument == QStringLiteral("-C") ||
                argument == QStringLiteral("--unset") || argument == QStringLiteral("--chdir")) {
                ++at;
                continue;
            }
            if (!argument.startsWith(QLatin1Char('-')) && !argument.contains(QLatin1Char('=')))
                break;
        }
    }
    return at < commandLine.size() ? canonicalProgram(commandLine[at]) : QString();
}

QString X11WindowFinder::startupWmClass(const QByteArray& desktopEntryContents)
{
    bool inMainGroup = false;
    QString wmClass;
    for (const QByteArray& rawLine : desktopEntryContents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inMainGroup = line == "[Desktop Entry]";
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (inMainGroup && equals > 0 && line.left(equals).trimmed() == "StartupWMClass")
            wmClass = QString::fromUtf8(line.mid(equals + 1).trimmed());
    }
    return wmClass;
}

bool X11WindowFinder::processRunsProgram(qint64 pid, const QString& program)
{
    if (pid <= 0 || program.isEmpty())
        return false;
    const QByteArray dir = "/proc/" + QByteArray::number(pid);
    struct stat info
    {
    };
    if (::stat(dir.constData(), &info) != 0 || info.st_uid != ::getuid())
        return false;

    char target[PATH_MAX] = {};
    const ssize_t length = ::readlink((dir + "/exe").constData(), target, sizeof target - 1);
    if (length > 0) {
        QString exe = QFile::decodeName(QByteArray(target, length));
        // A program replaced by an update while it runs.
        if (exe.endsWith(QStringLiteral(" (deleted)")))
            exe.chop(10);
        if (exe == program)
            return true;
    }

    // A script: the interpreter is the executable, the program its first or second argument.
    QFile cmdline(QFile::decodeName(dir + "/cmdline"));
    if (!cmdline.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> argv = cmdline.read(4096).split('\0');
    for (qsizetype i = 0; i < qMin<qsizetype>(argv.size(), 2); ++i) {
        const QString argument = QFile::decodeName(argv[i]);
        const bool usable = i == 0 ? !argument.isEmpty() &&
                                         (argument.startsWith(QLatin1Char('/')) || !argument.contains(QLatin1Char('/')))
                                   : argument.startsWith(QLatin1Char('/'));
        if (usable && canonicalProgram(argument) == program)
            return true;
    }
    return false;
}

X11WindowFinder::X11WindowFinder(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11WindowFinder::~X11WindowFinder()
{
    if (!m_display)
        return;
    if (m_timeWindow)
        XDestroyWindow(m_display, m_timeWindow);
    X11ErrorTrap::sync(m_display);
    X11ErrorTrap::unwatch(m_display);
    XCloseDisplay(m_display);
}

bool X11WindowFinder::open()
{
    if (m_display)
        return true;
    m_display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!m_display)
        return false;
    X11ErrorTrap::watch(m_display);
    return true;
}

std::optional<X11WindowFinder::FoundWindow> X11WindowFinder::findWindow(const Application& application)
{
    return findFirst([this, &application](unsigned long window, qint64 pid) {
        return processRunsProgram(pid, application.program) || classMatches(m_display, window, application.wmClasses);
    });
}

std::optional<X11WindowFinder::FoundWindow> X11WindowFinder::findWindowOfProcess(qint64 pid)
{
    if (pid <= 0)
        return std::nullopt;
    return findFirst([pid](unsigned long, qint64 windowPid) { return windowPid == pid; });
}

std::optional<X11WindowFinder::FoundWindow>
X11WindowFinder::findFirst(const std::function<bool(unsigned long window, qint64 pid)>& matches)
{
    if (!open())
        return std::nullopt;
    Display* display = m_display;
    const ::Window root = DefaultRootWindow(display);
    const Atom stackingAtom = XInternAtom(display, "_NET_CLIENT_LIST_STACKING", False);
    const Atom clientListAtom = XInternAtom(display, "_NET_CLIENT_LIST", False);
    const Atom pidAtom = XInternAtom(display, "_NET_WM_PID", False);

    // Topmost first, so the window the user saw last comes forward.
    QList<unsigned long> windows = windowList(display, root, stackingAtom);
    std::reverse(windows.begin(), windows.end());
    if (windows.isEmpty())
        windows = windowList(display, root, clientListAtom);

    const qint64 ownPid = qint64(::getpid());
    std::optional<FoundWindow> found;
    for (const unsigned long window : windows) {
        qint64 pid = windowPid(display, window, pidAtom);
        if (pid > 0 && !isLocalClient(display, window))
            pid = 0;
        // Our own windows are never another application's, whatever their class says.
        if (pid == ownPid)
            continue;
        if (matches(window, pid)) {
            found = FoundWindow{window, pid};
            break;
        }
    }
    X11ErrorTrap::sync(display); // a window that closed meanwhile only failed its own reads
    return found;
}

unsigned long X11WindowFinder::serverTime()
{
    // An empty append to a property of our own window makes the server send a PropertyNotify stamped with its
    // current time; the sync that follows brings the event in without waiting for anything else.
    const ::Window root = DefaultRootWindow(m_display);
    if (!m_timeWindow) {
        m_timeWindow = XCreateSimpleWindow(m_display, root, -1, -1, 1, 1, 0, 0, 0);
        XSelectInput(m_display, m_timeWindow, PropertyChangeMask);
    }
    const Atom property = XInternAtom(m_display, "_RIZOVO_TIMESTAMP", False);
    const unsigned char nothing = 0;
    XChangeProperty(m_display, m_timeWindow, property, XA_STRING, 8, PropModeAppend, &nothing, 0);
    X11ErrorTrap::sync(m_display);
    Time time = CurrentTime;
    XEvent event;
    while (XCheckTypedWindowEvent(m_display, m_timeWindow, PropertyNotify, &event))
        time = event.xproperty.time;
    return time;
}

bool X11WindowFinder::activate(unsigned long window)
{
    if (window == 0 || !open())
        return false;
    X11ErrorTrap::sync(m_display); // errors from before are not this request's
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2; // a request on the user's behalf (a key press), like a pager's
    event.xclient.data.l[1] = long(serverTime());
    event.xclient.data.l[2] = 0; // no window of ours is active
    XSendEvent(m_display, DefaultRootWindow(m_display), False, SubstructureNotifyMask | SubstructureRedirectMask,
               &event);
    return X11ErrorTrap::sync(m_display) == 0;
}
