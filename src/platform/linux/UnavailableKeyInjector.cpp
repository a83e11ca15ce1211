#include "platform/linux/UnavailableKeyInjector.h"

void UnavailableKeyInjector::requestAccess()
{
    qWarning("Keyboard input is not available on this session: %s", qPrintable(keySendingShortCause(m_cause)));
}
