#include "platform/linux/x11/X11KeyboardCapture.h"

#include "platform/ModifierFlags.h"
#include "platform/linux/x11/X11ErrorTrap.h"
#include "platform/linux/x11/X11KeyTable.h"
#include "platform/linux/x11/X11Keymap.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QSocketNotifier>
#include <QWindow>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/keysym.h>

X11KeyboardCapture::X11KeyboardCapture(const QByteArray& displayName, QObject* parent)
    : KeyboardCapture(parent), m_displayName(displayName)
{
}

X11KeyboardCapture::~X11KeyboardCapture()
{
    release();
    if (m_display) {
        m_notifier.reset();
        X11ErrorTrap::unwatch(m_display);
        XCloseDisplay(m_display);
    }
}

bool X11KeyboardCapture::open()
{
    if (m_display)
        return true;
    Display* display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!display)
        return false;
    int opcode = 0, eventBase = 0, errorBase = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
    // XKB makes the core events carry the layout group in their state.
    if (!XkbQueryExtension(display, &opcode, &eventBase, &errorBase, &major, &minor)) {
        XCloseDisplay(display);
        return false;
    }
    m_display = display;
    X11ErrorTrap::watch(m_display);
    int event = 0, error = 0;
    if (XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)) {
        int xiMajor = 2, xiMinor = 2;
        if (XIQueryVersion(m_display, &xiMajor, &xiMinor) != Success)
            m_xiOpcode = -1;
    } else {
        m_xiOpcode = -1;
    }
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11KeyboardCapture::readEvents);
    return true;
}

bool X11KeyboardCapture::grab(QWindow* window)
{
    if (!window || QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    return grabWindowId(window->winId());
}

bool X11KeyboardCapture::grabWindowId(unsigned long window)
{
    if (!open())
        return false;
    release();
    const Window target = Window(window);
    if (XGrabKeyboard(m_display, target, False, GrabModeAsync, GrabModeAsync, CurrentTime) != GrabSuccess) {
        X11ErrorTrap::sync(m_display);
        return false;
    }
    m_grabWindow = target;
    if (m_xiOpcode >= 0) {
        // Raw events reach the root window whoever holds the pointer, so a click anywhere is seen.
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawButtonPress);
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    }
    X11ErrorTrap::sync(m_display);
    return true;
}

void X11KeyboardCapture::release()
{
    if (!m_display || !m_grabWindow)
        return;
    m_grabWindow = 0;
    XUngrabKeyboard(m_display, CurrentTime);
    if (m_xiOpcode >= 0) {
        XIEventMask mask{XIAllMasterDevices, 0, nullptr};
        XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    }
    X11ErrorTrap::sync(m_display);
    // Keys typed before the release belong to no recording any more.
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == GenericEvent)
            XFreeEventData(m_display, &event.xcookie);
    }
}

void X11KeyboardCapture::readEvents()
{
    if (!m_display)
        return;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == KeyPress && m_grabWindow) {
            Q_EMIT keyPressed(translateX11(event.xkey.keycode, event.xkey.state));
        } else if (event.type == GenericEvent && event.xcookie.extension == m_xiOpcode) {
            const bool press = XGetEventData(m_display, &event.xcookie) && event.xcookie.evtype == XI_RawButtonPress;
            XFreeEventData(m_display, &event.xcookie);
            if (press && m_grabWindow && !pointerInsideGrabWindow())
                Q_EMIT clickedOutside();
        }
        if (!m_display)
            return; // a receiver of the signals ended us
    }
}

bool X11KeyboardCapture::pointerInsideGrabWindow()
{
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    if (!XQueryPointer(m_display, m_grabWindow, &root, &child, &rootX, &rootY, &x, &y, &mask))
        return false;
    XWindowAttributes attributes{};
    if (!XGetWindowAttributes(m_display, m_grabWindow, &attributes))
        return false;
    return x >= 0 && y >= 0 && x < attributes.width && y < attributes.height;
}

quint64 X11KeyboardCapture::modifiersOf(unsigned int state)
{
    // Alt and Super sit on whichever ModN the layout gives them, as the injector finds them.
    const unsigned int alt = XkbKeysymToModifiers(m_display, XK_Alt_L) | XkbKeysymToModifiers(m_display, XK_Meta_L);
    const unsigned int super = XkbKeysymToModifiers(m_display, XK_Super_L);
    quint64 modifiers = 0;
    if (state & ControlMask)
        modifiers |= ModifierFlags::control;
    if (state & alt)
        modifiers |= ModifierFlags::option;
    if (state & ShiftMask)
        modifiers |= ModifierFlags::shift;
    if (state & super)
        modifiers |= ModifierFlags::command;
    return modifiers;
}

CapturedKey X11KeyboardCapture::translateX11(quint32 keycode, unsigned int state)
{
    CapturedKey captured;
    if (!open())
        return captured;
    const RecordedKey recorded = recordedKeyFor(X11Keymap::read(m_display), keycode, XkbGroupForCoreState(state));
    switch (recorded.kind) {
    case RecordedKey::Kind::Key:
        captured.kind = CapturedKey::Kind::Key;
        break;
    case RecordedKey::Kind::Modifier:
        captured.kind = CapturedKey::Kind::Modifier;
        break;
    case RecordedKey::Kind::Unknown:
        captured.kind = CapturedKey::Kind::Unknown;
        break;
    }
    captured.keyCode = recorded.macKeyCode;
    captured.modifiers = modifiersOf(state);
    captured.text = recorded.text;
    captured.label = recorded.label;
    return captured;
}

CapturedKey X11KeyboardCapture::translate(const QKeyEvent& event)
{
    CapturedKey captured;
    if (open()) {
        // Qt's event carries the X keycode (an XKB keycode on Wayland too, where XWayland shares the keymap);
        // the group comes from the keyboard's state now.
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        captured = translateX11(event.nativeScanCode(), unsigned(state.group) << 13);
    } else {
        // No X server at all: the keysym Qt read from the compositor's keymap, without the layout fallbacks.
        const quint32 keysym = event.nativeVirtualKey();
        KeySym lower = 0, upper = 0;
        XConvertCase(keysym, &lower, &upper);
        if (IsModifierKey(keysym)) {
            captured.kind = CapturedKey::Kind::Modifier;
        } else if (const auto code = macKeyCodeForKeysym(keysym)) {
            captured.kind = CapturedKey::Kind::Key;
            captured.keyCode = *code;
            captured.text = textOfKeysym(quint32(lower));
            captured.label = pcKeyLabel(keysym);
        }
    }
    const Qt::KeyboardModifiers held = event.modifiers();
    if (held & Qt::ControlModifier)
        captured.modifiers |= ModifierFlags::control;
    if (held & Qt::AltModifier)
        captured.modifiers |= ModifierFlags::option;
    if (held & Qt::ShiftModifier)
        captured.modifiers |= ModifierFlags::shift;
    if (held & Qt::MetaModifier)
        captured.modifiers |= ModifierFlags::command;
    return captured;
}
