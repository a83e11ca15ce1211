#include "core/SymbolCatalog.h"

#include <QFile>
#include <QPainter>
#include <QSvgRenderer>

#include <array>

namespace {

// Lucide has no filled variants; a ".fill" symbol whose inner mark would vanish under a fill (the check or
// cross in a circle) stays stroked.
constexpr std::array<SymbolEntry, 63> kSymbols{{
    // Sidebar tabs.
    {"hand.tap", "pointer", false},
    {"command", "command", false},
    {"link", "link", false},
    {"star", "star", false},
    {"keyboard", "keyboard", false},
    {"antenna.radiowaves.left.and.right", "radio", false},
    {"menubar.rectangle", "panel-top", false},
    {"gearshape", "settings", false},
    // Bindings and system actions.
    {"text.cursor", "text-cursor", false},
    {"safari", "compass", false},
    {"app", "app-window", false},
    {"folder", "folder", false},
    {"wand.and.stars", "wand-sparkles", false},
    {"moon", "moon", false},
    {"bell", "bell", false},
    {"rectangle.on.rectangle", "copy", false},
    {"display", "monitor", false},
    {"powersleep", "monitor-off", false},
    {"lock", "lock", false},
    {"tv", "tv", false},
    {"speaker.slash", "volume-x", false},
    {"speaker.wave.3", "volume-2", false},
    {"speaker.wave.1", "volume-1", false},
    {"camera.viewfinder", "scan", false},
    // Assistant deck actions.
    {"gauge.with.needle", "gauge", false},
    {"chart.bar", "chart-column", false},
    {"waveform.path.ecg", "activity", false},
    {"plus.bubble", "message-square-plus", false},
    {"arrow.clockwise", "rotate-cw", false},
    {"clock", "clock", false},
    {"shippingbox", "package", false},
    {"paintpalette", "palette", false},
    {"terminal", "terminal", false},
    {"arrow.uturn.forward", "redo-2", false},
    {"folder.badge.plus", "folder-plus", false},
    {"globe", "globe", false},
    {"gearshape.2", "cog", false},
    {"questionmark.bubble", "message-circle-question", false},
    {"text.append", "text-align-start", false},
    {"character.bubble", "languages", false},
    {"curlybraces", "braces", false},
    {"pencil.and.outline", "pencil-line", false},
    {"hammer", "hammer", false},
    {"book", "book", false},
    // Menu bar, popover and panel.
    {"star.fill", "star", true},
    {"moon.fill", "moon", true},
    {"macwindow", "app-window-mac", false},
    {"power", "power", false},
    {"dock.rectangle", "panel-bottom", false},
    {"moon.zzz", "moon-star", false},
    {"face.smiling", "smile", false},
    {"eye", "eye", false},
    {"exclamationmark.triangle", "triangle-alert", false},
    // Screens and shared components.
    {"person.fill", "user", true},
    {"play", "play", false},
    {"plus", "plus", false},
    {"pencil", "pencil", false},
    {"bolt", "zap", false},
    {"hand.raised", "hand", false},
    {"arrow.counterclockwise", "rotate-ccw", false},
    {"checkmark.circle.fill", "circle-check", false},
    {"circle", "circle", false},
    {"xmark.circle.fill", "circle-x", false},
}};

} // namespace

QStringList SymbolCatalog::names()
{
    QStringList result;
    result.reserve(int(kSymbols.size()));
    for (const SymbolEntry& entry : kSymbols)
        result << QString::fromLatin1(entry.name);
    return result;
}

const SymbolEntry* SymbolCatalog::find(const QString& name)
{
    for (const SymbolEntry& entry : kSymbols) {
        if (name == QLatin1String(entry.name))
            return &entry;
    }
    return nullptr;
}

QString SymbolCatalog::iconPath(const QString& name)
{
    const SymbolEntry* entry = find(name);
    if (!entry)
        return {};
    return QStringLiteral(":/icons/%1.svg").arg(QLatin1String(entry->icon));
}

QByteArray SymbolCatalog::tintedSvg(const QString& name, const QColor& color)
{
    const SymbolEntry* entry = find(name);
    if (!entry)
        return {};
    QFile file(iconPath(name));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray svg = file.readAll();
    // The icons draw with "currentColor"; the SVG renderer has no CSS colour context, so write the colour in.
    const QByteArray rgb = color.name(QColor::HexRgb).toLatin1();
    svg.replace("currentColor", rgb);
    if (color.alphaF() < 1.0) {
        const QByteArray opacity = QByteArray::number(color.alphaF(), 'f', 3);
        svg.replace("<svg", "<svg opacity=\"" + opacity + "\"");
    }
    if (entry->filled)
        svg.replace("fill=\"none\"", "fill=\"" + rgb + "\"");
    return svg;
}

QImage SymbolCatalog::render(const QString& name, const QColor& color, const QSize& size)
{
    const QByteArray svg = tintedSvg(name, color);
    if (svg.isEmpty() || size.isEmpty())
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)));
    }
    // An image keeps the paint engine it was drawn with, rasterizer buffers of tens of kilobytes, for as long
    // as it lives; a screen shows dozens of icons, so the caller gets a copy without one.
    return image.copy();
}
