/*
 * Tests a profile store that keeps a user name in the settings and an avatar picture in a file,
 * and that reports each failure through a beep callback which the fixture counts. Each test builds
 * a Fixture that owns a temporary folder and one settings object, then opens one or more stores
 * over them. A second store opened over the same settings and path stands for the next start, so
 * persistence is checked by reading back through it. Helpers draw framed test pictures and forge a
 * PNG whose header announces an enormous size, to drive the avatar import through its success and
 * failure paths.
 */
#include "TestSettings.h"
#include "screens/ProfileStore.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

namespace {

// A picture whose centred square is green and whose two margins are red and blue.
QImage framedPicture(int width, int height)
{
    // Worked example: 400×300 gives side 300, so columns 0–49 are red, 350–399 are blue and 50–349
    // are green. 300×400 does the same along the rows, and 50×50 has no margins at all, so it is
    // all green.
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::green);
    const int side = std::min(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // The margin test runs on x for landscape and on y for portrait. Integer halving puts
            // any odd extra pixel into the blue margin: for 401×300, x < 50 is red and x ≥ 350 is
            // blue, which makes the blue margin 51 columns wide.
            const bool before = width > height ? x < (width - side) / 2 : y < (height - side) / 2;
            const bool after = width > height ? x >= (width + side) / 2 : y >= (height + side) / 2;
            if (before)
                image.setPixel(x, y, qRgb(255, 0, 0));
            else if (after)
                image.setPixel(x, y, qRgb(0, 0, 255));
        }
    }
    return image;
}

// Computes the standard CRC-32 that PNG uses for chunk checksums, one bit at a time: reflected
// polynomial 0xEDB88320, a register starting at all ones, and a final inversion.
quint32 crc32(const QByteArray& data)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char byte : data) {
        crc ^= quint8(byte);
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// A valid PNG whose header claims width × height: decoding it would need gigabytes.
QByteArray hugePngHeader(quint32 width, quint32 height)
{
    // A real one-pixel PNG saved by Qt supplies a valid signature and chunk layout, so only the
    // size fields of IHDR need rewriting.
    QImage tiny(1, 1, QImage::Format_RGB32);
    tiny.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    tiny.save(&buffer, "PNG");
    // Signature (8) + length (4), then "IHDR" and its 13 data bytes, then its CRC.
    QByteArray chunk = png.mid(12, 17);
    // Writes value big-endian, as PNG stores its integers, at offset at within the chunk copy.
    // Offsets 4 and 8 fall right after the four type bytes.
    auto put = [&chunk](int at, quint32 value) {
        for (int i = 0; i < 4; ++i)
            chunk[at + i] = char((value >> (24 - 8 * i)) & 0xFF);
    };
    put(4, width);
    put(8, height);
    // The patched type and data go back in place. The checksum must then be recomputed over
    // exactly those 17 bytes, or a decoder would reject the chunk before ever reading its size;
    // 60000 × 60000 is 3.6 billion pixels.
    png.replace(12, 17, chunk);
    const quint32 crc = crc32(chunk);
    // The CRC sits right after the chunk data, at 12 + 17 = 29, again big-endian.
    for (int i = 0; i < 4; ++i)
        png[29 + i] = char((crc >> (24 - 8 * i)) & 0xFF);
    return png;
}

// Members are built in declaration order, so settings exists before defaults is opened from it.
// Each store gets a lambda that captures this, so the fixture must outlive every store it opens.
struct Fixture
{
    QTemporaryDir dir;
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    // Counts each call of the failure callback handed to the stores.
    int beeps = 0;

    QString avatarPath() const { return dir.filePath(QStringLiteral("data/Rizovo/avatar.png")); }
    // An empty path means the default avatar location inside the temporary folder. Tests pass
    // another path to point the store at a location that cannot be written.
    std::unique_ptr<ProfileStore> open(const QString& path = {})
    {
        return std::make_unique<ProfileStore>(*defaults, path.isEmpty() ? avatarPath() : path, [this] { ++beeps; });
    }
    QString writePicture(const QString& name, const QImage& image) const
    {
        // Returns the path inside the temporary folder where the picture was saved, in the format
        // Qt picks from the name's extension.
        const QString path = dir.filePath(name);
        image.save(path);
        return path;
    }
    // Writes the raw bytes unchanged, which lets a test place text, an empty file or a forged
    // header where a picture is expected.
    QString writeBytes(const QString& name, const QByteArray& bytes) const
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return path;
    }
};

} // namespace

class TestProfileStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An invalid QVariant in assigned means setName is never called. Any other value, even an
    // empty string, is assigned.
    void names_data()
    {
        QTest::addColumn<QVariant>("assigned");
        QTest::addColumn<QString>("storedName");
        QTest::addColumn<QString>("displayName");
        // Worked through the rows: with nothing assigned, name() yields "User". An empty or blank
        // name is stored as given, but displayName falls back to "User". Surrounding spaces are
        // stored and are trimmed only for display.
        QTest::newRow("first start") << QVariant() << "User"
                                     << "User";
        QTest::newRow("empty name") << QVariant(QString()) << ""
                                    << "User";
        QTest::newRow("blank name") << QVariant(QStringLiteral(" \n\t")) << " \n\t"
                                    << "User";
        QTest::newRow("surrounding spaces kept") << QVariant(QStringLiteral("  민지 ")) << "  민지 "
                                                 << "민지";
    }

    void names()
    {
        QFETCH(QVariant, assigned);
        QFETCH(QString, storedName);
        QFETCH(QString, displayName);
        Fixture fixture;
        auto store = fixture.open();
        if (assigned.isValid())
            store->setName(assigned.toString());
        QCOMPARE(store->name(), storedName);
        QCOMPARE(store->displayName(), displayName);
        // Written at once and read back as stored by the next start.
        auto again = fixture.open();
        QCOMPARE(again->name(), storedName);
        // Only an assignment writes the key, so the first-start row skips this check.
        if (assigned.isValid())
            QVERIFY(fixture.defaults->hasObject(QStringLiteral("ProfileStore.name")));
    }

    void setNameAnnounces()
    {
        Fixture fixture;
        auto store = fixture.open();
        QSignalSpy spy(store.get(), &ProfileStore::nameChanged);
        store->setName(QStringLiteral("Ari"));
        // One new name emits nameChanged exactly once.
        QCOMPARE(spy.count(), 1);
        QCOMPARE(store->displayName(), QStringLiteral("Ari"));
    }

    void avatarIsCentredSquare_data()
    {
        QTest::addColumn<QSize>("pictureSize");
        QTest::newRow("landscape 400x300") << QSize(400, 300);
        QTest::newRow("portrait 300x400") << QSize(300, 400);
        QTest::newRow("square 50x50 grows") << QSize(50, 50);
    }

    void avatarIsCentredSquare()
    {
        QFETCH(QSize, pictureSize);
        Fixture fixture;
        auto store = fixture.open();
        QSignalSpy spy(store.get(), &ProfileStore::avatarChanged);
        // The fixture writes the framed picture, and its path goes straight to the store, which
        // crops, scales and saves it.
        store->setAvatarFromPath(fixture.writePicture(QStringLiteral("picture.png"),
                                                      framedPicture(pictureSize.width(), pictureSize.height())));
        // A successful import must not beep and must emit avatarChanged exactly once.
        QCOMPARE(fixture.beeps, 0);
        QCOMPARE(spy.count(), 1);
        QVERIFY(store->hasAvatar());
        // The source is an image-provider URL, not the file path.
        QVERIFY(store->avatarSource().toString().startsWith(QStringLiteral("image://avatar/")));

        const QImage stored(fixture.avatarPath());
        // Every input, including the smaller 50×50 square, ends up as a 256×256 file.
        QCOMPARE(stored.size(), QSize(256, 256));
        // Only the green square survives: the red and blue margins are cut away on both sides.
        for (const QPoint& p : {QPoint(1, 1), QPoint(254, 1), QPoint(128, 128), QPoint(1, 254), QPoint(254, 254)}) {
            const QColor c = stored.pixelColor(p);
            // The thresholds leave room for colour blending from scaling while still rejecting any
            // red or blue margin.
            QVERIFY2(c.green() > 200 && c.red() < 40 && c.blue() < 40,
                     qPrintable(QStringLiteral("pixel %1,%2 is %3").arg(p.x()).arg(p.y()).arg(c.name())));
        }
        // The in-memory picture has the same size as the file.
        QCOMPARE(store->avatar().size(), QSize(256, 256));
        // The next start reads the picture from the file.
        QVERIFY(fixture.open()->hasAvatar());
    }

    void avatarFailures_data()
    {
        QTest::addColumn<QString>("kind");
        // Every failure row expects exactly one beep.
        QTest::addColumn<int>("beeps");
        QTest::newRow("missing file") << "missing" << 1;
        QTest::newRow("not an image") << "garbage" << 1;
        QTest::newRow("empty file") << "empty" << 1;
        QTest::newRow("hostile dimensions") << "huge" << 1;
        QTest::newRow("folder cannot be made") << "blockedFolder" << 1;
        QTest::newRow("file cannot be written") << "blockedFile" << 1;
        QTest::newRow("not a local file") << "remote" << 1;
    }

    void avatarFailures()
    {
        QFETCH(QString, kind);
        QFETCH(int, beeps);
        Fixture fixture;
        QString avatarPath = fixture.avatarPath();
        // A valid picture is the default source, so the destination cases fail only because of
        // where the file must go.
        QString source = fixture.writePicture(QStringLiteral("ok.png"), framedPicture(40, 30));
        // Each kind replaces either the source or the destination. missing, garbage, empty and
        // huge swap the source. blockedFolder puts a plain file where a parent folder must be
        // made, and blockedFile puts a folder at the avatar path itself. remote is handled below.
        if (kind == QLatin1String("missing"))
            source = fixture.dir.filePath(QStringLiteral("nothing-here.png"));
        else if (kind == QLatin1String("garbage"))
            source = fixture.writeBytes(QStringLiteral("garbage.png"), QByteArray("this is not a picture"));
        else if (kind == QLatin1String("empty"))
            source = fixture.writeBytes(QStringLiteral("empty.png"), QByteArray());
        else if (kind == QLatin1String("huge"))
            source = fixture.writeBytes(QStringLiteral("huge.png"), hugePngHeader(60000, 60000));
        else if (kind == QLatin1String("blockedFolder"))
            avatarPath = fixture.writeBytes(QStringLiteral("plainfile"), "x") + QStringLiteral("/Rizovo/avatar.png");
        else if (kind == QLatin1String("blockedFile"))
            QVERIFY(QDir().mkpath(avatarPath)); // a folder where the file should go

        // The store is opened on the possibly blocked path, and the spy is attached only
        // afterwards, so only the import is counted.
        auto store = fixture.open(avatarPath);
        QSignalSpy spy(store.get(), &ProfileStore::avatarChanged);
        // A non-file URL is offered directly; every other kind goes through a local file URL.
        if (kind == QLatin1String("remote"))
            store->setAvatar(QUrl(QStringLiteral("https://example.invalid/a.png")));
        else
            store->setAvatar(QUrl::fromLocalFile(source));
        // Failure means one beep, no avatarChanged and no avatar.
        QCOMPARE(fixture.beeps, beeps);
        QCOMPARE(spy.count(), 0);
        QVERIFY(!store->hasAvatar());
    }

    void failureKeepsThePreviousPicture()
    {
        Fixture fixture;
        auto store = fixture.open();
        // A good picture is stored first, so the failure below has something to keep.
        store->setAvatarFromPath(fixture.writePicture(QStringLiteral("a.png"), framedPicture(40, 30)));
        QVERIFY(store->hasAvatar());
        // Reads the stored file, yielding an empty array if the file cannot be opened.
        auto bytes = [&fixture] {
            QFile file(fixture.avatarPath());
            return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        };
        const QByteArray before = bytes();
        // A missing source must beep once yet leave both the avatar and the file's bytes exactly
        // as they were.
        store->setAvatarFromPath(fixture.dir.filePath(QStringLiteral("nothing.png")));
        QCOMPARE(fixture.beeps, 1);
        QVERIFY(store->hasAvatar());
        QCOMPARE(bytes(), before);
    }

    // The picture is the user's alone whatever the umask, also when it replaces one that others could read.
    void avatarIsTheUsersAlone()
    {
        // With a zero umask, files come out readable by others unless the store sets the mode
        // itself.
        const mode_t previousMask = ::umask(0);
        Fixture fixture;
        auto store = fixture.open();
        // Zero-initialised, so the struct holds defined values even if stat fails.
        struct stat info
        {
        };
        const QByteArray path = QFile::encodeName(fixture.avatarPath());
        store->setAvatarFromPath(fixture.writePicture(QStringLiteral("a.png"), framedPicture(40, 30)));
        // The results are kept in variables and checked only after the umask is restored, because
        // a failing QVERIFY returns from the test at once.
        const bool statted = ::stat(path.constData(), &info) == 0;
        // 07777 keeps the permission bits and drops the file-type bits of st_mode.
        const mode_t first = info.st_mode & 07777;
        // Opening the first file to others checks that the replacement still ends up as 0600.
        const bool opened = ::chmod(path.constData(), 0644) == 0;
        store->setAvatarFromPath(fixture.writePicture(QStringLiteral("b.png"), framedPicture(30, 40)));
        const bool restatted = ::stat(path.constData(), &info) == 0;
        ::umask(previousMask);
        QVERIFY(statted && opened && restatted);
        QCOMPARE(first, mode_t(0600));
        QCOMPARE(info.st_mode & 07777, mode_t(0600));
        QCOMPARE(fixture.beeps, 0);
    }

    void removeAvatar_data()
    {
        QTest::addColumn<bool>("fileRemovable");
        QTest::newRow("file removed") << true;
        QTest::newRow("removing fails") << false;
    }

    void removeAvatar()
    {
        QFETCH(bool, fileRemovable);
        Fixture fixture;
        auto store = fixture.open();
        store->setAvatarFromPath(fixture.writePicture(QStringLiteral("a.png"), framedPicture(40, 30)));
        QVERIFY(store->hasAvatar());
        if (!fileRemovable) {
            // Swap the file for a non-empty folder, which a file removal cannot delete.
            QFile::remove(fixture.avatarPath());
            QVERIFY(QDir().mkpath(fixture.avatarPath() + QStringLiteral("/inside")));
        }
        // The spy starts after the setup, so only the signal from removeAvatar is counted.
        QSignalSpy spy(store.get(), &ProfileStore::avatarChanged);
        store->removeAvatar();
        // Even when the file cannot be deleted, the store forgets the avatar, announces it once
        // and does not beep.
        QCOMPARE(spy.count(), 1);
        QVERIFY(!store->hasAvatar());
        QVERIFY(store->avatarSource().isEmpty());
        QCOMPARE(fixture.beeps, 0);
        // The file's absence is checked only in the removable row; in the other row the folder
        // stays.
        if (fileRemovable)
            QVERIFY(!QFile::exists(fixture.avatarPath()));
        // Removing again (no file at all) is silent too.
        store->removeAvatar();
        QCOMPARE(fixture.beeps, 0);
    }
};

// QTEST_GUILESS_MAIN builds a QCoreApplication, so these tests run without a display.
QTEST_GUILESS_MAIN(TestProfileStore)
#include "tst_ProfileStore.moc"
