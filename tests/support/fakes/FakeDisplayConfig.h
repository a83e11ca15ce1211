#pragma once

#include "platform/DisplayConfig.h"

#include <QSet>
#include <QStringList>

/// Displays as a test sets them; `configureMirroring` is recorded as "mirror 2,3 onto 1" (or "onto 0") and
/// applied to `mirrored`.
class FakeDisplayConfig : public DisplayConfig
{
public:
    bool canMirror() const override { return mirroringOffered; }
    QList<DisplayId> onlineDisplays() const override { return displays; }
    DisplayId mainDisplay() const override { return main; }
    bool isInMirrorSet(DisplayId display) const override { return mirrored.contains(display); }
    bool configureMirroring(const QList<DisplayId>& targets, DisplayId target) override;

    const QStringList& calls() const { return m_calls; }

    QList<DisplayId> displays{1};
    DisplayId main = 1;
    QSet<DisplayId> mirrored;
    bool mirroringOffered = true;

private:
    QStringList m_calls;
};
