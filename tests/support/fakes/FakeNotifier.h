#pragma once

#include "platform/Notifier.h"

#include <QList>

/// Records every notice sent; `choose` acts as the user choosing an action on one.
class FakeNotifier final : public Notifier
{
public:
    void send(const Notification& notification) override { m_sent.append(notification); }
    void choose(const QString& key) { Q_EMIT actionInvoked(key); }

    const QList<Notification>& sent() const { return m_sent; }
    QStringList summaries() const
    {
        QStringList list;
        for (const Notification& n : m_sent)
            list << n.summary;
        return list;
    }
    void clear() { m_sent.clear(); }

private:
    QList<Notification> m_sent;
};
