#include "screens/KeypadPulse.h"

#include "keypad/KeyEvent.h"

#include <QMetaMethod>

KeypadPulse::KeypadPulse(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the light must last the full time after the last press.
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, [this] { setPulse({}); });
}

void KeypadPulse::setBle(QObject* ble)
{
    if (ble == m_ble)
        return;
    if (m_ble)
        disconnect(m_ble, nullptr, this, nullptr);
    m_ble = ble;
    if (m_ble) {
        // Connected by signature: the link or any stand-in with the same signal.
        const QMetaObject* meta = m_ble->metaObject();
        const int signal = meta->indexOfSignal(QMetaObject::normalizedSignature("keyPressed(qint64,qint64)"));
        const int slot = metaObject()->indexOfSlot(QMetaObject::normalizedSignature("onKeyPressed(qint64,qint64)"));
        if (signal >= 0)
            connect(m_ble, meta->method(signal), this, metaObject()->method(slot));
        // A press that a script simulates lights its key too.
        const int simulated = meta->indexOfSignal(QMetaObject::normalizedSignature("simulatedPress(qint64)"));
        const int light = metaObject()->indexOfSlot(QMetaObject::normalizedSignature("onSimulatedPress(qint64)"));
        if (simulated >= 0)
            connect(m_ble, meta->method(simulated), this, metaObject()->method(light));
    }
    Q_EMIT bleChanged();
    // Set after the view was shown (rare): the last press is delivered like a fresh subscription's.
    if (m_complete)
        replayLastPress();
}

void KeypadPulse::setDuration(int milliseconds)
{
    if (milliseconds == m_timer.interval())
        return;
    m_timer.setInterval(milliseconds);
    Q_EMIT durationChanged();
}

void KeypadPulse::componentComplete()
{
    m_complete = true;
    replayLastPress();
}

void KeypadPulse::onKeyPressed(qint64 position, qint64 raw)
{
    Q_UNUSED(raw);
    light(position);
}

void KeypadPulse::onSimulatedPress(qint64 position)
{
    light(position);
}

void KeypadPulse::replayLastPress()
{
    if (!m_ble)
        return;
    const QVariant value = m_ble->property("lastKeyEvent");
    if (!value.isValid() || value.isNull() || !value.canConvert<KeyEvent>())
        return;
    const KeyEvent event = value.value<KeyEvent>();
    if (event.id.isNull())
        return;
    qint64 position = event.rawNumber;
    QMetaObject::invokeMethod(m_ble, "positionForRaw", Qt::DirectConnection, Q_RETURN_ARG(qint64, position),
                              Q_ARG(qint64, event.rawNumber));
    light(position);
}

void KeypadPulse::light(qint64 position)
{
    setPulse(QVariant::fromValue(position));
    Q_EMIT pressed(position);
    m_timer.start();
}

void KeypadPulse::setPulse(const QVariant& pulse)
{
    if (pulse == m_pulse)
        return;
    m_pulse = pulse;
    Q_EMIT pulseChanged();
}
