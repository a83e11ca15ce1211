#pragma once

#include <QByteArray>
#include <QList>

/// One key of a keymap that we write: its Linux input (evdev) code and the keysym it types.
struct WaylandKeymapKey
{
    quint32 evdevCode = 0;
    quint32 keysym = 0;

    bool operator==(const WaylandKeymapKey&) const = default;
};

/// The XKB keymap (text format v1, NUL-terminated as the Wayland keymap transfer expects) that holds exactly
/// `keys`, one level each, so neither Shift nor the layout group changes what a key types. Modifier keysyms
/// (Shift, Control, Alt, Super, Caps Lock) set their real modifier (Alt is Mod1, Super is Mod4) through the
/// modifier map, so that a receiver sees a shortcut's modifiers exactly as their keys go down. Keys whose code
/// cannot be an XKB keycode (evdev code above 247) or whose keysym is 0 are left out.
QByteArray waylandKeymapText(const QList<WaylandKeymapKey>& keys);

/// The highest evdev code a key of our keymaps may have: XKB keycodes stop at 255 for X clients (evdev + 8).
inline constexpr quint32 kWaylandMaxEvdevCode = 247;

/// Taps of text under one keymap.
struct WaylandTypingBatch
{
    /// The keymap of this batch: each distinct keysym of its taps on its own key, codes from 1 up.
    QList<WaylandKeymapKey> keymap;
    /// The evdev codes to press and release, in order.
    QList<quint32> taps;
};

/// Plans typing `keysyms` through keymaps that each hold at most `capacity` distinct keysyms (at most
/// kWaylandMaxEvdevCode), in order; a new batch starts when the next keysym would not fit. A keysym of 0 is
/// left out.
QList<WaylandTypingBatch> planWaylandTyping(const QList<quint32>& keysyms, int capacity = int(kWaylandMaxEvdevCode));
