#pragma once

#include <QtGlobal>

/// The modifier bits of a keystroke as bindings store them: AppKit's event flags, so that stored shortcuts
/// keep the values they were recorded with. Only these four reach a key injector; every other bit of a
/// recorded mask (caps lock, numeric pad, help, function) is left out.
namespace ModifierFlags {

inline constexpr quint64 shift = 0x20000;
inline constexpr quint64 control = 0x40000;
inline constexpr quint64 option = 0x80000;
inline constexpr quint64 command = 0x100000;

/// The four modifiers together.
inline constexpr quint64 all = shift | control | option | command;

/// The modifier bits of `mask`, nothing else.
constexpr quint64 keystrokeFlags(quint64 mask)
{
    return mask & all;
}

} // namespace ModifierFlags
