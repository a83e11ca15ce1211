/*
 * Builds the pixel-art tray figure from two fixed sprite frames. characterLook turns a usage
 * value, tint, reaction switch and blink flag into a mood, an effective tint, a list of pixels,
 * their column span and a colour. makeCharacterPart sizes a StatusPart from that look and gives it
 * a draw callback that fills snapped rectangles. makeCharacterImage composes that single part into
 * a finished image. The look is captured by value in the callback, so drawing later needs only the
 * painter and ink.
 */
#include "menubar/PixelCharacter.h"

#include "usage/UsageColors.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

const QColor kOriginalColor = QColor::fromRgbF(0.839f, 0.557f, 0.435f, 1.0f);

// Truncates a coordinate to the device grid of the given scale.
double snap(double v, double scale)
{
    // abs lets a mirrored transform with a negative m11 still snap. For example, at scale 2, 3.7
    // becomes 3.5, and at scale 1 it becomes 3. trunc goes toward zero, so negative coordinates
    // move right.
    const double s = std::abs(scale);
    return std::trunc(v * s) / s;
}

} // namespace

// Both frames are built once and returned by reference. The blink frame copies the normal one and
// replaces only its first two rows.
const std::vector<QString>& characterRows(bool blink)
{
    static const std::vector<QString> normal = {
        QStringLiteral("......########s."), QStringLiteral("......#.####.#.."), QStringLiteral("...w############"),
        QStringLiteral("..w.############"), QStringLiteral(".w....########.."), QStringLiteral("w.....########.."),
        QStringLiteral("......#.#..#.#.."), QStringLiteral("......#.#..#.#.."),
    };
    // Eyes closed: the two eye holes of row 1 are filled and the sweat drop sits one row lower.
    static const std::vector<QString> blinking = [] {
        std::vector<QString> rows = normal;
        rows[0] = QStringLiteral("......########..");
        rows[1] = QStringLiteral("......########s.");
        return rows;
    }();
    return blink ? blinking : normal;
}

CharacterLook characterLook(std::optional<double> value, MenuBarCharacterTint tint, bool reacts, bool blink,
                            bool darkPanel)
{
    CharacterLook look;
    look.tint = tint;
    std::optional<double> v;
    if (value) {
        // NaN counts as 0 like any other value below the range.
        v = std::isnan(*value) ? 0.0 : std::clamp(*value, 0.0, 100.0);
        look.mood = int(UsageColors::bandFor(*v));
        if (!reacts)
            look.mood = 0;
    } else if (tint == MenuBarCharacterTint::utilization) {
        // Without a value there is nothing to colour by, so the utilisation tint becomes
        // monochrome. This also guarantees v is set whenever the utilisation case below
        // dereferences it.
        look.tint = MenuBarCharacterTint::monochrome;
    }

    const auto& rows = characterRows(blink);
    // '#' cells are always drawn, 's' cells only in mood 1 at 0.8 opacity, and 'w' cells only in
    // mood 2.
    for (int r = 0; r < int(rows.size()); ++r) {
        for (int c = 0; c < rows[r].size(); ++c) {
            const QChar ch = rows[r].at(c);
            if (ch == QLatin1Char('#'))
                look.pixels.push_back({c, r, 1.0});
            else if (ch == QLatin1Char('s') && look.mood == 1)
                look.pixels.push_back({c, r, 0.8});
            else if (ch == QLatin1Char('w') && look.mood == 2)
                look.pixels.push_back({c, r, 1.0});
        }
    }
    // Both frames contain '#' cells, so pixels is never empty and both iterators can be
    // dereferenced. The span crops the figure's width to the cells actually drawn, which
    // mood-dependent cells can widen.
    const auto [minIt, maxIt] =
        std::minmax_element(look.pixels.begin(), look.pixels.end(),
                            [](const CharacterPixel& a, const CharacterPixel& b) { return a.column < b.column; });
    look.minColumn = minIt->column;
    look.maxColumn = maxIt->column;

    // Monochrome is a template: its black is replaced at draw time by the ink the caller passes.
    switch (look.tint) {
    case MenuBarCharacterTint::original:
        look.color = kOriginalColor;
        break;
    case MenuBarCharacterTint::white:
        look.color = Qt::white;
        break;
    case MenuBarCharacterTint::monochrome:
        look.color = Qt::black;
        look.isTemplate = true;
        break;
    case MenuBarCharacterTint::utilization:
        look.color = UsageColors::forValue(*v, darkPanel);
        break;
    }
    return look;
}

StatusPart makeCharacterPart(double pixel, std::optional<double> value, MenuBarCharacterTint tint, bool reacts,
                             bool blink, bool darkPanel)
{
    const CharacterLook look = characterLook(value, tint, reacts, blink, darkPanel);
    StatusPart part;
    // Width is the cropped column count and height is always the 8 sprite rows. For example, pixel
    // 2 with 14 columns gives 28 × 16.
    part.size = QSizeF(pixel * look.columns(), pixel * 8);
    part.isTemplate = look.isTemplate;
    part.draw = [look, pixel](QPainter& painter, const QColor& ink) {
        const double height = pixel * 8;
        const double scale = painter.deviceTransform().m11();
        // The device x scale decides snapping. A zero or NaN scale would break the division in
        // snap, so snapping is skipped then.
        const bool snaps = scale != 0.0 && !std::isnan(scale);
        // One path per distinct opacity, so overlapping rectangles of one opacity never double up.
        std::map<double, QPainterPath> paths;
        for (const CharacterPixel& p : look.pixels) {
            // Columns are shifted by minColumn so the cropped figure starts at x 0.
            double x0 = pixel * (p.column - look.minColumn);
            double x1 = pixel * (p.column - look.minColumn + 1);
            // Bottom-left origin: row 0 is the top row.
            double y0 = pixel * (7 - p.row);
            double y1 = pixel * (8 - p.row);
            if (snaps) {
                x0 = snap(x0, scale);
                x1 = snap(x1, scale);
                y0 = snap(y0, scale);
                y1 = snap(y1, scale);
            }
            QPainterPath& path = paths[p.alpha];
            path.setFillRule(Qt::WindingFill);
            // Converts back to top-down coordinates: row 0 gives y0 = 7·pixel and y1 = 8·pixel, so
            // its rectangle's top is height − y1 = 0.
            path.addRect(QRectF(x0, height - y1, x1 - x0, y1 - y0));
        }
        const QColor base = look.isTemplate ? ink : look.color;
        painter.save();
        // Antialiasing is turned off so the snapped edges stay sharp and adjoining squares meet
        // without blended seams.
        painter.setRenderHint(QPainter::Antialiasing, false);
        for (const auto& [alpha, path] : paths) {
            QColor c = base;
            // The opacity multiplies the base colour's own alpha, so an 0.8 cell over opaque ink
            // paints at 80 percent.
            c.setAlphaF(float(base.alphaF() * alpha));
            painter.fillPath(path, c);
        }
        painter.restore();
    };
    return part;
}

StatusImage makeCharacterImage(double pixel, std::optional<double> value, MenuBarCharacterTint tint, bool reacts,
                               bool blink, qreal devicePixelRatio, const QColor& templateColor)
{
    TrayAppearance appearance;
    appearance.devicePixelRatio = devicePixelRatio;
    appearance.labelColor = templateColor;
    // Panel darkness, which the utilisation colour needs, is inferred from templateColor. The same
    // colour is the ink for a template figure.
    return *composeParts(
        {makeCharacterPart(pixel, value, tint, reacts, blink, UsageColors::isDarkPanel(templateColor))}, 0, appearance);
}
