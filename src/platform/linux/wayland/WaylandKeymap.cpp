#include "platform/linux/wayland/WaylandKeymap.h"

#include <QHash>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

namespace {

// The real modifier a modifier keysym sets, and the virtual modifier that names it for toolkits that look
// for "Alt" or "Super" rather than Mod1 and Mod4.
struct ModifierKey
{
    const char* real;
    const char* virtualName;
    bool locks;
};

const ModifierKey* modifierFor(quint32 keysym)
{
    static constexpr ModifierKey shift{"Shift", nullptr, false};
    static constexpr ModifierKey control{"Control", nullptr, false};
    static constexpr ModifierKey alt{"Mod1", "Alt", false};
    static constexpr ModifierKey super{"Mod4", "Super", false};
    static constexpr ModifierKey capsLock{"Lock", nullptr, true};
    switch (keysym) {
    case XKB_KEY_Shift_L:
    case XKB_KEY_Shift_R:
        return &shift;
    case XKB_KEY_Control_L:
    case XKB_KEY_Control_R:
        return &control;
    case XKB_KEY_Alt_L:
    case XKB_KEY_Alt_R:
        return &alt;
    case XKB_KEY_Super_L:
    case XKB_KEY_Super_R:
        return &super;
    case XKB_KEY_Caps_Lock:
        return &capsLock;
    default:
        return nullptr;
    }
}

QByteArray keysymName(quint32 keysym)
{
    char name[64] = {};
    if (xkb_keysym_get_name(keysym, name, sizeof name) <= 0)
        return QByteArray("0x") + QByteArray::number(keysym, 16);
    return QByteArray(name);
}

} // namespace

QByteArray waylandKeymapText(const QList<WaylandKeymapKey>& keys)
{
    QByteArray keycodes, symbols, modifierMap;
    for (const WaylandKeymapKey& key : keys) {
        if (key.evdevCode == 0 || key.evdevCode > kWaylandMaxEvdevCode || key.keysym == 0)
            continue;
        const QByteArray name = "<K" + QByteArray::number(key.evdevCode + 8) + '>';
        keycodes += "    " + name + " = " + QByteArray::number(key.evdevCode + 8) + ";\n";
        symbols += "    key " + name + " { [ " + keysymName(key.keysym) + " ] };\n";
        if (const ModifierKey* modifier = modifierFor(key.keysym))
            modifierMap += "    modifier_map " + QByteArray(modifier->real) + " { " + name + " };\n";
    }
    QByteArray text = "xkb_keymap {\n"
                      "xkb_keycodes \"rizovo\" {\n"
                      "    minimum = 8;\n"
                      "    maximum = 255;\n" +
                      keycodes +
                      "};\n"
                      "xkb_types \"rizovo\" {\n"
                      "    virtual_modifiers Alt,Super;\n"
                      "    type \"ONE_LEVEL\" {\n"
                      "        modifiers = none;\n"
                      "        level_name[Level1] = \"Any\";\n"
                      "    };\n"
                      "};\n"
                      "xkb_compatibility \"rizovo\" {\n"
                      "    virtual_modifiers Alt,Super;\n"
                      "    interpret Alt_L { virtualModifier = Alt; action = SetMods(modifiers = modMapMods); };\n"
                      "    interpret Alt_R { virtualModifier = Alt; action = SetMods(modifiers = modMapMods); };\n"
                      "    interpret Super_L { virtualModifier = Super; action = SetMods(modifiers = modMapMods); };\n"
                      "    interpret Super_R { virtualModifier = Super; action = SetMods(modifiers = modMapMods); };\n"
                      "    interpret Caps_Lock { action = LockMods(modifiers = Lock); };\n"
                      "    interpret Any + AnyOf(all) { action = SetMods(modifiers = modMapMods, clearLocks); };\n"
                      "};\n"
                      "xkb_symbols \"rizovo\" {\n" +
                      symbols + modifierMap +
                      "};\n"
                      "};\n";
    text.append('\0');
    return text;
}

QList<WaylandTypingBatch> planWaylandTyping(const QList<quint32>& keysyms, int capacity)
{
    capacity = std::clamp(capacity, 1, int(kWaylandMaxEvdevCode));
    QList<WaylandTypingBatch> batches;
    QHash<quint32, quint32> codes; // keysym → evdev code in the current batch
    for (const quint32 keysym : keysyms) {
        if (keysym == 0)
            continue;
        auto it = codes.constFind(keysym);
        if (it == codes.cend()) {
            if (batches.isEmpty() || codes.size() >= capacity) {
                batches.append(WaylandTypingBatch{});
                codes.clear();
            }
            const quint32 code = quint32(codes.size()) + 1;
            it = codes.insert(keysym, code);
            batches.last().keymap.append(WaylandKeymapKey{code, keysym});
        }
        batches.last().taps.append(*it);
    }
    return batches;
}
