#include "app/UsageCommand.h"

#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "platform/CredentialSource.h"
#include "platform/Platform.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>
#include <QTimer>

#include <cmath>
#include <cstdio>

namespace {

// One JSON value as compact text.
QByteArray jsonText(const QJsonValue& value)
{
    const QByteArray array = QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact);
    return array.mid(1, array.size() - 2);
}

QByteArray utcText(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs).toUtf8();
}

} // namespace

QByteArray usageJson(const QList<UsageBucket>& buckets)
{
    // Written by hand to keep the members in this order.
    QByteArray out = "[";
    for (const UsageBucket& bucket : buckets) {
        if (out.size() > 1)
            out += ',';
        out += "{\"key\":" + jsonText(bucket.key) + ",\"label\":" + jsonText(bucket.label) +
               ",\"utilization\":" + jsonText(bucket.utilization) + ",\"resets_at\":" +
               (bucket.resetsAt.isValid() ? jsonText(QString::fromUtf8(utcText(bucket.resetsAt))) : "null") + '}';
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

int runUsageCommand(int argc, char** argv, bool json)
{
    QCoreApplication app(argc, argv);
    QByteArray output;
    QString failure;
    {
        SystemClock clock;
        ClaudeCredentialStore store(makeCredentialSource(), clock);
        UsageClient client(store, clock);
        UserDefaults defaults(UserDefaults::defaultFilePath());
        UsageViewModel model(client, clock, defaults);
        QObject::connect(&model, &UsageViewModel::fetchingChanged, &app, [&] {
            if (!model.isFetching())
                app.quit();
        });
        QTimer::singleShot(0, &model, [&] { model.load(false); });
        app.exec();

        if (model.state() == UsageViewModel::LoadState::loaded)
            output = json ? usageJson(model.buckets()) : usageText(model.buckets());
        else
            failure = model.failureText();
        if (output.isNull() && failure.isNull())
            failure = QStringLiteral("rizovo usage: no result");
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
