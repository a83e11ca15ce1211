/*
 * Resolves desktopicon ids to pixmaps. The part before the first slash picks an application icon
 * or a file icon, and the rest is percent-decoded. When no icon comes back, a grey symbol from the
 * symbol catalogue is drawn, with a transparent square as the last resort.
 */
#include "screens/DesktopIconProvider.h"

#include "core/SymbolCatalog.h"
#include "platform/ApplicationCatalog.h"
#include "platform/Desktop.h"

#include <QFileInfo>
#include <QIcon>
#include <QUrl>

DesktopIconProvider::DesktopIconProvider(const Desktop& desktop, const ApplicationCatalog& applications)
    : QQuickImageProvider(QQuickImageProvider::Pixmap), m_desktop(desktop), m_applications(applications)
{
}

QPixmap DesktopIconProvider::requestPixmap(const QString& id, QSize* size, const QSize& requestedSize)
{
    const QSize wanted = requestedSize.isValid() ? requestedSize : QSize(32, 32);
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString kind = id.left(slash);
    // An id without a slash makes kind the whole id and leaves value empty, so such an id gets no
    // icon and draws the app symbol.
    const QString value = slash < 0 ? QString() : QUrl::fromPercentEncoding(id.mid(slash + 1).toLatin1());

    QIcon icon;
    QString fallback = QStringLiteral("app");
    if (kind == QLatin1String("app")) {
        icon = m_applications.icon(value);
    } else if (kind == QLatin1String("file") && !value.isEmpty()) {
        icon = m_desktop.iconForFile(value);
        // A .desktop file keeps the app symbol as its fallback; any other path falls back to a
        // folder or text symbol depending on whether it is a directory.
        if (!value.endsWith(QStringLiteral(".desktop")))
            fallback = QFileInfo(value).isDir() ? QStringLiteral("folder") : QStringLiteral("text.append");
    }
    QPixmap pixmap = icon.isNull() ? QPixmap() : icon.pixmap(wanted);
    if (pixmap.isNull())
        pixmap = QPixmap::fromImage(SymbolCatalog::render(fallback, QColor(128, 128, 128), wanted));
    if (pixmap.isNull()) {
        pixmap = QPixmap(wanted);
        pixmap.fill(Qt::transparent);
    }
    if (size)
        *size = pixmap.size();
    return pixmap;
}
