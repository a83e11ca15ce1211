#pragma once

#include "platform/WakeMonitor.h"

/// A wake monitor that wakes when the test says so.
class FakeWakeMonitor final : public WakeMonitor
{
    Q_OBJECT

public:
    using WakeMonitor::WakeMonitor;
    /// Reports that the machine woke up.
    void wake() { Q_EMIT didWake(); }
};
