#include "screens/StatusPreviewImageProvider.h"

#include "screens/MenuBarViewModel.h"

StatusPreviewImageProvider::StatusPreviewImageProvider(MenuBarViewModel* model)
    : QQuickImageProvider(QQuickImageProvider::Image), m_model(model)
{
}

QImage StatusPreviewImageProvider::requestImage(const QString& id, QSize* size, const QSize&)
{
    // "square/REVISION/SIZE": the square icon at SIZE pixels. Otherwise the wide image, which keeps its own
    // device pixel ratio; the view sizes it in points.
    QImage image;
    if (m_model) {
        const QStringList parts = id.split(QLatin1Char('/'));
        if (parts.size() == 3 && parts.first() == QLatin1String("square"))
            image = m_model->squarePreviewImage(parts.last().toInt());
        else
            image = m_model->previewImage();
    }
    if (size)
        *size = image.size();
    return image;
}
