#include "app/UsageCommand.h"

#include "app/UsageStack.h"
#include "core/Clock.h"
#include "core/StrictJson.h"
#include "platform/CredentialSource.h"
#include "platform/Platform.h"
#include "usage/UsageViewModel.h"

#include <QCoreApplication>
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

QString utcText(const QDateTime& time)
{
    const QDateTime utc = time.toUTC();
    return utc.toString(utc.time().msec() == 0 ? Qt::ISODate : Qt::ISODateWithMs);
}

} // namespace

QByteArray usageJson(const QList<UsageBucket>& buckets)
{
    // Written by hand to keep the members in this order.
    QByteArray out = "[";
    for (const UsageBucket& bucket : buckets) {
        if (out.size() > 1)
            out += ',';
        out += "{\"key\":" + StrictJson::quoted(bucket.key) + ",\"label\":" + StrictJson::quoted(bucket.label) +
               ",\"utilization\":" + jsonNumber(bucket.utilization) +
               ",\"resets_at\":" + (bucket.resetsAt.isValid() ? StrictJson::quoted(utcText(bucket.resetsAt)) : "null") +
               '}';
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
        const UsageStack usage = makeUsageStack(makeCredentialSource(), clock);
        UsageViewModel& model = *usage.model;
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
