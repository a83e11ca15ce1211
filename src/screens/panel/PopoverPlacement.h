#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

/// Where the tray's popover goes: beside the tray icon, toward the middle of the screen, wholly on the screen.
namespace PopoverPlacement {

/// The screen edge the tray's panel sits on.
enum class Edge { top, bottom, left, right };

/// The edge of the panel holding `anchor` (the icon, or the click's position as a 1 × 1 rectangle): the side
/// of the available area the anchor lies beyond (panels reserve their strip); else the top or bottom edge when
/// the anchor is near one of them (within 48 pixels or twice its size), then the left or right edge alike,
/// then the nearest edge.
Edge trayEdge(const QRect& anchor, const QRect& screen, const QRect& available);

/// The popover's frame: `size` limited to the available area, above the anchor for a panel at the bottom,
/// below it for one at the top, right of it for a panel on the left and left of it for one on the right, `gap`
/// pixels away and centred on the anchor along the panel; then moved wholly into the available area.
QRect frame(const QSize& size, const QRect& anchor, const QRect& screen, const QRect& available, int gap = 6);

/// The anchor of a click: the icon's geometry when the tray host gives one, else the pointer's position.
QRect anchor(const QRect& iconGeometry, const QPoint& pointer);

} // namespace PopoverPlacement
