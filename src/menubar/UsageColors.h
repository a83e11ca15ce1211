#pragma once

#include <QColor>

/// The utilisation colours shared by every display of usage in the tray: green below 60 %, orange from 60 %,
/// red from 85 %. The values are the light-appearance system colours, which read on dark and light panels.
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

/// The colour of a utilisation percentage by the thresholds 60 and 85.
inline QColor forValue(double value)
{
    if (value >= 85.0)
        return red();
    if (value >= 60.0)
        return orange();
    return green();
}

} // namespace UsageColors
