#pragma once

#include "platform/ToplevelWindows.h"

/// Windows as a test sets them (`setWindows` announces the change); `activate` is recorded and focuses the
/// window, unless `refuse` is set.
class FakeToplevelWindows : public ToplevelWindows
{
public:
    QList<ToplevelWindow> windows() const override { return m_windows; }
    bool activate(quint64 id) override
    {
        m_activated.append(id);
        if (refuse)
            return false;
        for (ToplevelWindow& window : m_windows)
            window.activated = window.id == id;
        Q_EMIT changed();
        return true;
    }

    void setWindows(const QList<ToplevelWindow>& windows)
    {
        m_windows = windows;
        Q_EMIT changed();
    }
    const QList<quint64>& activated() const { return m_activated; }

    bool refuse = false;

private:
    QList<ToplevelWindow> m_windows;
    QList<quint64> m_activated;
};
