#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>

#include <memory>

class QSocketNotifier;
struct wl_display;
struct wl_interface;
struct wl_registry;

/// A Wayland connection of our own, apart from the one Qt draws our windows with, shared by the services that
/// speak the compositor's protocols (clipboard, output power, output management, the list of windows). It
/// lists the compositor's globals with one round trip when it connects, then reads events from the event loop
/// as they arrive and never waits for the compositor again.
class WaylandClient final : public QObject
{
    Q_OBJECT

public:
    struct Global
    {
        uint32_t name = 0;
        QByteArray interface;
        uint32_t version = 0;
    };

    /// Connects to the display named `displayName` (a name in $XDG_RUNTIME_DIR or an absolute path), or to
    /// $WAYLAND_DISPLAY when it is empty.
    explicit WaylandClient(const QByteArray& displayName = {}, QObject* parent = nullptr);
    ~WaylandClient() override;

    bool isConnected() const { return m_display != nullptr && !m_broken; }
    wl_display* display() const { return m_display; }
    /// The globals the compositor offers now.
    const QList<Global>& globals() const { return m_globals; }
    bool offers(const char* interface) const;
    /// Binds the first global of `interface` at the lower of `version` and the offered one; null when it is not
    /// offered. `boundVersion`, when given, receives the version bound.
    void* bind(const wl_interface* interface, uint32_t version, uint32_t* boundVersion = nullptr);
    /// Binds the global `name` (one of several of one interface, e.g. outputs).
    void* bindGlobal(const Global& global, const wl_interface* interface, uint32_t version);
    /// Sends what is queued without blocking (the rest goes when the socket can take it); false when the
    /// connection broke.
    bool flush();

Q_SIGNALS:
    /// A global appeared after the first listing.
    void globalAdded(const WaylandClient::Global& global);
    void globalRemoved(uint32_t name);
    /// The connection broke; every object on it is dead (requests on them are ignored, destroying them is safe).
    void broken();

private:
    void readEvents();
    void fail(const char* what);

    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    QList<Global> m_globals;
    bool m_listed = false;
    bool m_broken = false;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
};
