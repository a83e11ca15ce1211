#include "screens/KeySendingStatus.h"

#include "platform/KeyInjector.h"

KeySendingStatus::KeySendingStatus(KeyInjector& injector, QObject* parent)
    : QObject(parent), m_injector(injector), m_availability(injector.availability())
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
    if (now == m_availability)
        return;
    m_availability = now;
    Q_EMIT changed();
}
