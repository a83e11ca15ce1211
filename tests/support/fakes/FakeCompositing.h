#pragma once

#include "platform/Compositing.h"

/// A compositing manager that runs or not, as the test says.
class FakeCompositing final : public Compositing
{
public:
    bool isActive() const override { return active; }
    bool active = false;
};
