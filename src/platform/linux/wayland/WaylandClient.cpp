/*
 * Owns a libwayland connection. The constructor binds the registry, waits once for the initial
 * globals, then puts the display's socket under two Qt socket notifiers. The read notifier drives
 * readEvents, which dispatches events to the listeners on this connection. flush sends queued
 * requests and enables the write notifier only while the socket is full. Any failure goes through
 * fail, which marks the connection broken for good and tells its users.
 */
#include "platform/linux/wayland/WaylandClient.h"

#include "core/LogCategories.h"

#include <QSocketNotifier>

#include <wayland-client.h>

#include <cerrno>

WaylandClient::WaylandClient(const QByteArray& displayName, QObject* parent) : QObject(parent)
{
    m_display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!m_display)
        return;
    // One static listener table serves every instance, and each instance comes back through the
    // data pointer. Globals listed during the first round trip are only stored; later ones are
    // also announced.
    static const wl_registry_listener listener = {
        [](void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
            auto* self = static_cast<WaylandClient*>(data);
            const Global global{name, QByteArray(interface), version};
            self->m_globals.append(global);
            if (self->m_listed)
                Q_EMIT self->globalAdded(global);
        },
        [](void* data, wl_registry*, uint32_t name) {
            auto* self = static_cast<WaylandClient*>(data);
            self->m_globals.removeIf([name](const Global& global) { return global.name == name; });
            Q_EMIT self->globalRemoved(name);
        }};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &listener, this);
    // The one wait on the compositor: the list of globals, at start.
    if (wl_display_roundtrip(m_display) < 0) {
        qCWarning(lcWayland, "The Wayland compositor did not list its globals (error %d)",
                  wl_display_get_error(m_display));
        // On failure everything is released and m_display is left null, so isConnected stays false
        // and no notifier exists.
        wl_registry_destroy(m_registry);
        m_registry = nullptr;
        wl_display_disconnect(m_display);
        m_display = nullptr;
        return;
    }
    m_listed = true;
    const int fd = wl_display_get_fd(m_display);
    // Both notifiers watch the display's socket; the write notifier stays off until flush meets a
    // full socket.
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &WaylandClient::readEvents);
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, &WaylandClient::flush);
}

WaylandClient::~WaylandClient()
{
    // The notifiers are destroyed first, before disconnecting closes the socket they watch.
    m_readNotifier.reset();
    m_writeNotifier.reset();
    if (m_registry)
        wl_registry_destroy(m_registry);
    if (m_display) {
        wl_display_flush(m_display);
        wl_display_disconnect(m_display);
    }
}

bool WaylandClient::offers(const char* interface) const
{
    for (const Global& global : m_globals) {
        if (global.interface == interface)
            return true;
    }
    return false;
}

void* WaylandClient::bind(const wl_interface* interface, uint32_t version, uint32_t* boundVersion)
{
    for (const Global& global : std::as_const(m_globals)) {
        // Only the first global of the interface is bound; bindGlobal binds a particular one.
        if (global.interface == interface->name) {
            if (boundVersion)
                *boundVersion = std::min(version, global.version);
            return bindGlobal(global, interface, version);
        }
    }
    return nullptr;
}

void* WaylandClient::bindGlobal(const Global& global, const wl_interface* interface, uint32_t version)
{
    if (!m_registry)
        return nullptr;
    return wl_registry_bind(m_registry, global.name, interface, std::min(version, global.version));
}

bool WaylandClient::flush()
{
    if (!isConnected())
        return false;
    // EINTR retries the flush. EAGAIN means the socket is full, so the rest goes out when the
    // write notifier fires and calls flush again.
    while (wl_display_flush(m_display) < 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            m_writeNotifier->setEnabled(true);
            return true;
        }
        fail("write");
        return false;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    return true;
}

void WaylandClient::readEvents()
{
    if (!isConnected())
        return;
    // A nonzero result means events are already queued, so nothing is read and those events are
    // dispatched instead.
    if (wl_display_prepare_read(m_display) == 0) {
        // The notifier said readable: the library reads without blocking.
        if (wl_display_read_events(m_display) < 0) {
            fail("read");
            return;
        }
    }
    if (wl_display_dispatch_pending(m_display) < 0) {
        fail("dispatch");
        return;
    }
    // Listeners may have queued requests while events were being dispatched.
    flush();
}

void WaylandClient::fail(const char* what)
{
    qCWarning(lcWayland, "The Wayland connection of the desktop services failed (%s, error %d)", what,
              wl_display_get_error(m_display));
    // The break is permanent: isConnected returns false from here on, so flush and readEvents do
    // nothing.
    m_broken = true;
    // Disabled, not deleted: this may run inside one of their signals.
    m_readNotifier->setEnabled(false);
    m_writeNotifier->setEnabled(false);
    // The objects on it are dead; their owners let go of them on `broken` without sending anything.
    Q_EMIT broken();
}
