#pragma once

#include "platform/DisplayConfig.h"

#include <QByteArray>

/// Displays through XRandR: a display is an output that is connected and shows a picture (has a CRTC); the
/// main display is the primary output, else the first one. A display is mirrored when another one shows the
/// same area of the screen. Mirroring moves a display onto the main one's position, with a mode of the same
/// size when it has one; ending it places the displays side by side to the right of the main one.
class XRandrDisplayConfig final : public DisplayConfig
{
public:
    /// Uses the display named `displayName`, or $DISPLAY when it is empty.
    explicit XRandrDisplayConfig(QByteArray displayName = {});

    QList<DisplayId> onlineDisplays() const override;
    DisplayId mainDisplay() const override;
    bool isInMirrorSet(DisplayId display) const override;
    bool configureMirroring(const QList<DisplayId>& displays, DisplayId target) override;

private:
    QByteArray m_displayName;
};
