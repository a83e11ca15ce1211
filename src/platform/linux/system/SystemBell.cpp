/*
 * Rings the desktop bell: outside Wayland through QApplication::beep when a widget application is
 * running, and on Wayland by starting an external player chosen from what is installed.
 * waylandBellCommand takes the program lookup and the file check as functions, so the choice can
 * be made without touching the real system. ring passes the real PATH search and file test, and
 * keeps the result in a function-local static, so the choice is made on the first Wayland ring and
 * kept for the rest of the process.
 */
#include "platform/linux/system/SystemBell.h"

#include "core/LogCategories.h"
#include "platform/linux/KeyBackendChoice.h"
#include "platform/linux/system/ProcessRunner.h"

#include <QApplication>
#include <QFileInfo>
#include <QStandardPaths>

namespace SystemBell {

std::optional<Command> waylandBellCommand(const std::function<QString(const QString&)>& findExecutable,
                                          const std::function<bool(const QString&)>& fileExists)
{
    // canberra-gtk-play is tried first because it needs no sound file of ours; only when it is
    // absent does the theme's bell file matter.
    const QString canberra = findExecutable(QStringLiteral("canberra-gtk-play"));
    if (!canberra.isEmpty())
        return Command{canberra, {QStringLiteral("--id=bell"), QStringLiteral("--description=Rizovo")}};
    const QString sound = QString::fromLatin1(themeBellSound);
    if (!fileExists(sound))
        return std::nullopt;
    // The first player found wins, so paplay is preferred over pw-play when both are installed.
    for (const char* player : {"paplay", "pw-play"}) {
        const QString path = findExecutable(QString::fromLatin1(player));
        if (!path.isEmpty())
            return Command{path, {sound}};
    }
    return std::nullopt;
}

void ring()
{
    if (!KeySession::fromEnvironment().isWayland()) {
        // Only a widget application gets the beep; under a plain QCoreApplication or
        // QGuiApplication the call is skipped.
        if (qobject_cast<QApplication*>(QCoreApplication::instance()))
            QApplication::beep();
        return;
    }
    static const std::optional<Command> command =
        waylandBellCommand([](const QString& name) { return QStandardPaths::findExecutable(name); },
                           [](const QString& path) { return QFileInfo(path).isFile(); });
    if (!command) {
        // The static flag limits the log line to one per process, however often a key asks for the
        // bell.
        static bool said = false;
        if (!said) {
            said = true;
            qCInfo(lcDesktop,
                   "no bell on this Wayland session: neither canberra-gtk-play nor a player with the sound theme's "
                   "bell is installed");
        }
        return;
    }
    // Started detached, so ringing never waits for the player to finish.
    ProcessRunner::startDetached(command->program, command->arguments);
}

} // namespace SystemBell
