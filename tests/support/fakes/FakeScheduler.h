#pragma once

#include <QList>

#include <algorithm>
#include <functional>

/// Deferred tasks on a clock that moves only when a test says so: `schedule` records a task due `delayMs` from
/// the fake now, `advance` moves the clock and runs every task that has come due, in the order of their due
/// times.
class FakeScheduler
{
public:
    void schedule(int delayMs, std::function<void()> task) { m_tasks.append({m_now + delayMs, std::move(task)}); }
    /// A function for the code under test that schedules here.
    std::function<void(int, std::function<void()>)> scheduler()
    {
        return [this](int delayMs, std::function<void()> task) { schedule(delayMs, std::move(task)); };
    }

    void advance(qint64 ms)
    {
        const qint64 until = m_now + ms;
        for (;;) {
            const auto next = std::min_element(m_tasks.begin(), m_tasks.end(),
                                               [](const Task& a, const Task& b) { return a.due < b.due; });
            if (next == m_tasks.end() || next->due > until)
                break;
            m_now = next->due;
            std::function<void()> task = std::move(next->run);
            m_tasks.erase(next);
            task();
        }
        m_now = until;
    }
    int pending() const { return int(m_tasks.size()); }
    /// Milliseconds until the next task is due; -1 when none is pending.
    qint64 nextDueIn() const
    {
        if (m_tasks.isEmpty())
            return -1;
        return std::min_element(m_tasks.cbegin(), m_tasks.cend(),
                                [](const Task& a, const Task& b) { return a.due < b.due; })
                   ->due -
               m_now;
    }

private:
    struct Task
    {
        qint64 due;
        std::function<void()> run;
    };
    QList<Task> m_tasks;
    qint64 m_now = 0;
};
