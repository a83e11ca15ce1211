/*
 * Sends a _NET_WM_PING to the focused window, or to a window near it that lists _NET_WM_PING among
 * its WM_PROTOCOLS, and arms a single-shot timer for the answer. send() picks the target and sets
 * the wait kind and the deadline. isAnswer() matches client messages against the current token,
 * and askAgain() resends while the patience lasts, measured from the first send rather than from
 * each retry. start() needs a display set through setDisplay(), because send() uses m_display
 * directly.
 */
#include "platform/linux/x11/X11FocusPing.h"

#include "core/LogCategories.h"
#include "platform/linux/x11/X11ErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

X11FocusPing::X11FocusPing(QObject* parent) : QObject(parent)
{
    // The timer is single-shot, and each send() restarts it with that send's own timeout.
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &X11FocusPing::deadlineReached);
}

void X11FocusPing::setDisplay(Display* display)
{
    // Any wait on the old display ends first, so a timeout from it is not taken for the new
    // display.
    stop();
    m_display = display;
    if (!m_display)
        return;
    m_atomProtocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    m_atomPing = XInternAtom(m_display, "_NET_WM_PING", False);
}

void X11FocusPing::send(bool again)
{
    // Retries keep m_since, so the patience runs from the first ping. With 250 ms pings and 5000
    // ms of patience, about 20 pings go out before askAgain() gives up.
    if (!again)
        m_since.start();
    int msecs = 0;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    const Window target = pingTarget(focus);
    if (target) {
        m_wait = Wait::Ping;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = target;
        event.xclient.message_type = m_atomProtocols;
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(m_atomPing);
        // A fresh token per ping makes a late answer to an earlier ping fail isAnswer(). The
        // window sends the message back to the root window with the data unchanged.
        event.xclient.data.l[1] = ++m_token;
        event.xclient.data.l[2] = long(target);
        XSendEvent(m_display, target, False, NoEventMask, &event);
        msecs = m_pingTimeoutMsecs;
    } else {
        m_wait = Wait::Fixed;
        msecs = m_fixedWaitMsecs;
    }
    // The flush makes the ping leave now. The deadline and the timer measure the same interval:
    // the deadline serves callers that poll, and the timer serves the event loop.
    XFlush(m_display);
    m_deadline = QDeadlineTimer(msecs);
    m_timer.start(msecs);
}

bool X11FocusPing::isAnswer(const XEvent& event) const
{
    if (event.type != ClientMessage || m_wait != Wait::Ping)
        return false;
    const XClientMessageEvent& message = event.xclient;
    // The token must match exactly, so an answer to a superseded ping is ignored and the wait goes
    // on.
    return message.message_type == m_atomProtocols && Atom(message.data.l[0]) == m_atomPing &&
           message.data.l[1] == m_token;
}

bool X11FocusPing::askAgain()
{
    // A busy receiver (a loaded machine) answers late: ask again rather than change keys it has not read.
    if (m_wait == Wait::Ping && m_since.elapsed() < m_pingPatienceMsecs) {
        send(true);
        return true;
    }
    if (m_wait == Wait::Ping)
        qCDebug(lcX11, "The focused window did not answer within %d ms", m_pingPatienceMsecs);
    return false;
}

void X11FocusPing::stop()
{
    m_wait = Wait::Nothing;
    m_timer.stop();
}

// Walks up from the focus through at most 8 windows and returns the first that lists _NET_WM_PING.
// Failing that, it returns the first such direct child of the focus window. A result of 0 selects
// the fixed wait.
unsigned long X11FocusPing::pingTarget(unsigned long focus)
{
    // None and PointerRoot are not windows that can be pinged.
    if (focus == None || focus == PointerRoot)
        return 0;
    const Window root = DefaultRootWindow(m_display);
    const auto answersPing = [this](Window window) {
        Atom* protocols = nullptr;
        int count = 0;
        bool found = false;
        if (XGetWMProtocols(m_display, window, &protocols, &count)) {
            // XGetWMProtocols fails when the window has no WM_PROTOCOLS property, and found then
            // stays false.
            found = std::find(protocols, protocols + count, Atom(m_atomPing)) != protocols + count;
            XFree(protocols);
        }
        return found;
    };
    // The focus may sit on the top-level window, on a child of it, or on a window manager's frame.
    Window window = focus;
    // The depth cap bounds the number of round trips, and the walk stops before reaching the root
    // window.
    for (int depth = 0; window && window != root && depth < 8; ++depth) {
        if (answersPing(window))
            return window;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        window = parent;
    }
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    // Only the focus window's own children are searched, and only one level deep.
    if (XQueryTree(m_display, focus, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (answersPing(children[i]))
                found = children[i];
        }
        if (children)
            XFree(children);
    }
    X11ErrorTrap::sync(m_display); // a window may vanish while we look
    return found;
}
