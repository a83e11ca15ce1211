/*
 * Answers whether an X compositing manager is running by asking the server whether the default
 * screen's _NET_WM_CM_S selection has an owner. The connection is opened on the first question and
 * kept until destruction.
 */
#include "platform/linux/x11/X11Compositing.h"

#include "platform/linux/x11/X11ErrorTrap.h"

#include <X11/Xlib.h>

X11Compositing::X11Compositing(QByteArray displayName) : m_displayName(std::move(displayName)) {}

X11Compositing::~X11Compositing()
{
    if (!m_display)
        return;
    X11ErrorTrap::unwatch(m_display);
    XCloseDisplay(m_display);
}

bool X11Compositing::isActive() const
{
    if (!m_display) {
        // The connection is opened inside a const method, which is why m_display is mutable. A
        // failed open is tried again on the next call.
        m_display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
        if (!m_display)
            return false;
        X11ErrorTrap::watch(m_display);
    }
    // For screen 0 the name is _NET_WM_CM_S0.
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(DefaultScreen(m_display));
    const Atom selection = XInternAtom(m_display, name.constData(), False);
    return XGetSelectionOwner(m_display, selection) != None;
}
