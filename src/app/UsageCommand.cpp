#include "app/UsageCommand.h"

#include "app/AppBusClient.h"
#include "app/UsageStack.h"
#include "app/UsageStatus.h"
#include "app/UsageWatch.h"
#include "app/WaybarOutput.h"
#include "core/Clock.h"
#include "core/StrictJson.h"
#include "core/UserDefaults.h"
#include "platform/CredentialSource.h"
#include "platform/Platform.h"
#include "usage/UsageViewModel.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// A number in Qt's compact JSON form (shortest text that reads back the same: 42.99, 100, 0).
QByteArray jsonNumber(double value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

} // namespace

QString usageTimeText(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

QByteArray usageJson(const QList<UsageBucket>& buckets)
{
    // Written by hand to keep the members in this order.
    QByteArray out = "[";
    for (const UsageBucket& bucket : buckets) {
        if (out.size() > 1)
            out += ',';
        out += "{\"key\":" + StrictJson::quoted(bucket.key) + ",\"label\":" + StrictJson::quoted(bucket.label) +
               ",\"utilization\":" + jsonNumber(bucket.utilization) + ",\"resets_at\":" +
               (bucket.resetsAt.isValid() ? StrictJson::quoted(usageTimeText(bucket.resetsAt)) : "null") + '}';
    }
    return out + "]\n";
}

QByteArray usageText(const QList<UsageBucket>& buckets)
{
    QByteArray out;
    for (const UsageBucket& bucket : buckets) {
        out += bucket.label.toUtf8() + '\t' + QByteArray::number(qint64(std::trunc(bucket.utilization))) + '%';
        if (bucket.resetsAt.isValid())
            out += '\t' + bucket.resetsAt.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")).toUtf8();
        out += '\n';
    }
    return out;
}

MenuBarUsageBucket trayBucketSetting()
{
    const UserDefaults settings(UserDefaults::defaultFilePath());
    return MenuBarSettings::read(settings).bucket;
}

QByteArray usageLine(const UsageStatus& status, UsageFormat format, MenuBarUsageBucket bucket, const QDateTime& now)
{
    switch (format) {
    case UsageFormat::waybar:
        return WaybarOutput::line(status, bucket, now);
    case UsageFormat::json:
        return status.state == UsageStatus::State::loaded ? usageJson(status.buckets) : QByteArray();
    case UsageFormat::text:
        break;
    }
    return status.state == UsageStatus::State::loaded ? usageText(status.buckets) : QByteArray();
}

namespace {

// One fetch of this process's own, as when no Rizovo runs.
UsageStatus fetchOnce(QCoreApplication& app)
{
    SystemClock clock;
    const UsageStack usage = makeUsageStack(makeCredentialSource(), clock);
    UsageViewModel& model = *usage.model;
    QObject::connect(&model, &UsageViewModel::fetchingChanged, &app, [&] {
        if (!model.isFetching())
            app.quit();
    });
    QTimer::singleShot(0, &model, [&] { model.load(false); });
    app.exec();
    return UsageStatus::of(model);
}

} // namespace

int runUsageCommand(int argc, char** argv, UsageFormat format, bool watch)
{
    QCoreApplication app(argc, argv);
    if (watch)
        return runUsageWatch(format);
    QByteArray output;
    QString failure;
    {
        // A running Rizovo answers from what it has, so status bars add no requests of their own.
        std::optional<UsageStatus> status;
        const AppBusClient running(QDBusConnection::sessionBus());
        if (running.isAppRunning())
            status = running.usage(QDateTime::currentDateTimeUtc(), UsageViewModel::freshnessInterval);
        if (!status)
            status = fetchOnce(app);
        output = usageLine(*status, format, trayBucketSetting(), QDateTime::currentDateTime());
        // A status bar hides a module whose command fails: the waybar line reports failures itself.
        if (output.isEmpty() && format != UsageFormat::waybar) {
            failure = status->state == UsageStatus::State::failed && !status->message.isNull()
                          ? status->message
                          : QStringLiteral("rizovo usage: no result");
        }
    }
    // Everything that might log is gone by now: the message is the last line of standard error.
    if (!failure.isNull()) {
        std::fflush(stdout);
        std::fprintf(stderr, "%s\n", failure.toUtf8().constData());
        std::fflush(stderr);
        return 1;
    }
    std::fwrite(output.constData(), 1, size_t(output.size()), stdout);
    std::fflush(stdout);
    return 0;
}
