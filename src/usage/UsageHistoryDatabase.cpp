/*
 * Stores usage samples in a SQLite file through Qt's QSQLITE driver, under a connection name
 * unique to each instance. `open` creates the folder and a file only its owner may use, opens a
 * writable connection, and checks both the file and the samples table. A file found damaged is
 * renamed aside together with its write-ahead log, and a new one is started. `append` inserts a
 * batch and prunes old rows in one transaction, and after damage it retries once on a new file.
 * `samplesSince` reads the rows back in time order.
 */
#include "usage/UsageHistoryDatabase.h"

#include "core/LogCategories.h"

#include <QAtomicInteger>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QVariant>

namespace {

const QString kDriver = QStringLiteral("QSQLITE");

// SQLite's result codes for a file that is damaged or no database at all. A busy, full, read-only or unreadable
// file is left where it is; a database that is not ours is recognised by its table (prepareSchema).
bool isDamage(const QSqlError& error)
{
    const QString code = error.nativeErrorCode();
    return code == QLatin1String("11") || code == QLatin1String("26");
}

QString describe(const QSqlError& error)
{
    return error.text().isEmpty() ? QStringLiteral("unknown error") : error.text();
}

QDateTime fromMsecs(const QVariant& value)
{
    // A NULL column gives an invalid QDateTime, which is how an unknown `resetsAt` is stored.
    // Stored times are milliseconds since the epoch, read back as UTC.
    return value.isNull() ? QDateTime() : QDateTime::fromMSecsSinceEpoch(value.toLongLong(), Qt::UTC);
}

} // namespace

UsageHistoryDatabase::UsageHistoryDatabase()
{
    // The shared atomic counter gives each instance its own connection name, for example ...-0 and
    // then ...-1, so a writer and a reader never share one.
    static QAtomicInteger<int> counter;
    m_connection = QStringLiteral("rizovo-usage-history-%1").arg(counter.fetchAndAddRelaxed(1));
}

UsageHistoryDatabase::~UsageHistoryDatabase()
{
    close();
}

QString UsageHistoryDatabase::defaultPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Rizovo/usage.sqlite");
}

QString UsageHistoryDatabase::brokenPath(const QString& path, const QDateTime& now)
{
    // The stamp is local time to the second, so two set-asides within one second produce the same
    // name; setAsideAndStartOver handles that by adding a number.
    return path + QStringLiteral(".broken-") + now.toLocalTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
}

bool UsageHistoryDatabase::driverAvailable()
{
    return QSqlDatabase::isDriverAvailable(kDriver);
}

bool UsageHistoryDatabase::isOpen() const
{
    // The name is checked for registration first, and the handle is then fetched without opening
    // it.
    return QSqlDatabase::contains(m_connection) && QSqlDatabase::database(m_connection, false).isOpen();
}

void UsageHistoryDatabase::close()
{
    if (!QSqlDatabase::contains(m_connection))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(m_connection, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(m_connection);
}

bool UsageHistoryDatabase::openConnection(bool forReading)
{
    // Any earlier connection under this name is dropped first, so a reopen after a set-aside can
    // reuse the name.
    close();
    QSqlDatabase db = QSqlDatabase::addDatabase(kDriver, m_connection);
    db.setDatabaseName(m_path);
    // A reader waits a moment for the writer's checkpoint instead of failing at once.
    db.setConnectOptions(forReading ? QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000;QSQLITE_OPEN_READONLY")
                                    : QStringLiteral("QSQLITE_BUSY_TIMEOUT=2000"));
    if (!db.open()) {
        m_lastError = describe(db.lastError());
        // On open, one more native code is counted as damage besides the two that isDamage checks.
        m_damaged = isDamage(db.lastError()) || db.lastError().nativeErrorCode() == QLatin1String("14");
        return false;
    }
    return true;
}

bool UsageHistoryDatabase::prepareSchema()
{
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    QSqlQuery query(db);
    // A damaged file or one that is no database fails here already: SQLite reads the file only now.
    if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
        m_lastError = describe(query.lastError());
        m_damaged = isDamage(query.lastError());
        return false;
    }
    // A sound file gives one row reading "ok"; any other first row means the file is damaged.
    if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
        m_lastError = QStringLiteral("the integrity check failed");
        m_damaged = true;
        return false;
    }
    query.finish();
    // A table of that name from something else is no history of ours: recognised before anything is written,
    // so that the file is set aside as it was.
    if (!query.exec(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = 'samples'")) ||
        !query.next()) {
        m_lastError = describe(query.lastError());
        m_damaged = isDamage(query.lastError());
        return false;
    }
    const bool hasTable = query.value(0).toInt() > 0;
    query.finish();
    // LIMIT 0 reads no rows but fails when any of the four columns is missing. Such a foreign
    // table counts as damage, so the file is set aside before anything is written.
    if (hasTable && !query.exec(QStringLiteral("SELECT time, key, utilization, resets_at FROM samples LIMIT 0"))) {
        m_lastError = describe(query.lastError());
        m_damaged = true;
        return false;
    }
    query.finish();
    // Every statement here can be repeated without harm, so an existing history passes through
    // them unchanged on each open.
    const QStringList statements{
        QStringLiteral("PRAGMA journal_mode=WAL"),
        QStringLiteral("PRAGMA synchronous=NORMAL"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS samples (time INTEGER NOT NULL, key TEXT NOT NULL, "
                       "utilization REAL NOT NULL, resets_at INTEGER)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS samples_time ON samples (time)"),
    };
    for (const QString& statement : statements) {
        if (!query.exec(statement)) {
            m_lastError = describe(query.lastError());
            m_damaged = isDamage(query.lastError());
            return false;
        }
        query.finish();
    }
    return true;
}

bool UsageHistoryDatabase::open(const QString& path, const QDateTime& now)
{
    m_path = path;
    m_setAsidePath.clear();
    if (!driverAvailable()) {
        m_lastError = QStringLiteral("Qt's SQLite driver (QSQLITE) is not installed");
        return false;
    }
    const QFileInfo info(path);
    if (!QDir().mkpath(info.absolutePath())) {
        m_lastError = QStringLiteral("cannot create the folder %1").arg(info.absolutePath());
        return false;
    }
    const auto userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    const auto others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                        QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    if (!info.exists()) {
        // An empty file is an empty database; made here it is the user's alone, and SQLite gives its WAL and
        // shared-memory files the same mode.
        QFile file(path);
        // NewOnly fails when the file appeared in the meantime; that file is then opened as it is.
        if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, userOnly))
            file.setPermissions(userOnly);
    } else if (info.isFile() && info.permissions().testAnyFlags(others)) {
        // Only the group and other bits are removed. For example, mode 0664 becomes 0600, and the
        // owner's bits stay.
        QFile::setPermissions(path, info.permissions() & ~others);
    }
    // Reset here because the steps below set it only when they fail.
    m_damaged = false;
    if (openConnection(false) && prepareSchema())
        return true;
    // Only damage, with the file still present, leads to a set-aside. A busy, full or read-only
    // file is kept, logged once and reported as a failure.
    if (!m_damaged || !QFileInfo::exists(path)) {
        qCWarning(lcUsage, "The usage history %s cannot be used: %s", qPrintable(path), qPrintable(m_lastError));
        close();
        return false;
    }
    return setAsideAndStartOver(now, m_lastError);
}

bool UsageHistoryDatabase::setAsideAndStartOver(const QDateTime& now, const QString& reason)
{
    close();
    QString target = brokenPath(m_path, now);
    // The first free name wins: the stamped name, then the same name with -2, then -3, and so on.
    for (int n = 2; QFileInfo::exists(target); ++n)
        target = brokenPath(m_path, now) + QStringLiteral("-%1").arg(n);
    // When the rename fails, the damaged file stays where it is and the connection is already
    // closed.
    if (!QFile::rename(m_path, target)) {
        m_lastError = QStringLiteral("%1; it cannot be renamed to %2").arg(reason, target);
        qCWarning(lcUsage, "The usage history %s is unusable: %s", qPrintable(m_path), qPrintable(m_lastError));
        return false;
    }
    // The write-ahead log belongs to the damaged file; the shared-memory index is only a cache.
    QFile::rename(m_path + QStringLiteral("-wal"), target + QStringLiteral("-wal"));
    QFile::remove(m_path + QStringLiteral("-shm"));
    m_setAsidePath = target;
    qCWarning(lcUsage, "The usage history %s was unreadable (%s); set aside as %s, a new one started",
              qPrintable(m_path), qPrintable(reason), qPrintable(target));
    const auto userOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(m_path);
    if (file.open(QIODevice::WriteOnly | QIODevice::NewOnly, userOnly))
        file.setPermissions(userOnly);
    // The empty file is closed before SQLite opens it.
    file.close();
    // A second failure ends the attempt; the new file is not set aside again.
    if (openConnection(false) && prepareSchema())
        return true;
    qCWarning(lcUsage, "A new usage history %s cannot be used either: %s", qPrintable(m_path), qPrintable(m_lastError));
    close();
    return false;
}

bool UsageHistoryDatabase::openForReading(const QString& path)
{
    m_path = path;
    if (!driverAvailable()) {
        m_lastError = QStringLiteral("Qt's SQLite driver (QSQLITE) is not installed");
        return false;
    }
    // The reader opens read-only and needs an existing regular file. It never creates a file,
    // checks the schema or changes permissions.
    if (!QFileInfo(path).isFile()) {
        m_lastError = QStringLiteral("no such file");
        return false;
    }
    return openConnection(true);
}

bool UsageHistoryDatabase::insertAndPrune(const QList<UsageSample>& samples, const QDateTime& now, bool* damaged)
{
    *damaged = false;
    QSqlDatabase db = QSqlDatabase::database(m_connection, false);
    // Inserts and pruning share one transaction, so they are committed together or not at all.
    if (!db.transaction()) {
        m_lastError = describe(db.lastError());
        *damaged = isDamage(db.lastError());
        return false;
    }
    QSqlQuery query(db);
    bool ok =
        query.prepare(QStringLiteral("INSERT INTO samples (time, key, utilization, resets_at) VALUES (?, ?, ?, ?)"));
    // The loop stops at the first failing insert; the single prepared statement is executed once
    // per sample.
    for (const UsageSample& sample : samples) {
        if (!ok)
            break;
        query.addBindValue(sample.time.toMSecsSinceEpoch());
        query.addBindValue(sample.key);
        query.addBindValue(sample.utilization);
        // A typed null is bound for an invalid `resetsAt`, so the column holds NULL.
        query.addBindValue(sample.resetsAt.isValid() ? QVariant(sample.resetsAt.toMSecsSinceEpoch())
                                                     : QVariant(QMetaType::fromType<qint64>()));
        ok = query.exec();
    }
    if (ok) {
        ok = query.prepare(QStringLiteral("DELETE FROM samples WHERE time < ?"));
        // Rows strictly older than `retentionDays` days before `now` are deleted.
        query.addBindValue(now.addDays(-retentionDays).toMSecsSinceEpoch());
        ok = ok && query.exec();
    }
    if (!ok) {
        m_lastError = describe(query.lastError());
        *damaged = isDamage(query.lastError());
        query.finish();
        // Rolling back discards any rows this batch already inserted.
        db.rollback();
        return false;
    }
    query.finish();
    if (!db.commit()) {
        m_lastError = describe(db.lastError());
        *damaged = isDamage(db.lastError());
        db.rollback();
        return false;
    }
    return true;
}

bool UsageHistoryDatabase::append(const QList<UsageSample>& samples, const QDateTime& now)
{
    if (!isOpen()) {
        m_lastError = QStringLiteral("not open");
        return false;
    }
    bool damaged = false;
    if (insertAndPrune(samples, now, &damaged))
        return true;
    // Only damage triggers a set-aside followed by one more attempt on the new file; the rows
    // stored before the damage remain in the set-aside file.
    if (!damaged || !setAsideAndStartOver(now, m_lastError))
        return false;
    return insertAndPrune(samples, now, &damaged);
}

std::optional<QList<UsageSample>> UsageHistoryDatabase::samplesSince(const QDateTime& since) const
{
    if (!isOpen()) {
        m_lastError = QStringLiteral("not open");
        return std::nullopt;
    }
    QSqlQuery query(QSqlDatabase::database(m_connection, false));
    query.setForwardOnly(true);
    // `record` gives a fetch's samples a single time, so ordering by rowid within equal times
    // keeps the order in which they were inserted.
    if (!query.prepare(QStringLiteral("SELECT time, key, utilization, resets_at FROM samples WHERE time >= ? "
                                      "ORDER BY time, rowid"))) {
        m_lastError = describe(query.lastError());
        return std::nullopt;
    }
    query.addBindValue(since.toMSecsSinceEpoch());
    if (!query.exec()) {
        m_lastError = describe(query.lastError());
        return std::nullopt;
    }
    QList<UsageSample> samples;
    while (query.next()) {
        UsageSample sample;
        sample.time = fromMsecs(query.value(0));
        sample.key = query.value(1).toString();
        sample.utilization = query.value(2).toDouble();
        sample.resetsAt = fromMsecs(query.value(3));
        samples.append(sample);
    }
    // An error while stepping through the rows fails the whole read instead of returning a partial
    // list.
    if (query.lastError().isValid()) {
        m_lastError = describe(query.lastError());
        return std::nullopt;
    }
    return samples;
}
