#include "platform/QueuedKeyInjector.h"

#include <QLoggingCategory>

QueuedKeyInjector::QueuedKeyInjector(LogCategory log, QObject* parent) : KeyInjector(parent), m_log(log) {}

void QueuedKeyInjector::postKey(quint16 keyCode, quint64 flags, bool keyDown)
{
    enqueue({keyDown ? KeyJob::Kind::KeyDown : KeyJob::Kind::KeyUp, keyCode, flags, {}});
}

void QueuedKeyInjector::postText(const QString& text)
{
    enqueue({KeyJob::Kind::Text, 0, 0, text});
}

void QueuedKeyInjector::enqueue(KeyJob job)
{
    if (!acceptsJobs()) {
        Q_EMIT jobsDropped(1);
        return;
    }
    if (!m_jobs.push(std::move(job))) {
        qCWarning(m_log, "Keyboard input dropped: %d actions are already waiting", m_jobs.capacity());
        beep();
        Q_EMIT jobsDropped(1);
        return;
    }
    m_busy = true;
    jobQueued();
}

bool QueuedKeyInjector::drain(int msecs)
{
    const QDeadlineTimer deadline(msecs);
    while (m_busy && !deadline.hasExpired()) {
        if (!isWaiting()) {
            runJobs();
            continue;
        }
        if (!waitForPeer(deadline))
            break;
    }
    return !m_busy;
}

void QueuedKeyInjector::scheduleRun()
{
    if (m_runScheduled)
        return;
    m_runScheduled = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            m_runScheduled = false;
            runJobs();
        },
        Qt::QueuedConnection);
}

void QueuedKeyInjector::beep() const
{
    if (m_beep)
        m_beep();
}

void QueuedKeyInjector::finishIdle()
{
    if (!m_busy || !m_jobs.isEmpty())
        return;
    m_busy = false;
    Q_EMIT idle();
}
