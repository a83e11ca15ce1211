/*
 * Exercises the usage history on two levels: UsageHistoryDatabase, which opens or creates a SQLite
 * file, appends samples, prunes old ones and reads them back, and UsageHistory, which keeps recent
 * samples in memory against an injected clock and writes them through the database in the
 * background. Every test works under a data folder inside one temporary directory, and cleanup
 * deletes that folder after each test so the next one starts with no file. Unusable files are
 * built by hand to check that opening renames them aside byte for byte and starts a fresh history.
 * A plain file placed where the folder belongs checks that opening then fails with nothing set
 * aside.
 */
#include "FakeClock.h"
#include "TestTimeouts.h"
#include "usage/UsageHistory.h"
#include "usage/UsageHistoryDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The label simply repeats the key, and an omitted reset time stays an invalid QDateTime, which
// the tests use for a bucket with no known reset.
UsageBucket bucket(const char* key, double utilization, const QDateTime& resetsAt = {})
{
    UsageBucket b;
    b.key = QString::fromLatin1(key);
    b.label = b.key;
    b.utilization = utilization;
    b.resetsAt = resetsAt;
    return b;
}

// Fields go in the order time, key, utilization, reset time, so the result can be compared whole
// against what the database returns.
UsageSample sample(const QDateTime& time, const char* key, double utilization, const QDateTime& resetsAt = {})
{
    return {time, QString::fromLatin1(key), utilization, resetsAt};
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // Reports success only if the file opens and every byte is written; a short write counts as
    // failure.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened reads as an empty array, so a comparison against the expected
    // contents fails instead of stopping the test.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// A SQLite file made by someone else: a table of our name with other columns.
void writeForeignDatabase(const QString& path)
{
    {
        // The inner scope lets the database and query handles go before removeDatabase, which
        // otherwise warns that the named connection is still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("foreign"));
        db.setDatabaseName(path);
        QVERIFY(db.open());
        QSqlQuery query(db);
        // A QVERIFY failure here only returns from this helper; the failure is still recorded, and
        // the caller carries on.
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE samples (name TEXT)")));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("foreign"));
}

} // namespace

class TestUsageHistory : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    // The file sits two folders below the temporary directory, so opening must create the data
    // folder and its child first.
    QString path() const { return m_dir.filePath(QStringLiteral("data/Rizovo/usage.sqlite")); }

private Q_SLOTS:
    void initTestCase()
    {
        // Without the QSQLITE driver no database could be opened at all, so the whole test case is
        // skipped.
        if (!UsageHistoryDatabase::driverAvailable())
            QSKIP("Qt's SQLite driver is not installed (libqt6sql6-sqlite)");
    }

    // Runs after every test function and every data row; the temporary directory itself lives as
    // long as the test object.
    void cleanup() { QDir(m_dir.filePath(QStringLiteral("data"))).removeRecursively(); }

    // N fetches make N samples per bucket, read back oldest first with their reset times; the file and its
    // write-ahead log are the user's alone.
    void samplesGoInAndComeBack()
    {
        const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        const QDateTime reset = start.addSecs(5 * 3600);
        UsageHistoryDatabase database;
        QVERIFY2(database.open(path(), start), qPrintable(database.lastError()));
        const int fetches = 6;
        for (int i = 0; i < fetches; ++i) {
            // Fetches five minutes apart, from start to start plus 1,500 s; five_hour climbs by
            // 10.5 per fetch.
            const QDateTime time = start.addSecs(300 * i);
            QVERIFY(database.append(
                {sample(time, "five_hour", 10.5 * i, reset), sample(time, "seven_day", 3, QDateTime())}, time));
        }
        // The result tests false when the read fails, so it is checked before it is dereferenced.
        const auto all = database.samplesSince(start);
        QVERIFY(all);
        QCOMPARE(all->size(), 2 * fetches);
        // Rows come back oldest first, and within one fetch five_hour precedes seven_day, with the
        // reset time kept or left invalid.
        QCOMPARE(all->at(0), sample(start, "five_hour", 0, reset));
        QCOMPARE(all->at(1), sample(start, "seven_day", 3, QDateTime()));
        // Index 10 is the sixth fetch's five_hour row: 10.5 × 5 = 52.5.
        QCOMPARE(all->at(10).utilization, 52.5);
        // The lower bound is inclusive: asking from the last fetch's own time returns its two
        // rows.
        QCOMPARE(database.samplesSince(start.addSecs(300 * 5))->size(), 2);

        // QFileInfo reports the user bits alongside the owner bits when the test runs as the
        // file's owner, so both pairs are expected and no group or other bits.
        const auto userOnly =
            QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser | QFileDevice::WriteUser;
        QCOMPARE(QFileInfo(path()).permissions(), userOnly);
        // A -wal file appears only in SQLite's write-ahead-log mode, so this also checks that mode
        // is on; it must be owner-only too.
        QVERIFY(QFileInfo::exists(path() + QStringLiteral("-wal")));
        QCOMPARE(QFileInfo(path() + QStringLiteral("-wal")).permissions(), userOnly);

        // A reader beside the writer sees everything written.
        UsageHistoryDatabase reader;
        // Opened while the writer still holds the file, as a second connection reading committed
        // rows.
        QVERIFY(reader.openForReading(path()));
        QCOMPARE(reader.samplesSince(start)->size(), 2 * fetches);
    }

    void oldSamplesArePruned()
    {
        const QDateTime now(QDate(2026, 3, 1), QTime(12, 0), Qt::UTC);
        UsageHistoryDatabase database;
        QVERIFY(database.open(path(), now));
        // Pruning is judged against the time passed with each append: at 34 days back nothing is
        // old enough, so both samples stay.
        QVERIFY(database.append({sample(now.addDays(-36), "five_hour", 1), sample(now.addDays(-34), "five_hour", 2)},
                                now.addDays(-34)));
        QCOMPARE(database.samplesSince(now.addDays(-40))->size(), 2);
        // Appending at now drops the sample 36 days old and keeps the one 34 days old, so the
        // cutoff lies between those two ages.
        QVERIFY(database.append({sample(now, "five_hour", 3)}, now));
        const auto left = database.samplesSince(now.addDays(-40));
        QCOMPARE(left->size(), 2);
        QCOMPARE(left->first().utilization, 2.0);
    }

    // A damaged file, or one that is no history of ours, is renamed aside untouched and a new one started.
    void unusableFileIsSetAside_data()
    {
        // Three ways a file can fail: text with no SQLite header, a valid SQLite file whose
        // samples table has other columns, and a real history with inner pages overwritten.
        QTest::addColumn<QString>("kind");
        QTest::newRow("not a database") << "garbage";
        QTest::newRow("a database of someone else") << "foreign";
        QTest::newRow("a damaged database") << "damaged";
    }

    void unusableFileIsSetAside()
    {
        QFETCH(QString, kind);
        const QDateTime now(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);
        QVERIFY(QDir().mkpath(QFileInfo(path()).absolutePath()));
        if (kind == QLatin1String("garbage")) {
            // 6,400 bytes of repeated text, none of it a SQLite header.
            QVERIFY(writeFile(path(), QByteArray("this is no database, just words ").repeated(200)));
        } else if (kind == QLatin1String("foreign")) {
            writeForeignDatabase(path());
        } else {
            // A history of many pages whose inner pages are overwritten.
            {
                // 3,000 rows spread the table over many pages; closing the scope closes the
                // database before its bytes are damaged.
                UsageHistoryDatabase database;
                QVERIFY(database.open(path(), now));
                QList<UsageSample> many;
                for (int i = 0; i < 3000; ++i)
                    many.append(sample(now.addSecs(i), "five_hour", i % 100));
                QVERIFY(database.append(many, now));
            }
            QFile file(path());
            QVERIFY(file.open(QIODevice::ReadWrite));
            // With the file over 16,384 bytes, the 4,096 bytes from offset 8,192 lie inside it and
            // past the first page, so the header still reads as SQLite.
            QVERIFY(file.size() > 16384);
            QVERIFY(file.seek(8192));
            QVERIFY(file.write(QByteArray(4096, '\xA5')) == 4096);
        }
        // Snapshot of the bad file, to prove it is moved aside unchanged.
        const QByteArray before = readFile(path());

        // The set-aside is reported as a warning naming the new path; ignoreMessage also fails the
        // test if that warning never comes.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("set aside as .*usage\\.sqlite\\.broken-")));
        UsageHistoryDatabase database;
        QVERIFY2(database.open(path(), now), qPrintable(database.lastError()));
        // The aside name derives from the original path and the time passed to open, so brokenPath
        // predicts it exactly.
        QCOMPARE(database.setAsidePath(), UsageHistoryDatabase::brokenPath(path(), now));
        QCOMPARE(readFile(database.setAsidePath()), before);
        // After the set-aside a fresh history stands at the original path and accepts writes.
        QVERIFY(database.append({sample(now, "five_hour", 42)}, now));
        QCOMPARE(database.samplesSince(now)->size(), 1);
    }

    // A file that cannot be used for another reason (its folder cannot be made) is left alone: no history.
    void unwritablePlaceFailsQuietly()
    {
        // A plain file named data blocks the folder from being made; that failure is not a damaged
        // file, so nothing is renamed.
        QVERIFY(writeFile(m_dir.filePath(QStringLiteral("data")), "a file where the folder belongs"));
        UsageHistoryDatabase database;
        QVERIFY(!database.open(path(), QDateTime::currentDateTimeUtc()));
        QVERIFY(database.setAsidePath().isEmpty());
        // Once open has failed, appends fail too.
        QVERIFY(!database.append({sample(QDateTime::currentDateTimeUtc(), "five_hour", 1)}, QDateTime()));
        // Removes the blocking file so later tests can create the data folder.
        QFile::remove(m_dir.filePath(QStringLiteral("data")));
    }

    void readingCreatesNothing()
    {
        UsageHistoryDatabase database;
        // A missing file is not created for reading, and reads from the unopened database then
        // report failure.
        QVERIFY(!database.openForReading(path()));
        QVERIFY(!QFileInfo::exists(path()));
        QVERIFY(!database.samplesSince(QDateTime::currentDateTimeUtc()));
    }

    // The history in memory: one sample per bucket per fetch, the last seven days, and the file written on
    // its own thread; a new run reads the file's recent samples back.
    void historyRecordsAndReadsBack()
    {
        // Both runs read time from this clock, so advancing it moves the seven-day window without
        // waiting.
        FakeClock clock;
        const QDateTime reset = clock.now().addSecs(3600);
        {
            UsageHistory history(clock);
            history.open(path());
            // written arrives once per recorded fetch after its background write, carrying true on
            // success as its first argument.
            QSignalSpy written(&history, &UsageHistory::written);
            for (int i = 0; i < 3; ++i) {
                // Each call stores one sample per bucket at the clock's time; the clock then moves
                // 300 s, giving samples at the start, +300 s and +600 s.
                history.record({bucket("five_hour", 10 * i, reset), bucket("seven_day", 1)});
                clock.advance(300);
            }
            QCOMPARE(history.samples(QStringLiteral("five_hour")).size(), 3);
            QCOMPARE(history.samples(QStringLiteral("seven_day")).size(), 3);
            // The writes finish on another thread, so the count is polled up to the shared test
            // timeout.
            QTRY_COMPARE_WITH_TIMEOUT(written.count(), 3, testTimeout());
            QVERIFY(written.at(0).at(0).toBool());
            QCOMPARE(history.pendingWrites(), 0);
        }
        // The clock stands at start plus 900 s; six days more leaves the first run's samples 6
        // days plus 300 to 900 s old, inside seven days.
        clock.advance(6 * 24 * 3600);
        UsageHistory next(clock);
        QSignalSpy loaded(&next, &UsageHistory::loaded);
        next.open(path());
        next.record({bucket("five_hour", 77, reset)}); // before the file's samples arrive
        QTRY_COMPARE_WITH_TIMEOUT(loaded.count(), 1, testTimeout());
        QVERIFY(loaded.first().first().toBool());
        const QList<UsageSample> samples = next.samples(QStringLiteral("five_hour"));
        // The three loaded samples join the one recorded before loading, merged so the loaded,
        // older ones come first.
        QCOMPARE(samples.size(), 4);
        // Index 1 is the first run's second fetch, 10 × 1, with its reset time carried through the
        // file.
        QCOMPARE(samples.at(1).utilization, 10.0);
        QCOMPARE(samples.at(1).resetsAt, reset);
        QCOMPARE(samples.last().utilization, 77.0); // the newest last

        // A day later the first run's samples are more than seven days old: memory lets them go.
        clock.advance(24 * 3600 + 600);
        // Now is start plus 7 days and 1,500 s: the first run's samples are 7 days and 900 s or
        // more old, the 77 sample is 1 day and 600 s old, so 77 and 80 remain.
        next.record({bucket("five_hour", 80, reset)});
        QCOMPARE(next.samples(QStringLiteral("five_hour")).size(), 2);
        // seven_day lost every sample, and keys drops a bucket whose samples are all gone.
        QCOMPARE(next.samples(QStringLiteral("seven_day")).size(), 0);
        QVERIFY(!next.keys().contains(QStringLiteral("seven_day")));
    }
};

QTEST_GUILESS_MAIN(TestUsageHistory)
#include "tst_UsageHistory.moc"
