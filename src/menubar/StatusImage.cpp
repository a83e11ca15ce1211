/*
 * Builds the tray's picture from parts. Each StatusPart carries a size in points and a draw
 * callback that paints at the origin in a given ink. statusParts picks the icon and optional
 * gauge, or the character alone. groupParts joins several parts side by side into one, and
 * renderPart paints a single part once into a bitmap at the appearance's device pixel ratio.
 * makeTrayImage appends the title as a further part and, when the panel colour is unknown, wraps
 * the bitmap in a dark halo from withHalo and enlarges its point size to match. Tooltip lines are
 * built from the same settings and value.
 */
#include "menubar/StatusImage.h"

#include "menubar/PixelCharacter.h"
#include "usage/UsageColors.h"
#include "usage/UsageTexts.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Height in points of every gauge part. The ring gauge also uses it as its width, and the ring's
// centre at (9, 9) is half of it.
constexpr double kGaugeHeight = 18.0;

// Device pixels needed to cover `points`, without growing by one on floating-point noise.
int devicePixels(double points, qreal ratio)
{
    // Example: 18 points at ratio 1.25 is 22.5, so 23 pixels. A product meant to be exactly 24 but
    // computed a hair above stays 24 because of the subtraction. The minimum of 1 keeps zero or
    // negative sizes from producing an empty image.
    return std::max(1, int(std::ceil(points * ratio - 1e-6)));
}

QColor withAlpha(QColor c, double alpha)
{
    // Scales the existing alpha instead of replacing it, so a colour already at alpha 0.5 ends at
    // 0.15 for an alpha of 0.3.
    c.setAlphaF(float(c.alphaF() * alpha));
    return c;
}

bool styleShowsUsageText(MenuBarStyle style)
{
    return style == MenuBarStyle::iconAndUsage || style == MenuBarStyle::usageOnly;
}

// The parts side by side with `spacing` between them, as one part; template only when every part is.
StatusPart groupParts(const std::vector<StatusPart>& parts, double spacing)
{
    StatusPart group;
    // Starts true only for a non-empty list, so an empty group is never template. The loop then
    // ANDs in each part's flag.
    group.isTemplate = !parts.empty();
    double width = 0;
    double height = 0;
    for (const StatusPart& part : parts) {
        width += part.size.width();
        height = std::max(height, part.size.height());
        group.isTemplate = group.isTemplate && part.isTemplate;
    }
    // There are one fewer gaps than parts, and the max keeps an empty list from wrapping the
    // unsigned subtraction. Example: widths 16, 18 and 20 with spacing 4 give 54 + 8 = 62.
    width += spacing * double(std::max<std::size_t>(parts.size(), 1) - 1);
    group.size = QSizeF(width, height);
    // Captures the parts by value, so the group stays drawable after the caller's vector is gone.
    group.draw = [parts, spacing, height](QPainter& painter, const QColor& ink) {
        double x = 0;
        for (const StatusPart& part : parts) {
            painter.save();
            // Centres each part vertically in the tallest part's height. A 16-point icon beside an
            // 18-point gauge sits 1 point down.
            painter.translate(x, (height - part.size.height()) / 2);
            // A template part inside a coloured image is drawn in the label colour, which is `ink` here.
            part.draw(painter, ink);
            painter.restore();
            x += part.size.width() + spacing;
        }
    };
    return group;
}

StatusImage renderPart(const StatusPart& part, const TrayAppearance& appearance)
{
    // A non-positive ratio falls back to 1.
    const qreal ratio = appearance.devicePixelRatio > 0 ? appearance.devicePixelRatio : 1.0;
    StatusImage result;
    result.size = part.size;
    result.isTemplate = part.isTemplate;
    result.image = QImage(devicePixels(part.size.width(), ratio), devicePixels(part.size.height(), ratio),
                          QImage::Format_ARGB32_Premultiplied);
    // With the ratio set on the bitmap, the painter works in points, so each part's draw uses the
    // same coordinates at any ratio.
    result.image.setDevicePixelRatio(ratio);
    result.image.fill(Qt::transparent);
    QPainter painter(&result.image);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The label colour is the ink, so template parts come out in the panel's text colour.
    part.draw(painter, appearance.labelColor);
    return result;
}

QPainterPath roundedRect(const QRectF& rect, double radius)
{
    QPainterPath path;
    path.addRoundedRect(rect, radius, radius);
    return path;
}

} // namespace

QString symbolName(MenuBarIconKind kind)
{
    switch (kind) {
    case MenuBarIconKind::keyboard:
        return QStringLiteral("keyboard");
    case MenuBarIconKind::star:
        return QStringLiteral("star.fill");
    case MenuBarIconKind::moon:
        return QStringLiteral("moon.fill");
    case MenuBarIconKind::logo:
        // The logo has no symbol, and it falls through to the empty return. makeIcon reads an
        // empty name as "draw the keypad glyph".
        break;
    }
    return {};
}

StatusPart makeLogoGlyph(double s)
{
    StatusPart part;
    part.size = QSizeF(s, s);
    part.isTemplate = true;
    part.draw = [s](QPainter& painter, const QColor& ink) {
        // `g` is the gap and `k` the key side, chosen so three keys and two gaps span exactly `s`.
        // For s = 16, g ≈ 1.30 and k ≈ 4.47. The bar's top at s − k then sits one gap below the
        // second row, because s − 3k − g = g.
        const double g = 0.081 * s;
        const double k = (s - 2 * g) / 3;
        QPainterPath path;
        // Winding fill makes touching or overlapping rounded rectangles fill as one shape instead
        // of cancelling.
        path.setFillRule(Qt::WindingFill);
        // Two rows of three keys at the top, then one full-width bar at the bottom.
        for (int row = 0; row < 2; ++row) {
            for (int col = 0; col < 3; ++col)
                path.addRoundedRect(QRectF(col * (k + g), row * (k + g), k, k), g, g);
        }
        path.addRoundedRect(QRectF(0, s - k, s, k), g, g);
        painter.fillPath(path, ink);
    };
    return part;
}

StatusPart makeIcon(double s, MenuBarIconKind kind, const TrayAppearance& appearance)
{
    const QString symbol = symbolName(kind);
    if (symbol.isEmpty() || !appearance.symbolImage)
        return makeLogoGlyph(s);
    const double side = 0.95 * s;
    // A probe at ratio 1 checks that the symbol exists before the part is committed. On a null
    // probe the glyph is used instead, and it is a full `s` wide rather than 95% of it.
    const QImage probe = appearance.symbolImage(symbol, QSize(devicePixels(side, 1), devicePixels(side, 1)));
    if (probe.isNull())
        return makeLogoGlyph(s);
    StatusPart part;
    part.size = QSizeF(side, side);
    part.isTemplate = true;
    auto render = appearance.symbolImage;
    part.draw = [render, symbol, side](QPainter& painter, const QColor& ink) {
        // Reads the painter's scale so the symbol is rendered at the real device resolution.
        // Example: a side of 15.2 points at ratio 2 is 30.4, giving 31 pixels.
        const double scale = std::abs(painter.deviceTransform().m11());
        const int px = devicePixels(side, scale > 0 ? scale : 1.0);
        QImage image = render(symbol, QSize(px, px)).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (image.isNull())
            return;
        {
            // The symbol's shape filled with the ink.
            QPainter tint(&image);
            // SourceIn keeps the rendered symbol's alpha and replaces its colour with the ink.
            // Only the symbol's coverage survives.
            tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
            tint.fillRect(image.rect(), ink);
        }
        painter.drawImage(QRectF(0, 0, side, side), image);
    };
    return part;
}

StatusPart makeGauge(double value, const MenuBarSettings& settings, bool monochrome, const QColor& labelColor)
{
    // The fraction is clamped to [0, 1]: NaN and non-positive values give 0, and values above 100
    // give 1. For example, 72 gives 0.72.
    const double f = (std::isnan(value) || value <= 0) ? 0.0 : (value <= 100 ? value / 100 : 1.0);
    const double w = settings.gaugeWidth;
    // Capped at 16 so the bar fits inside the 18-point height.
    const double t = std::min(settings.barThickness, 16.0);
    const MenuBarGaugeShape shape = settings.gaugeShape;
    const double ringDiameter = settings.ringDiameter;
    const double ringLine = settings.ringLine;
    // The utilisation colour of the panel's appearance, which the label colour tells.
    const QColor fixedFill =
        UsageColors::forValue(std::isnan(value) ? 0.0 : value, UsageColors::isDarkPanel(labelColor));

    StatusPart part;
    // A monochrome gauge is template and draws in the ink.
    part.isTemplate = monochrome;
    double width = w;
    // The ring is an 18-point square. The battery is 3 points wider than `w` to hold its terminal,
    // drawn at x = w.
    if (shape == MenuBarGaugeShape::ring)
        width = kGaugeHeight;
    else if (shape == MenuBarGaugeShape::battery)
        width = w + 3;
    part.size = QSizeF(std::max(width, 0.0), kGaugeHeight);

    part.draw = [=](QPainter& painter, const QColor& ink) {
        const QColor base = monochrome ? ink : labelColor;
        const QColor track = withAlpha(base, 0.3);
        const QColor fill = monochrome ? ink : fixedFill;
        const double y = (kGaugeHeight - t) / 2;

        // Five segments for `blocks` and `steps`; `heightOf` gives the segment's rectangle.
        auto segments = [&](auto rectOf) {
            // Five segments and four 1.5-point gaps fill `w`, since 5s + 6 = w. With w = 36, s = 6
            // and segment i starts at 7.5·i, so the last one ends at 36.
            const double s = std::max((w - 6) / 5, 1.0);
            for (int i = 0; i < 5; ++i) {
                const QRectF r = rectOf(i, s);
                painter.fillPath(roundedRect(r, 1), track);
                // Each segment holds a fifth of the range. With f = 0.5, segments 0 and 1 are
                // full, segment 2 is half filled (2.5 − 2) and segments 3 and 4 are empty.
                const double fw = s * std::clamp(5 * f - i, 0.0, 1.0);
                if (fw > 0)
                    painter.fillPath(roundedRect(QRectF(r.x(), r.y(), fw, r.height()), 1), fill);
            }
        };

        switch (shape) {
        case MenuBarGaugeShape::capsule:
        case MenuBarGaugeShape::bar: {
            // A radius of half the thickness gives round ends for the capsule; the bar keeps
            // nearly square ends.
            const double radius = shape == MenuBarGaugeShape::capsule ? t / 2 : 1.0;
            painter.fillPath(roundedRect(QRectF(0, y, w, t), radius), track);
            if (f > 0)
                painter.fillPath(roundedRect(QRectF(0, y, w * f, t), radius), fill);
            break;
        }
        case MenuBarGaugeShape::blocks:
            segments([&](int i, double s) { return QRectF((s + 1.5) * i, y, s, t); });
            break;
        case MenuBarGaugeShape::steps: {
            const double H = std::min(2.2 * t, 16.0);
            // Bottoms aligned: the segments rise from (18 − H) / 2 above the bottom edge.
            segments([&](int i, double s) {
                // Segment i is H·(i+1)/5 high and every bottom is at (18 + H)/2. With t = 4, H =
                // 8.8, the bottoms sit at 13.4 and the first segment is 1.76 high.
                const double h = H * (i + 1) / 5;
                return QRectF((s + 1.5) * i, (kGaugeHeight + H) / 2 - h, s, h);
            });
            break;
        }
        case MenuBarGaugeShape::ring: {
            // The circle runs through the middle of the line, so its outer edge lies D/2 from the
            // centre. The 17 cap keeps that edge within the 18-point square.
            const double D = std::min(ringDiameter, 17.0);
            const double r = std::max((D - ringLine) / 2, 1.0);
            const QRectF circle(9 - r, 9 - r, 2 * r, 2 * r);
            QPen pen(track, ringLine);
            painter.strokePath(
                [&] {
                    QPainterPath p;
                    p.addEllipse(circle);
                    return p;
                }(),
                pen);
            if (f > 0) {
                // From the top, clockwise.
                QPainterPath arc;
                arc.arcMoveTo(circle, 90);
                // Angle 90 is twelve o'clock and a negative sweep turns clockwise. f = 0.25 ends
                // at three o'clock.
                arc.arcTo(circle, 90, -360 * f);
                pen.setColor(fill);
                // Flat caps keep the arc's ends from running past the exact fraction.
                pen.setCapStyle(Qt::FlatCap);
                painter.strokePath(arc, pen);
            }
            break;
        }
        case MenuBarGaugeShape::battery: {
            // The body height is 0.42·w, clamped to [8, 16]. With w = 30 it is 12.6, and `by` =
            // 2.7 centres it in the 18 points.
            const double b = std::min(std::max(w * 0.42, 8.0), 16.0);
            const double by = (kGaugeHeight - b) / 2;
            const QColor outline = withAlpha(base, 0.55);
            // Starting at x = 0.5 with width w − 1 keeps a 1-point pen inside [0, w]. The terminal
            // is 40% of the body's height, centred on it.
            painter.strokePath(roundedRect(QRectF(0.5, by, w - 1, b), 2.5), QPen(outline, 1));
            painter.fillPath(roundedRect(QRectF(w, by + 0.3 * b, 2, 0.4 * b), 1), outline);
            if (f > 0)
                painter.fillPath(roundedRect(QRectF(2, by + 1.5, (w - 4) * f, b - 3), 1.2), fill);
            break;
        }
        }
    };
    return part;
}

std::vector<StatusPart> statusParts(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                                    const TrayAppearance& appearance)
{
    if (settings.style == MenuBarStyle::character) {
        return {makeCharacterPart(settings.characterPixel, value, settings.characterTint, settings.characterReacts,
                                  blink, UsageColors::isDarkPanel(appearance.labelColor))};
    }
    std::vector<StatusPart> parts;
    // Without a value, `usageOnly` falls back to the icon.
    if (!(settings.style == MenuBarStyle::usageOnly && value))
        parts.push_back(makeIcon(settings.logoSize, settings.iconKind, appearance));
    // A gauge needs a style that shows usage, a format other than percent alone, and a value. It
    // is monochrome unless the tint follows utilisation.
    if (styleShowsUsageText(settings.style) && settings.format != MenuBarUsageFormat::percent && value)
        parts.push_back(makeGauge(*value, settings, !settings.gaugeTintIsUtilization, appearance.labelColor));
    return parts;
}

std::optional<StatusImage> composeParts(const std::vector<StatusPart>& parts, double spacing,
                                        const TrayAppearance& appearance)
{
    if (parts.empty())
        return std::nullopt;
    // A single part is rendered directly, so its own template flag carries through unchanged.
    return renderPart(parts.size() == 1 ? parts.front() : groupParts(parts, spacing), appearance);
}

std::optional<StatusImage> makeStatusImage(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                                           const TrayAppearance& appearance)
{
    return composeParts(statusParts(settings, value, blink, appearance), settings.spacing, appearance);
}

StatusTitle makeTitle(const MenuBarSettings& settings, std::optional<double> value, bool darkPanel)
{
    StatusTitle title;
    // The title stays empty for styles without usage text and for the gauge-only format, and
    // callers test that with isEmpty.
    if (!styleShowsUsageText(settings.style) || settings.format == MenuBarUsageFormat::gauge)
        return title;
    title.text = QLatin1Char(' ') + (value ? UsageTexts::percentText(*value) : QStringLiteral("—"));
    title.font = QGuiApplication::font();
    // The text size is rounded to a pixel size of at least 1.
    title.font.setPixelSize(std::max(1, int(std::lround(settings.textSize))));
    title.font.setWeight(QFont::Medium);
    // A colour is set only for a utilisation tint with a value. Otherwise the title stays template
    // and draws in the label colour.
    if (settings.gaugeTintIsUtilization && value)
        title.color = UsageColors::forValue(*value, darkPanel);
    return title;
}

StatusPart makeTitlePart(const StatusTitle& title, const QColor& labelColor)
{
    const QFontMetricsF metrics(title.font);
    // Digits sit in cells of the widest digit's advance, so the text does not jitter as the number changes.
    double digitAdvance = 0;
    for (char d = '0'; d <= '9'; ++d)
        digitAdvance = std::max(digitAdvance, metrics.horizontalAdvance(QLatin1Char(d)));
    double width = 0;
    for (const QChar ch : title.text)
        width += ch.isDigit() ? digitAdvance : metrics.horizontalAdvance(ch);

    StatusPart part;
    // Rounded up to whole points so the bitmap holds the whole text.
    part.size = QSizeF(std::ceil(width), std::ceil(metrics.height()));
    part.isTemplate = !title.color.has_value();
    const QColor color = title.color.value_or(labelColor);
    // Each glyph's baseline is drawn at the ascent, so the text's top lines up with the part's
    // top.
    part.draw = [title, color, digitAdvance, ascent = metrics.ascent()](QPainter& painter, const QColor& ink) {
        painter.setFont(title.font);
        painter.setPen(title.color ? color : ink);
        const QFontMetricsF m(title.font);
        double x = 0;
        for (const QChar ch : title.text) {
            const double advance = ch.isDigit() ? digitAdvance : m.horizontalAdvance(ch);
            // Centres each digit in its equal-width cell.
            const double offset = ch.isDigit() ? (digitAdvance - m.horizontalAdvance(ch)) / 2 : 0.0;
            painter.drawText(QPointF(x + offset, ascent), QString(ch));
            x += advance;
        }
    };
    return part;
}

std::optional<StatusImage> makeTrayImage(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                                         const TrayAppearance& appearance)
{
    std::vector<StatusPart> parts = statusParts(settings, value, blink, appearance);
    const StatusTitle title = makeTitle(settings, value, UsageColors::isDarkPanel(appearance.labelColor));
    std::optional<StatusImage> image;
    if (title.isEmpty()) {
        image = composeParts(parts, settings.spacing, appearance);
    } else {
        // The title follows the image directly; its leading blank is the gap.
        std::vector<StatusPart> row;
        if (!parts.empty())
            row.push_back(parts.size() == 1 ? parts.front() : groupParts(parts, settings.spacing));
        row.push_back(makeTitlePart(title, appearance.labelColor));
        // Spacing 0 because the title's leading blank already forms the gap.
        image = composeParts(row, 0, appearance);
    }
    if (image && !appearance.panelKnown) {
        const qreal ratio = image->image.devicePixelRatio();
        // The halo grows the bitmap by `width` device pixels on each side, which is width/ratio
        // points. At ratio 2, that is 2 pixels, or 1 point per side.
        const int width = haloWidth(ratio);
        image->image = withHalo(image->image, width, true);
        image->size += QSizeF(2.0 * width / ratio, 2.0 * width / ratio);
        // The halo has its own colour, so the image can no longer be recoloured as a template.
        image->isTemplate = false;
    }
    return image;
}

int haloWidth(qreal devicePixelRatio)
{
    // The 0.01 makes halves round down. Ratios 1 and 1.5 give 1, 2 and 2.5 give 2, and 3 gives 3.
    return std::max(1, int(std::lround(devicePixelRatio - 0.01)));
}

QColor haloColor()
{
    return QColor(10, 10, 10, 235);
}

QImage withHalo(const QImage& image, int width, bool pad)
{
    // A null image or a non-positive width returns the input unchanged.
    if (image.isNull() || width <= 0)
        return image;
    // Without padding, halo pixels that fall outside the bitmap are lost.
    const int margin = pad ? width : 0;
    QImage source = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Drawn pixel for pixel below; the ratio goes back on the result.
    source.setDevicePixelRatio(1);
    const int w = source.width() + 2 * margin;
    const int h = source.height() + 2 * margin;

    // The shape's coverage, grown by `width` in every direction (a disc), is the halo's coverage.
    std::vector<uchar> coverage(std::size_t(w) * std::size_t(h), 0);
    for (int y = 0; y < source.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(y));
        for (int x = 0; x < source.width(); ++x)
            coverage[std::size_t(y + margin) * std::size_t(w) + std::size_t(x + margin)] = uchar(qAlpha(line[x]));
    }
    const QColor halo = haloColor();
    QImage result(w, h, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    for (int y = 0; y < h; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < w; ++x) {
            int grown = 0;
            for (int dy = -width; dy <= width; ++dy) {
                const int yy = y + dy;
                if (yy < 0 || yy >= h)
                    continue;
                for (int dx = -width; dx <= width; ++dx) {
                    const int xx = x + dx;
                    // The disc test allows width² + width. For width 1 this includes the diagonals
                    // (1 + 1 ≤ 2). For width 2 it includes (2, 1), since 5 ≤ 6, but not (2, 2),
                    // since 8 > 6.
                    if (xx < 0 || xx >= w || dx * dx + dy * dy > width * width + width)
                        continue;
                    // Takes the largest alpha within the disc, a dilation that costs (2·width +
                    // 1)² reads per pixel.
                    grown = std::max<int>(grown, coverage[std::size_t(yy) * std::size_t(w) + std::size_t(xx)]);
                }
            }
            if (grown > 0) {
                // The halo's alpha follows the grown coverage: coverage 128 gives 235·128/255 =
                // 117. The pixel is premultiplied to match the format.
                const int a = grown * halo.alpha() / 255;
                line[x] = qPremultiply(qRgba(halo.red(), halo.green(), halo.blue(), a));
            }
        }
    }
    QPainter painter(&result);
    // The source goes over its own halo at the margin offset, then the input's ratio goes back on
    // the result.
    painter.drawImage(margin, margin, source);
    painter.end();
    result.setDevicePixelRatio(image.devicePixelRatio());
    return result;
}

QStringList tooltipLines(const MenuBarSettings& settings, std::optional<double> value,
                         const std::optional<QString>& failureText)
{
    QStringList lines{QStringLiteral("Rizovo")};
    // Settings that don't show usage leave the tooltip with only its fixed first line.
    if (!settings.showsUsage())
        return lines;
    if (value) {
        lines << QStringLiteral("Claude 사용량 ") + UsageTexts::percentText(*value);
        // The reaction line appears only for the character style with reactions on, and the
        // value's band picks it.
        if (settings.style == MenuBarStyle::character && settings.characterReacts) {
            switch (UsageColors::bandFor(*value)) {
            case UsageColors::Band::critical:
                lines << QStringLiteral("한도랑 싸우는 중이에요");
                break;
            case UsageColors::Band::warning:
                lines << QStringLiteral("슬슬 아껴 쓸 때예요");
                break;
            case UsageColors::Band::relaxed:
                lines << QStringLiteral("아직 여유로워요");
                break;
            }
        }
    } else if (failureText && !failureText->isEmpty()) {
        lines << QStringLiteral("한도를 못 읽었어요 — ") + *failureText;
    } else {
        // Nothing failed yet: the first load is still running.
        lines << QStringLiteral("한도를 불러오는 중…");
    }
    return lines;
}
