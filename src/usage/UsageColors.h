#pragma once

#include <QColor>

/// The utilisation colours and bands shared by every display of usage (the tray's gauges, title and character,
/// the panel, the screens): green below 60 %, orange from 60 %, red from 85 %. The colours are the
/// light-appearance system colours, which read on dark and light panels alike.
namespace UsageColors {

inline QColor green()
{
    return QColor(52, 199, 89);
}
inline QColor orange()
{
    return QColor(255, 149, 0);
}
inline QColor red()
{
    return QColor(255, 59, 48);
}

/// Where a utilisation percentage stands: below 60, from 60, from 85.
enum class Band { relaxed = 0, warning = 1, critical = 2 };

/// The band of a utilisation percentage by the thresholds 60 and 85.
inline Band bandFor(double value)
{
    if (value >= 85.0)
        return Band::critical;
    if (value >= 60.0)
        return Band::warning;
    return Band::relaxed;
}

/// The colour of a utilisation percentage.
inline QColor forValue(double value)
{
    switch (bandFor(value)) {
    case Band::critical:
        return red();
    case Band::warning:
        return orange();
    case Band::relaxed:
        break;
    }
    return green();
}

} // namespace UsageColors
