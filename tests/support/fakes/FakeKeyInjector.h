#pragma once

#include "platform/KeyInjector.h"

#include <QStringList>

/// Records every post as one line: "down 21 0x120000", "up 21 0x120000", "text 안녕". Trusted unless told
/// otherwise; busy only when a test says so.
class FakeKeyInjector : public KeyInjector
{
    Q_OBJECT

public:
    using KeyInjector::KeyInjector;

    KeySendingAvailability availability() override
    {
        return m_trusted ? KeySendingAvailability::availableThrough(QStringLiteral("fake")) : m_missing;
    }
    void requestAccess() override { ++m_trustRequests; }
    void postKey(quint16 keyCode, quint64 flags, bool keyDown) override;
    void postText(const QString& text) override { m_events << QStringLiteral("text ") + text; }
    bool isBusy() const override { return m_busy; }
    bool drain(int) override { return !m_busy; }
    QString unsendableCharacters() const override { return m_unsendable; }

    const QStringList& events() const { return m_events; }
    int trustRequests() const { return m_trustRequests; }
    void setTrusted(bool trusted) { m_trusted = trusted; }
    /// Makes sending unavailable for `missing`'s cause.
    void setMissing(const KeySendingAvailability& missing)
    {
        m_trusted = false;
        m_missing = missing;
    }
    void setBusy(bool busy) { m_busy = busy; }
    /// The characters the desktop's layout could not type, as a portal reports them.
    void setUnsendable(const QString& characters) { m_unsendable = characters; }
    /// Ends the pretended work and emits `idle()`.
    void finishWork();

private:
    QStringList m_events;
    int m_trustRequests = 0;
    bool m_trusted = true;
    KeySendingAvailability m_missing = KeySendingAvailability::missing(KeySendingCause::NoDisplay);
    bool m_busy = false;
    QString m_unsendable;
};
