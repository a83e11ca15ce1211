#pragma once

#include <QQuickImageProvider>

class ApplicationCatalog;
class Desktop;

/// Serves `image://desktopicon/app/ICON` (an application's icon as its entry names it, from the icon theme)
/// and `image://desktopicon/file/PATH` (the desktop's icon for a file, folder or installed application), both
/// percent-encoded. A pixmap provider: Qt Quick calls it on the main thread only, which the icon theme needs,
/// and only for the rows on screen. Without an icon it draws a neutral symbol, so a row never shows a hole.
class DesktopIconProvider : public QQuickImageProvider
{
public:
    DesktopIconProvider(const Desktop& desktop, const ApplicationCatalog& applications);

    QPixmap requestPixmap(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    const Desktop& m_desktop;
    const ApplicationCatalog& m_applications;
};
