#include "platform/linux/x11/X11KeyTable.h"

#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <xkbcommon/xkbcommon.h>

#include <array>

namespace {

struct Entry
{
    quint16 macKeyCode;
    quint32 keysym;
};

// macOS virtual key codes (Carbon kVK_*) and the keysym of the same key on a US keyboard.
constexpr std::array kTable = {
    Entry{0, XK_a},
    Entry{1, XK_s},
    Entry{2, XK_d},
    Entry{3, XK_f},
    Entry{4, XK_h},
    Entry{5, XK_g},
    Entry{6, XK_z},
    Entry{7, XK_x},
    Entry{8, XK_c},
    Entry{9, XK_v},
    Entry{10, XK_section},
    Entry{11, XK_b},
    Entry{12, XK_q},
    Entry{13, XK_w},
    Entry{14, XK_e},
    Entry{15, XK_r},
    Entry{16, XK_y},
    Entry{17, XK_t},
    Entry{18, XK_1},
    Entry{19, XK_2},
    Entry{20, XK_3},
    Entry{21, XK_4},
    Entry{22, XK_6},
    Entry{23, XK_5},
    Entry{24, XK_equal},
    Entry{25, XK_9},
    Entry{26, XK_7},
    Entry{27, XK_minus},
    Entry{28, XK_8},
    Entry{29, XK_0},
    Entry{30, XK_bracketright},
    Entry{31, XK_o},
    Entry{32, XK_u},
    Entry{33, XK_bracketleft},
    Entry{34, XK_i},
    Entry{35, XK_p},
    Entry{36, XK_Return},
    Entry{37, XK_l},
    Entry{38, XK_j},
    Entry{39, XK_apostrophe},
    Entry{40, XK_k},
    Entry{41, XK_semicolon},
    Entry{42, XK_backslash},
    Entry{43, XK_comma},
    Entry{44, XK_slash},
    Entry{45, XK_n},
    Entry{46, XK_m},
    Entry{47, XK_period},
    Entry{48, XK_Tab},
    Entry{49, XK_space},
    Entry{50, XK_grave},
    Entry{51, XK_BackSpace},
    Entry{53, XK_Escape},
    // Modifier keys pressed alone; fn (63) has no X key.
    Entry{54, XK_Super_R},
    Entry{55, XK_Super_L},
    Entry{56, XK_Shift_L},
    Entry{57, XK_Caps_Lock},
    Entry{58, XK_Alt_L},
    Entry{59, XK_Control_L},
    Entry{60, XK_Shift_R},
    Entry{61, XK_Alt_R},
    Entry{62, XK_Control_R},
    Entry{64, XK_F17},
    Entry{65, XK_KP_Decimal},
    Entry{67, XK_KP_Multiply},
    Entry{69, XK_KP_Add},
    Entry{71, XK_Num_Lock},
    Entry{72, XF86XK_AudioRaiseVolume},
    Entry{73, XF86XK_AudioLowerVolume},
    Entry{74, XF86XK_AudioMute},
    Entry{75, XK_KP_Divide},
    Entry{76, XK_KP_Enter},
    Entry{78, XK_KP_Subtract},
    Entry{79, XK_F18},
    Entry{80, XK_F19},
    Entry{81, XK_KP_Equal},
    Entry{82, XK_KP_0},
    Entry{83, XK_KP_1},
    Entry{84, XK_KP_2},
    Entry{85, XK_KP_3},
    Entry{86, XK_KP_4},
    Entry{87, XK_KP_5},
    Entry{88, XK_KP_6},
    Entry{89, XK_KP_7},
    Entry{90, XK_F20},
    Entry{91, XK_KP_8},
    Entry{92, XK_KP_9},
    Entry{96, XK_F5},
    Entry{97, XK_F6},
    Entry{98, XK_F7},
    Entry{99, XK_F3},
    Entry{100, XK_F8},
    Entry{101, XK_F9},
    Entry{103, XK_F11},
    Entry{105, XK_F13},
    Entry{106, XK_F16},
    Entry{107, XK_F14},
    Entry{109, XK_F10},
    Entry{111, XK_F12},
    Entry{113, XK_F15},
    Entry{114, XK_Help},
    Entry{115, XK_Home},
    Entry{116, XK_Page_Up},
    Entry{117, XK_Delete},
    Entry{118, XK_F4},
    Entry{119, XK_End},
    Entry{120, XK_F2},
    Entry{121, XK_Page_Down},
    Entry{122, XK_F1},
    Entry{123, XK_Left},
    Entry{124, XK_Right},
    Entry{125, XK_Down},
    Entry{126, XK_Up},
};

// PC keys where Apple keyboards have other keys, tried first when sending (see keysymsForMacKeyCode).
struct PcKey
{
    quint16 macKeyCode;
    quint32 keysym;
    const char* label;
};

constexpr std::array kPcKeys = {
    PcKey{105, XK_Print, "PrtSc"},
    PcKey{107, XK_Scroll_Lock, "ScrLk"},
    PcKey{113, XK_Pause, "Pause"},
    PcKey{114, XK_Insert, "Insert"},
};

struct Position
{
    quint16 macKeyCode;
    const char* name;
};

// The XKB names of the keys of a US PC keyboard (pc105 with evdev keycodes) by the macOS code of the key in the
// same place.
constexpr std::array kPositions = {
    Position{0, "AC01"},   Position{1, "AC02"},   Position{2, "AC03"},   Position{3, "AC04"},   Position{4, "AC06"},
    Position{5, "AC05"},   Position{6, "AB01"},   Position{7, "AB02"},   Position{8, "AB03"},   Position{9, "AB04"},
    Position{10, "LSGT"},  Position{11, "AB05"},  Position{12, "AD01"},  Position{13, "AD02"},  Position{14, "AD03"},
    Position{15, "AD04"},  Position{16, "AD06"},  Position{17, "AD05"},  Position{18, "AE01"},  Position{19, "AE02"},
    Position{20, "AE03"},  Position{21, "AE04"},  Position{22, "AE06"},  Position{23, "AE05"},  Position{24, "AE12"},
    Position{25, "AE09"},  Position{26, "AE07"},  Position{27, "AE11"},  Position{28, "AE08"},  Position{29, "AE10"},
    Position{30, "AD12"},  Position{31, "AD09"},  Position{32, "AD07"},  Position{33, "AD11"},  Position{34, "AD08"},
    Position{35, "AD10"},  Position{36, "RTRN"},  Position{37, "AC09"},  Position{38, "AC07"},  Position{39, "AC11"},
    Position{40, "AC08"},  Position{41, "AC10"},  Position{42, "BKSL"},  Position{43, "AB08"},  Position{44, "AB10"},
    Position{45, "AB06"},  Position{46, "AB07"},  Position{47, "AB09"},  Position{48, "TAB"},   Position{49, "SPCE"},
    Position{50, "TLDE"},  Position{51, "BKSP"},  Position{53, "ESC"},   Position{65, "KPDL"},  Position{67, "KPMU"},
    Position{69, "KPAD"},  Position{71, "NMLK"},  Position{75, "KPDV"},  Position{76, "KPEN"},  Position{78, "KPSU"},
    Position{81, "KPEQ"},  Position{82, "KP0"},   Position{83, "KP1"},   Position{84, "KP2"},   Position{85, "KP3"},
    Position{86, "KP4"},   Position{87, "KP5"},   Position{88, "KP6"},   Position{89, "KP7"},   Position{91, "KP8"},
    Position{92, "KP9"},   Position{96, "FK05"},  Position{97, "FK06"},  Position{98, "FK07"},  Position{99, "FK03"},
    Position{100, "FK08"}, Position{101, "FK09"}, Position{103, "FK11"}, Position{105, "PRSC"}, Position{107, "SCLK"},
    Position{109, "FK10"}, Position{111, "FK12"}, Position{113, "PAUS"}, Position{114, "INS"},  Position{115, "HOME"},
    Position{116, "PGUP"}, Position{117, "DELE"}, Position{118, "FK04"}, Position{119, "END"},  Position{120, "FK02"},
    Position{121, "PGDN"}, Position{122, "FK01"}, Position{123, "LEFT"}, Position{124, "RGHT"}, Position{125, "DOWN"},
    Position{126, "UP"},
};

bool isModifierKeysym(quint32 keysym)
{
    return IsModifierKey(keysym);
}

} // namespace

QList<quint32> keysymsForMacKeyCode(quint16 keyCode)
{
    QList<quint32> keysyms;
    for (const PcKey& key : kPcKeys) {
        if (key.macKeyCode == keyCode)
            keysyms.append(key.keysym);
    }
    if (const auto keysym = keysymForMacKeyCode(keyCode))
        keysyms.append(*keysym);
    return keysyms;
}

std::optional<quint16> macKeyCodeForKeysym(quint32 keysym)
{
    if (keysym == NoSymbol || isModifierKeysym(keysym))
        return std::nullopt;
    KeySym lower = 0, upper = 0;
    XConvertCase(keysym, &lower, &upper);
    for (const PcKey& key : kPcKeys) {
        if (key.keysym == quint32(lower))
            return key.macKeyCode;
    }
    for (const Entry& entry : kTable) {
        if (entry.keysym == quint32(lower))
            return entry.macKeyCode;
    }
    return std::nullopt;
}

QByteArray xkbKeyNameForMacKeyCode(quint16 keyCode)
{
    for (const Position& position : kPositions) {
        if (position.macKeyCode == keyCode)
            return QByteArray(position.name);
    }
    return {};
}

std::optional<quint16> macKeyCodeForXkbKeyName(const QByteArray& name)
{
    for (const Position& position : kPositions) {
        if (name == position.name)
            return position.macKeyCode;
    }
    return std::nullopt;
}

QString pcKeyLabel(quint32 keysym)
{
    for (const PcKey& key : kPcKeys) {
        if (key.keysym == keysym)
            return QString::fromLatin1(key.label);
    }
    return {};
}

QString textOfKeysym(quint32 keysym)
{
    char buffer[16] = {};
    const int size = xkb_keysym_to_utf8(keysym, buffer, sizeof buffer);
    if (size <= 1)
        return {};
    const QString text = QString::fromUtf8(buffer, size - 1);
    // Control characters (Return, Tab, Escape, Delete) are named by the shortcut's key-name table instead.
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control)
            return {};
    }
    return text;
}

std::optional<quint32> keysymForMacKeyCode(quint16 keyCode)
{
    for (const Entry& entry : kTable) {
        if (entry.macKeyCode == keyCode)
            return entry.keysym;
    }
    return std::nullopt;
}

std::optional<quint32> keysymForCodePoint(char32_t codePoint)
{
    if (codePoint == U'\n' || codePoint == U'\r')
        return XK_Return;
    if (codePoint == U'\t')
        return XK_Tab;
    if (codePoint < 0x20 || (codePoint >= 0x7f && codePoint < 0xa0))
        return std::nullopt;
    if (codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
        return std::nullopt;
    if (codePoint < 0x100)
        return quint32(codePoint);
    return 0x01000000u | quint32(codePoint);
}

QList<quint32> keysymsForText(const QString& text)
{
    QList<quint32> keysyms;
    keysyms.reserve(text.size());
    const QList<uint> codePoints = text.toUcs4();
    for (qsizetype i = 0; i < codePoints.size(); ++i) {
        if (codePoints[i] == U'\r' && i + 1 < codePoints.size() && codePoints[i + 1] == U'\n')
            continue; // the line feed that follows types the one Return
        if (const auto keysym = keysymForCodePoint(char32_t(codePoints[i])))
            keysyms.append(*keysym);
    }
    return keysyms;
}
