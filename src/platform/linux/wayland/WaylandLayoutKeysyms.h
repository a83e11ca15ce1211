#pragma once

#include <QByteArray>
#include <QSet>

#include <optional>

/// The keysyms that the user's active keyboard layout types (every level of its first group: plain, Shift,
/// AltGr and Shift+AltGr), read from the keymap the compositor gives any client's keyboard, on a connection
/// of its own to the display `displayName` ($WAYLAND_DISPLAY when empty). Empty when there is no Wayland
/// display, no keyboard on the seat, or the keymap cannot be read. Blocks for a few round trips.
std::optional<QSet<quint32>> waylandLayoutKeysyms(const QByteArray& displayName = {});
