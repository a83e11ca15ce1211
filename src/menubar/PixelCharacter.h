#pragma once

#include "menubar/MenuBarSettings.h"
#include "menubar/StatusImage.h"

#include <QColor>

#include <optional>
#include <vector>

/// One sprite pixel to draw: column, row (row 0 at the top) and opacity.
struct CharacterPixel
{
    int column = 0;
    int row = 0;
    double alpha = 1.0;
    bool operator==(const CharacterPixel&) const = default;
};

/// What the figure looks like for one set of inputs, before it is drawn.
struct CharacterLook
{
    /// 0 standing, 1 sweating, 2 sword drawn.
    int mood = 0;
    MenuBarCharacterTint tint = MenuBarCharacterTint::original;
    std::vector<CharacterPixel> pixels;
    int minColumn = 0;
    int maxColumn = 0;
    QColor color;
    bool isTemplate = false;
    /// Sprite pixels across the cropped figure.
    int columns() const { return maxColumn - minColumn + 1; }
};

/// The 16 × 8 sprite rows, top row first: the normal frame, or the blink frame with closed eyes.
const std::vector<QString>& characterRows(bool blink);
/// Mood, effective tint, pixel list, crop and colour for one drawing; the utilisation tint takes the colour of
/// a dark or light panel.
CharacterLook characterLook(std::optional<double> value, MenuBarCharacterTint tint, bool reacts, bool blink,
                            bool darkPanel = false);
/// The figure as a part of a status image, `pixel` points per sprite pixel, snapped to the device grid.
StatusPart makeCharacterPart(double pixel, std::optional<double> value, MenuBarCharacterTint tint, bool reacts,
                             bool blink, bool darkPanel = false);
/// The figure as an image. A template (monochrome) figure is drawn in `templateColor`, the panel's text colour,
/// which also tells whether the panel is dark.
StatusImage makeCharacterImage(double pixel, std::optional<double> value, MenuBarCharacterTint tint, bool reacts,
                               bool blink, qreal devicePixelRatio, const QColor& templateColor = Qt::black);
