/*
 * Rate-limits key presses that start programs. admit keeps, for each key, the times of its recent
 * launches inside a sliding window, plus one beep time shared by all keys. startsProgram tells
 * which actions go through the limit.
 */
#include "bindings/LaunchLimit.h"

bool startsProgram(const KeyAction& action)
{
    switch (action.kind()) {
    case KeyAction::Kind::shortcut:
        return false;
    case KeyAction::Kind::rura:
        return *action.ruraAction() != RuraAction::usagePanel;
    case KeyAction::Kind::macro:
        return action.macroAction()->kind() != MacroAction::Kind::typeText;
    case KeyAction::Kind::link:
        return action.linkAction()->kind() != LinkAction::Kind::system;
    }
    return false;
}

LaunchLimit::Verdict LaunchLimit::admit(qint64 key, const QDateTime& now)
{
    QList<QDateTime>& launches = m_launches[key];
    // With a 1000 ms window and now at 5.000 s, windowStart is 4.000 s, so a launch at exactly
    // 4.000 s is removed.
    const QDateTime windowStart = now.addMSecs(-window.count());
    // Launches "after" now come from a clock that was set back: they would block the key for that long.
    launches.removeIf([&](const QDateTime& at) { return at <= windowStart || at > now; });
    if (launches.size() < maxLaunches) {
        launches.append(now);
        return Verdict::run;
    }
    if (m_lastBeep && *m_lastBeep <= now && m_lastBeep->msecsTo(now) < beepInterval.count())
        return Verdict::drop;
    m_lastBeep = now;
    return Verdict::dropWithBeep;
}
