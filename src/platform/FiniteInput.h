#pragma once

#include <functional>

/// An input that ends, such as the virtual keypad reading standard input: the application runs until it has
/// ended and everything it started is done.
class FiniteInput
{
public:
    virtual ~FiniteInput() = default;

    /// True once the input has ended and everything read from it has been delivered.
    virtual bool isFinished() const = 0;
    /// Calls `callback` on the main thread when the input becomes finished.
    virtual void onFinished(std::function<void()> callback) = 0;
};
