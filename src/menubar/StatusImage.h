#pragma once

#include "menubar/MenuBarSettings.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QSizeF>
#include <QStringList>

#include <functional>
#include <optional>
#include <vector>

class QPainter;

/// An image for the tray, rendered for one device pixel ratio. `size` is in points (logical pixels); the
/// bitmap holds ceil(size × ratio) device pixels and carries the ratio.
struct StatusImage
{
    QImage image;
    QSizeF size;
    /// A template image has no colour of its own: it is drawn in the panel's text colour.
    bool isTemplate = false;
};

/// What the drawing needs to know about the place it is shown.
struct TrayAppearance
{
    /// Device pixels per point of the screen that shows the tray.
    qreal devicePixelRatio = 2.0;
    /// The panel's text colour: template parts are drawn in it, and it is the "label colour" of the drawing.
    /// Where the panel's colour is not known this is white, and `panelKnown` is false.
    QColor labelColor = Qt::black;
    /// False where the panel's colour is not known: the drawing then gets a dark halo (see `withHalo`), so its
    /// light ink reads on dark panels and the halo on light ones.
    bool panelKnown = true;
    /// Renders the named symbol ("keyboard", "star.fill", …) black on transparent into the given device
    /// size; a null image when the symbol is not available (the keypad glyph is drawn instead).
    std::function<QImage(const QString& symbol, const QSize& pixels)> symbolImage;
};

/// One piece of a status image: its size in points and how it draws itself at the painter's origin.
/// `ink` is the colour a template piece draws in.
struct StatusPart
{
    QSizeF size;
    bool isTemplate = false;
    std::function<void(QPainter& painter, const QColor& ink)> draw;
};

/// The text beside the image: content, font and colour.
struct StatusTitle
{
    QString text;
    QFont font;
    /// The utilisation colour, or nothing for the label colour.
    std::optional<QColor> color;
    bool isEmpty() const { return text.isEmpty(); }
};

/// The icon: the code-drawn keypad glyph for `logo`, else the symbol (falling back to the glyph).
StatusPart makeIcon(double size, MenuBarIconKind kind, const TrayAppearance& appearance);
/// The keypad glyph: six keys in two rows over a full-width bar, s × s points.
StatusPart makeLogoGlyph(double size);
/// The gauge of `settings.gaugeShape` for a utilisation value, 18 points high. A coloured gauge takes the
/// utilisation colour of the panel that `labelColor` is the text colour of (light text: a dark panel).
StatusPart makeGauge(double value, const MenuBarSettings& settings, bool monochrome, const QColor& labelColor);
/// The parts of the status image in drawing order (icon, gauge, or the character alone).
std::vector<StatusPart> statusParts(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                                    const TrayAppearance& appearance);
/// Draws parts left to right, vertically centred, `spacing` points apart; nothing for no parts.
std::optional<StatusImage> composeParts(const std::vector<StatusPart>& parts, double spacing,
                                        const TrayAppearance& appearance);
/// The status image: icon and gauge, or the character.
std::optional<StatusImage> makeStatusImage(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                                           const TrayAppearance& appearance);
/// The title: a blank and the truncated percentage (or "—"), when the style shows usage and the format text;
/// in the utilisation colour of a dark or light panel when the gauge tint is the utilisation.
StatusTitle makeTitle(const MenuBarSettings& settings, std::optional<double> value, bool darkPanel = false);
/// The title as a part of the tray image, digits in cells of equal width.
StatusPart makeTitlePart(const StatusTitle& title, const QColor& labelColor);
/// What the tray shows in the wide form: the status image with the title drawn to its right (a tray icon has
/// no text); with a halo, one halo width larger on every side, where the panel's colour is not known.
std::optional<StatusImage> makeTrayImage(const MenuBarSettings& settings, std::optional<double> value, bool blink,
                                         const TrayAppearance& appearance);
/// The tooltip, one entry per line. `failureText` is the usage model's failure message, if any.
QStringList tooltipLines(const MenuBarSettings& settings, std::optional<double> value,
                         const std::optional<QString>& failureText);
/// The halo's width in device pixels for a drawing at `devicePixelRatio` (1 up to 1.5, then one per ratio).
int haloWidth(qreal devicePixelRatio);
/// `image` over a dark halo: its shape grown by `width` device pixels and filled with the halo colour, so light
/// ink stays readable on light panels. With `pad` the image first grows by `width` on every side (its ratio and
/// so its size in points grow with it); without, the drawing must leave that margin itself.
QImage withHalo(const QImage& image, int width, bool pad);
/// The halo's colour: near-black, at least 3:1 against a light grey panel even where it is thin.
QColor haloColor();

/// The symbol that stands for an icon kind ("keyboard", "star.fill", "moon.fill"); empty for the logo.
QString symbolName(MenuBarIconKind kind);
