#pragma once

#include "platform/FileChooser.h"

#include <QList>
#include <QPointer>

/// Records each request and lets the test answer it; one chooser open at a time, like the real ones.
class FakeFileChooser : public FileChooser
{
    Q_OBJECT

public:
    using FileChooser::FileChooser;

    bool choose(const Request& request, QObject* context, Done done) override
    {
        if (m_open) {
            ++m_broughtForward;
            return false;
        }
        m_open = true;
        m_requests << request;
        m_context = context;
        m_hasContext = context != nullptr;
        m_done = std::move(done);
        return true;
    }
    bool isOpen() const override { return m_open; }

    /// Answers the open chooser with `path` (empty = cancel).
    void answer(const QString& path)
    {
        if (!m_open)
            return;
        m_open = false;
        Done done = std::move(m_done);
        if (!m_hasContext || m_context)
            done(path);
    }
    const QList<Request>& requests() const { return m_requests; }
    int broughtForward() const { return m_broughtForward; }

private:
    QList<Request> m_requests;
    QPointer<QObject> m_context;
    bool m_hasContext = false;
    Done m_done;
    bool m_open = false;
    int m_broughtForward = 0;
};
