#pragma once

#include "platform/SystemControl.h"

/// Turning every display off, the way one desktop does it; the displays come back at the user's next input.
class DisplayPower
{
public:
    virtual ~DisplayPower() = default;
    /// Asks the desktop to turn the displays off; `done` runs later on the calling thread.
    virtual void turnOff(SystemControl::Done done) = 0;
};
