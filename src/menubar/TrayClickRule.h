#pragma once

#include <QList>
#include <QtGlobal>

#include <optional>

/// What a click on the tray icon does to the popover. A press on the icon is also a press outside the popover,
/// so when the popover is open that press closes it first and the icon's click arrives after: a click within
/// `outsideCloseWindow` of such a close does nothing, and the icon toggles the popover exactly once. Only
/// single clicks toggle: when a double click is reported, the popover ends as the double click's first click
/// left it, whatever its second press did. Times are milliseconds of a monotonic clock.
class TrayClickRule
{
public:
    enum class Action { none, open, close };

    static constexpr qint64 outsideCloseWindow = 300;
    /// The longest time from the first click of a double click to its report.
    static constexpr qint64 doubleClickWindow = 1000;

    /// A press outside closed the popover at `now`.
    void closedByOutsidePress(qint64 now);
    /// A single click on the icon at `now`, with the popover shown or not. Desktops report the second click
    /// of a double click here too, before the double click itself.
    Action click(qint64 now, bool shown);
    /// The report of a double click at `now`, after the click of its first press.
    Action doubleClick(qint64 now, bool shown);

private:
    struct Click
    {
        qint64 at;
        bool shownAfter;
    };

    std::optional<qint64> m_outsideClosedAt;
    QList<Click> m_recentClicks;
};
