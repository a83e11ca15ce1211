#pragma once

#include <QImage>
#include <QObject>
#include <QString>
#include <QThreadPool>
#include <QUrl>

#include <functional>

class UserDefaults;

/// The user's display name and profile picture. The name lives in the settings under "ProfileStore.name";
/// the picture is a 256 × 256 PNG file readable by the user alone (by default `$XDG_DATA_HOME/Rizovo/avatar.png`).
/// Pictures are read, made and written off the main thread, in the order they were asked for: the stored one
/// appears once it is read, a new one once it is written.
class ProfileStore : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString displayName READ displayName NOTIFY nameChanged)
    Q_PROPERTY(bool hasAvatar READ hasAvatar NOTIFY avatarChanged)
    /// An `image://avatar/…` URL that changes with every new picture; empty without one.
    Q_PROPERTY(QUrl avatarSource READ avatarSource NOTIFY avatarChanged)

public:
    /// Side of the stored picture in pixels.
    static constexpr int kAvatarSide = 256;
    /// Largest decoded picture accepted, in megabytes: a hostile file cannot exhaust memory.
    static constexpr int kDecodeLimitMegabytes = 128;

    using Beep = std::function<void()>;

    /// `beep` is played for the failures the user should notice (unreadable picture, file not written).
    ProfileStore(UserDefaults& defaults, QString avatarPath, Beep beep, QObject* parent = nullptr);
    /// Waits for the picture jobs still queued.
    ~ProfileStore() override;

    /// `$XDG_DATA_HOME/Rizovo/avatar.png` (the generic data location).
    static QString defaultAvatarPath();
    /// The name trimmed of white space at both ends, or "User" when nothing remains.
    static QString displayNameFor(const QString& name);
    /// The centred square of `source` scaled to 256 × 256; null when `source` is empty.
    static QImage centredSquare(const QImage& source);

    QString name() const { return m_name; }
    /// Stores `name` as typed (no trimming); the file is written with the settings' next merged write.
    void setName(const QString& name);
    QString displayName() const { return displayNameFor(m_name); }

    QString avatarPath() const { return m_avatarPath; }
    QImage avatar() const { return m_avatar; }
    bool hasAvatar() const { return !m_avatar.isNull(); }
    QUrl avatarSource() const;

    /// Makes the picture from the image file at `file` (a local file URL or path), in the background: it
    /// appears (`avatarChanged`) once it is stored; an unreadable file or a failed write beeps.
    Q_INVOKABLE void setAvatar(const QUrl& file);
    /// Same, from a file path.
    void setAvatarFromPath(const QString& path);
    /// Forgets the picture at once and deletes its file (errors ignored) after any picture still being made.
    Q_INVOKABLE void removeAvatar();
    /// True while a picture is being read, made, written or deleted.
    bool isWorking() const { return m_pendingJobs > 0; }

Q_SIGNALS:
    void nameChanged();
    void avatarChanged();

private:
    /// What a picture job hands back to the main thread.
    struct PictureJob
    {
        enum class Failure { none, unreadable, notEncoded, notWritten };
        Failure failure = Failure::none;
        QImage picture;
    };

    void beep() const;
    /// Runs `work` on the picture thread, then `done` with its result on this object's thread.
    void runFileJob(std::function<PictureJob()> work, std::function<void(const PictureJob&)> done);

    UserDefaults& m_defaults;
    QString m_avatarPath;
    Beep m_beep;
    QString m_name;
    QImage m_avatar;
    int m_avatarRevision = 0;
    /// Counts the requests that change the picture; a job's result applies only while it is the latest.
    int m_generation = 0;
    int m_pendingJobs = 0;
    /// One thread, so jobs run in order. Last: it is destroyed (and waited for) before the rest.
    QThreadPool m_files;
};
