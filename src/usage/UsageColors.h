#pragma once

#include <QColor>

#include <algorithm>
#include <cmath>

/// The utilisation colours and bands shared by every display of usage (the tray's gauges, title and character,
/// the panel, the screens): green below 60 %, orange from 60 %, red from 85 %. Each colour is the desktop's
/// system colour of the appearance (light or dark); the tray's variants are in addition kept readable against
/// the panel they are drawn on.
namespace UsageColors {

inline QColor green(bool dark = false)
{
    return dark ? QColor(48, 209, 88) : QColor(52, 199, 89);
}
inline QColor orange(bool dark = false)
{
    return dark ? QColor(255, 159, 10) : QColor(255, 149, 0);
}
inline QColor red(bool dark = false)
{
    return dark ? QColor(255, 69, 58) : QColor(255, 59, 48);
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

/// The system colour of a band in one appearance.
inline QColor systemColor(Band band, bool dark = false)
{
    switch (band) {
    case Band::critical:
        return red(dark);
    case Band::warning:
        return orange(dark);
    case Band::relaxed:
        break;
    }
    return green(dark);
}

/// The panel the tray's colours must read on. The tray draws its monochrome parts white on a dark panel and
/// black on a light one; these are the lightest dark panel and the lightest light panel that choice expects
/// (a dark grey as on KDE's dark theme, and white).
inline QColor panelBackground(bool dark)
{
    return dark ? QColor(0x31, 0x36, 0x3b) : QColor(Qt::white);
}

/// The WCAG relative luminance of an opaque colour.
inline double relativeLuminance(const QColor& color)
{
    auto channel = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

/// The WCAG contrast ratio of two opaque colours, from 1 to 21.
inline double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = relativeLuminance(a);
    const double lb = relativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

/// The smallest contrast of a graphic against its background that WCAG accepts.
inline constexpr double kMinimumGraphicContrast = 3.0;

/// `color`, moved towards black on a light background or white on a dark one in small steps until its
/// contrast against `background` reaches `minimum`; unchanged when it already does.
inline QColor readableOn(const QColor& color, const QColor& background, double minimum = kMinimumGraphicContrast)
{
    const bool darkBackground = relativeLuminance(background) < 0.18;
    const QColor target = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    constexpr int steps = 64;
    for (int i = 0; i <= steps; ++i) {
        const double t = double(i) / steps;
        auto mix = [t](int from, int to) { return int(std::lround(from + (to - from) * t)); };
        const QColor mixed(mix(color.red(), target.red()), mix(color.green(), target.green()),
                           mix(color.blue(), target.blue()));
        if (contrastRatio(mixed, background) >= minimum)
            return mixed;
    }
    return target;
}

/// The tray colour of a band: the system colour of the panel's appearance, readable on that panel.
inline QColor forBand(Band band, bool dark)
{
    // Light panels keep the system colours as they are; on a dark panel a colour is lightened where it would
    // fall below the contrast that graphics need.
    return dark ? readableOn(systemColor(band, true), panelBackground(true)) : systemColor(band, false);
}

/// The tray colour of a utilisation percentage on a light (`dark` false) or dark panel.
inline QColor forValue(double value, bool dark)
{
    return forBand(bandFor(value), dark);
}

/// Whether a panel whose text is drawn in `labelColor` is dark: light text means a dark panel. This is the
/// same choice that made the text colour (white for a dark desktop, black for a light one).
inline bool isDarkPanel(const QColor& labelColor)
{
    return relativeLuminance(labelColor) > 0.18;
}

} // namespace UsageColors
