#pragma once

#include "platform/KeyInjector.h"

/// The key injector of a session that offers no way to send keys (a Wayland desktop with neither a virtual
/// keyboard nor the RemoteDesktop portal): it reports why, and drops whatever is posted.
class UnavailableKeyInjector final : public KeyInjector
{
    Q_OBJECT

public:
    explicit UnavailableKeyInjector(KeySendingCause cause, QObject* parent = nullptr)
        : KeyInjector(parent), m_cause(cause)
    {
    }

    KeySendingAvailability availability() override { return KeySendingAvailability::missing(m_cause); }
    void requestAccess() override;
    void postKey(quint16, quint64, bool) override { Q_EMIT jobsDropped(1); }
    void postText(const QString&) override { Q_EMIT jobsDropped(1); }
    bool isBusy() const override { return false; }
    bool drain(int) override { return true; }

private:
    KeySendingCause m_cause;
};
