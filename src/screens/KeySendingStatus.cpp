#include "screens/KeySendingStatus.h"

#include "platform/KeyInjector.h"

KeySendingStatus::KeySendingStatus(KeyInjector& injector, QObject* parent)
    : QObject(parent), m_injector(injector), m_state(injector.availability())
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
    if (now == m_state)
        return;
    m_state = now;
    Q_EMIT changed();
}
