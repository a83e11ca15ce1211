#pragma once

#include <QColor>
#include <QList>
#include <QPointF>
#include <QQuickPaintedItem>
#include <QVariantList>

/// A small line chart of a bucket's samples under its bar: `points` hold x (0…1 across the item, the time
/// within the limit window) and y (0…1 from the bottom, the utilisation); the line is drawn in `color` over a
/// faint fill down to the bottom. A single point is a dot. Drawn by QPainter, so the software renderer shows it.
class Sparkline : public QQuickPaintedItem
{
    Q_OBJECT
    Q_PROPERTY(QVariantList points READ points WRITE setPoints NOTIFY pointsChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)

public:
    explicit Sparkline(QQuickItem* parent = nullptr);

    QVariantList points() const { return m_points; }
    void setPoints(const QVariantList& points);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    void paint(QPainter* painter) override;

    /// `points` in the item's coordinates for a `size`, keeping the line's width inside it.
    static QList<QPointF> mapped(const QList<QPointF>& points, const QSizeF& size, qreal lineWidth);

Q_SIGNALS:
    void pointsChanged();
    void colorChanged();

private:
    QVariantList m_points;
    QList<QPointF> m_values;
    QColor m_color = Qt::black;
};
