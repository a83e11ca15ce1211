/*
 * Starts a headless sway through a shell script and learns its Wayland and IPC sockets from the
 * first two lines the script prints. It gives tests commands, JSON queries and an environment for
 * clients. Closing the script's stdin in the destructor has the script stop sway and remove its
 * folder, with terminate as the fallback. log and message look for files next to the Wayland
 * socket, so they need start to have succeeded.
 */
#include "HeadlessSway.h"

#include "TestTimeouts.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QStandardPaths>

#include <unistd.h>

HeadlessSway::~HeadlessSway()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.closeWriteChannel(); // the script stops sway and removes its folder
    if (!m_process.waitForFinished(testTimeout(5000))) {
        m_process.terminate();
        m_process.waitForFinished(testTimeout(5000));
    }
}

bool HeadlessSway::start(const Options& options)
{
    // m_error holds the reason whenever start returns false.
    if (QStandardPaths::findExecutable(QStringLiteral("sway")).isEmpty()) {
        m_error = QStringLiteral("sway is not installed");
        return false;
    }
    const QString path = qEnvironmentVariable("RIZOVO_HARNESS_DIR") + QStringLiteral("/headless-sway.sh");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Only what the options give: a bus of the test's environment would reach sway otherwise.
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("RIZOVO_SWAY_BAR"));
    environment.insert(QStringLiteral("HEADLESS_SWAY_OUTPUTS"), QString::number(options.outputs));
    environment.insert(QStringLiteral("HEADLESS_SWAY_DEBUG"),
                       options.debugLog ? QStringLiteral("1") : QStringLiteral("0"));
    if (!options.bar.isEmpty())
        environment.insert(QStringLiteral("RIZOVO_SWAY_BAR"), options.bar);
    if (!options.sessionBus.isEmpty())
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), options.sessionBus);
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start(QStringLiteral("/bin/sh"), {path});
    if (!m_process.waitForStarted(testTimeout(5000))) {
        m_error = QStringLiteral("headless-sway.sh did not start: ") + m_process.errorString();
        return false;
    }
    QDeadlineTimer deadline(testTimeout(20000));
    QByteArray output;
    // Reads until two newlines have arrived or the deadline passes, since the two lines may come
    // in separate chunks.
    while (output.count('\n') < 2 && !deadline.hasExpired()) {
        if (!m_process.waitForReadyRead(int(deadline.remainingTime())))
            break;
        output += m_process.readAllStandardOutput();
    }
    const QList<QByteArray> lines = output.split('\n');
    // The first line must hold an absolute path after WAYLAND_DISPLAY=.
    if (lines.size() < 2 || !lines[0].trimmed().startsWith("WAYLAND_DISPLAY=/")) {
        m_error = QStringLiteral("sway did not start");
        return false;
    }
    // mid(16) drops the 16-character "WAYLAND_DISPLAY=", leaving the path from its leading slash.
    m_socket = QString::fromLocal8Bit(lines[0].trimmed().mid(16));
    // mid(9) drops "SWAYSOCK=". Without this line m_ipcSocket stays empty and start still
    // succeeds, but command then returns false.
    if (lines[1].trimmed().startsWith("SWAYSOCK="))
        m_ipcSocket = QString::fromLocal8Bit(lines[1].trimmed().mid(9));
    return true;
}

bool HeadlessSway::command(const QString& command) const
{
    if (m_ipcSocket.isEmpty())
        return false;
    QProcess swaymsg;
    // The output is discarded; only finishing in time with a normal exit and code 0 counts as
    // success.
    swaymsg.setStandardOutputFile(QProcess::nullDevice());
    swaymsg.start(QStringLiteral("swaymsg"), {QStringLiteral("-s"), m_ipcSocket, command});
    return swaymsg.waitForFinished(testTimeout(5000)) && swaymsg.exitStatus() == QProcess::NormalExit &&
           swaymsg.exitCode() == 0;
}

QProcessEnvironment HeadlessSway::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Points Qt clients at this compositor and removes DISPLAY, so they cannot reach an X server
    // instead.
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), m_socket);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("QT_IM_MODULE"));
    // Qt wants a runtime folder owned by its user; the compositor's belongs to nobody.
    const QString runtime = QDir::tempPath() + QStringLiteral("/rizovo-wayland-client-") + QString::number(getuid());
    QDir().mkpath(runtime);
    QFile::setPermissions(runtime, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
    return environment;
}

QByteArray HeadlessSway::log() const
{
    // The log is expected in the Wayland socket's folder; an unreadable or missing file gives an
    // empty array.
    QFile file(QFileInfo(m_socket).dir().filePath(QStringLiteral("sway.log")));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QJsonDocument HeadlessSway::message(const QString& type, const QString& command) const
{
    const QDir runtime = QFileInfo(m_socket).dir();
    // The IPC socket is found by pattern in the Wayland socket's folder, with QDir::System so
    // socket files are listed, and the first match is used. With no match the result is an empty
    // document.
    const QStringList sockets = runtime.entryList({QStringLiteral("sway-ipc.*.sock")}, QDir::System);
    if (sockets.isEmpty())
        return {};
    QProcess swaymsg;
    QStringList arguments{QStringLiteral("-s"), runtime.filePath(sockets.first()), QStringLiteral("-r")};
    // An empty command means a query of the given type; otherwise the command is sent. Either way
    // -r asks for raw JSON.
    if (command.isEmpty())
        arguments << QStringLiteral("-t") << type;
    else
        arguments << command;
    swaymsg.start(QStringLiteral("swaymsg"), arguments);
    if (!swaymsg.waitForFinished(testTimeout(5000)))
        return {};
    // Output that does not parse gives a null document, the same as a timeout.
    return QJsonDocument::fromJson(swaymsg.readAllStandardOutput());
}

namespace {

// Searches depth first through nodes, then floating_nodes, for the first focused node that has an
// app_id. A focused node without one, or with an empty one, lets the search go on into its
// children.
QString focusedIn(const QJsonObject& node)
{
    if (node.value(QStringLiteral("focused")).toBool() && node.contains(QStringLiteral("app_id")))
        return node.value(QStringLiteral("app_id")).toString();
    for (const char* key : {"nodes", "floating_nodes"}) {
        for (const QJsonValue& child : node.value(QLatin1String(key)).toArray()) {
            const QString found = focusedIn(child.toObject());
            if (!found.isEmpty())
                return found;
        }
    }
    return {};
}

} // namespace

QString HeadlessSway::focusedAppId() const
{
    // Empty when get_tree fails, because the object of a null document is empty.
    return focusedIn(message(QStringLiteral("get_tree")).object());
}
