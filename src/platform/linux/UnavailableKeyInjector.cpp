/*
 * Logs, under the keys category, why this session cannot send keyboard input.
 */
#include "platform/linux/UnavailableKeyInjector.h"

#include "core/LogCategories.h"

void UnavailableKeyInjector::requestAccess()
{
    qCWarning(lcKeys, "Keyboard input is not available on this session: %s", qPrintable(keySendingShortCause(m_cause)));
}
