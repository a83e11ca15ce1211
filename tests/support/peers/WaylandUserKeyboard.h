#pragma once

#include <QByteArray>

#include <cstdint>

struct wl_display;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

/// A keyboard of the user's own on a Wayland compositor (a virtual keyboard with a layout of the system's
/// keyboard data), open for as long as the object lives. A headless compositor has no keyboard: until one
/// exists its seat offers clients none, so a window started before the first keyboard may miss keys.
class WaylandUserKeyboard
{
public:
    WaylandUserKeyboard() = default;
    ~WaylandUserKeyboard();
    WaylandUserKeyboard(const WaylandUserKeyboard&) = delete;
    WaylandUserKeyboard& operator=(const WaylandUserKeyboard&) = delete;

    /// Connects to the compositor at `socket` and adds the keyboard with the XKB `layout` ("us", "de", ...).
    bool open(const QByteArray& socket, const char* layout);
    /// Presses and releases the key of evdev `code` and waits until the compositor has handled it.
    void tap(uint32_t code);

private:
    wl_display* m_display = nullptr;
    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    uint32_t m_time = 0;
};
