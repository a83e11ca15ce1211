/*
 * Formats each posted key as one recorded line, and ends pretended work by clearing busy and
 * emitting idle.
 */
#include "FakeKeyInjector.h"

void FakeKeyInjector::postKey(quint16 keyCode, quint64 flags, bool keyDown)
{
    m_events << QStringLiteral("%1 %2 0x%3").arg(keyDown ? "down" : "up").arg(keyCode).arg(flags, 0, 16);
}

void FakeKeyInjector::finishWork()
{
    m_busy = false;
    Q_EMIT idle();
}
