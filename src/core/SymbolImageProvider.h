#pragma once

#include <QQuickImageProvider>

/// Serves `image://symbol/NAME?color=COLOR`: the icon of a symbol name tinted with COLOR (any form QColor
/// reads; "#" percent-encoded), at the requested size (24 × 24 when none is asked). Unknown names give an
/// empty transparent image, so a missing icon never breaks a screen.
class SymbolImageProvider : public QQuickImageProvider
{
public:
    SymbolImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    /// Splits an id into the symbol name and the colour (black when absent or unreadable).
    static std::pair<QString, QColor> parseId(const QString& id);
};
