#pragma once

#include <QList>

/// Identifies one display; 0 is no display.
using DisplayId = quint32;

/// The displays attached to the machine and their mirroring.
class DisplayConfig
{
public:
    virtual ~DisplayConfig() = default;

    /// False when this desktop offers no way to mirror displays (the action then only beeps).
    virtual bool canMirror() const { return true; }

    /// The displays that are on, in the system's order.
    virtual QList<DisplayId> onlineDisplays() const = 0;
    /// The main (primary) display; 0 when there is none.
    virtual DisplayId mainDisplay() const = 0;
    /// True when the display shows the same picture as another one.
    virtual bool isInMirrorSet(DisplayId display) const = 0;
    /// In one configuration, makes each of `displays` mirror `target`, or stop mirroring when `target` is 0.
    /// May return before the desktop has applied it; false when it could not be asked.
    virtual bool configureMirroring(const QList<DisplayId>& displays, DisplayId target) = 0;
};
