#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <functional>
#include <optional>

typedef struct _XDisplay Display;

/// The keysyms of every key of an X keyboard by group and level, with the keys' XKB names: what recording a
/// shortcut and sending it back read, so that both agree on every layout.
class X11Keymap
{
public:
    struct Key
    {
        /// The XKB name of the key ("AC01"); empty when the server gives none.
        QByteArray name;
        /// Keysyms by group, then by level (0 is NoSymbol).
        QList<QList<quint32>> groups;
        /// XKB's group info of the key: what an active group beyond `groups` selects.
        quint8 groupInfo = 0;
    };

    X11Keymap() = default;
    /// Keys by keycode, the first one being `minKeycode`.
    X11Keymap(int minKeycode, QList<Key> keys);
    /// The server's keyboard as it is now; empty when it cannot be read.
    static X11Keymap read(Display* display);

    bool isEmpty() const { return m_keys.isEmpty(); }
    int minKeycode() const { return m_minKeycode; }
    int maxKeycode() const { return m_minKeycode + int(m_keys.size()) - 1; }
    /// The keysyms of `keycode` by level in `group`, brought into the key's range of groups the way the server
    /// does (wrapped, clamped or redirected); empty for a key without symbols.
    QList<quint32> levels(quint32 keycode, int group) const;
    QByteArray name(quint32 keycode) const;
    std::optional<quint32> keycodeNamed(const QByteArray& name) const;
    /// The first group whose keys type the Latin letters on their first level (at least 20 of a–z); -1 when
    /// no group does.
    int firstLatinGroup() const;

private:
    const Key* key(quint32 keycode) const;

    int m_minKeycode = 0;
    QList<Key> m_keys;
    int m_groupCount = 0;
};

/// What a key press records.
struct RecordedKey
{
    enum class Kind {
        /// A key with a stored key code.
        Key,
        /// A modifier or lock key (Shift, Control, Alt, Super, AltGr, Caps Lock, a group switch): records
        /// nothing.
        Modifier,
        /// A key no stored code can stand for, or whose code would be sent as another key.
        Unknown,
    };
    Kind kind = Kind::Unknown;
    quint16 macKeyCode = 0;
    /// The characters of the key as its stored code was chosen ("z"); empty for keys that type nothing.
    QString text;
    /// A name for a PC key that is stored as an Apple key of another name ("PrtSc"); empty otherwise.
    QString label;
};

/// Keycodes that a lookup passes over (the injector's spare keycodes while they carry text).
using KeycodeFilter = std::function<bool(quint32 keycode)>;

/// The key code to store for a press of `keycode` while `group` is active. The code whose US-layout keysym
/// the key types unshifted in the active group; when that group gives the key no Latin character (Cyrillic,
/// Greek, …), the code of the key's keysym in the first Latin group; else the code of the key's place on a US
/// keyboard. A code that `keycodeForMacKeyCode` would send as another key is refused (`Unknown`), so that a
/// recorded shortcut always presses the key that was recorded.
RecordedKey recordedKeyFor(const X11Keymap& keymap, quint32 keycode, int group, const KeycodeFilter& skip = {});

/// The key to press for a stored `macKeyCode` while `group` is active: a key of the active group that has
/// the code's keysym (first level first, then second, then any); else a key with it in the first Latin group;
/// else the key at the code's place on a US keyboard. None when the keyboard has none of these.
std::optional<quint32> keycodeForMacKeyCode(const X11Keymap& keymap, quint16 macKeyCode, int group,
                                            const KeycodeFilter& skip = {});
