#include "screens/ProfileStore.h"

#include "core/UserDefaults.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QPainter>
#include <QSaveFile>
#include <QStandardPaths>

namespace {
const QString kNameKey = QStringLiteral("ProfileStore.name");
const QString kDefaultName = QStringLiteral("User");

// Reads an image with the decoder's allocation capped; null on any failure.
QImage readLimited(const QString& path)
{
    QImageReader reader(path);
    reader.setAllocationLimit(ProfileStore::kDecodeLimitMegabytes);
    reader.setAutoTransform(true);
    return reader.read();
}
} // namespace

ProfileStore::ProfileStore(UserDefaults& defaults, QString avatarPath, Beep beep, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_avatarPath(std::move(avatarPath)), m_beep(std::move(beep))
{
    m_name = m_defaults.hasObject(kNameKey) ? m_defaults.stringValue(kNameKey) : kDefaultName;
    if (QFileInfo::exists(m_avatarPath))
        m_avatar = readLimited(m_avatarPath);
    if (!m_avatar.isNull())
        ++m_avatarRevision;
}

QString ProfileStore::defaultAvatarPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/Rizovo/avatar.png");
}

QString ProfileStore::displayNameFor(const QString& name)
{
    const QString trimmed = name.trimmed();
    return trimmed.isEmpty() ? kDefaultName : trimmed;
}

QImage ProfileStore::centredSquare(const QImage& source)
{
    if (source.isNull() || source.width() <= 0 || source.height() <= 0)
        return {};
    const int side = std::min(source.width(), source.height());
    const QRectF square((source.width() - side) * 0.5, (source.height() - side) * 0.5, side, side);
    QImage result(kAvatarSide, kAvatarSide, QImage::Format_ARGB32_Premultiplied);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, kAvatarSide, kAvatarSide), source, square);
    painter.end();
    return result;
}

void ProfileStore::setName(const QString& name)
{
    const bool changed = name != m_name;
    m_name = name;
    m_defaults.setValue(kNameKey, name);
    if (changed)
        Q_EMIT nameChanged();
}

QUrl ProfileStore::avatarSource() const
{
    if (m_avatar.isNull())
        return {};
    return QUrl(QStringLiteral("image://avatar/%1").arg(m_avatarRevision));
}

void ProfileStore::setAvatar(const QUrl& file)
{
    if (!file.isLocalFile() && !file.isRelative()) {
        beep();
        return;
    }
    setAvatarFromPath(file.isLocalFile() ? file.toLocalFile() : file.path());
}

void ProfileStore::setAvatarFromPath(const QString& path)
{
    const QImage source = readLimited(path);
    if (source.isNull() || source.width() <= 0 || source.height() <= 0) {
        beep();
        return;
    }
    const QImage square = centredSquare(source);
    QByteArray png;
    QBuffer buffer(&png);
    if (square.isNull() || !buffer.open(QIODevice::WriteOnly) || !square.save(&buffer, "PNG") || png.isEmpty())
        return; // encoding failed: silent, picture unchanged

    if (!QDir().mkpath(QFileInfo(m_avatarPath).absolutePath())) {
        beep();
        return;
    }
    // Written through a temporary file so a failed write never leaves a truncated picture behind. The temporary
    // file is made the user's alone before anything is in it; the rename keeps that mode, whatever the umask or
    // the mode of the picture it replaces.
    QSaveFile out(m_avatarPath);
    if (!out.open(QIODevice::WriteOnly) || !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
        out.write(png) != png.size() || !out.commit()) {
        beep();
        return;
    }
    QImage stored;
    if (!stored.loadFromData(png, "PNG"))
        return;
    m_avatar = stored;
    ++m_avatarRevision;
    Q_EMIT avatarChanged();
}

void ProfileStore::removeAvatar()
{
    QFile::remove(m_avatarPath);
    const bool had = !m_avatar.isNull();
    m_avatar = QImage();
    if (had)
        Q_EMIT avatarChanged();
}

void ProfileStore::beep() const
{
    if (m_beep)
        m_beep();
}
