/*
 * Tests the settings store against its backing file. Registered defaults live only in memory, and
 * each write goes straight to disk and emits changed. Byte-array values read back whether they
 * were stored as @ByteArray or as plain text, and typed getters fall back to the registered
 * default when a value cannot be read. TestSettings gives each test a settings file with raw
 * readFile and writeFile, and open() returns a new UserDefaults on it, so a second open acts as an
 * independent reader of what reached the disk. The failure tests block the file in three ways and
 * expect the values to stay in memory, one writeFailed per key, and recovery on the next
 * successful write. The permission test runs with umask 0 to show that the 0600 file mode comes
 * from the store itself.
 */
#include "TestSettings.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Returns the permission bits of a path, including setuid, setgid and sticky, or -1 when stat
// fails. For example, a file only its owner can read and write gives 0600.
int fileMode(const QString& path)
{
    struct stat info
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// Sets the process umask for the scope.
class UmaskScope
{
public:
    // umask returns the previous mask, which is kept so the destructor can restore it. The mask
    // applies to the whole process, so it affects every file created while the scope lives.
    explicit UmaskScope(mode_t mask) : m_previous(::umask(mask)) {}
    ~UmaskScope() { ::umask(m_previous); }

private:
    mode_t m_previous;
};

} // namespace

class TestUserDefaults : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void registeredDefaultsAreNotWritten()
    {
        TestSettings settings;
        auto defaults = settings.open();
        // A registered default answers the getters but is not a stored object, so hasObject stays
        // false.
        defaults->registerDefaults({{QStringLiteral("app.runInBackground"), true}});
        QCOMPARE(defaults->boolValue(QStringLiteral("app.runInBackground")), true);
        QVERIFY(!defaults->hasObject(QStringLiteral("app.runInBackground")));
        // Writing an unrelated key forces a save, yet the saved file must still not contain the
        // default.
        defaults->setBool(QStringLiteral("other"), false);
        QVERIFY(!settings.readFile().contains("runInBackground"));
    }

    void setWritesThroughAndSignals()
    {
        TestSettings settings;
        auto defaults = settings.open();
        // changed carries the key as its first argument.
        QSignalSpy spy(defaults.get(), &UserDefaults::changed);
        defaults->setBool(QStringLiteral("BLEManager.autoReconnect"), false);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(spy.first().first().toString(), QStringLiteral("BLEManager.autoReconnect"));
        // A second reader sees the value at once: nothing waits for a batch.
        auto reader = settings.open();
        QVERIFY(reader->hasObject(QStringLiteral("BLEManager.autoReconnect")));
        QCOMPARE(reader->boolValue(QStringLiteral("BLEManager.autoReconnect"), true), false);
    }

    void dataValuesRoundTripAndAcceptStrings()
    {
        TestSettings settings;
        // As a user would write it by hand: a byte array form and a plain string form of the same JSON.
        settings.writeFile("[General]\n"
                           "KeyBindingStore.bindings=\"@ByteArray({\\\"3\\\":{\\\"rura\\\":{\\\"_0\\\":\\\"newChat\\\"}"
                           "},\\\"4\\\":{}})\"\n"
                           "BLEManager.keyMapping=\"{\\\"12\\\":1,\\\"3\\\":2}\"\n");
        auto defaults = settings.open();
        // Both forms read back as the same raw JSON bytes. The escaped quotes in the file text
        // belong to the file's own quoting, not to the value.
        QCOMPARE(defaults->dataValue(QStringLiteral("KeyBindingStore.bindings")),
                 QByteArray(R"({"3":{"rura":{"_0":"newChat"}},"4":{}})"));
        QCOMPARE(defaults->dataValue(QStringLiteral("BLEManager.keyMapping")), QByteArray(R"({"12":1,"3":2})"));

        defaults->setData(QStringLiteral("KeyBindingStore.bindings"), QByteArray("{}"));
        QCOMPARE(settings.open()->dataValue(QStringLiteral("KeyBindingStore.bindings")), QByteArray("{}"));
        // The store writes data in the @ByteArray form, whatever form the value was read from.
        QVERIFY(settings.readFile().contains("@ByteArray({})"));
    }

    void typedGettersFallBackOnGarbage_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("expectedBool");
        QTest::addColumn<qint64>("expectedInt");
        // 'true' and 'false' convert to Booleans but not to integers, so the integer getter gives
        // the registered 7.
        QTest::newRow("true text") << QByteArray("true") << true << qint64(7);
        QTest::newRow("false text") << QByteArray("false") << false << qint64(7);
        // A number serves both getters: nonzero reads as true, and 0 reads as false and as the
        // integer 0.
        QTest::newRow("number") << QByteArray("42") << true << qint64(42);
        QTest::newRow("zero") << QByteArray("0") << false << qint64(0);
        // Unreadable text and an empty value both fall back to the two registered defaults.
        QTest::newRow("garbage") << QByteArray("\\x1\\x2zz") << true << qint64(7);
        QTest::newRow("empty") << QByteArray("") << true << qint64(7);
    }

    void typedGettersFallBackOnGarbage()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, expectedBool);
        QFETCH(qint64, expectedInt);
        TestSettings settings;
        // The same text is stored under both keys, so one row checks both the Boolean and the
        // integer reading of it.
        settings.writeFile("[General]\nflag=" + stored + "\ncount=" + stored + "\n");
        auto defaults = settings.open();
        // Defaults are registered after the file has been read; they apply only where the stored
        // value cannot be converted.
        defaults->registerDefaults({{QStringLiteral("flag"), true}, {QStringLiteral("count"), 7}});
        QCOMPARE(defaults->boolValue(QStringLiteral("flag")), expectedBool);
        QCOMPARE(defaults->intValue(QStringLiteral("count")), expectedInt);
    }

    // A write that cannot reach the disk keeps the value in memory, is reported once per key, and is stored by
    // the first write that succeeds afterwards.
    void writeFailures_data()
    {
        QTest::addColumn<QString>("blocker");
        QTest::newRow("folder is a file") << "parentIsFile";
        QTest::newRow("settings file is a folder") << "fileIsFolder";
        QTest::newRow("read-only folder") << "readOnlyFolder";
    }

    void writeFailures()
    {
        QFETCH(QString, blocker);
        QTemporaryDir dir;
        // Neither the folder nor the file exists yet; block() makes the path unwritable in the way
        // the row chooses.
        const QString folder = dir.filePath(QStringLiteral("Rizovo"));
        const QString path = folder + QStringLiteral("/Rizovo.conf");
        // Returns whether the obstacle was created: a plain file where the folder should be, a
        // directory where the settings file should be, or the folder without its owner write bit.
        const auto block = [&] {
            if (blocker == QLatin1String("parentIsFile")) {
                QFile file(folder);
                return file.open(QIODevice::WriteOnly);
            }
            if (blocker == QLatin1String("fileIsFolder"))
                return QDir().mkpath(path);
            return QDir().mkpath(folder) &&
                   QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        };
        // Removes the obstacle and leaves an empty, writable folder, so the next write can create
        // the file.
        const auto unblock = [&] {
            if (blocker == QLatin1String("parentIsFile"))
                return QFile::remove(folder) && QDir().mkpath(folder);
            if (blocker == QLatin1String("fileIsFolder"))
                return QDir(path).removeRecursively();
            return QFile::setPermissions(folder,
                                         QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        };
        // Root ignores permission bits, so the read-only row could not make a write fail there and
        // is skipped.
        if (blocker == QLatin1String("readOnlyFolder") && ::geteuid() == 0)
            QSKIP("permissions do not bind root");
        // The path is blocked before UserDefaults is constructed, so the store starts on an
        // unwritable path.
        QVERIFY(block());

        UserDefaults defaults(path);
        QSignalSpy failed(&defaults, &UserDefaults::writeFailed);
        QSignalSpy changed(&defaults, &UserDefaults::changed);
        defaults.setValue(QStringLiteral("a"), 1);
        defaults.setValue(QStringLiteral("a"), 2);
        defaults.setBool(QStringLiteral("b"), true);
        defaults.remove(QStringLiteral("b"));
        // Four failing writes on two keys give two reports: repeated failures of the same key are
        // reported only once.
        QCOMPARE(failed.count(), 2);
        QCOMPARE(failed.at(0).first().toString(), QStringLiteral("a"));
        QCOMPARE(failed.at(1).first().toString(), QStringLiteral("b"));
        // changed is still emitted for every write, the remove included, because the in-memory
        // value did change.
        QCOMPARE(changed.count(), 4);
        // The app goes on showing what the user chose.
        QCOMPARE(defaults.intValue(QStringLiteral("a")), 2);
        QVERIFY(!defaults.hasObject(QStringLiteral("b")));

        // Once the file can be written, the next write stores everything held in memory.
        QVERIFY(unblock());
        // Writing c stores a and c together and raises no new failure, which shows the whole
        // in-memory state is written, not just the key being set.
        defaults.setValue(QStringLiteral("c"), 3);
        QCOMPARE(failed.count(), 2);
        auto reader = std::make_unique<UserDefaults>(path);
        QCOMPARE(reader->intValue(QStringLiteral("a")), 2);
        QCOMPARE(reader->intValue(QStringLiteral("c")), 3);
        reader.reset();

        // A key that fails again after a success is reported again.
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(block());
        defaults.setValue(QStringLiteral("a"), 4);
        // Key a was reported before, but the successful write in between cleared that record, so
        // it is reported again.
        QCOMPARE(failed.count(), 3);
        QCOMPARE(defaults.intValue(QStringLiteral("a")), 4);
        // Restoring write access lets QTemporaryDir remove the folder's contents when it is
        // destroyed.
        QVERIFY(unblock());
    }

    // A malformed file read at start is not a failed write.
    void formatErrorIsNotAWriteFailure()
    {
        TestSettings settings;
        // The missing closing bracket makes the file malformed. Writes after it must still reach
        // the disk and raise no writeFailed.
        settings.writeFile("[General\nx=1\n");
        auto defaults = settings.open();
        QSignalSpy failed(defaults.get(), &UserDefaults::writeFailed);
        defaults->setValue(QStringLiteral("k"), 5);
        defaults->setValue(QStringLiteral("k"), 6);
        QCOMPARE(failed.count(), 0);
        // A fresh reader sees 6, so the store rewrote the file despite its broken start.
        QCOMPARE(settings.open()->intValue(QStringLiteral("k")), 6);
    }

    void fileIsTheUsersAlone_data()
    {
        QTest::addColumn<int>("existingMode"); // -1: no file yet
        QTest::newRow("new file") << -1;
        QTest::newRow("file readable by all") << 0644;
        QTest::newRow("file writable by all") << 0666;
    }

    void fileIsTheUsersAlone()
    {
        QFETCH(int, existingMode);
        const UmaskScope openUmask(0); // a new file would be 0666 with nothing taken away
        TestSettings settings;
        if (existingMode >= 0) {
            settings.writeFile("[General]\nold=1\n");
            // The existing file is first given looser permissions, to show the store tightens them
            // rather than only setting the mode on files it creates.
            QCOMPARE(::chmod(QFile::encodeName(settings.path()).constData(), mode_t(existingMode)), 0);
        }
        auto defaults = settings.open();
        defaults->setValue(QStringLiteral("k"), 1);
        QCOMPARE(fileMode(settings.path()), 0600);
        defaults->setValue(QStringLiteral("k"), 2);
        // The mode is checked again after a second write, so 0600 holds across rewrites, not only
        // at creation.
        QCOMPARE(fileMode(settings.path()), 0600);
        QCOMPARE(settings.open()->intValue(QStringLiteral("k")), 2);
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "tst_UserDefaults.moc"
