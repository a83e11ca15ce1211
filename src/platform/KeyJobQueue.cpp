#include "platform/KeyJobQueue.h"

bool KeyJobQueue::push(KeyJob job)
{
    if (job.kind == KeyJob::Kind::Text && !m_jobs.empty() && m_jobs.back().kind == KeyJob::Kind::Text &&
        m_jobs.back().text.size() + job.text.size() <= maxTextUnits) {
        m_jobs.back().text += job.text;
        return true;
    }
    if (job.kind == KeyJob::Kind::KeyUp) {
        // Beyond the bound only when it releases a key-down that was taken.
        auto it = m_pendingDowns.find(job.keyCode);
        if (it != m_pendingDowns.end()) {
            if (--*it == 0)
                m_pendingDowns.erase(it);
            m_jobs.push_back(std::move(job));
            return true;
        }
    }
    if (size() >= m_capacity)
        return false;
    if (job.kind == KeyJob::Kind::KeyDown)
        ++m_pendingDowns[job.keyCode];
    m_jobs.push_back(std::move(job));
    return true;
}

KeyJob KeyJobQueue::takeFront()
{
    KeyJob job = std::move(m_jobs.front());
    m_jobs.pop_front();
    return job;
}

QString KeyJobQueue::takeText()
{
    QString text;
    while (!m_jobs.empty() && m_jobs.front().kind == KeyJob::Kind::Text)
        text += takeFront().text;
    return text;
}

void KeyJobQueue::clear()
{
    m_jobs.clear();
    m_pendingDowns.clear();
}
