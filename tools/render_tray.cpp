// Writes the tray image for a set of settings and usage values to PNG files, plus contact sheets for review by
// eye: tray-sheet.png, the wide form of every case on a dark and a light panel and on a black and a light grey
// one of unknown colour; square-sheet.png, the square
// icons of every style at 16, 22, 24 and 32 px on black and light grey bars (panel colour unknown: the halo)
// and on a dark and a light panel whose colour is known; square-sheet-zoom-N.png, the same enlarged 4 times
// without smoothing, ten rows to a file.
//
//   rizovo-render-tray OUTPUT_DIR [--ratio R] [--zoom N]
//
// --zoom also writes tray-sheet-zoom.png, the first rows of the wide sheet enlarged N times without smoothing.

#include "core/SymbolCatalog.h"
#include "menubar/MenuBarSettings.h"
#include "menubar/PixelCharacter.h"
#include "menubar/SquareStatusIcon.h"
#include "menubar/StatusImage.h"
#include "screens/UiFont.h"
#include "usage/UsageColors.h"

#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>

namespace {

// One row of a sheet. `name` labels the row and, on the wide sheet, names the PNG written for it.
// `value` and `blink` go straight into makeTrayImage or makeSquareIcon; the cases named "loading"
// leave `value` empty.
struct Case
{
    QString name;
    std::optional<double> value;
    // Applied to a freshly constructed MenuBarSettings for each row, so a case only sets what
    // differs from the defaults and no setting leaks from one row into the next.
    std::function<void(MenuBarSettings&)> adjust;
    bool blink = false;
};

// List order is row order on tray-sheet.png: 4 single cases, 6 shapes × (3 values + 1 mono) = 24,
// the keyboard icon, and 4 tints × 3 values × 2 blink states = 24, making 53 rows.
QList<Case> cases()
{
    using S = MenuBarSettings;
    QList<Case> list;
    list << Case{"default-glyph", std::nullopt, [](S&) {}};
    list << Case{"usage-only-loading", std::nullopt, [](S& s) { s.style = MenuBarStyle::usageOnly; }};
    list << Case{"usage-only-percent-42", 42, [](S& s) { s.style = MenuBarStyle::usageOnly; }};
    list << Case{"icon-both-capsule-72.9", 72.9, [](S& s) {
                     s.style = MenuBarStyle::iconAndUsage;
                     s.format = MenuBarUsageFormat::both;
                     s.gaugeTintIsUtilization = true;
                 }};
    const QList<std::pair<QString, MenuBarGaugeShape>> shapes = {
        {"capsule", MenuBarGaugeShape::capsule}, {"bar", MenuBarGaugeShape::bar},
        {"blocks", MenuBarGaugeShape::blocks},   {"steps", MenuBarGaugeShape::steps},
        {"ring", MenuBarGaugeShape::ring},       {"battery", MenuBarGaugeShape::battery}};
    for (const auto& [name, shape] : shapes) {
        for (double value : {30.0, 65.0, 90.0}) {
            // QString::arg on a double drops the trailing ".0", so this gives names such as
            // "gauge-ring-65". Names must stay distinct because each one becomes a file name, and
            // a repeated name would overwrite the earlier file.
            list << Case{QStringLiteral("gauge-%1-%2").arg(name).arg(value), value, [shape](S& s) {
                             s.style = MenuBarStyle::iconAndUsage;
                             s.format = MenuBarUsageFormat::both;
                             s.gaugeShape = shape;
                             s.gaugeTintIsUtilization = true;
                         }};
        }
        list << Case{QStringLiteral("gauge-%1-mono-50").arg(name), 50.0, [shape](S& s) {
                         s.style = MenuBarStyle::usageOnly;
                         s.format = MenuBarUsageFormat::gauge;
                         s.gaugeShape = shape;
                     }};
    }
    list << Case{"icon-keyboard", std::nullopt, [](S& s) { s.iconKind = MenuBarIconKind::keyboard; }};
    const QList<std::pair<QString, MenuBarCharacterTint>> tints = {{"original", MenuBarCharacterTint::original},
                                                                   {"white", MenuBarCharacterTint::white},
                                                                   {"mono", MenuBarCharacterTint::monochrome},
                                                                   {"usage", MenuBarCharacterTint::utilization}};
    for (const auto& [name, tint] : tints) {
        for (double value : {30.0, 70.0, 95.0}) {
            for (bool blink : {false, true}) {
                // An empty third argument leaves no suffix, so the names come out as
                // "character-usage-95" and "character-usage-95-blink".
                list << Case{QStringLiteral("character-%1-%2%3").arg(name).arg(value).arg(blink ? "-blink" : ""), value,
                             [tint](S& s) {
                                 s.style = MenuBarStyle::character;
                                 s.characterTint = tint;
                             },
                             blink};
            }
        }
    }
    return list;
}

// Rows of square-sheet.png: 3 + 3 + 6 + 1 + 6 + 1 + 1 + 9 + 1 = 31. The zoom files follow this
// order, and their crops hold no labels.
QList<Case> squareCases()
{
    using S = MenuBarSettings;
    QList<Case> list;
    list << Case{"icon", std::nullopt, [](S&) {}};
    list << Case{"icon-keyboard", std::nullopt, [](S& s) { s.iconKind = MenuBarIconKind::keyboard; }};
    list << Case{"icon-usage-loading", std::nullopt, [](S& s) { s.style = MenuBarStyle::iconAndUsage; }};
    for (double value : {72.9, 100.0, 7.0}) {
        list << Case{QStringLiteral("usage-only-percent-%1").arg(value), value,
                     [](S& s) { s.style = MenuBarStyle::usageOnly; }};
    }
    const QList<std::pair<QString, MenuBarGaugeShape>> shapes = {
        {"capsule", MenuBarGaugeShape::capsule}, {"bar", MenuBarGaugeShape::bar},
        {"blocks", MenuBarGaugeShape::blocks},   {"steps", MenuBarGaugeShape::steps},
        {"ring", MenuBarGaugeShape::ring},       {"battery", MenuBarGaugeShape::battery}};
    for (const auto& [name, shape] : shapes) {
        list << Case{QStringLiteral("icon-usage-both-%1-72.9").arg(name), 72.9, [shape](S& s) {
                         s.style = MenuBarStyle::iconAndUsage;
                         s.format = MenuBarUsageFormat::both;
                         s.gaugeShape = shape;
                         s.gaugeTintIsUtilization = true;
                     }};
    }
    list << Case{"icon-usage-both-ring-100-mono", 100.0, [](S& s) {
                     s.style = MenuBarStyle::iconAndUsage;
                     s.format = MenuBarUsageFormat::both;
                     s.gaugeShape = MenuBarGaugeShape::ring;
                 }};
    for (const auto& [name, shape] : shapes) {
        list << Case{QStringLiteral("usage-only-gauge-%1-72.9").arg(name), 72.9, [shape](S& s) {
                         s.style = MenuBarStyle::usageOnly;
                         s.format = MenuBarUsageFormat::gauge;
                         s.gaugeShape = shape;
                         s.gaugeTintIsUtilization = true;
                     }};
    }
    // Leaves gaugeShape and gaugeTintIsUtilization at their defaults, unlike the case that
    // follows.
    list << Case{"icon-usage-gauge-capsule-40-mono", 40.0, [](S& s) {
                     s.style = MenuBarStyle::iconAndUsage;
                     s.format = MenuBarUsageFormat::gauge;
                 }};
    list << Case{"icon-usage-gauge-ring-90", 90.0, [](S& s) {
                     s.style = MenuBarStyle::iconAndUsage;
                     s.format = MenuBarUsageFormat::gauge;
                     s.gaugeShape = MenuBarGaugeShape::ring;
                     s.gaugeTintIsUtilization = true;
                 }};
    const QList<std::pair<QString, MenuBarCharacterTint>> tints = {{"original", MenuBarCharacterTint::original},
                                                                   {"mono", MenuBarCharacterTint::monochrome},
                                                                   {"usage", MenuBarCharacterTint::utilization}};
    for (const auto& [name, tint] : tints) {
        for (double value : {30.0, 70.0, 95.0}) {
            list << Case{QStringLiteral("character-%1-%2").arg(name).arg(value), value, [tint](S& s) {
                             s.style = MenuBarStyle::character;
                             s.characterTint = tint;
                         }};
        }
    }
    list << Case{"character-blink", 70.0, [](S& s) { s.style = MenuBarStyle::character; }, true};
    return list;
}

// The square icons of every case at 16, 22, 24 and 32 px: on a black and a light grey bar drawn for a panel of
// unknown colour, and on a dark and a light panel of known colour.
void writeSquareSheet(const QString& dir, const QFont& labelFont)
{
    // An empty `text` stands for a panel of unknown colour. It is drawn with a white label colour
    // and `panelKnown` false, while `background` only fills the cell behind the icon.
    struct Panel
    {
        QColor background;
        std::optional<QColor> text;
    };
    const QList<Panel> panels = {{QColor(0, 0, 0), std::nullopt},
                                 {QColor(0xd0, 0xd0, 0xd0), std::nullopt},
                                 {UsageColors::panelBackground(true), QColor(Qt::white)},
                                 {QColor(0xef, 0xf0, 0xf1), QColor(Qt::black)}};
    const QList<int> sizes = {16, 22, 24, 32};
    const QList<Case> all = squareCases();
    const int labelWidth = 230;
    const int cell = 38;
    const int rowHeight = 38;
    // 38 × 4 + 8 = 160 px per panel, so the sheet is 230 + 160 × 4 = 870 px wide and 38 × (31 + 1)
    // = 1216 px tall. Row 0 holds the headings.
    const int panelWidth = cell * int(sizes.size()) + 8;
    QImage sheet(labelWidth + panelWidth * int(panels.size()), rowHeight * (int(all.size()) + 1), QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    painter.setFont(labelFont);
    for (int p = 0; p < panels.size(); ++p) {
        // Light text means a dark panel: white has lightness 255 (above 128), so it reads "known
        // dark", and black reads "known light". An unknown panel is named by its colour, for
        // example "unknown on #000000".
        const QString heading = panels[p].text ? (panels[p].text->lightness() > 128 ? "known dark" : "known light")
                                               : QStringLiteral("unknown on %1").arg(panels[p].background.name());
        painter.setPen(Qt::black);
        painter.drawText(QRect(labelWidth + p * panelWidth, 0, panelWidth, rowHeight), Qt::AlignCenter, heading);
    }
    for (int row = 0; row < all.size(); ++row) {
        const Case& c = all[row];
        MenuBarSettings settings;
        c.adjust(settings);
        const int y = (row + 1) * rowHeight;
        painter.setPen(Qt::black);
        painter.drawText(QRect(4, y, labelWidth, rowHeight), Qt::AlignVCenter, c.name);
        for (int p = 0; p < panels.size(); ++p) {
            const int x0 = labelWidth + p * panelWidth;
            // Stops 8 px short of the panel width, which leaves a white gap between neighbouring
            // panels.
            painter.fillRect(QRect(x0, y, panelWidth - 8, rowHeight), panels[p].background);
            TrayAppearance appearance;
            // At ratio 1 the icon's pixel size equals the entry in `sizes`, so each icon fits its
            // 38 px cell.
            appearance.devicePixelRatio = 1;
            appearance.labelColor = panels[p].text.value_or(QColor(Qt::white));
            appearance.panelKnown = panels[p].text.has_value();
            // Symbols are always requested in black, at whatever pixel size the caller asks for.
            appearance.symbolImage = [](const QString& name, const QSize& pixels) {
                return SymbolCatalog::render(name, Qt::black, pixels);
            };
            for (int i = 0; i < sizes.size(); ++i) {
                const QImage icon = makeSquareIcon(settings, c.value, c.blink, appearance, sizes[i]);
                // Centres each icon in its cell. A 16 px icon sits (38 − 16) / 2 = 11 px in from
                // the left and top; a 32 px icon sits 3 px in.
                painter.drawImage(x0 + i * cell + (cell - sizes[i]) / 2, y + (rowHeight - sizes[i]) / 2, icon);
            }
        }
    }
    painter.end();
    sheet.save(QDir(dir).filePath(QStringLiteral("square-sheet.png")));
    // Enlarged four times without smoothing, ten rows to a file so each stays easy to look at.
    const QImage zoomed = sheet.scaled(sheet.size() * 4, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // `first` starts at 1 to skip the heading row. With 31 rows the parts begin at rows 1, 11, 21
    // and 31, so there are 4 files and the last holds a single row.
    for (int first = 1, part = 1; first <= int(all.size()); first += 10, ++part) {
        const int rows = std::min(10, int(all.size()) - first + 1);
        // The crop leaves out the label column: x = 230 × 4 = 920 and width = (870 − 230) × 4 =
        // 2560. Rows are therefore told apart only by their order in squareCases.
        zoomed.copy(labelWidth * 4, first * rowHeight * 4, (sheet.width() - labelWidth) * 4, rows * rowHeight * 4)
            .save(QDir(dir).filePath(QStringLiteral("square-sheet-zoom-%1.png").arg(part)));
    }
}

} // namespace

int main(int argc, char** argv)
{
    // Only a default, so a platform set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The application's face, so digits look as the running application draws them.
    UiFont::apply();
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: rizovo-render-tray OUTPUT_DIR [--ratio R] [--zoom N]\n");
        return 2;
    }
    const QString dir = args.at(1);
    qreal ratio = 2;
    // Searching from index 1 avoids matching the program name. A trailing "--ratio" with no value
    // keeps 2, and text that is not a number parses as 0.
    const int ratioAt = args.indexOf(QStringLiteral("--ratio"));
    if (ratioAt > 0 && ratioAt + 1 < args.size())
        ratio = args.at(ratioAt + 1).toDouble();
    // Written as a negated comparison so that NaN is rejected as well as zero and negative values.
    if (!(ratio > 0)) {
        std::fprintf(stderr, "--ratio needs a positive number\n");
        return 2;
    }
    QDir().mkpath(dir);

    // Panels: a dark one with light text and a light one with dark text, in the backgrounds the utilisation
    // colours are kept readable on; then a black and a light grey one of unknown colour (the halo).
    const QList<std::pair<QColor, std::optional<QColor>>> panels = {
        {UsageColors::panelBackground(true), QColor(Qt::white)},
        {UsageColors::panelBackground(false), QColor(Qt::black)},
        {QColor(0, 0, 0), std::nullopt},
        {QColor(0xd0, 0xd0, 0xd0), std::nullopt}};
    const QList<Case> all = cases();
    // At the default ratio of 2: rows of 56 px, a 380 px label column and 220 px cells, so the
    // sheet is 380 + 220 × 4 = 1260 px wide and 53 × 56 = 2968 px tall.
    const int rowHeight = int(28 * ratio);
    const int labelWidth = int(190 * ratio);
    const int cellWidth = int(110 * ratio);
    QImage sheet(labelWidth + cellWidth * int(panels.size()), rowHeight * int(all.size()), QImage::Format_ARGB32);
    sheet.fill(Qt::white);
    QPainter painter(&sheet);
    QFont labelFont = app.font();
    labelFont.setPixelSize(int(11 * ratio));
    painter.setFont(labelFont);

    int row = 0;
    int written = 0;
    for (const Case& c : all) {
        MenuBarSettings settings;
        c.adjust(settings);
        const int y = row * rowHeight;
        painter.setPen(Qt::black);
        painter.drawText(QRect(int(4 * ratio), y, labelWidth, rowHeight), Qt::AlignVCenter, c.name);
        for (int p = 0; p < panels.size(); ++p) {
            TrayAppearance appearance;
            appearance.devicePixelRatio = ratio;
            // Known panels pass their own text colour; unknown ones get white with `panelKnown`
            // false, matching the square sheet.
            appearance.labelColor = panels[p].second.value_or(QColor(Qt::white));
            appearance.panelKnown = panels[p].second.has_value();
            const auto image = makeTrayImage(settings, c.value, c.blink, appearance);
            const QRect cell(labelWidth + p * cellWidth, y, cellWidth, rowHeight);
            painter.fillRect(cell, panels[p].first);
            // When makeTrayImage gives nothing, the cell keeps only its background and no PNG is
            // written for that panel.
            if (!image)
                continue;
            QImage bitmap = image->image;
            bitmap.setDevicePixelRatio(1); // drawn at device size on the sheet
            // Inset by 6 × ratio (12 px at ratio 2) and centred vertically on the bitmap's own
            // height.
            painter.drawImage(cell.left() + int(6 * ratio), y + (rowHeight - bitmap.height()) / 2, bitmap);
            // Only the first panel, the known dark one, gives the per-case PNG. `written` counts
            // only the saves that succeed.
            if (p == 0 && image->image.save(QDir(dir).filePath(c.name + QStringLiteral(".png"))))
                ++written;
        }
        ++row;
    }
    painter.end();
    sheet.save(QDir(dir).filePath(QStringLiteral("tray-sheet.png")));
    const int zoomAt = args.indexOf(QStringLiteral("--zoom"));
    // The zoom is accepted only when it parses as an integer above 1. "--zoom 1", a missing value
    // or text that is not a number skip the zoomed sheet.
    if (zoomAt > 0 && zoomAt + 1 < args.size() && args.at(zoomAt + 1).toInt() > 1) {
        const int zoom = args.at(zoomAt + 1).toInt();
        const QImage top =
            sheet.copy(labelWidth, 0, cellWidth * int(panels.size()), std::min(sheet.height(), 1200 / zoom));
        top.scaled(top.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(QDir(dir).filePath(QStringLiteral("tray-sheet-zoom.png")));
    }
    QFont squareLabelFont = app.font();
    // A fixed 12 px, because the square sheet is always drawn at ratio 1 whatever --ratio says.
    squareLabelFont.setPixelSize(12);
    writeSquareSheet(dir, squareLabelFont);
    // The count covers only the per-case PNGs, not the sheets or the zoom files.
    std::printf("%d images, tray-sheet.png and square-sheet.png written to %s\n", written, qPrintable(dir));
    return 0;
}
