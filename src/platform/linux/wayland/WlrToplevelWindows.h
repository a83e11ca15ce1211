#pragma once

#include "platform/ToplevelWindows.h"

#include <QHash>

#include <memory>

class WaylandClient;
struct wl_seat;
struct zwlr_foreign_toplevel_handle_v1;
struct zwlr_foreign_toplevel_manager_v1;

/// The windows of a wlroots compositor through its foreign-toplevel management
/// (`zwlr_foreign_toplevel_manager_v1`, the protocol of taskbars such as waybar's): each window's `app_id`,
/// title and activated state as the compositor reports them, and activation on our seat.
class WlrToplevelWindows final : public ToplevelWindows
{
    Q_OBJECT

public:
    explicit WlrToplevelWindows(std::shared_ptr<WaylandClient> client, QObject* parent = nullptr);
    ~WlrToplevelWindows() override;

    static bool isOffered(const WaylandClient& client);

    QList<ToplevelWindow> windows() const override;
    bool activate(quint64 id) override;

private:
    struct Entry
    {
        zwlr_foreign_toplevel_handle_v1* handle = nullptr;
        ToplevelWindow window;  // as last reported complete ("done")
        ToplevelWindow pending; // being reported
    };

    Entry* entryOf(zwlr_foreign_toplevel_handle_v1* handle);

    std::shared_ptr<WaylandClient> m_client;
    wl_seat* m_seat = nullptr;
    zwlr_foreign_toplevel_manager_v1* m_manager = nullptr;
    QList<Entry> m_entries;
    quint64 m_nextId = 1;
};
