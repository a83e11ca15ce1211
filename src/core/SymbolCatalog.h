#pragma once

#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>
#include <QStringList>

/// One symbol name of the product mapped to a vendored icon.
struct SymbolEntry
{
    /// The symbol name the screens use, e.g. "gauge.with.needle".
    const char* name;
    /// The icon's file name without ".svg" in resources/icons/.
    const char* icon;
    /// Drawn filled with the tint (the ".fill" variants) instead of stroked only.
    bool filled;
};

/// The symbol names used by the screens, their icons, and the tinted rendering of those icons.
class SymbolCatalog
{
public:
    /// Every symbol name the product uses, in a stable order.
    static QStringList names();
    /// The entry of `name`; nullptr when the name is not known.
    static const SymbolEntry* find(const QString& name);
    /// The resource path of the icon of `name` (":/icons/…svg"); empty when the name is not known.
    static QString iconPath(const QString& name);
    /// The SVG source of `name` with its stroke (and fill for filled symbols) set to `color`; empty when the
    /// name is unknown or the icon cannot be read.
    static QByteArray tintedSvg(const QString& name, const QColor& color);
    /// The icon of `name` drawn in `color` at `size` pixels; a null image when the name is unknown.
    static QImage render(const QString& name, const QColor& color, const QSize& size);
};
