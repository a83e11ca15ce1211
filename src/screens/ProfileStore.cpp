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
    // Files are read and written on a thread of their own, one job after the other: a picture may be large and
    // its folder slow, and neither may hold up the window.
    m_files.setMaxThreadCount(1);
    const int generation = m_generation;
    runFileJob(
        [path = m_avatarPath] {
            PictureJob job;
            if (QFileInfo::exists(path))
                job.picture = readLimited(path);
            return job;
        },
        [this, generation](const PictureJob& job) {
            if (generation != m_generation || job.picture.isNull())
                return;
            m_avatar = job.picture;
            ++m_avatarRevision;
            Q_EMIT avatarChanged();
        });
}

ProfileStore::~ProfileStore()
{
    // Jobs still queued or running finish first: a picture being written is never left half done.
    m_files.waitForDone();
}

void ProfileStore::runFileJob(std::function<PictureJob()> work, std::function<void(const PictureJob&)> done)
{
    ++m_pendingJobs;
    m_files.start([this, work = std::move(work), done = std::move(done)] {
        PictureJob job = work();
        QMetaObject::invokeMethod(
            this,
            [this, done, job = std::move(job)] {
                --m_pendingJobs;
                done(job);
            },
            Qt::QueuedConnection);
    });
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
    // Typed key by key: stored at once, written to the file with the next merged write.
    m_defaults.setValueSoon(kNameKey, name);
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
    const int generation = ++m_generation;
    runFileJob(
        [source = path, target = m_avatarPath] {
            PictureJob job;
            const QImage picture = readLimited(source);
            if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0) {
                job.failure = PictureJob::Failure::unreadable;
                return job;
            }
            const QImage square = centredSquare(picture);
            QByteArray png;
            QBuffer buffer(&png);
            if (square.isNull() || !buffer.open(QIODevice::WriteOnly) || !square.save(&buffer, "PNG") ||
                png.isEmpty()) {
                job.failure = PictureJob::Failure::notEncoded;
                return job;
            }
            // Written through a temporary file so a failed write never leaves a truncated picture behind. The
            // temporary file is made the user's alone before anything is in it; the rename keeps that mode,
            // whatever the umask or the mode of the picture it replaces.
            QSaveFile out(target);
            if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !out.open(QIODevice::WriteOnly) ||
                !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner) || out.write(png) != png.size() ||
                !out.commit()) {
                job.failure = PictureJob::Failure::notWritten;
                return job;
            }
            job.picture.loadFromData(png, "PNG");
            return job;
        },
        [this, generation](const PictureJob& job) {
            if (job.failure == PictureJob::Failure::unreadable || job.failure == PictureJob::Failure::notWritten) {
                beep();
                return;
            }
            // Encoding failed (silent, picture unchanged), or a later picture or removal replaced this one.
            if (job.picture.isNull() || generation != m_generation)
                return;
            m_avatar = job.picture;
            ++m_avatarRevision;
            Q_EMIT avatarChanged();
        });
}

void ProfileStore::removeAvatar()
{
    ++m_generation;
    // Removed after any picture still being written, so that none comes back.
    runFileJob(
        [path = m_avatarPath] {
            QFile::remove(path);
            return PictureJob();
        },
        [](const PictureJob&) {});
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
