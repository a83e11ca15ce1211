/*
 * setPoints keeps the raw QVariantList for the property and a separate list of the entries that
 * convert to QPointF for drawing. paint maps those entries into the item's size with mapped, then
 * draws either a single dot or a filled area under a stroked line.
 */
#include "screens/panel/Sparkline.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace {
constexpr qreal kLineWidth = 1.5;
}

Sparkline::Sparkline(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void Sparkline::setPoints(const QVariantList& points)
{
    if (points == m_points)
        return;
    m_points = points;
    m_values.clear();
    for (const QVariant& point : points) {
        // Entries that cannot convert are dropped, so a list made only of such values draws
        // nothing.
        if (point.canConvert<QPointF>())
            m_values.append(point.toPointF());
    }
    Q_EMIT pointsChanged();
    update();
}

void Sparkline::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    Q_EMIT colorChanged();
    update();
}

QList<QPointF> Sparkline::mapped(const QList<QPointF>& points, const QSizeF& size, qreal lineWidth)
{
    const qreal inset = lineWidth / 2;
    const qreal width = std::max<qreal>(size.width() - 2 * inset, 0);
    const qreal height = std::max<qreal>(size.height() - 2 * inset, 0);
    QList<QPointF> out;
    out.reserve(points.size());
    for (const QPointF& p : points) {
        // Out-of-range values are clamped onto the edge. y is flipped because item coordinates
        // grow downward, so y 1 lands at the top inset.
        const qreal x = std::clamp<qreal>(p.x(), 0, 1);
        const qreal y = std::clamp<qreal>(p.y(), 0, 1);
        out.append(QPointF(inset + x * width, inset + (1 - y) * height));
    }
    return out;
}

void Sparkline::paint(QPainter* painter)
{
    if (m_values.isEmpty() || width() <= 0 || height() <= 0)
        return;
    const QList<QPointF> points = mapped(m_values, size(), kLineWidth);
    painter->setRenderHint(QPainter::Antialiasing, true);
    if (points.size() == 1) {
        painter->setPen(Qt::NoPen);
        painter->setBrush(m_color);
        painter->drawEllipse(points.first(), kLineWidth * 1.2, kLineWidth * 1.2);
        return;
    }
    QPainterPath line(points.first());
    for (qsizetype i = 1; i < points.size(); ++i)
        line.lineTo(points.at(i));
    QPainterPath area = line;
    // The fill closes along the item's full height, below the inset, from the last point's x back
    // to the first.
    area.lineTo(points.last().x(), height());
    area.lineTo(points.first().x(), height());
    area.closeSubpath();
    QColor fill = m_color;
    fill.setAlphaF(0.16f);
    painter->fillPath(area, fill);
    QPen pen(m_color, kLineWidth);
    pen.setJoinStyle(Qt::RoundJoin);
    pen.setCapStyle(Qt::RoundCap);
    painter->strokePath(line, pen);
}
