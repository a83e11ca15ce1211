#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

/// The desktop's bell, for a key press that cannot do what it is bound to. On X11 it is the X server's bell
/// (QApplication::beep). A Wayland compositor has no bell that Qt can ring, so there the sound theme's "bell"
/// event is played instead, by whichever player the desktop has.
namespace SystemBell {

struct Command
{
    QString program;
    QStringList arguments;
    bool operator==(const Command&) const = default;
};

/// The freedesktop sound theme's bell sound.
inline constexpr char themeBellSound[] = "/usr/share/sounds/freedesktop/stereo/bell.oga";

/// How to ring the bell on Wayland, from what is installed: `canberra-gtk-play` with the theme's "bell" event
/// (it follows the user's sound theme), else `paplay` or `pw-play` with the theme's bell sound when that file
/// exists; none without any. `findExecutable` gives a program's path or an empty string, `fileExists` whether
/// a file exists.
std::optional<Command> waylandBellCommand(const std::function<QString(const QString&)>& findExecutable,
                                          const std::function<bool(const QString&)>& fileExists);

/// Rings the bell: the X server's on X11, the sound theme's on a Wayland session; quietly nothing where
/// neither exists (said once in the log).
void ring();

} // namespace SystemBell
