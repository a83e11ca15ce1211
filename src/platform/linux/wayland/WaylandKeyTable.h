#pragma once

#include <QtGlobal>

#include <optional>

/// The Linux input (evdev) code of the key that a macOS virtual key code names, on a US keyboard: letters,
/// digits, punctuation, Return, Tab, Space, Delete, Escape, the modifier keys, F1–F20, the keypad, arrows,
/// Home/End/Page Up/Page Down and the volume keys. Nothing for fn (63) and unknown codes. Shortcuts are sent
/// on these codes so that applications that match shortcuts by key position (browsers) see the usual key.
std::optional<quint32> evdevCodeForMacKeyCode(quint16 keyCode);

/// The evdev codes of the modifier keys a shortcut presses, one per `ModifierFlags` bit.
namespace EvdevModifierKeys {
inline constexpr quint32 shift = 42;   // KEY_LEFTSHIFT
inline constexpr quint32 control = 29; // KEY_LEFTCTRL
inline constexpr quint32 alt = 56;     // KEY_LEFTALT
inline constexpr quint32 super = 125;  // KEY_LEFTMETA
} // namespace EvdevModifierKeys
