/*
 * Pixel checks on rendered images that work in device pixels and map each one back to a logical
 * square through the image's device pixel ratio. filled requires every device pixel lying wholly
 * inside a rounded rectangle to match a colour within a per-channel tolerance. emptyOutside
 * requires every pixel that shares no area with any drawn rectangle to be fully transparent. Both
 * return an empty string on success, or a message naming the first offending pixel.
 */
#include "PixelChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace PixelChecks {

namespace {

bool close(const QColor& a, const QColor& b, int tolerance)
{
    // Two fully transparent colours count as equal whatever their colour channels hold.
    if (a.alpha() == 0 && b.alpha() == 0)
        return true;
    return std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance &&
           std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance;
}

QString describe(const QColor& c)
{
    return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

} // namespace

QRectF pixelRect(int x, int y, qreal ratio)
{
    // Device pixel (x, y) covers a logical square of side 1/ratio; with ratio 2, pixel (3, 5)
    // becomes the 0.5-wide square at (1.5, 2.5).
    return QRectF(x / ratio, y / ratio, 1 / ratio, 1 / ratio);
}

QString filledWhere(const QImage& image, const std::function<bool(const QRectF&)>& wholly, const QColor& color,
                    int tolerance, int* count)
{
    const qreal ratio = image.devicePixelRatio();
    int checked = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRectF px = pixelRect(x, y, ratio);
            if (!wholly(px))
                continue;
            // Only pixels the predicate accepts are counted; a mismatch returns early, so `count`
            // is written only when every tested pixel matched.
            ++checked;
            const QColor actual = image.pixelColor(x, y);
            if (!close(actual, color, tolerance)) {
                return QStringLiteral("device pixel (%1,%2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(describe(actual), describe(color));
            }
        }
    }
    if (count)
        *count = checked;
    // A region that holds no whole device pixel fails, so the check never passes without testing
    // anything.
    return checked == 0 ? QStringLiteral("no device pixel lies wholly inside the region") : QString();
}

QString filled(const QImage& image, const QRectF& rect, double radius, const QColor& color, int tolerance)
{
    // A point is inside the rounded rectangle when it lies within `radius` of the rectangle inset by the radius;
    // a pixel is wholly inside when all four corners are.
    const double r = std::min({radius, rect.width() / 2, rect.height() / 2});
    // For a 10 × 4 rectangle with radius 5, r is clamped to 2 and the core shrinks to a 6-wide
    // line of zero height.
    const QRectF core = rect.adjusted(r, r, -r, -r);
    const auto pointInside = [&](const QPointF& p) {
        const double dx = std::max({core.left() - p.x(), 0.0, p.x() - core.right()});
        const double dy = std::max({core.top() - p.y(), 0.0, p.y() - core.bottom()});
        // The 1e-9 slack keeps corners lying exactly on the arc inside despite rounding.
        return dx * dx + dy * dy <= r * r + 1e-9;
    };
    const auto inside = [&](const QRectF& px) {
        return pointInside(px.topLeft()) && pointInside(px.topRight()) && pointInside(px.bottomLeft()) &&
               pointInside(px.bottomRight());
    };
    return filledWhere(image, inside, color, tolerance);
}

QString emptyOutside(const QImage& image, const QList<QRectF>& drawn)
{
    const qreal ratio = image.devicePixelRatio();
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRectF px = pixelRect(x, y, ratio);
            bool touches = false;
            for (const QRectF& r : drawn) {
                // Touching means sharing area; sharing an edge does not count.
                const QRectF common = r.intersected(px);
                if (common.width() > 1e-9 && common.height() > 1e-9) {
                    touches = true;
                    break;
                }
            }
            // A pixel that only shares an edge with the drawing still has to be transparent here.
            if (!touches && image.pixelColor(x, y).alpha() != 0) {
                return QStringLiteral("device pixel (%1,%2) outside the drawing is %3")
                    .arg(x)
                    .arg(y)
                    .arg(describe(image.pixelColor(x, y)));
            }
        }
    }
    return {};
}

bool sameColor(const QColor& a, const QColor& b, int tolerance)
{
    return close(a, b, tolerance);
}

QColor colorAt(const QImage& image, const QPointF& p)
{
    const qreal ratio = image.devicePixelRatio();
    // Flooring picks the device pixel that contains the point; with ratio 1.5, point (2.0, 0.9)
    // reads pixel (3, 1).
    return image.pixelColor(int(std::floor(p.x() * ratio)), int(std::floor(p.y() * ratio)));
}

} // namespace PixelChecks
