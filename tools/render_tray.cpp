// Writes the tray image for a set of settings and usage values to PNG files, plus one contact sheet that
// shows every case on a dark and a light panel, for review by eye.
//
//   rizovo-render-tray OUTPUT_DIR [--ratio R] [--zoom N]
//
// --zoom also writes tray-sheet-zoom.png, the first rows enlarged N times without smoothing.

#include "menubar/MenuBarSettings.h"
#include "menubar/PixelCharacter.h"
#include "menubar/StatusImage.h"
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

struct Case
{
    QString name;
    std::optional<double> value;
    std::function<void(MenuBarSettings&)> adjust;
    bool blink = false;
};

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

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: rizovo-render-tray OUTPUT_DIR [--ratio R] [--zoom N]\n");
        return 2;
    }
    const QString dir = args.at(1);
    qreal ratio = 2;
    const int ratioAt = args.indexOf(QStringLiteral("--ratio"));
    if (ratioAt > 0 && ratioAt + 1 < args.size())
        ratio = args.at(ratioAt + 1).toDouble();
    if (!(ratio > 0)) {
        std::fprintf(stderr, "--ratio needs a positive number\n");
        return 2;
    }
    QDir().mkpath(dir);

    // Panels: a dark one with light text and a light one with dark text, in the backgrounds the utilisation
    // colours are kept readable on.
    const QList<std::pair<QColor, QColor>> panels = {{UsageColors::panelBackground(true), Qt::white},
                                                     {UsageColors::panelBackground(false), Qt::black}};
    const QList<Case> all = cases();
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
            appearance.labelColor = panels[p].second;
            const auto image = makeTrayImage(settings, c.value, c.blink, appearance);
            const QRect cell(labelWidth + p * cellWidth, y, cellWidth, rowHeight);
            painter.fillRect(cell, panels[p].first);
            if (!image)
                continue;
            QImage bitmap = image->image;
            bitmap.setDevicePixelRatio(1); // drawn at device size on the sheet
            painter.drawImage(cell.left() + int(6 * ratio), y + (rowHeight - bitmap.height()) / 2, bitmap);
            if (p == 0 && image->image.save(QDir(dir).filePath(c.name + QStringLiteral(".png"))))
                ++written;
        }
        ++row;
    }
    painter.end();
    sheet.save(QDir(dir).filePath(QStringLiteral("tray-sheet.png")));
    const int zoomAt = args.indexOf(QStringLiteral("--zoom"));
    if (zoomAt > 0 && zoomAt + 1 < args.size() && args.at(zoomAt + 1).toInt() > 1) {
        const int zoom = args.at(zoomAt + 1).toInt();
        const QImage top =
            sheet.copy(labelWidth, 0, cellWidth * int(panels.size()), std::min(sheet.height(), 1200 / zoom));
        top.scaled(top.size() * zoom, Qt::IgnoreAspectRatio, Qt::FastTransformation)
            .save(QDir(dir).filePath(QStringLiteral("tray-sheet-zoom.png")));
    }
    std::printf("%d images and tray-sheet.png written to %s\n", written, qPrintable(dir));
    return 0;
}
