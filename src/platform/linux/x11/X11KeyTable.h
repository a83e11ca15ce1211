#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>

/// The X keysym of the key that a macOS virtual key code names (the US layout's symbol of that key), for the
/// keys a shortcut can hold: letters, digits, punctuation, Return, Tab, Space, Delete, Forward Delete, Escape,
/// arrows, Home/End/Page Up/Page Down, F1–F20, the keypad and the modifier keys alone (54–62). Nothing for fn
/// (63) and unknown codes.
std::optional<quint32> keysymForMacKeyCode(quint16 keyCode);

/// Every keysym that stands for `keyCode` when a shortcut is sent, in the order they are tried. PC keyboards
/// have Print Screen, Scroll Lock, Pause and Insert where Apple keyboards have F13, F14, F15 and Help; those
/// four codes name the PC key first (a Linux keyboard rarely has the Apple one). Empty for fn and unknown codes.
QList<quint32> keysymsForMacKeyCode(quint16 keyCode);

/// The macOS key code a keysym stands for when a shortcut is recorded (any of `keysymsForMacKeyCode`);
/// capital letters count as their small ones. Nothing for keysyms of no Apple key and for modifier keys.
std::optional<quint16> macKeyCodeForKeysym(quint32 keysym);

/// The XKB name ("AC01", "RTRN", …) of the key at the position of `keyCode` on a US PC keyboard, for the keys
/// a US keyboard has (and "LSGT" for the ISO key, 10); empty otherwise.
QByteArray xkbKeyNameForMacKeyCode(quint16 keyCode);
/// The macOS key code of the US PC keyboard's key named `name`.
std::optional<quint16> macKeyCodeForXkbKeyName(const QByteArray& name);

/// The label of a PC key that stands for an Apple key of another name ("PrtSc" for Print Screen, which is
/// stored as F13); empty for other keysyms.
QString pcKeyLabel(quint32 keysym);

/// The text a keysym types ("z", "я", "1"); empty for keys that type nothing (arrows, F-keys, modifiers).
QString textOfKeysym(quint32 keysym);

/// The keysym that types one Unicode code point: Latin-1 keysyms for U+0020–U+007E and U+00A0–U+00FF, Return
/// for line breaks, Tab for tabs, Unicode keysyms for the rest; nothing for other control characters.
std::optional<quint32> keysymForCodePoint(char32_t codePoint);

/// The keysyms that type `text`, one per code point; "\r\n" is one Return, and code points without a keysym
/// (other control characters, unpaired surrogates) are left out.
QList<quint32> keysymsForText(const QString& text);
