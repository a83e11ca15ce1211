#pragma once

#include <QPointer>
#include <QQuickImageProvider>

class MenuBarViewModel;

/// Serves `image://statuspreview/REVISION`: the wide tray image that the tray screen's settings draw now, and
/// `image://statuspreview/square/REVISION/SIZE`: the square icon at SIZE pixels (the revision only makes each
/// change a new source). Empty while the tray icon is off.
class StatusPreviewImageProvider : public QQuickImageProvider
{
public:
    explicit StatusPreviewImageProvider(MenuBarViewModel* model);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

private:
    QPointer<MenuBarViewModel> m_model;
};
