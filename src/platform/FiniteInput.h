#pragma once

#include <functional>

/// An input source that can come to an end, such as the virtual keypad reading standard input. The start-up
/// code uses it to end the run once everything the input brought has been handled.
class FiniteInput
{
public:
    virtual ~FiniteInput() = default;

    /// True once the input has ended and everything read from it has been delivered.
    virtual bool isFinished() const = 0;
    /// Calls `handler` once, on the main thread, when the input has finished; when it already has, from the
    /// event loop soon after.
    virtual void onFinished(std::function<void()> handler) = 0;

protected:
    FiniteInput() = default;
    FiniteInput(const FiniteInput&) = default;
    FiniteInput& operator=(const FiniteInput&) = default;
};
