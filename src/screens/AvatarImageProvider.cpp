/*
 * Renders the profile picture for Qt Quick as a circle. requestImage picks a side length from the
 * requested width and asks the profile store for its picture. circular cuts that picture into a
 * circle, and a transparent square stands in when there is no picture or no store.
 */
#include "screens/AvatarImageProvider.h"

#include "screens/ProfileStore.h"

#include <QPainter>
#include <QPainterPath>

AvatarImageProvider::AvatarImageProvider(ProfileStore* profile)
    : QQuickImageProvider(QQuickImageProvider::Image), m_profile(profile)
{
}

QImage AvatarImageProvider::circular(const QImage& source, int side)
{
    if (source.isNull() || side <= 0)
        return {};
    QImage result(side, side, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    QPainterPath circle;
    circle.addEllipse(QRectF(0, 0, side, side));
    painter.setClipPath(circle);
    // The larger ratio makes the picture cover the whole circle and crops the longer side: a
    // 200×100 source at side 100 scales by 1.0, is drawn 200×100 at x −50, and loses 50 pixels on
    // each side.
    const qreal scale = qMax(qreal(side) / source.width(), qreal(side) / source.height());
    const QSizeF drawn(source.width() * scale, source.height() * scale);
    painter.drawImage(QRectF(QPointF((side - drawn.width()) / 2, (side - drawn.height()) / 2), drawn), source);
    return result;
}

QImage AvatarImageProvider::requestImage(const QString& id, QSize* size, const QSize& requestedSize)
{
    Q_UNUSED(id);
    // Without a requested width the side is 256, and any width is clamped to 1…1024, so a request
    // of 2000 gets 1024.
    const int side = qBound(1, requestedSize.width() > 0 ? requestedSize.width() : 256, 1024);
    QImage image = m_profile ? circular(m_profile->avatar(), side) : QImage();
    if (image.isNull()) {
        image = QImage(side, side, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
    }
    if (size)
        *size = image.size();
    return image;
}
