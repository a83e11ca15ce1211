#pragma once

#include <QHash>
#include <QString>

#include <deque>

/// One posted keyboard action: a key going down or up (macOS key code and modifier flags), or text.
struct KeyJob
{
    enum class Kind { KeyDown, KeyUp, Text };
    Kind kind = Kind::Text;
    quint16 keyCode = 0;
    quint64 flags = 0;
    QString text;
};

/// The first-in-first-out queue of a key injector, bounded so that a stream of key presses cannot pile up
/// unbounded work. It holds at most `capacity` jobs; the chunks of one text posted back to back join one job
/// (up to `maxTextUnits` UTF-16 units), so a long text counts once. A key-up whose key-down was taken is
/// always taken, beyond the bound, so that no key is left down. Independent of any windowing system.
class KeyJobQueue
{
public:
    static constexpr int defaultCapacity = 64;
    static constexpr qsizetype maxTextUnits = 4096;

    explicit KeyJobQueue(int capacity = defaultCapacity) : m_capacity(capacity) {}

    /// Appends `job`; false when the queue is full and the job was dropped.
    bool push(KeyJob job);
    bool isEmpty() const { return m_jobs.empty(); }
    qsizetype size() const { return qsizetype(m_jobs.size()); }
    int capacity() const { return m_capacity; }
    const KeyJob& front() const { return m_jobs.front(); }
    KeyJob takeFront();
    /// Takes the text jobs at the front, joined (empty when the front job is not text).
    QString takeText();
    /// Drops every job, except the key-ups of keys that `isHeld` says are down (they still run, first); returns
    /// how many jobs were dropped.
    template <typename IsHeld> qsizetype dropAllButReleases(IsHeld isHeld);
    void clear();

private:
    std::deque<KeyJob> m_jobs;
    int m_capacity;
    QHash<quint16, int> m_pendingDowns; // key-downs taken whose key-up has not been taken yet
};

template <typename IsHeld> qsizetype KeyJobQueue::dropAllButReleases(IsHeld isHeld)
{
    std::deque<KeyJob> kept;
    qsizetype dropped = 0;
    for (KeyJob& job : m_jobs) {
        if (job.kind == KeyJob::Kind::KeyUp && isHeld(job.keyCode))
            kept.push_back(std::move(job));
        else
            ++dropped;
    }
    m_jobs = std::move(kept);
    m_pendingDowns.clear();
    return dropped;
}
