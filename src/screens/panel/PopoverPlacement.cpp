#include "screens/panel/PopoverPlacement.h"

#include "screens/panel/UsagePanelRules.h"

#include <algorithm>

namespace PopoverPlacement {

QRect anchor(const QRect& iconGeometry, const QPoint& pointer)
{
    return iconGeometry.isValid() && !iconGeometry.isEmpty() ? iconGeometry : QRect(pointer, QSize(1, 1));
}

Edge trayEdge(const QRect& anchor, const QRect& screen, const QRect& available)
{
    const QPoint c = anchor.center();
    if (c.y() > available.bottom())
        return Edge::bottom;
    if (c.y() < available.top())
        return Edge::top;
    if (c.x() < available.left())
        return Edge::left;
    if (c.x() > available.right())
        return Edge::right;
    // No strip reserved (no window manager, or the anchor lies inside it): a panel along the top or bottom is
    // the common case, so an anchor near either of them decides first, even in a corner; then the sides; then
    // the nearest edge.
    const int reach = std::max(48, 2 * std::max(anchor.width(), anchor.height()));
    const int toTop = c.y() - screen.top();
    const int toBottom = screen.bottom() - c.y();
    const int toLeft = c.x() - screen.left();
    const int toRight = screen.right() - c.x();
    if (std::min(toTop, toBottom) <= reach)
        return toBottom <= toTop ? Edge::bottom : Edge::top;
    if (std::min(toLeft, toRight) <= reach)
        return toRight <= toLeft ? Edge::right : Edge::left;
    const int vertical = std::min(toTop, toBottom);
    const int horizontal = std::min(toLeft, toRight);
    if (vertical <= horizontal)
        return toBottom <= toTop ? Edge::bottom : Edge::top;
    return toRight <= toLeft ? Edge::right : Edge::left;
}

QRect frame(const QSize& size, const QRect& anchor, const QRect& screen, const QRect& available, int gap)
{
    const QSize s = size.boundedTo(available.size());
    const QPoint c = anchor.center();
    QPoint origin;
    switch (trayEdge(anchor, screen, available)) {
    case Edge::bottom:
        origin = QPoint(c.x() - s.width() / 2, anchor.top() - gap - s.height());
        break;
    case Edge::top:
        origin = QPoint(c.x() - s.width() / 2, anchor.bottom() + 1 + gap);
        break;
    case Edge::left:
        origin = QPoint(anchor.right() + 1 + gap, c.y() - s.height() / 2);
        break;
    case Edge::right:
        origin = QPoint(anchor.left() - gap - s.width(), c.y() - s.height() / 2);
        break;
    }
    return UsagePanelRules::keptInside(QRect(origin, s), available);
}

} // namespace PopoverPlacement
