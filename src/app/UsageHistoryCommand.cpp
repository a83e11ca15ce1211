/*
 * Prints the stored usage samples of the last UsageHistory::memorySeconds as tab-separated text or
 * as one JSON array. runUsageHistoryCommand reads them from the default database path and treats a
 * missing file as an empty history. When the file exists but cannot be opened or read, it writes
 * the path and the database's last error to standard error and returns 1.
 */
#include "app/UsageHistoryCommand.h"

#include "app/UsageCommand.h"
#include "core/StrictJson.h"
#include "usage/UsageHistory.h"
#include "usage/UsageHistoryDatabase.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>

namespace {

// The time in local time, cut to the whole second before it is printed as ISO 8601.
QByteArray localSecond(const QDateTime& time)
{
    const QDateTime local = time.toLocalTime();
    return local.addMSecs(-local.time().msec()).toString(Qt::ISODate).toUtf8();
}

} // namespace

// Every line has four tab-separated fields, the reset one empty when unknown; no samples give
// empty output.
QByteArray usageHistoryText(const QList<UsageSample>& samples)
{
    QByteArray out;
    for (const UsageSample& sample : samples) {
        out += localSecond(sample.time) + '\t' + sample.key.toUtf8() + '\t' + usageNumberText(sample.utilization) +
               '\t' + (sample.resetsAt.isValid() ? localSecond(sample.resetsAt) : QByteArray()) + '\n';
    }
    return out;
}

QByteArray usageHistoryJson(const QList<UsageSample>& samples)
{
    // Written by hand to keep the members in this order.
    QByteArray out = "[";
    for (const UsageSample& sample : samples) {
        // The comma goes in only once an object follows "[", so an empty list gives "[]\n".
        if (out.size() > 1)
            out += ',';
        out += "{\"time\":" + StrictJson::quoted(usageTimeText(sample.time)) +
               ",\"key\":" + StrictJson::quoted(sample.key) +
               ",\"utilization\":" + usageNumberText(sample.utilization) + ",\"resets_at\":" +
               (sample.resetsAt.isValid() ? StrictJson::quoted(usageTimeText(sample.resetsAt)) : "null") + '}';
    }
    return out + "]\n";
}

int runUsageHistoryCommand(int argc, char** argv, bool json)
{
    QCoreApplication app(argc, argv);
    const QString path = UsageHistoryDatabase::defaultPath();
    std::optional<QList<UsageSample>> samples;
    QString error;
    // A missing file means no history yet: an empty list, so the command still exits 0.
    if (!QFileInfo::exists(path)) {
        samples = QList<UsageSample>();
    } else {
        UsageHistoryDatabase database;
        if (database.openForReading(path))
            samples = database.samplesSince(QDateTime::currentDateTimeUtc().addSecs(-UsageHistory::memorySeconds));
        // Samples stay unset both when opening fails and when the read returns nothing; either way
        // the database's last error is reported.
        if (!samples)
            error = database.lastError();
    }
    if (!samples) {
        // Standard output is flushed first, so anything buffered there comes out before the
        // message.
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n",
                     qUtf8Printable(QStringLiteral("사용량 기록을 읽을 수 없어요: %1 (%2)").arg(path, error)));
        return 1;
    }
    const QByteArray output = json ? usageHistoryJson(*samples) : usageHistoryText(*samples);
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    std::fflush(stdout);
    return 0;
}
