/*
 * Keeps a list of the compositor's windows from foreign-toplevel events and activates them by id.
 * The manager announces each window as a new handle, and an Entry is appended with a fresh id. The
 * handle's title, app_id and state events fill the entry's pending copy, and its done event copies
 * that into the reported window and emits changed(). A closed event removes the entry and destroys
 * the handle, and the destructor destroys any handles still listed. windows() only ever reads the
 * done copies.
 */
#include "platform/linux/wayland/WlrToplevelWindows.h"

#include "core/LogCategories.h"
#include "platform/linux/wayland/WaylandClient.h"

#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client.h>

WlrToplevelWindows::WlrToplevelWindows(std::shared_ptr<WaylandClient> client, QObject* parent)
    : ToplevelWindows(parent), m_client(std::move(client))
{
    // Without a connection or the needed globals, the object stays empty: m_seat and m_manager
    // remain null, windows() returns an empty list and activate() finds no id.
    if (!m_client || !m_client->isConnected() || !isOffered(*m_client))
        return;
    // The seat is needed only as the argument of activate requests; the manager is bound at
    // version 2.
    m_seat = static_cast<wl_seat*>(m_client->bind(&wl_seat_interface, 1));
    m_manager =
        static_cast<zwlr_foreign_toplevel_manager_v1*>(m_client->bind(&zwlr_foreign_toplevel_manager_v1_interface, 2));
    // The listener is static because libwayland keeps a pointer to it for as long as the handle
    // lives; the object itself travels as the data pointer.
    static const zwlr_foreign_toplevel_handle_v1_listener handleListener = {
        // title
        [](void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* title) {
            // entryOf() returns null for a handle that is no longer in m_entries, and the event is
            // then ignored.
            if (Entry* entry = static_cast<WlrToplevelWindows*>(data)->entryOf(handle))
                entry->pending.title = QString::fromUtf8(title);
        },
        // app_id
        [](void* data, zwlr_foreign_toplevel_handle_v1* handle, const char* appId) {
            if (Entry* entry = static_cast<WlrToplevelWindows*>(data)->entryOf(handle))
                entry->pending.appId = QString::fromUtf8(appId);
        },
        [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        [](void*, zwlr_foreign_toplevel_handle_v1*, wl_output*) {},
        // state: an array of uint32 states
        [](void* data, zwlr_foreign_toplevel_handle_v1* handle, wl_array* states) {
            Entry* entry = static_cast<WlrToplevelWindows*>(data)->entryOf(handle);
            if (!entry)
                return;
            bool activated = false;
            // The array's size is in bytes, so an 8-byte array holds two states. The window counts
            // as activated if any state is the activated one; an empty array means it is not
            // activated.
            const auto* state = static_cast<const uint32_t*>(states->data);
            for (size_t i = 0; i < states->size / sizeof(uint32_t); ++i)
                activated = activated || state[i] == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED;
            entry->pending.activated = activated;
        },
        // done: the reported changes are complete
        [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
            auto* self = static_cast<WlrToplevelWindows*>(data);
            Entry* entry = self->entryOf(handle);
            // Comparing with the last reported window keeps a done event that changed nothing,
            // such as one that repeats the current title, from emitting changed().
            if (!entry || entry->window == entry->pending)
                return;
            entry->window = entry->pending;
            Q_EMIT self->changed();
        },
        // closed
        [](void* data, zwlr_foreign_toplevel_handle_v1* handle) {
            auto* self = static_cast<WlrToplevelWindows*>(data);
            // The entry is removed by its handle pointer before the proxy is destroyed, and
            // changed() follows unconditionally because a window has left the list.
            self->m_entries.removeIf([handle](const Entry& entry) { return entry.handle == handle; });
            zwlr_foreign_toplevel_handle_v1_destroy(handle);
            Q_EMIT self->changed();
        }};
    static const zwlr_foreign_toplevel_manager_v1_listener managerListener = {
        [](void* data, zwlr_foreign_toplevel_manager_v1*, zwlr_foreign_toplevel_handle_v1* handle) {
            auto* self = static_cast<WlrToplevelWindows*>(data);
            Entry entry;
            entry.handle = handle;
            // Both copies share the id, so the done comparison sees only title, app_id and state
            // changes. Ids start at 1 and only grow, so an id passed to activate() after its
            // window closed matches nothing.
            entry.window.id = entry.pending.id = self->m_nextId++;
            // The entry is appended before the listener is attached, so the handle's first events
            // already find it.
            self->m_entries.append(entry);
            zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, self);
        },
        [](void* data, zwlr_foreign_toplevel_manager_v1* manager) {
            auto* self = static_cast<WlrToplevelWindows*>(data);
            qCInfo(lcWayland, "The compositor stopped listing its windows");
            // After finished, the destroyed manager is nulled so that the destructor neither stops
            // nor destroys it a second time.
            zwlr_foreign_toplevel_manager_v1_destroy(manager);
            self->m_manager = nullptr;
        }};
    zwlr_foreign_toplevel_manager_v1_add_listener(m_manager, &managerListener, this);
    // The flush sends the bind requests, so the compositor starts listing its windows.
    m_client->flush();
}

WlrToplevelWindows::~WlrToplevelWindows()
{
    // Each closed handle was already destroyed and removed from m_entries, so this destroys only
    // the handles still open.
    for (const Entry& entry : std::as_const(m_entries))
        zwlr_foreign_toplevel_handle_v1_destroy(entry.handle);
    if (m_manager) {
        // The manager is stopped and released only if no finished event came first. The final
        // flush sends these requests while the shared client is still held.
        zwlr_foreign_toplevel_manager_v1_stop(m_manager);
        zwlr_foreign_toplevel_manager_v1_destroy(m_manager);
    }
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_client)
        m_client->flush();
}

bool WlrToplevelWindows::isOffered(const WaylandClient& client)
{
    return client.offers(zwlr_foreign_toplevel_manager_v1_interface.name) && client.offers(wl_seat_interface.name);
}

// This is a linear search with one entry per open window. The pointer points into m_entries and
// stays valid only until that list changes.
WlrToplevelWindows::Entry* WlrToplevelWindows::entryOf(zwlr_foreign_toplevel_handle_v1* handle)
{
    for (Entry& entry : m_entries) {
        if (entry.handle == handle)
            return &entry;
    }
    return nullptr;
}

QList<ToplevelWindow> WlrToplevelWindows::windows() const
{
    QList<ToplevelWindow> list;
    for (const Entry& entry : m_entries)
        list.append(entry.window);
    return list;
}

// The result says whether the request was flushed, not whether the compositor actually focused the
// window.
bool WlrToplevelWindows::activate(quint64 id)
{
    if (!m_client || !m_client->isConnected())
        return false;
    for (const Entry& entry : std::as_const(m_entries)) {
        if (entry.window.id == id) {
            zwlr_foreign_toplevel_handle_v1_activate(entry.handle, m_seat);
            return m_client->flush();
        }
    }
    return false;
}
