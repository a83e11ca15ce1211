/*
 * Builds shortcut labels: a fixed-order modifier prefix, then a key name chosen by a fallback
 * chain of label, key-code table, typed characters and finally the bare code.
 */
#include "bindings/ShortcutDisplay.h"

#include "platform/ModifierFlags.h"

#include <array>

namespace ShortcutDisplay {

namespace {

struct Name
{
    quint16 keyCode;
    const char16_t* name;
};

// keyName searches this linearly, so the first entry with a matching code wins.
constexpr std::array kNames = {
    Name{36, u"↩"},    Name{48, u"⇥"},    Name{49, u"Space"}, Name{51, u"⌫"},    Name{117, u"⌦"},   Name{53, u"⎋"},
    Name{123, u"←"},   Name{124, u"→"},   Name{126, u"↑"},    Name{125, u"↓"},   Name{115, u"↖"},   Name{119, u"↘"},
    Name{116, u"⇞"},   Name{121, u"⇟"},   Name{122, u"F1"},   Name{120, u"F2"},  Name{99, u"F3"},   Name{118, u"F4"},
    Name{96, u"F5"},   Name{97, u"F6"},   Name{98, u"F7"},    Name{100, u"F8"},  Name{101, u"F9"},  Name{109, u"F10"},
    Name{103, u"F11"}, Name{111, u"F12"}, Name{105, u"F13"},  Name{107, u"F14"}, Name{113, u"F15"}, Name{106, u"F16"},
    Name{64, u"F17"},  Name{79, u"F18"},  Name{80, u"F19"},   Name{90, u"F20"},
};

} // namespace

QString modifierSymbols(quint64 modifiers)
{
    QString symbols;
    // Bits are tested in a fixed order, so any combination prints control, option, shift, command
    // left to right; no bits give an empty string.
    if (modifiers & ModifierFlags::control)
        symbols += u'⌃';
    if (modifiers & ModifierFlags::option)
        symbols += u'⌥';
    if (modifiers & ModifierFlags::shift)
        symbols += u'⇧';
    if (modifiers & ModifierFlags::command)
        symbols += u'⌘';
    return symbols;
}

QString keyName(quint16 keyCode)
{
    for (const Name& entry : kNames) {
        if (entry.keyCode == keyCode)
            return QString::fromUtf16(entry.name);
    }
    return {};
}

QString text(quint16 keyCode, quint64 modifiers, const QString& characters, const QString& label)
{
    QString name = label;
    if (name.isEmpty())
        name = keyName(keyCode);
    // For a code absent from the table and characters "a", the name becomes "A"; with empty
    // characters too, it falls back to the decimal code, e.g. 200.
    if (name.isEmpty())
        name = characters.toUpper();
    if (name.isEmpty())
        name = QStringLiteral("키(%1)").arg(keyCode);
    return modifierSymbols(modifiers) + name;
}

} // namespace ShortcutDisplay
