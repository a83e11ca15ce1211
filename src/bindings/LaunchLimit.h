#pragma once

#include "bindings/KeyAction.h"

#include <QDateTime>
#include <QHash>
#include <QList>

#include <chrono>
#include <optional>

/// True for actions that start a new program: an application, a file or a URL (through the desktop), a user
/// script, and every deck action but the usage panel (each opens a page, the desktop app, a folder or a
/// terminal). Shortcuts, typed text and system actions start none here (shortcuts and text have a bounded
/// queue of their own).
bool startsProgram(const KeyAction& action);

/// How often one key may start programs: at most `maxLaunches` within any `window` for each key. A press past
/// that is dropped, and the user hears of dropped presses by one beep per `beepInterval` at most, however fast
/// they come (a stuck key or a flood of notifications). Times come from the caller's clock; a time before the
/// last one seen (the clock was set back) forgets the launches after it.
class LaunchLimit
{
public:
    static constexpr int maxLaunches = 4;
    static constexpr std::chrono::milliseconds window{1000};
    static constexpr std::chrono::milliseconds beepInterval{1000};

    enum class Verdict {
        /// The action runs.
        run,
        /// Dropped silently: a beep told of it lately.
        drop,
        /// Dropped; beep now.
        dropWithBeep,
    };

    /// Counts a launch of `key` at `now` when it may run.
    Verdict admit(qint64 key, const QDateTime& now);

private:
    /// The last launches of each key that ran, oldest first, at most `maxLaunches`.
    QHash<qint64, QList<QDateTime>> m_launches;
    std::optional<QDateTime> m_lastBeep;
};
