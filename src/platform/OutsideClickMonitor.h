#pragma once

#include <QPoint>
#include <QPointer>
#include <QWindow>

#include <functional>
#include <memory>

/// A running watch of `OutsideClickMonitor::watch`; destroying it ends the watch.
class OutsideClickWatch
{
public:
    virtual ~OutsideClickWatch() = default;
};

/// Sees mouse-button presses anywhere on the screen, in other applications and in this one, so that a floating
/// window can close at the first press outside it.
class OutsideClickMonitor
{
public:
    virtual ~OutsideClickMonitor() = default;

    /// Until the returned watch is destroyed, calls `onOutside` on the main thread for every press of a mouse
    /// button (not the wheel) whose pointer position is outside `inside` by `isOutsideWindow`; presses on other
    /// windows of this application count as outside. Presses that happened before the call are never reported.
    /// Null when presses elsewhere cannot be seen on this session.
    virtual std::unique_ptr<OutsideClickWatch> watch(QWindow* inside, std::function<void()> onOutside) = 0;
};

/// Whether a press at `position` (global, in Qt's logical coordinates) is outside `inside`: a window that is
/// gone or hidden has no inside; otherwise its frame decides.
inline bool isOutsideWindow(const QPoint& position, const QWindow* inside)
{
    if (!inside || !inside->isVisible())
        return true;
    return !inside->frameGeometry().contains(position);
}
