/*
 * Caches the injector's availability and unsendable characters, and emits changed only when either
 * differs on a recheck. A recheck runs after a request, on demand from QML, and on the injector's
 * own change signal.
 */
#include "screens/KeySendingStatus.h"

#include "platform/KeyInjector.h"

KeySendingStatus::KeySendingStatus(KeyInjector& injector, QObject* parent)
    : QObject(parent), m_injector(injector), m_state(injector.availability()),
      m_unsendable(injector.unsendableCharacters())
{
    connect(&m_injector, &KeyInjector::availabilityChanged, this, &KeySendingStatus::recheck);
}

void KeySendingStatus::request()
{
    m_injector.requestAccess();
    recheck();
}

void KeySendingStatus::recheck()
{
    const KeySendingAvailability now = m_injector.availability();
    const QString unsendable = m_injector.unsendableCharacters();
    if (now == m_state && unsendable == m_unsendable)
        return;
    m_state = now;
    m_unsendable = unsendable;
    Q_EMIT changed();
}
