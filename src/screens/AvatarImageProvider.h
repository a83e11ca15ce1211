#pragma once

#include <QPointer>
#include <QQuickImageProvider>

class ProfileStore;

/// Serves `image://avatar/REVISION`: the profile picture filling a circle of the requested size (the
/// software renderer has no masks, so the circle is cut here). Empty when there is no picture.
class AvatarImageProvider : public QQuickImageProvider
{
public:
    explicit AvatarImageProvider(ProfileStore* profile);

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    /// `source` filling (aspect fill) a `side` × `side` circle on transparency.
    static QImage circular(const QImage& source, int side);

private:
    QPointer<ProfileStore> m_profile;
};
