#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>

/// The popover of the tray icon as the tray controller drives it. Implemented above this layer (it is a
/// window) and connected by the composition root.
class TrayPopover : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~TrayPopover() override = default;

    virtual bool isPopoverShown() const = 0;
    /// Shows the popover beside the tray icon at `iconGeometry` (global; empty when the tray host gives none,
    /// then beside `pointer`, where the click was).
    virtual void showPopover(const QRect& iconGeometry, const QPoint& pointer) = 0;
    virtual void closePopover() = 0;

Q_SIGNALS:
    /// The popover closed because of a press outside it (which may have been on the tray icon itself).
    void closedByOutsidePress();
};
