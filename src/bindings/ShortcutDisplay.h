#pragma once

#include <QString>

/// The text a recorded shortcut shows: "⌃⌥⇧⌘" for the modifiers held, in that order, then the key's name.
namespace ShortcutDisplay {

/// The symbols of the modifier bits of `modifiers`: ⌃ control, ⌥ option, ⇧ shift, ⌘ command, in that order.
QString modifierSymbols(quint64 modifiers);

/// The key-name table: "↩", "⇥", "Space", "⌫", "⌦", "⎋", arrows, "↖", "↘", "⇞", "⇟" and "F1"–"F20" by macOS key
/// code; empty for a code it does not list.
QString keyName(quint16 keyCode);

/// The whole display: the modifier symbols, then the key named by `label` when given, else by the key-name
/// table, else by its `characters` in upper case, else "키(N)" with the decimal key code.
QString text(quint16 keyCode, quint64 modifiers, const QString& characters, const QString& label = {});

} // namespace ShortcutDisplay
