#include "screens/StatusPreviewImageProvider.h"

#include "screens/MenuBarViewModel.h"

StatusPreviewImageProvider::StatusPreviewImageProvider(MenuBarViewModel* model)
    : QQuickImageProvider(QQuickImageProvider::Image), m_model(model)
{
}

QImage StatusPreviewImageProvider::requestImage(const QString&, QSize* size, const QSize&)
{
    // The image keeps its own device pixel ratio; the view sizes it in points.
    const QImage image = m_model ? m_model->previewImage() : QImage();
    if (size)
        *size = image.size();
    return image;
}
