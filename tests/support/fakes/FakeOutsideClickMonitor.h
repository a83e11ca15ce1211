/*
 * Keeps each watch as an entry holding an id, its window and a callback. watch hands out an owning
 * Watch whose destructor erases that entry. press runs the callbacks of entries whose window the
 * position lies outside.
 */
#pragma once

#include "platform/OutsideClickMonitor.h"

#include <QList>

#include <algorithm>

/// Presses elsewhere made by the test: `press` applies the monitor's rule to every running watch.
class FakeOutsideClickMonitor final : public OutsideClickMonitor
{
public:
    std::unique_ptr<OutsideClickWatch> watch(QWindow* inside, std::function<void()> onOutside) override
    {
        // Ids start at 1 and only grow, so a destroyed watch's id is not reused.
        const quint64 id = m_nextId++;
        m_entries.append({id, inside, std::move(onOutside)});
        return std::make_unique<Watch>(*this, id);
    }

    /// A press of a mouse button at `position` (global).
    void press(const QPoint& position)
    {
        // The ids are taken first and each is looked up again, because a callback may destroy
        // watches and erase entries mid-loop. An entry removed that way is skipped.
        QList<quint64> ids;
        for (const Entry& entry : std::as_const(m_entries))
            ids.append(entry.id);
        for (quint64 id : ids) {
            auto it = std::find_if(m_entries.begin(), m_entries.end(), [id](const Entry& e) { return e.id == id; });
            if (it != m_entries.end() && isOutsideWindow(position, it->inside)) {
                // The callback is copied before the call, because calling it may destroy its own
                // Watch and erase the function that is running.
                const auto callback = it->onOutside;
                callback();
            }
        }
    }

    /// The number of running watches.
    int watchCount() const { return int(m_entries.size()); }

private:
    struct Entry
    {
        quint64 id;
        // Held as a QPointer, so a destroyed window reads as null rather than dangling.
        QPointer<QWindow> inside;
        std::function<void()> onOutside;
    };
    class Watch final : public OutsideClickWatch
    {
    public:
        Watch(FakeOutsideClickMonitor& monitor, quint64 id) : m_monitor(monitor), m_id(id) {}
        ~Watch() override
        {
            m_monitor.m_entries.removeIf([this](const Entry& e) { return e.id == m_id; });
        }

    private:
        FakeOutsideClickMonitor& m_monitor;
        quint64 m_id;
    };

    QList<Entry> m_entries;
    quint64 m_nextId = 1;
};
