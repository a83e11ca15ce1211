/*
 * Supplies the pages with a colour set for the light or dark appearance and emits changed when the
 * appearance flips. The choice comes from a forced value if one is set, else from the desktop
 * preference the monitor reports, else from the lightness of the application palette's window
 * colour. The monitor's signal and the application's palette-change event both rerun that choice
 * through update. colorsFor depends only on the flag, and the pill helpers derive button colours
 * from whichever set is current.
 */
#include "screens/Palette.h"

#include "platform/ColorSchemeMonitor.h"
#include "usage/UsageColors.h"

#include <QEvent>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPalette>

namespace {
QColor white(qreal level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}

QColor withAlpha(QColor color, qreal opacity)
{
    // Multiplies the existing alpha rather than replacing it: primary in the light set has alpha
    // 217/255 ≈ 0.85, so an opacity of 0.07 leaves about 0.06.
    color.setAlphaF(float(color.alphaF() * opacity));
    return color;
}
} // namespace

Palette::Palette(ColorSchemeMonitor* monitor, QObject* parent) : QObject(parent), m_monitor(monitor)
{
    if (m_monitor)
        connect(m_monitor, &ColorSchemeMonitor::prefersDarkChanged, this, &Palette::update);
    // Filtering the application object is how the palette-change event is seen; the destructor
    // removes the filter again.
    if (qApp)
        qApp->installEventFilter(this);
    // A forced value is not consulted here; it takes effect only through setForcedDark and update.
    m_dark =
        resolveDark(m_monitor ? m_monitor->prefersDark() : std::nullopt, QGuiApplication::palette().window().color());
    m_colors = colorsFor(m_dark);
}

Palette::~Palette()
{
    if (qApp)
        qApp->removeEventFilter(this);
}

Palette::Colors Palette::colorsFor(bool dark)
{
    Colors c;
    c.sidebar = white(dark ? 0.15 : 0.86);
    c.windowBackground = white(dark ? 0.105 : 0.965);
    c.surface = white(dark ? 0.165 : 1.0);
    c.ink = white(dark ? 0.95 : 0.11);
    c.onInk = white(dark ? 0.08 : 1.0);
    // Label colours and the desktop's signal colours in the two appearances.
    c.primary = dark ? QColor(255, 255, 255, 230) : QColor(0, 0, 0, 217);
    c.secondary = dark ? QColor(235, 235, 245, 153) : QColor(60, 60, 67, 153);
    c.tertiary = dark ? QColor(235, 235, 245, 76) : QColor(60, 60, 67, 76);
    c.grey = dark ? QColor(142, 142, 147) : QColor(142, 142, 147);
    // The signal colours are the usage colours' system colours of the appearance.
    c.green = UsageColors::green(dark);
    c.orange = UsageColors::orange(dark);
    c.red = UsageColors::red(dark);
    return c;
}

bool Palette::resolveDark(std::optional<bool> desktopPrefersDark, const QColor& windowColor)
{
    if (desktopPrefersDark)
        return *desktopPrefersDark;
    // Without a desktop preference, a window colour below mid lightness means dark: lightness 0.2
    // gives true and 0.8 gives false.
    return windowColor.lightnessF() < 0.5;
}

Palette::PillColors Palette::pillColors(const Colors& colors, bool prominent, bool destructive)
{
    // Prominent pills invert the page, with on-ink text on an ink background; destructive pills
    // use red text on a 10% red tint.
    if (prominent)
        return {colors.onInk, colors.ink};
    if (destructive)
        return {colors.red, withAlpha(colors.red, 0.10)};
    return {colors.primary, withAlpha(colors.primary, 0.07)};
}

QString Palette::fontFamily() const
{
    return QGuiApplication::font().family();
}

QString Palette::roundedFontFamily() const
{
    const QString rounded = QStringLiteral("NanumSquareRound");
    // Falls back to the application font when that family is not installed.
    return QFontDatabase::families().contains(rounded) ? rounded : fontFamily();
}

void Palette::setForcedDark(std::optional<bool> dark)
{
    m_forced = dark;
    update();
}

QColor Palette::fade(const QColor& color, qreal opacity) const
{
    return withAlpha(color, opacity);
}

QColor Palette::pillText(bool prominent, bool destructive) const
{
    return pillColors(m_colors, prominent, destructive).text;
}

QColor Palette::pillBackground(bool prominent, bool destructive) const
{
    return pillColors(m_colors, prominent, destructive).background;
}

bool Palette::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == qApp && event->type() == QEvent::ApplicationPaletteChange)
        update();
    // Returns the base result so the event still reaches its target.
    return QObject::eventFilter(watched, event);
}

void Palette::update()
{
    const bool dark = m_forced ? *m_forced
                               : resolveDark(m_monitor ? m_monitor->prefersDark() : std::nullopt,
                                             QGuiApplication::palette().window().color());
    // Emits changed only when the appearance actually flips, so palette events that keep it
    // trigger no rebuild.
    if (dark == m_dark)
        return;
    m_dark = dark;
    m_colors = colorsFor(dark);
    Q_EMIT changed();
}
