/*
 * Draws the square tray icon at each size in kSquareIconSizes. squareLayout decides from the
 * settings, and from whether a value exists, which areas (glyph, digits, gauge, ring) get a
 * rectangle, scaled from a 22-pixel design through unitOf. makeSquareIcon fills a transparent
 * image by drawing each non-empty area with its helper, or hands the whole slot to the pixel
 * character. On a panel of unknown colour, digits and gauges sit on a dark plate, while other
 * content gets a halo afterwards. trayLabel and trayLabelGuide derive the text label from
 * makeTitle.
 */
#include "menubar/SquareStatusIcon.h"

#include "menubar/PixelCharacter.h"
#include "usage/UsageColors.h"

#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Digits may be narrowed to this share of their width before they are made smaller, so "100" fits the slot
// without shrinking two digits as well.
constexpr double kMinimumSqueeze = 0.8;

// One pixel of a 22-pixel slot, in pixels of this slot: the margin, gaps and thin lines grow with the slot.
int unitOf(int size)
{
    // For example, 22 → 1, 32 → 1 (32/22 ≈ 1.45), 44 → 2, and 10 → 1 because of the floor at 1.
    return std::max(1, int(std::lround(size / 22.0)));
}

int rounded(double v)
{
    return int(std::lround(v));
}

bool drawsUsage(const MenuBarSettings& settings, bool hasValue)
{
    // Narrower than menuBarShowsUsage: digits or gauges appear only for the two usage styles and
    // only with a value. Character style is drawn elsewhere.
    return hasValue && (settings.style == MenuBarStyle::iconAndUsage || settings.style == MenuBarStyle::usageOnly);
}

QColor withAlpha(QColor c, double alpha)
{
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

double fraction(double value)
{
    // The gauge's fill share: NaN or non-positive gives 0, 45 gives 0.45, and 130 gives 1.
    if (std::isnan(value) || value <= 0)
        return 0.0;
    return std::min(value / 100.0, 1.0);
}

// The keypad glyph on whole pixels: six keys in two rows over a full-width bar, centred in `box`.
void drawLogo(QPainter& painter, const QRect& box, const QColor& ink)
{
    // For a 20-pixel box: gap 2, key (20 − 4)/3 = 5, whole 19, offset (20 − 19)/2 = 0, and radius
    // min(2, 1.25) = 1.25.
    const int side = std::min(box.width(), box.height());
    const int gap = std::max(1, rounded(side / 11.0));
    const int key = std::max(1, (side - 2 * gap) / 3);
    const int whole = 3 * key + 2 * gap;
    const int x0 = box.x() + (box.width() - whole) / 2;
    const int y0 = box.y() + (box.height() - whole) / 2;
    const double radius = std::min(double(gap), key / 4.0);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    for (int row = 0; row < 2; ++row) {
        for (int col = 0; col < 3; ++col)
            path.addRoundedRect(QRectF(x0 + col * (key + gap), y0 + row * (key + gap), key, key), radius, radius);
    }
    // The third row is a single bar spanning the three keys and their gaps.
    path.addRoundedRect(QRectF(x0, y0 + 2 * (key + gap), whole, key), radius, radius);
    painter.fillPath(path, ink);
}

void drawGlyph(QPainter& painter, const QRect& box, MenuBarIconKind kind, const TrayAppearance& appearance,
               const QColor& ink)
{
    const QString symbol = symbolName(kind);
    // The platform symbol is used only when the kind has a symbol name, the callback is set, and
    // it returns an image. Otherwise the built-in keypad glyph is drawn.
    if (!symbol.isEmpty() && appearance.symbolImage) {
        QImage image = appearance.symbolImage(symbol, box.size());
        if (!image.isNull()) {
            image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
            QPainter tint(&image);
            // SourceIn keeps the image's alpha and replaces its colour with ink, so any symbol
            // comes out in the label colour.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), ink);
            tint.end();
            painter.drawImage(box, image);
            return;
        }
    }
    drawLogo(painter, box, ink);
}

// The digits' outline, fitted into `box`: as tall as the box, narrowed down to kMinimumSqueeze of their width
// where they are too wide, and smaller only beyond that; whole pixels tall, centred.
void drawDigits(QPainter& painter, const QString& text, const QRect& box, const QColor& color)
{
    // DejaVu Sans Bold where installed (nearly everywhere): its digits have the heavy, open strokes that stay
    // readable at ten pixels; the application's face otherwise.
    QFont font = QGuiApplication::font();
    font.setFamilies(QStringList{QStringLiteral("DejaVu Sans")} + QGuiApplication::font().families());
    // The outline is built at 100 pixels and scaled afterwards, so only its aspect ratio matters.
    font.setPixelSize(100);
    font.setWeight(QFont::Bold);
    QPainterPath path;
    path.addText(0, 0, font, text);
    const QRectF ink = path.boundingRect();
    if (ink.isEmpty() || box.isEmpty())
        return;
    const double aspect = ink.width() / ink.height();
    double height = box.height();
    double squeeze = 1.0;
    // For a box of 18 × 12 with text of aspect 2.0: 24 > 18, so squeeze would be 0.75, which is
    // below 0.8. Squeeze therefore stays at 0.8 and height becomes 18/1.6 = 11.25, later floored
    // to 11.
    if (aspect * height > box.width()) {
        squeeze = box.width() / (aspect * height);
        if (squeeze < kMinimumSqueeze) {
            squeeze = kMinimumSqueeze;
            height = box.width() / (aspect * kMinimumSqueeze);
        }
    }
    // The epsilon stops a height that is whole up to rounding error, such as 10.9999999, from
    // flooring a whole pixel lower.
    height = std::max(1.0, std::floor(height + 1e-6));
    const double scaleY = height / ink.height();
    const double scaleX = scaleY * squeeze;
    const double width = ink.width() * scaleX;
    // Top floors its offset and left rounds, so the scaled outline starts on whole pixels in both
    // directions.
    const double top = box.y() + std::floor((box.height() - height) / 2);
    const double left = std::round(box.x() + (box.width() - width) / 2);
    QTransform transform;
    transform.translate(left, top);
    transform.scale(scaleX, scaleY);
    // Applied to points in reverse order: move the ink box to the origin, scale it, then place it
    // at left and top.
    transform.translate(-ink.left(), -ink.top());
    painter.fillPath(transform.map(path), color);
}

// A gauge as a horizontal strip (or, for `usageOnly` with the gauge alone, a larger shape) in `r`.
void drawStrip(QPainter& painter, MenuBarGaugeShape shape, const QRect& r, double f, const QColor& track,
               const QColor& fill, int unit)
{
    const QRectF rect(r);
    // Fills only the part of area inside shapePath, so a partial fill keeps the shape's rounded
    // ends.
    auto fillClipped = [&](const QPainterPath& shapePath, const QRectF& area) {
        painter.save();
        painter.setClipPath(shapePath);
        painter.fillRect(area, fill);
        painter.restore();
    };
    auto segments = [&](bool rising) {
        const double gap = unit;
        // Five segments with one-unit gaps. Both edges are rounded from unrounded offsets, so
        // widths may differ by a pixel but segments never overlap. When rising, segment i is (i +
        // 1)/5 of the height, at least one unit, and all are bottom-aligned.
        const double width = (rect.width() - 4 * gap) / 5;
        for (int i = 0; i < 5; ++i) {
            const double h = rising ? std::max(double(unit), std::round(rect.height() * (i + 1) / 5)) : rect.height();
            const QRectF segment(
                std::round(rect.x() + i * (width + gap)), rect.bottom() + 1 - h,
                std::round(rect.x() + (i + 1) * width + i * gap) - std::round(rect.x() + i * (width + gap)), h);
            QPainterPath path;
            path.addRoundedRect(segment, 0.5 * unit, 0.5 * unit);
            painter.fillPath(path, track);
            // Each segment holds a fifth of the range. At f 0.5, segments 0 and 1 are full,
            // segment 2 is half (2.5 − 2), and segments 3 and 4 are empty.
            const double share = std::clamp(5 * f - i, 0.0, 1.0);
            if (share > 0)
                fillClipped(path, QRectF(segment.x(), segment.y(), segment.width() * share, segment.height()));
        }
    };

    switch (shape) {
    case MenuBarGaugeShape::capsule:
    case MenuBarGaugeShape::bar: {
        // Capsule rounds by half the height so its ends are semicircles; bar rounds by one unit.
        const double radius = shape == MenuBarGaugeShape::capsule ? rect.height() / 2 : unit;
        QPainterPath path;
        path.addRoundedRect(rect, radius, radius);
        painter.fillPath(path, track);
        if (f > 0)
            fillClipped(path, QRectF(rect.x(), rect.y(), rect.width() * f, rect.height()));
        break;
    }
    case MenuBarGaugeShape::blocks:
        segments(false);
        break;
    case MenuBarGaugeShape::steps:
        segments(true);
        break;
    case MenuBarGaugeShape::battery: {
        // The body with a terminal at the right, outlined; the level inside it.
        const int terminal = std::max(unit, rounded(rect.height() / 4));
        const QRectF body(rect.x(), rect.y(), rect.width() - terminal, rect.height());
        // track already carries 0.3 of the ink's alpha, so scaling by 0.55/0.3 gives an outline at
        // 0.55 of it.
        const QColor outline = withAlpha(track, 0.55 / 0.3);
        QPainterPath bodyPath;
        const double half = unit / 2.0;
        // Insetting by half the pen width keeps the whole stroke inside body.
        bodyPath.addRoundedRect(body.adjusted(half, half, -half, -half), 1.5 * unit, 1.5 * unit);
        painter.strokePath(bodyPath, QPen(outline, unit));
        // The terminal leaves round(0.3·height) above and below. For example, height 12 gives 4
        // above, 4 below and a 4-pixel terminal.
        painter.fillRect(QRectF(body.right(), rect.y() + std::round(rect.height() * 0.3), terminal,
                                rect.height() - 2 * std::round(rect.height() * 0.3)),
                         outline);
        // Batteries at least 7 units tall leave a 2-unit gap between outline and level; others
        // leave 1 unit.
        const int inset = rect.height() >= 7 * unit ? 2 * unit : unit;
        const QRectF level = body.adjusted(inset, inset, -inset, -inset);
        if (f > 0 && level.height() > 0)
            painter.fillRect(QRectF(level.x(), level.y(), level.width() * f, level.height()), fill);
        break;
    }
    // squareLayout never gives a ring a gauge rectangle; drawRing draws it instead.
    case MenuBarGaugeShape::ring:
        break;
    }
}

void drawRing(QPainter& painter, const QRectF& circle, double line, double f, const QColor& track, const QColor& fill)
{
    QPainterPath full;
    full.addEllipse(circle);
    painter.strokePath(full, QPen(track, line));
    if (f > 0) {
        // From the top, clockwise.
        QPainterPath arc;
        // Qt angles run counter-clockwise from three o'clock, so starting at 90 and sweeping
        // −360·f goes clockwise from the top. For example, f 0.25 ends at three o'clock.
        arc.arcMoveTo(circle, 90);
        arc.arcTo(circle, 90, -360 * f);
        QPen pen(fill, line);
        // Flat caps stop the arc's ends from extending past their exact angles.
        pen.setCapStyle(Qt::FlatCap);
        painter.strokePath(arc, pen);
    }
}

void drawCharacter(QPainter& painter, const MenuBarSettings& settings, std::optional<double> value, bool blink,
                   const TrayAppearance& appearance, int size)
{
    const bool dark = UsageColors::isDarkPanel(appearance.labelColor);
    const CharacterLook look = characterLook(value, settings.characterTint, settings.characterReacts, blink, dark);
    const int unit = unitOf(size);
    // room is the slot less one unit on each side.
    const int room = size - 2 * unit;
    // The figure's size as set, counted in pixels of a 22-pixel slot, and never wider than the slot allows.
    double pixel = settings.characterPixel * size / 22.0;
    pixel = std::min({pixel, double(room) / look.columns(), double(room) / 8.0});
    // For example, at size 32 with characterPixel 2, the size gives 2.91. With room 30 and a
    // figure 14 columns wide, 30/14 ≈ 2.14 is smaller, and stepping down to quarters gives 2.0.
    // The result is never below 1.
    pixel = std::max(1.0, std::floor(pixel * 4) / 4);
    const StatusPart part =
        makeCharacterPart(pixel, value, settings.characterTint, settings.characterReacts, blink, dark);
    painter.save();
    // Centres the part on whole pixels so its snapped squares stay on the grid.
    painter.translate(std::round((size - part.size.width()) / 2), std::round((size - part.size.height()) / 2));
    part.draw(painter, appearance.labelColor);
    painter.restore();
}

} // namespace

// A dark, nearly opaque plate used behind digits and gauges when the panel colour is unknown.
QColor plateColor()
{
    return QColor(28, 28, 30, 240);
}

SquareLayout squareLayout(const MenuBarSettings& settings, bool hasValue, int size)
{
    SquareLayout layout;
    layout.size = size;
    const int unit = unitOf(size);
    const QRect content(unit, unit, size - 2 * unit, size - 2 * unit);
    // Character style gets no areas; makeSquareIcon draws the figure directly.
    if (settings.style == MenuBarStyle::character)
        return layout;
    if (!drawsUsage(settings, hasValue)) {
        // Without usage, the glyph fills the slot with a margin of size/11 (2 at 22 pixels), but
        // at least one unit.
        const int margin = std::max(unit, rounded(size / 11.0));
        layout.glyph = QRect(margin, margin, size - 2 * margin, size - 2 * margin);
        return layout;
    }

    // percent gives digits only, gauge gives a gauge only, and both gives both.
    const bool digits = settings.format != MenuBarUsageFormat::gauge;
    const bool gauge = settings.format != MenuBarUsageFormat::percent;
    if (!gauge) {
        layout.digits = content;
        return layout;
    }
    if (settings.gaugeShape == MenuBarGaugeShape::ring) {
        // At 22 pixels: unit 1, a line of 2 and a diameter of 18, with the circle at (2, 2). The
        // half-line inset keeps the stroke inside content.
        layout.ringLine = std::max(2, rounded(size / 10.0));
        const double diameter = content.width() - layout.ringLine;
        layout.ring = QRectF(unit + layout.ringLine / 2, unit + layout.ringLine / 2, diameter, diameter);
        const QPointF centre = layout.ring.center();
        if (digits) {
            // A box of 4 : 3 whose corners touch the middle of the ring's line: two digits fill it.
            const double radius = diameter / 2;
            // At 22 pixels, radius 9 gives a 14 × 11 box: int(14.4) = 14 and ceil(10.8 − 0.25) =
            // 11.
            const int width = int(1.6 * radius);
            const int height = int(std::ceil(1.2 * radius - 0.25));
            layout.digits = QRect(int(std::round(centre.x() - width / 2.0)), int(std::round(centre.y() - height / 2.0)),
                                  width, height);
        } else if (settings.style == MenuBarStyle::iconAndUsage) {
            // The glyph inside the ring, clear of its line.
            const double inner = diameter / 2 - layout.ringLine / 2 - unit;
            // At 22 pixels, inner is 9 − 1 − 1 = 7 and side is int(7·√2) = 9, a square inscribed
            // in the ring's inner circle.
            const int side = int(inner * std::sqrt(2.0));
            layout.glyph =
                QRect(int(std::round(centre.x() - side / 2.0)), int(std::round(centre.y() - side / 2.0)), side, side);
        }
        return layout;
    }
    // The large gauge is only for usageOnly without digits. iconAndUsage with a gauge alone falls
    // through to the strip, with the glyph above it.
    if (!digits && settings.style == MenuBarStyle::usageOnly) {
        // The gauge alone, large: bars a third of the slot thick, steps as tall as the slot, a battery between.
        int height = rounded(size / 3.0);
        if (settings.gaugeShape == MenuBarGaugeShape::steps)
            height = content.height() - 2 * unit;
        else if (settings.gaugeShape == MenuBarGaugeShape::battery)
            height = rounded(size * 0.55);
        // At 22 pixels a bar is round(7.33) = 7 tall and starts at y (22 − 7)/2 = 7.
        layout.gauge = QRect(content.x(), (size - height) / 2, content.width(), height);
        return layout;
    }
    // A strip along the bottom edge, the digits or the glyph above it.
    int strip = std::max(3, rounded(size / 6.0));
    if (settings.gaugeShape == MenuBarGaugeShape::steps || settings.gaugeShape == MenuBarGaugeShape::battery)
        strip = std::max(5, rounded(size / 4.4));
    layout.gauge = QRect(content.x(), content.bottom() + 1 - strip, content.width(), strip);
    const QRect above(content.x(), content.y(), content.width(), content.height() - strip - unit);
    if (digits) {
        layout.digits = above;
    } else {
        const int side = above.height();
        // The glyph is a square as tall as the space above, centred horizontally.
        layout.glyph = QRect((size - side) / 2, above.y(), side, side);
    }
    return layout;
}

QString squareDigits(double value)
{
    // Truncates rather than rounds, so 99.9 shows 99. Values are clamped to 0…100, and NaN or
    // either infinity shows 0.
    const double shown = std::isfinite(value) ? std::clamp(std::trunc(value), 0.0, 100.0) : 0.0;
    return QString::number(int(shown));
}

QImage makeSquareIcon(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                      const TrayAppearance& appearance, int size)
{
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    const QColor ink = appearance.labelColor;

    // The halo is wanted whenever the panel colour is unknown, unless the plate below is drawn
    // instead.
    bool halo = !appearance.panelKnown;
    if (settings.style == MenuBarStyle::character) {
        drawCharacter(painter, settings, value, blink, appearance, size);
    } else {
        const SquareLayout layout = squareLayout(settings, value.has_value(), size);
        if (!appearance.panelKnown && (!layout.digits.isEmpty() || !layout.gauge.isEmpty() || !layout.ring.isEmpty())) {
            // Digits and gauges on a panel of unknown colour sit on a dark plate: a halo around thin strokes
            // would crowd them, while the plate reads as a badge on light panels and disappears on dark ones.
            const double inset = unitOf(size) - 1;
            const double radius = size / 5.0;
            QPainterPath plate;
            plate.addRoundedRect(QRectF(inset, inset, size - 2 * inset, size - 2 * inset), radius, radius);
            painter.fillPath(plate, plateColor());
            halo = false;
        }
        const bool dark = UsageColors::isDarkPanel(ink);
        // An absent value reads as 0. The layout has no usage areas without a value, so this
        // reaches only the colour and fraction computations.
        const double shown = value.value_or(0.0);
        const QColor usageColor = UsageColors::forValue(std::isnan(shown) ? 0.0 : shown, dark);
        const QColor track = withAlpha(ink, 0.3);
        // The gauge-tint switch also colours the digits below.
        const QColor fill = settings.gaugeTintIsUtilization ? usageColor : ink;
        const double f = fraction(shown);
        // Digits are drawn last, so they sit on top of a ring or gauge.
        if (!layout.glyph.isEmpty())
            drawGlyph(painter, layout.glyph, settings.iconKind, appearance, ink);
        if (!layout.ring.isEmpty())
            drawRing(painter, layout.ring, layout.ringLine, f, track, fill);
        if (!layout.gauge.isEmpty())
            drawStrip(painter, settings.gaugeShape, layout.gauge, f, track, fill, unitOf(size));
        if (!layout.digits.isEmpty())
            drawDigits(painter, squareDigits(shown), layout.digits, settings.gaugeTintIsUtilization ? usageColor : ink);
    }
    painter.end();
    // The halo is applied to the finished image, which is why the painter is ended first.
    if (halo)
        image = withHalo(image, unitOf(size), false);
    return image;
}

QList<QImage> makeSquareIcons(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                              const TrayAppearance& appearance)
{
    QList<QImage> icons;
    // One image per entry of kSquareIconSizes, in that order, all from the same settings and
    // value.
    icons.reserve(int(kSquareIconSizes.size()));
    for (const int size : kSquareIconSizes)
        icons.append(makeSquareIcon(settings, value, blink, appearance, size));
    return icons;
}

QString trayLabel(const MenuBarSettings& settings, std::optional<double> value)
{
    return makeTitle(settings, value).text.trimmed();
}

QString trayLabelGuide(const MenuBarSettings& settings)
{
    // Returns "100%" as a width guide whenever the title has text at a full value, and an empty
    // string when these settings produce no text.
    return makeTitle(settings, 100.0).text.isEmpty() ? QString() : QStringLiteral("100%");
}
