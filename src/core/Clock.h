#pragma once

#include <QDateTime>

/// Source of the current time, so that freshness and cache rules can be tested without sleeping.
class Clock
{
public:
    virtual ~Clock() = default;
    /// The current moment (UTC-based QDateTime).
    virtual QDateTime now() const = 0;
};

/// The system clock.
class SystemClock final : public Clock
{
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
};
