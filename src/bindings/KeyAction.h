#pragma once

#include "bindings/LinkAction.h"
#include "bindings/MacroAction.h"
#include "bindings/RuraAction.h"
#include "bindings/ShortcutKey.h"

#include <QMap>
#include <QMetaType>

#include <variant>

/// The action bound to one keypad position: a shortcut, a deck action, a macro or a link.
/// Equal when the case and its value are equal.
class KeyAction
{
public:
    /// The cases, in declaration order (the index of the alternative in `value()`).
    enum class Kind : quint8 { shortcut, rura, macro, link };
    using Variant = std::variant<ShortcutKey, RuraAction, MacroAction, LinkAction>;

    /// The default value is an empty shortcut (needed by QVariant and containers).
    KeyAction() = default;
    KeyAction(ShortcutKey key) : m_value(std::move(key)) {}
    KeyAction(RuraAction action) : m_value(action) {}
    KeyAction(MacroAction action) : m_value(std::move(action)) {}
    KeyAction(LinkAction action) : m_value(std::move(action)) {}

    static KeyAction shortcut(const ShortcutKey& key) { return KeyAction(key); }
    static KeyAction rura(RuraAction action) { return KeyAction(action); }
    static KeyAction macro(const MacroAction& action) { return KeyAction(action); }
    static KeyAction link(const LinkAction& action) { return KeyAction(action); }

    Kind kind() const { return static_cast<Kind>(m_value.index()); }
    /// The case's value; for `std::visit` and `std::get_if`.
    const Variant& value() const { return m_value; }

    /// The case's value; none when the action is another case.
    const ShortcutKey* shortcutKey() const { return std::get_if<ShortcutKey>(&m_value); }
    const RuraAction* ruraAction() const { return std::get_if<RuraAction>(&m_value); }
    const MacroAction* macroAction() const { return std::get_if<MacroAction>(&m_value); }
    const LinkAction* linkAction() const { return std::get_if<LinkAction>(&m_value); }

    friend bool operator==(const KeyAction&, const KeyAction&) = default;

private:
    Variant m_value;
};

/// Bindings by keypad position (1 to 16 on screen; any integer is accepted).
using KeyBindings = QMap<int, KeyAction>;

Q_DECLARE_METATYPE(KeyAction)
