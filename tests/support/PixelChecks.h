#pragma once

#include <QColor>
#include <QImage>
#include <QList>
#include <QRectF>
#include <QString>

#include <functional>

/// Pixel checks of images drawn in points at a device pixel ratio. Edge pixels (partly covered) are never
/// checked: their alignment is free. Each check returns an empty string when it holds, else what failed.
namespace PixelChecks {

/// The rectangle in points that device pixel (x, y) covers.
QRectF pixelRect(int x, int y, qreal ratio);

/// Every device pixel wholly inside `rect` (minus the corners of `radius`) has `color`, within `tolerance`.
QString filled(const QImage& image, const QRectF& rect, double radius, const QColor& color, int tolerance = 2);

/// Every device pixel that does not touch any of `drawn` is fully transparent.
QString emptyOutside(const QImage& image, const QList<QRectF>& drawn);

/// Every device pixel for which `wholly(pixelRect)` holds has `color`; returns the count checked through `count`.
QString filledWhere(const QImage& image, const std::function<bool(const QRectF&)>& wholly, const QColor& color,
                    int tolerance = 2, int* count = nullptr);

/// True when the two colours match within `tolerance` per channel (transparent matches transparent).
bool sameColor(const QColor& a, const QColor& b, int tolerance = 2);

/// The colour at the centre of the point `p` (unpremultiplied).
QColor colorAt(const QImage& image, const QPointF& p);

} // namespace PixelChecks
