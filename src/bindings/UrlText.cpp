#include "bindings/UrlText.h"

#include "platform/Desktop.h"

#include <QUrl>

namespace UrlText {

std::optional<QString> urlForText(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    if (!trimmed.contains(QStringLiteral("://")))
        return QStringLiteral("https://") + trimmed;
    return trimmed;
}

bool openUrlText(Desktop& desktop, const QString& text)
{
    const QUrl url(text, QUrl::TolerantMode);
    // Only absolute URLs are handed on: a relative one names nothing a handler could open.
    if (!url.isValid() || url.scheme().isEmpty())
        return false;
    return desktop.openUrl(url);
}

} // namespace UrlText
