/*
 * Adds a virtual keyboard to a Wayland compositor. open() binds the seat and the virtual keyboard
 * manager in one registry roundtrip, creates the keyboard, then compiles an XKB keymap for the
 * layout and hands it over through a memfd. tap() sends a press and a release and then waits for a
 * roundtrip. tap() uses m_keyboard and m_display unchecked, so open() must succeed first; the
 * destructor releases whichever objects were made.
 */
#include "WaylandUserKeyboard.h"

#include <virtual-keyboard-unstable-v1-client.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <QtGlobal>

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

bool WaylandUserKeyboard::open(const QByteArray& socket, const char* layout)
{
    m_display = wl_display_connect(socket.constData());
    if (!m_display)
        return false;
    wl_registry* registry = wl_display_get_registry(m_display);
    static const wl_registry_listener listener = {
        [](void* data, wl_registry* reg, uint32_t name, const char* interface, uint32_t) {
            auto* self = static_cast<WaylandUserKeyboard*>(data);
            if (qstrcmp(interface, wl_seat_interface.name) == 0)
                self->m_seat = static_cast<wl_seat*>(wl_registry_bind(reg, name, &wl_seat_interface, 1));
            else if (qstrcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0)
                self->m_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
                    wl_registry_bind(reg, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry_add_listener(registry, &listener, this);
    wl_display_roundtrip(m_display);
    wl_registry_destroy(registry);
    if (!m_seat || !m_manager)
        return false;
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    // Only the layout varies: the rules and model are fixed, and variant and options stay empty.
    const xkb_rule_names names{"evdev", "pc105", layout, "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    if (!keymap) {
        xkb_context_unref(context);
        return false;
    }
    char* text = xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    // The size counts the terminating NUL, and that same size is written to the memfd and passed
    // with the keymap.
    const size_t size = std::strlen(text) + 1;
    const int fd = memfd_create("user-keymap", MFD_CLOEXEC);
    const bool written = ftruncate(fd, off_t(size)) == 0 && write(fd, text, size) == ssize_t(size);
    std::free(text);
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    if (written)
        zwp_virtual_keyboard_v1_keymap(m_keyboard, 1, fd, uint32_t(size));
    ::close(fd);
    // The roundtrip makes the compositor handle the keyboard and its keymap before open() reports
    // success.
    return written && wl_display_roundtrip(m_display) >= 0;
}

WaylandUserKeyboard::~WaylandUserKeyboard()
{
    if (m_keyboard)
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    if (m_manager)
        zwp_virtual_keyboard_manager_v1_destroy(m_manager);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_display)
        wl_display_disconnect(m_display);
}

void WaylandUserKeyboard::tap(uint32_t code)
{
    // Timestamps only grow by one per event, starting from zero, so the first tap sends 1 and then
    // 2. State 1 is a press and state 0 a release; the roundtrip waits until the compositor has
    // handled both.
    zwp_virtual_keyboard_v1_key(m_keyboard, ++m_time, code, 1);
    zwp_virtual_keyboard_v1_key(m_keyboard, ++m_time, code, 0);
    wl_display_roundtrip(m_display);
}
