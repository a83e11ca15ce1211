/*
 * Reads the server's XKB keymap into per-key lists of keysyms by group and level, and maps between
 * X keycodes and stored key codes in both directions. `read` copies the map once. `levels` then
 * resolves an out-of-range group the way the server does, and every lookup scans that copy.
 * `recordedKeyFor` picks a code from the key's unshifted keysym, a Latin group's keysym or the
 * key's XKB name. It then asks `keycodeForMacKeyCode` which key that code would press, and a
 * recording is kept only when both name the same keycode.
 */
#include "platform/linux/x11/X11Keymap.h"

#include "platform/linux/x11/X11KeyTable.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <QSet>

namespace {

// Latin letters and signs: the Latin-1 and legacy Latin-2/3/4/8/9 keysyms, and Unicode keysyms of the Latin
// blocks. Everything else (Cyrillic, Greek, Hangul, function keys …) is not.
bool isLatinKeysym(quint32 keysym)
{
    if ((keysym >= 0x20 && keysym <= 0x7e) || (keysym >= 0xa0 && keysym <= 0xff))
        return true;
    if ((keysym >= 0x1a1 && keysym <= 0x3fe) || (keysym >= 0x12a1 && keysym <= 0x13be))
        return true;
    // Unicode keysyms are the code point plus 0x01000000: for example, 0x01000101 gives code point
    // 0x101, below 0x250, so it counts as Latin.
    if (keysym >= 0x01000000) {
        const quint32 codePoint = keysym - 0x01000000;
        return codePoint < 0x250 || (codePoint >= 0x1e00 && codePoint <= 0x1eff);
    }
    return false;
}

// Maps the active group onto the key's own groups. A key without groups gives -1, and a group in
// range is kept, with a negative one becoming 0. Beyond the range, the key's group info decides:
// clamp to the last group, redirect to its stored group (0 when that is out of range too), or
// wrap. Example: with 2 groups and active group 3, wrapping gives 3 % 2 = 1.
int effectiveGroup(int groups, int group, quint8 info)
{
    if (groups <= 0)
        return -1;
    if (group < groups)
        return std::max(group, 0);
    switch (XkbOutOfRangeGroupAction(info)) {
    case XkbClampIntoRange:
        return groups - 1;
    case XkbRedirectIntoRange: {
        const int redirected = XkbOutOfRangeGroupNumber(info);
        return redirected < groups ? redirected : 0;
    }
    default:
        return group % groups;
    }
}

bool skipped(const KeycodeFilter& skip, quint32 keycode)
{
    return skip && skip(keycode);
}

// A key of `group` that has `keysym`: on the first level, else the second, else any.
std::optional<quint32> keyWith(const X11Keymap& keymap, quint32 keysym, int group, const KeycodeFilter& skip,
                               bool firstLevelOnly)
{
    // Keycodes are scanned upward, and a level-0 hit returns at once. So the lowest keycode with
    // the keysym on level 0 wins, else the lowest with it on level 1, else the first key found
    // with it on any level. With `firstLevelOnly`, those two fallbacks are collected but dropped.
    std::optional<quint32> second, any;
    for (int keycode = keymap.minKeycode(); keycode <= keymap.maxKeycode(); ++keycode) {
        if (skipped(skip, quint32(keycode)))
            continue;
        const QList<quint32> levels = keymap.levels(quint32(keycode), group);
        for (qsizetype level = 0; level < levels.size(); ++level) {
            if (levels[level] != keysym)
                continue;
            if (level == 0)
                return quint32(keycode);
            if (level == 1 && !second)
                second = quint32(keycode);
            if (!any)
                any = quint32(keycode);
        }
    }
    if (firstLevelOnly)
        return std::nullopt;
    return second ? second : any;
}

} // namespace

// m_groupCount is the largest number of groups any key has; `firstLatinGroup` scans that many
// groups.
X11Keymap::X11Keymap(int minKeycode, QList<Key> keys) : m_minKeycode(minKeycode), m_keys(std::move(keys))
{
    for (const Key& k : std::as_const(m_keys))
        m_groupCount = std::max(m_groupCount, int(k.groups.size()));
}

X11Keymap X11Keymap::read(Display* display)
{
    // Only key types and symbols come with the map. Names are a second request, and when they are
    // not there, `names` stays null and each key's name stays empty.
    XkbDescPtr xkb = XkbGetMap(display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return {};
    XkbGetNames(display, XkbKeyNamesMask, xkb);
    QList<Key> keys;
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        Key k;
        if (xkb->names && xkb->names->keys)
            k.name = QByteArray(xkb->names->keys[keycode].name, XkbKeyNameLength).replace('\0', "");
        k.groupInfo = XkbKeyGroupInfo(xkb, keycode);
        const int groups = XkbKeyNumGroups(xkb, keycode);
        for (int group = 0; group < groups; ++group) {
            QList<quint32> levels;
            const int width = XkbKeyGroupWidth(xkb, keycode, group);
            for (int level = 0; level < width; ++level)
                levels.append(quint32(XkbKeySymEntry(xkb, keycode, level, group)));
            k.groups.append(levels);
        }
        keys.append(k);
    }
    // Taken before `xkb` is freed below, since the constructor needs it afterwards.
    const int minKeycode = xkb->min_key_code;
    XkbFreeNames(xkb, XkbKeyNamesMask, True);
    XkbFreeKeyboard(xkb, 0, True);
    return X11Keymap(minKeycode, std::move(keys));
}

const X11Keymap::Key* X11Keymap::key(quint32 keycode) const
{
    // Computed in 64 bits so that a keycode below the minimum gives a negative index: with a
    // minimum of 8, keycode 7 gives -1 and so null.
    const qint64 index = qint64(keycode) - m_minKeycode;
    if (index < 0 || index >= m_keys.size())
        return nullptr;
    return &m_keys[index];
}

QList<quint32> X11Keymap::levels(quint32 keycode, int group) const
{
    const Key* k = key(keycode);
    if (!k)
        return {};
    const int effective = effectiveGroup(int(k->groups.size()), group, k->groupInfo);
    return effective < 0 ? QList<quint32>() : k->groups[effective];
}

QByteArray X11Keymap::name(quint32 keycode) const
{
    const Key* k = key(keycode);
    return k ? k->name : QByteArray();
}

std::optional<quint32> X11Keymap::keycodeNamed(const QByteArray& name) const
{
    // Keys the server gave no name have an empty name, so without this check an empty name would
    // match the first of them.
    if (name.isEmpty())
        return std::nullopt;
    for (qsizetype i = 0; i < m_keys.size(); ++i) {
        if (m_keys[i].name == name)
            return quint32(m_minKeycode + i);
    }
    return std::nullopt;
}

int X11Keymap::firstLatinGroup() const
{
    // Counts the distinct a–z keysyms on level 0 of each group, without the wrapping that `levels`
    // applies, so keys lacking the group add nothing. It is recomputed on every call, by both
    // lookups.
    for (int group = 0; group < m_groupCount; ++group) {
        QSet<quint32> letters;
        for (const Key& k : m_keys) {
            if (group < k.groups.size() && !k.groups[group].isEmpty()) {
                const quint32 keysym = k.groups[group].first();
                if (keysym >= XK_a && keysym <= XK_z)
                    letters.insert(keysym);
            }
        }
        if (letters.size() >= 20)
            return group;
    }
    return -1;
}

RecordedKey recordedKeyFor(const X11Keymap& keymap, quint32 keycode, int group, const KeycodeFilter& skip)
{
    // `kind` starts as Unknown, so each early return below records nothing usable.
    RecordedKey recorded;
    const QList<quint32> levels = keymap.levels(keycode, group);
    const quint32 first = levels.isEmpty() ? quint32(NoSymbol) : levels.first();
    // Only the first level decides. A key without symbols gives NoSymbol, which is not a modifier
    // and goes on to the name lookup.
    if (IsModifierKey(first)) {
        recorded.kind = RecordedKey::Kind::Modifier;
        return recorded;
    }

    std::optional<quint16> code = macKeyCodeForKeysym(first);
    quint32 chosenBy = first;
    // A Latin keysym that has no code skips the Latin group and goes straight to the XKB name.
    // `chosenBy` follows whichever keysym gave the code, so that text and label describe it.
    if (!code && first != NoSymbol && !isLatinKeysym(first)) {
        const int latin = keymap.firstLatinGroup();
        const QList<quint32> latinLevels = latin >= 0 ? keymap.levels(keycode, latin) : QList<quint32>();
        if (!latinLevels.isEmpty() && (code = macKeyCodeForKeysym(latinLevels.first())))
            chosenBy = latinLevels.first();
    }
    if (!code)
        code = macKeyCodeForXkbKeyName(keymap.name(keycode));
    if (!code)
        return recorded;
    // Sending must press this very key again; a code that would reach another key is no recording of this one.
    if (keycodeForMacKeyCode(keymap, *code, group, skip) != keycode)
        return recorded;

    recorded.kind = RecordedKey::Kind::Key;
    recorded.macKeyCode = *code;
    KeySym lower = 0, upper = 0;
    // The stored text is the lower-case form: a first-level keysym of 'A' gives "a".
    XConvertCase(chosenBy, &lower, &upper);
    recorded.text = textOfKeysym(quint32(lower));
    if (recorded.text.isEmpty()) {
        // A keypad key without Num Lock types nothing on its first level; it is named by the code's keysym.
        const QList<quint32> keysyms = keysymsForMacKeyCode(*code);
        if (!keysyms.isEmpty())
            recorded.text = textOfKeysym(keysyms.last());
    }
    recorded.label = pcKeyLabel(chosenBy);
    return recorded;
}

std::optional<quint32> keycodeForMacKeyCode(const X11Keymap& keymap, quint16 macKeyCode, int group,
                                            const KeycodeFilter& skip)
{
    const QList<quint32> keysyms = keysymsForMacKeyCode(macKeyCode);
    // Each keysym of the code is tried against the whole keyboard before the next keysym, so an
    // earlier keysym on any level beats a later one on level 0.
    for (const quint32 keysym : keysyms) {
        if (const auto keycode = keyWith(keymap, keysym, group, skip, false))
            return keycode;
    }
    const int latin = keymap.firstLatinGroup();
    // The active group was already searched above; in the Latin group, only first-level keys
    // count.
    if (latin >= 0 && latin != group) {
        for (const quint32 keysym : keysyms) {
            if (const auto keycode = keyWith(keymap, keysym, latin, skip, true))
                return keycode;
        }
    }
    // The positional fallback also honours `skip`, so a filtered keycode is never returned.
    if (const auto keycode = keymap.keycodeNamed(xkbKeyNameForMacKeyCode(macKeyCode));
        keycode && !skipped(skip, *keycode))
        return keycode;
    return std::nullopt;
}
