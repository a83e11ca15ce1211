/*
 * Sets aside held, locked and latched modifiers around injected input and puts them back
 * afterwards. `setDisplay` finds the XTEST keyboards and selects raw key releases on the root
 * window. `suspend` saves and clears the XKB locks and latches and fakes releases of the held
 * modifier keys. `handleEvent` notes which of those keys a real keyboard released meanwhile.
 * `restore` reads pending events, presses again each key that is neither down nor let go, then
 * latches and locks again.
 */
#include "platform/linux/x11/X11ModifierGuard.h"

#include "core/LogCategories.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>

void X11ModifierGuard::setDisplay(Display* display)
{
    m_display = display;
    // Cleared first, so nothing found on a previous display is kept.
    m_xtestDevices.clear();
    m_xiOpcode = -1;
    if (m_display)
        findXTestDevices();
}

void X11ModifierGuard::findXTestDevices()
{
    int event = 0, error = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)) {
        // With the opcode at -1, `handleEvent` takes no event, so `m_letGo` stays empty and
        // `restore` presses again every released key that is not down.
        m_xiOpcode = -1;
        return;
    }
    int major = 2, minor = 0;
    if (XIQueryVersion(m_display, &major, &minor) != Success) {
        m_xiOpcode = -1;
        return;
    }
    int count = 0;
    if (XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count)) {
        for (int i = 0; i < count; ++i) {
            // Synthetic devices are recognised only by "XTEST" in their name.
            if (devices[i].use == XISlaveKeyboard && QByteArray(devices[i].name).contains("XTEST"))
                m_xtestDevices.insert(devices[i].deviceid);
        }
        XIFreeDeviceInfo(devices);
    }
    // Key releases from real keyboards tell whether the user let go of a modifier we set aside.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
}

bool X11ModifierGuard::handleEvent(XEvent& event)
{
    if (event.type != GenericEvent || m_xiOpcode < 0 || event.xcookie.extension != m_xiOpcode)
        return false;
    if (XGetEventData(m_display, &event.xcookie)) {
        const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
        // A release counts only while suspended, only from a non-XTEST device, and only for a key
        // that `suspend` released.
        if (event.xcookie.evtype == XI_RawKeyRelease && m_suspended && !m_xtestDevices.contains(raw->sourceid) &&
            m_releasedKeys.contains(quint32(raw->detail)))
            m_letGo.insert(quint32(raw->detail));
        XFreeEventData(m_display, &event.xcookie);
    }
    // True for every event of this extension, even when it is not a counted release.
    return true;
}

void X11ModifierGuard::suspend()
{
    if (m_suspended)
        return;
    m_suspended = true;
    m_letGo.clear();
    m_releasedKeys.clear();
    XkbStateRec state{};
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    m_savedLocked = state.locked_mods;
    m_savedLatched = state.latched_mods;
    if (m_savedLocked)
        XkbLockModifiers(m_display, XkbUseCoreKbd, m_savedLocked, 0);
    if (m_savedLatched)
        XkbLatchModifiers(m_display, XkbUseCoreKbd, m_savedLatched, 0);
    // Every key of the modifier map that is down (Shift, Control, Alt, Super, ...) goes up for now.
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    if (XModifierKeymap* map = XGetModifierMapping(m_display)) {
        // The map has 8 modifiers times `max_keypermod` slots, and zero marks an unused slot.
        // Keycode 50 is bit 2 of byte 6 in the key bitmap. A key listed under two modifiers is
        // released once.
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[i];
            if (keycode && (keys[keycode / 8] & (1 << (keycode % 8))) && !m_releasedKeys.contains(keycode)) {
                XTestFakeKeyEvent(m_display, keycode, False, 0);
                m_releasedKeys.append(keycode);
            }
        }
        XFreeModifiermap(map);
    }
    if (m_savedLocked || m_savedLatched || !m_releasedKeys.isEmpty())
        qCDebug(lcX11, "Set aside for typing: locked 0x%x, latched 0x%x, %lld keys held", m_savedLocked, m_savedLatched,
                qint64(m_releasedKeys.size()));
}

void X11ModifierGuard::restore(const std::function<void()>& readPendingEvents)
{
    if (!m_suspended)
        return;
    m_suspended = false;
    // Releases the user made meanwhile arrive as raw events: read them all first.
    XSync(m_display, False);
    readPendingEvents();
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    for (const quint32 keycode : std::as_const(m_releasedKeys)) {
        // A key that is down again needs no press, and one the user let go of must stay up.
        const bool down = keys[keycode / 8] & (1 << (keycode % 8));
        if (!down && !m_letGo.contains(keycode))
            XTestFakeKeyEvent(m_display, keycode, True, 0);
    }
    if (m_savedLatched)
        XkbLatchModifiers(m_display, XkbUseCoreKbd, m_savedLatched, m_savedLatched);
    if (m_savedLocked)
        XkbLockModifiers(m_display, XkbUseCoreKbd, m_savedLocked, m_savedLocked);
    XSync(m_display, False); // the user's state is back before the queue reports idle
    m_releasedKeys.clear();
    m_letGo.clear();
    m_savedLocked = m_savedLatched = 0;
}
