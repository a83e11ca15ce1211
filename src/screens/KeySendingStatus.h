#pragma once

#include "platform/KeySendingAvailability.h"

#include <QObject>
#include <QString>

class KeyInjector;

/// Whether keys can be sent on this session, for the screens: available or not, the short cause and the
/// sentence that explains it, and whether the desktop can be asked. `recheck` asks the injector again (the
/// screens do so every second while they show it and when the application becomes active).
class KeySendingStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    Q_PROPERTY(QString shortCause READ shortCause NOTIFY changed)
    Q_PROPERTY(QString causeText READ causeText NOTIFY changed)
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY changed)

public:
    explicit KeySendingStatus(KeyInjector& injector, QObject* parent = nullptr);

    bool available() const { return m_availability.available; }
    QString shortCause() const { return keySendingShortCause(m_availability.cause); }
    QString causeText() const { return keySendingCauseText(m_availability.cause); }
    bool canAsk() const { return m_availability.canAsk; }

    /// "권한 허용": asks the desktop (or checks again where nothing can be asked).
    Q_INVOKABLE void request();
    /// Reads the availability again.
    Q_INVOKABLE void recheck();

Q_SIGNALS:
    void changed();

private:
    KeyInjector& m_injector;
    KeySendingAvailability m_availability;
};
