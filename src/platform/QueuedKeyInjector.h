#pragma once

#include "platform/KeyInjector.h"
#include "platform/KeyJobQueue.h"

#include <QDeadlineTimer>

#include <functional>

class QLoggingCategory;

/// The queue every key-injecting backend shares. Each post becomes a job of one bounded `KeyJobQueue`; the
/// backend runs the jobs later from the event loop (`runJobs()`), strictly in the order they were posted,
/// and reports with `finishIdle()` when the queue has run out. A post that finds the queue full is dropped:
/// logged in the backend's category, the beep and `jobsDropped(1)`. `drain()`
/// runs the queue in place, waiting on the backend's peer (the X server, the compositor, the portal) where
/// the backend must wait for it.
class QueuedKeyInjector : public KeyInjector
{
    Q_OBJECT

public:
    /// A logging category (a function made by Q_LOGGING_CATEGORY).
    using LogCategory = const QLoggingCategory& (*)();

    void postKey(quint16 keyCode, quint64 flags, bool keyDown) final;
    void postText(const QString& text) final;
    bool isBusy() const final { return m_busy; }
    bool drain(int msecs) final;

    /// The beep for a key press that is dropped (the system bell; none by default).
    void setBeep(std::function<void()> beep) { m_beep = std::move(beep); }

protected:
    explicit QueuedKeyInjector(LogCategory log, QObject* parent = nullptr);

    KeyJobQueue& jobs() { return m_jobs; }

    /// Runs queued jobs until the queue has run out (then calls `finishIdle()`) or the backend must wait for
    /// its peer.
    virtual void runJobs() = 0;
    /// True while the backend waits for its peer and cannot run jobs.
    virtual bool isWaiting() const = 0;
    /// Waits for the peer at most until `deadline` and handles its answer; false when no answer can come any
    /// more (the connection is gone), which ends `drain()`.
    virtual bool waitForPeer(QDeadlineTimer deadline) = 0;
    /// Whether a post is taken now; one that is not is only reported by `jobsDropped(1)`.
    virtual bool acceptsJobs() const { return true; }
    /// Called after a post was queued; by default runs the queue at the next turn of the event loop.
    virtual void jobQueued() { scheduleRun(); }
    /// Runs `runJobs()` at the next turn of the event loop, once however often it is asked meanwhile.
    void scheduleRun();
    /// Reports that the queue has run out: not busy any more, and `idle()` once. Nothing while jobs remain.
    void finishIdle();
    /// Rings the beep set by `setBeep`.
    void beep() const;

private:
    void enqueue(KeyJob job);

    LogCategory m_log;
    std::function<void()> m_beep;
    KeyJobQueue m_jobs;
    bool m_busy = false;
    bool m_runScheduled = false;
};
