/*
 * Picks the popover action for each tray click from shared state. `closedByOutsidePress` stamps
 * the time of the last outside close, which `click` consults. `click` records each click with
 * whether it opened the popover, and `doubleClick` reads the earliest of those records and then
 * clears them.
 */
#include "menubar/TrayClickRule.h"

void TrayClickRule::closedByOutsidePress(qint64 now)
{
    m_outsideClosedAt = now;
}

TrayClickRule::Action TrayClickRule::click(qint64 now, bool shown)
{
    Action action = Action::open;
    if (shown)
        action = Action::close;
    else if (m_outsideClosedAt && now - *m_outsideClosedAt <= outsideCloseWindow)
        action = Action::none; // the press of this click already closed it
    // Pruning before appending keeps only clicks within `doubleClickWindow`. A click that closes
    // or does nothing records `shownAfter` as false.
    m_recentClicks.removeIf([now](const Click& click) { return now - click.at > doubleClickWindow; });
    m_recentClicks.append({now, action == Action::open});
    return action;
}

TrayClickRule::Action TrayClickRule::doubleClick(qint64 now, bool shown)
{
    m_recentClicks.removeIf([now](const Click& click) { return now - click.at > doubleClickWindow; });
    if (m_recentClicks.isEmpty())
        return Action::none;
    // The double click's first click is the earliest one still recent.
    const bool wanted = m_recentClicks.first().shownAfter;
    // Clearing means a repeated double-click report with no new clicks between returns none.
    m_recentClicks.clear();
    if (shown == wanted)
        return Action::none;
    return wanted ? Action::open : Action::close;
}
