#pragma once

#include <QList>
#include <QString>

#include <optional>

/// The X keysym of the key that a macOS virtual key code names (the US layout's symbol of that key), for the
/// keys a shortcut can hold: letters, digits, punctuation, Return, Tab, Space, Delete, Forward Delete, Escape,
/// arrows, Home/End/Page Up/Page Down, F1–F20, the keypad and the modifier keys alone (54–62). Nothing for fn
/// (63) and unknown codes.
std::optional<quint32> keysymForMacKeyCode(quint16 keyCode);

/// The keysym that types one Unicode code point: Latin-1 keysyms for U+0020–U+007E and U+00A0–U+00FF, Return
/// for line breaks, Tab for tabs, Unicode keysyms for the rest; nothing for other control characters.
std::optional<quint32> keysymForCodePoint(char32_t codePoint);

/// The keysyms that type `text`, one per code point; "\r\n" is one Return, and code points without a keysym
/// (other control characters, unpaired surrogates) are left out.
QList<quint32> keysymsForText(const QString& text);
