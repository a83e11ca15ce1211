/*
 * Keeps the test screen's lit cell and last key. click and pressed both go through light, which
 * sets pulse and lastPosition and restarts one single-shot timer. The timer's timeout clears pulse
 * alone, so lastPosition stays. click also dispatches the binding through the store when both
 * switches allow it.
 */
#include "screens/TestScreen.h"

#include "bindings/KeyBindingStore.h"

TestScreen::TestScreen(QObject* parent) : QObject(parent)
{
    m_timer.setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the light must last the full time after the last click.
    m_timer.setTimerType(Qt::PreciseTimer);
    // The default light time is 200 ms; setDuration changes it, and the next restart in light uses
    // the new interval.
    m_timer.setInterval(200);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        m_pulse = QVariant();
        Q_EMIT pulseChanged();
    });
}

void TestScreen::setDuration(int msecs)
{
    if (msecs == m_timer.interval())
        return;
    m_timer.setInterval(msecs);
    Q_EMIT durationChanged();
}

QObject* TestScreen::store() const
{
    return m_store;
}

void TestScreen::setStore(QObject* store)
{
    // Anything other than a KeyBindingStore becomes null, which makes sentenceAt empty and reduces
    // click to lighting only.
    auto* typed = qobject_cast<KeyBindingStore*>(store);
    if (typed == m_store)
        return;
    m_store = typed;
    Q_EMIT storeChanged();
}

QString TestScreen::linkedSentence(const KeyAction& action)
{
    // The label of a link is "링크" here ("연결이 연결돼 있어요" would say nothing).
    switch (action.kind()) {
    case KeyAction::Kind::shortcut:
        return QStringLiteral("단축키가 연결돼 있어요");
    case KeyAction::Kind::rura:
        return QStringLiteral("AI 기능이 연결돼 있어요");
    case KeyAction::Kind::macro:
        return QStringLiteral("매크로가 연결돼 있어요");
    case KeyAction::Kind::link:
        return QStringLiteral("링크가 연결돼 있어요");
    }
    return {};
}

bool TestScreen::clickRuns(bool runsActions, bool testRunsActions)
{
    return runsActions && testRunsActions;
}

QString TestScreen::sentenceAt(int position) const
{
    if (!m_store)
        return {};
    const std::optional<KeyAction> action = m_store->action(position);
    return action ? linkedSentence(*action) : QString();
}

void TestScreen::click(int position)
{
    light(position);
    if (m_store && clickRuns(m_store->runsActions(), m_store->testRunsActions()))
        m_store->dispatch(position);
}

void TestScreen::pressed(int position)
{
    light(position);
}

void TestScreen::light(int position)
{
    const QVariant value(position);
    if (m_pulse != value) {
        m_pulse = value;
        Q_EMIT pulseChanged();
    }
    if (m_lastPosition != value) {
        m_lastPosition = value;
        Q_EMIT lastPositionChanged();
    }
    // Restarting on every call, even for the same position, ends the light duration ms after the
    // last one: with 200 ms, clicks at 0 and 150 ms keep it lit until 350 ms.
    m_timer.start();
}
