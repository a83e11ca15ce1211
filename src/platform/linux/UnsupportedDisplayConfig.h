#pragma once

#include "platform/DisplayConfig.h"

/// A desktop that offers us no way to arrange its displays: no display is known and none can be mirrored.
class UnsupportedDisplayConfig final : public DisplayConfig
{
public:
    bool canMirror() const override { return false; }
    QList<DisplayId> onlineDisplays() const override { return {}; }
    DisplayId mainDisplay() const override { return 0; }
    bool isInMirrorSet(DisplayId) const override { return false; }
    bool configureMirroring(const QList<DisplayId>&, DisplayId) override { return false; }
};
