#pragma once

/// Whether the desktop composites windows, so that a window's transparent parts show what lies below it
/// (without a compositing manager they are drawn black).
class Compositing
{
public:
    virtual ~Compositing() = default;
    /// Asked each time a window is about to show: a compositing manager may start or stop at any time.
    virtual bool isActive() const = 0;
};
