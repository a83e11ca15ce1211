#include "platform/linux/x11/X11OutsideClickMonitor.h"

#include "platform/linux/x11/X11ErrorTrap.h"

#include <QCursor>
#include <QSocketNotifier>

#include <algorithm>

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

class X11OutsideClickMonitor::Watch final : public OutsideClickWatch
{
public:
    Watch(X11OutsideClickMonitor& monitor, quint64 id) : m_monitor(monitor), m_id(id) {}
    ~Watch() override { m_monitor.unwatch(m_id); }

private:
    X11OutsideClickMonitor& m_monitor;
    quint64 m_id;
};

X11OutsideClickMonitor::X11OutsideClickMonitor(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11OutsideClickMonitor::~X11OutsideClickMonitor()
{
    if (!m_display)
        return;
    m_notifier.reset();
    X11ErrorTrap::sync(m_display);
    X11ErrorTrap::unwatch(m_display);
    XCloseDisplay(m_display);
}

bool X11OutsideClickMonitor::open()
{
    if (m_display)
        return true;
    if (m_failed)
        return false;
    m_failed = true;
    m_display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!m_display)
        return false;
    X11ErrorTrap::watch(m_display);
    int event = 0, error = 0;
    int major = 2, minor = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error) ||
        XIQueryVersion(m_display, &major, &minor) != Success) {
        X11ErrorTrap::unwatch(m_display);
        XCloseDisplay(m_display);
        m_display = nullptr;
        return false;
    }
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    QObject::connect(m_notifier.get(), &QSocketNotifier::activated, m_notifier.get(), [this] { readEvents(); });
    m_failed = false;
    return true;
}

std::unique_ptr<OutsideClickWatch> X11OutsideClickMonitor::watch(QWindow* inside, std::function<void()> onOutside)
{
    if (!open())
        return nullptr;
    const quint64 id = m_nextId++;
    m_entries.append({id, inside, std::move(onOutside)});
    selectRawPresses(true);
    return std::make_unique<Watch>(*this, id);
}

void X11OutsideClickMonitor::unwatch(quint64 id)
{
    m_entries.removeIf([id](const Entry& entry) { return entry.id == id; });
    if (m_entries.isEmpty())
        selectRawPresses(false);
}

void X11OutsideClickMonitor::selectRawPresses(bool on)
{
    if (!m_display || on == m_selected)
        return;
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    if (on)
        XISetMask(bits, XI_RawButtonPress);
    XIEventMask mask;
    mask.deviceid = XIAllMasterDevices;
    mask.mask_len = sizeof(bits);
    mask.mask = bits;
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
    // A round trip, not a flush: presses that other clients cause after this call (a test's XTest click, the
    // user's next click) must find the selection already in place at the server.
    XSync(m_display, False);
    m_selected = on;
    // The round trip may have read events into Xlib's queue, which the socket notifier never sees.
    if (XEventsQueued(m_display, QueuedAlready) > 0)
        QMetaObject::invokeMethod(
            m_notifier.get(), [this] { readEvents(); }, Qt::QueuedConnection);
}

void X11OutsideClickMonitor::readEvents()
{
    bool sawPress = false;
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        XGenericEventCookie* cookie = &event.xcookie;
        if (cookie->type != GenericEvent || cookie->extension != m_xiOpcode || !XGetEventData(m_display, cookie))
            continue;
        if (cookie->evtype == XI_RawButtonPress) {
            const auto* raw = static_cast<const XIRawEvent*>(cookie->data);
            // Buttons 4 to 7 are the wheel: scrolling is no click.
            if (raw->detail < 4 || raw->detail > 7)
                sawPress = true;
        }
        XFreeEventData(m_display, cookie);
    }
    // Events still queued after the last watch ended are dropped with the selection.
    if (sawPress && m_selected)
        pressed();
}

void X11OutsideClickMonitor::pressed()
{
    const QPoint position = QCursor::pos();
    // A callback may end its own watch or others; ask each entry that is still there.
    QList<quint64> ids;
    for (const Entry& entry : std::as_const(m_entries))
        ids.append(entry.id);
    for (quint64 id : ids) {
        auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
        if (it == m_entries.end() || !isOutsideWindow(position, it->inside))
            continue;
        const std::function<void()> callback = it->onOutside;
        if (callback)
            callback();
    }
}
