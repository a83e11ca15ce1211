/*
 * Opens a Wayland connection of its own, binds the first seat, asks that seat for its keyboard and
 * copies the XKB keymap text the compositor sends, then compiles that text with xkbcommon and
 * gathers the keysyms of group 0 of every keycode. A Probe is the state that all the listeners
 * write into. The three round trips must run in order, because each one's events decide whether
 * the next request can be made. Every Wayland object is destroyed and the connection closed before
 * parsing, so the result depends only on the copied text.
 */
#include "platform/linux/wayland/WaylandLayoutKeysyms.h"

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <sys/mman.h>
#include <unistd.h>

namespace {

// Filled by the registry, seat and keyboard listeners during the round trips. Only one seat is
// ever held.
struct Probe
{
    wl_seat* seat = nullptr;
    uint32_t capabilities = 0;
    bool capabilitiesKnown = false;
    QByteArray keymap;
    bool keymapKnown = false;
};

void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version)
{
    auto* probe = static_cast<Probe*>(data);
    // Only the first seat advertised is bound. Binding at version 1 or lower means the compositor
    // sends the capabilities event but not the name event.
    if (qstrcmp(interface, wl_seat_interface.name) == 0 && !probe->seat)
        probe->seat =
            static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, std::min(version, 1u)));
}

void onGlobalRemove(void*, wl_registry*, uint32_t) {}

void onCapabilities(void* data, wl_seat*, uint32_t capabilities)
{
    auto* probe = static_cast<Probe*>(data);
    probe->capabilities = capabilities;
    probe->capabilitiesKnown = true;
}

void onSeatName(void*, wl_seat*, const char*) {}

void onKeymap(void* data, wl_keyboard*, uint32_t format, int32_t fd, uint32_t size)
{
    auto* probe = static_cast<Probe*>(data);
    probe->keymapKnown = true;
    // The fd is closed on every path, including a non-XKB format or a size of 0 or 16 MiB or more,
    // because the compositor hands the fd over to the client.
    if (format == WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 && size > 0 && size < 16 * 1024 * 1024) {
        void* map = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
        if (map != MAP_FAILED) {
            // The text ends with a NUL; a keymap without one is cut at its size.
            probe->keymap = QByteArray(static_cast<const char*>(map), qstrnlen(static_cast<const char*>(map), size));
            // The bytes were copied into the QByteArray, so the keymap outlives the mapping.
            munmap(map, size);
        }
    }
    ::close(fd);
}

// Every slot of a listener table must point at a function, because libwayland calls the slot for
// each event it dispatches; events that are not needed get empty handlers.
void onEnter(void*, wl_keyboard*, uint32_t, wl_surface*, wl_array*) {}
void onLeave(void*, wl_keyboard*, uint32_t, wl_surface*) {}
void onKey(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onModifiers(void*, wl_keyboard*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t) {}
void onRepeatInfo(void*, wl_keyboard*, int32_t, int32_t) {}

} // namespace

std::optional<QSet<quint32>> waylandLayoutKeysyms(const QByteArray& displayName)
{
    // A null name makes libwayland pick the display from $WAYLAND_DISPLAY.
    wl_display* display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display)
        return std::nullopt;
    Probe probe;
    // The tables are static because libwayland keeps pointers to them for as long as the proxies
    // live.
    static const wl_registry_listener registryListener = {&onGlobal, &onGlobalRemove};
    static const wl_seat_listener seatListener = {&onCapabilities, &onSeatName};
    static const wl_keyboard_listener keyboardListener = {&onKeymap, &onEnter,     &onLeave,
                                                          &onKey,    &onModifiers, &onRepeatInfo};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &probe);
    wl_keyboard* keyboard = nullptr;
    // The first round trip brings the registry's globals and binds the seat. The second brings the
    // seat's capabilities.
    if (wl_display_roundtrip(display) >= 0 && probe.seat) {
        wl_seat_add_listener(probe.seat, &seatListener, &probe);
        if (wl_display_roundtrip(display) >= 0 && (probe.capabilities & WL_SEAT_CAPABILITY_KEYBOARD)) {
            keyboard = wl_seat_get_keyboard(probe.seat);
            wl_keyboard_add_listener(keyboard, &keyboardListener, &probe);
            // The compositor sends the keymap event when the keyboard is created, so this round
            // trip delivers it to onKeymap.
            wl_display_roundtrip(display);
        }
    }
    if (keyboard)
        wl_keyboard_destroy(keyboard);
    if (probe.seat)
        wl_seat_destroy(probe.seat);
    wl_registry_destroy(registry);
    wl_display_disconnect(display);
    // No seat, no keyboard capability, a failed round trip or an unusable keymap event all end
    // here with nullopt rather than an empty set.
    if (probe.keymap.isEmpty())
        return std::nullopt;

    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // A keymap that fails to compile leaves keymap null, and the function then returns nullopt.
    xkb_keymap* keymap = context ? xkb_keymap_new_from_string(context, probe.keymap.constData(),
                                                              XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS)
                                 : nullptr;
    std::optional<QSet<quint32>> keysyms;
    if (keymap) {
        keysyms.emplace();
        // The loop includes the highest keycode. Levels are capped at 4, meaning plain, Shift,
        // AltGr and Shift+AltGr.
        for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
            const xkb_level_index_t levels =
                std::min<xkb_level_index_t>(xkb_keymap_num_levels_for_key(keymap, key, 0), 4);
            for (xkb_level_index_t level = 0; level < levels; ++level) {
                const xkb_keysym_t* syms = nullptr;
                const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &syms);
                for (int i = 0; i < count; ++i) {
                    keysyms->insert(syms[i]);
                    // Text arrives as Unicode keysyms for characters beyond Latin-1; the layout may name them
                    // by their legacy keysym (Hangul, Cyrillic, …).
                    const uint32_t codePoint = xkb_keysym_to_utf32(syms[i]);
                    // Keysyms with no character map to 0 and are skipped. For é (keysym 0xe9, code
                    // point 0xE9) nothing more is added. A keysym whose character is U+0436 also
                    // adds 0x01000436.
                    if (codePoint >= 0x100)
                        keysyms->insert(0x01000000u | codePoint);
                }
            }
        }
        xkb_keymap_unref(keymap);
    }
    if (context)
        xkb_context_unref(context);
    // A keymap that compiles but holds no keysyms yields an empty set, not nullopt.
    return keysyms;
}
