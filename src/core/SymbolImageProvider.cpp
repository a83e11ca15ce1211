/*
 * Resolves QML image requests whose id names a symbol and optionally a tint. parseId splits the id
 * into a name and a colour. requestImage picks a size, has SymbolCatalog render the symbol, and
 * puts a transparent image of that size in place of a null result.
 */
#include "core/SymbolImageProvider.h"

#include "core/SymbolCatalog.h"

#include <QUrl>
#include <QUrlQuery>

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

std::pair<QString, QColor> SymbolImageProvider::parseId(const QString& id)
{
    const qsizetype question = id.indexOf(QLatin1Char('?'));
    // Only the part before the first '?' is the name, percent-decoded from its UTF-8 bytes.
    const QString name = QUrl::fromPercentEncoding((question < 0 ? id : id.left(question)).toUtf8());
    QColor color(Qt::black);
    if (question >= 0) {
        const QUrlQuery query(id.mid(question + 1));
        QString text = query.queryItemValue(QStringLiteral("color"), QUrl::FullyDecoded);
        // A bare hex value gains its '#': "ff0000" becomes "#ff0000", while "red" stays as it is
        // because "#red" is no valid colour name.
        if (!text.isEmpty() && !text.startsWith(QLatin1Char('#')) && QColor::isValidColorName(QLatin1Char('#') + text))
            text.prepend(QLatin1Char('#'));
        const QColor parsed = QColor::fromString(text);
        if (parsed.isValid())
            color = parsed;
    }
    return {name, color};
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    const auto [name, color] = parseId(id);
    // Each side that is missing or not positive falls back to 24 on its own, so a request of 0 ×
    // 48 gives 24 × 48.
    QSize target(requestedSize.width() > 0 ? requestedSize.width() : 24,
                 requestedSize.height() > 0 ? requestedSize.height() : 24);
    // A hostile or mistaken size must not allocate a huge image.
    target = target.boundedTo(QSize(1024, 1024));
    QImage image = SymbolCatalog::render(name, color, target);
    if (image.isNull()) {
        image = QImage(target, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}
