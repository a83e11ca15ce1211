#pragma once

#include "menubar/MenuBarSettings.h"
#include "menubar/StatusImage.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QString>

#include <array>
#include <optional>

/// The sizes, in device pixels, at which the square icon is drawn for StatusNotifierItem hosts. A host shows
/// the nearest and scales it to its slot, so nothing larger is offered.
inline constexpr std::array<int, 6> kSquareIconSizes{16, 22, 24, 32, 48, 64};

/// Where the pieces of a square icon go, in device pixels of a `size` × `size` slot. Empty rectangles for
/// pieces that are not drawn.
struct SquareLayout
{
    int size = 0;
    /// The glyph (the icon kind's image).
    QRect glyph;
    /// The box the percentage's digits are fitted into.
    QRect digits;
    /// A gauge drawn as a strip or a shape of its own (every shape but the ring around the digits or glyph).
    QRect gauge;
    /// The circle of a ring gauge, through the middle of its line; `ringLine` is the line's width.
    QRectF ring;
    double ringLine = 0;
};

/// The layout of the square icon. The slot decides every size ("아이콘 크기", "요소 사이 간격", "게이지 길이" and
/// "숫자 크기" are for the wide form); the style, format and gauge shape decide which pieces there are.
/// `hasValue` false lays out the glyph alone, as the usage styles show without a value.
SquareLayout squareLayout(const MenuBarSettings& settings, bool hasValue, int size);

/// The tray icon for a square slot of `size` × `size` device pixels (ratio 1): for `iconOnly` (and the usage
/// styles without a value) the glyph filling the slot as icon themes' tray icons do; for `iconAndUsage` and
/// `usageOnly` the percentage's digits as large as the slot allows, with the gauge where the format asks for it
/// (a strip along the bottom, or a ring around the digits); for `character` the figure fitted to the square.
/// Where the panel's colour is not known the glyph and the character have a dark halo inside the slot, and
/// digits and gauges sit on a dark plate (`plateColor`), so each reads on light and dark panels alike.
QImage makeSquareIcon(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                      const TrayAppearance& appearance, int size);
/// The square icon at every size of `kSquareIconSizes`, smallest first.
QList<QImage> makeSquareIcons(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                              const TrayAppearance& appearance);

/// The plate under digits and gauges on a panel of unknown colour: near-black, nearly opaque.
QColor plateColor();

/// The percentage's digits, without "%": the truncated value, "100" at most.
QString squareDigits(double value);

/// The text that hosts with labels show beside the square icon: the title of the wide form without its
/// leading blank ("72%", or "—" without a value), so empty unless the style shows usage as text.
QString trayLabel(const MenuBarSettings& settings, std::optional<double> value);
/// The longest label, which hosts use to keep the label's width steady: "100%", or empty without a label.
QString trayLabelGuide(const MenuBarSettings& settings);
