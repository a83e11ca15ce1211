#pragma once

#include "platform/KeySendingAvailability.h"

#include <QObject>

class KeyInjector;

/// Whether this session can send keys, as the screens show it: the banner of the shortcuts screen and the
/// row of the settings screen. QML sees it as the context property `keySending`. It asks the injector when
/// told to (`recheck`: the banner does so once a second and when the window is activated) and whenever the
/// injector announces a change.
class KeySendingStatus : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool available READ available NOTIFY changed)
    /// "디스플레이 없음", "XTEST 없음", "Wayland 미지원", "권한 필요"; empty while available.
    Q_PROPERTY(QString shortCause READ shortCause NOTIFY changed)
    /// The banner's sentence: what is missing and what to do; empty while available.
    Q_PROPERTY(QString causeText READ causeText NOTIFY changed)
    /// The desktop can be asked for the permission ("권한 허용"); otherwise the only thing to do is to check
    /// again ("다시 확인").
    Q_PROPERTY(bool canAsk READ canAsk NOTIFY changed)
    /// The backend that sends keys ("XTest", "Wayland virtual keyboard", "RemoteDesktop portal"); empty while
    /// none runs.
    Q_PROPERTY(QString backend READ backend NOTIFY changed)
    /// The sentence naming the characters this desktop's layout cannot receive (portal only); empty when all
    /// could be sent.
    Q_PROPERTY(QString unsendableText READ unsendableText NOTIFY changed)

public:
    explicit KeySendingStatus(KeyInjector& injector, QObject* parent = nullptr);

    bool available() const { return m_state.available; }
    QString shortCause() const { return keySendingShortCause(m_state.cause); }
    QString causeText() const { return keySendingCauseText(m_state.cause); }
    bool canAsk() const { return m_state.canAsk; }
    QString backend() const { return m_state.backend; }
    QString unsendableText() const { return keySendingUnsendableText(m_unsendable); }

    /// Asks the desktop for the permission where it can be asked, else checks again; the answer arrives as a
    /// change.
    Q_INVOKABLE void request();
    /// Reads the availability again.
    Q_INVOKABLE void recheck();

Q_SIGNALS:
    void changed();

private:
    KeyInjector& m_injector;
    KeySendingAvailability m_state;
    QString m_unsendable;
};
