#include "usage/UsageTexts.h"

#include <cmath>

namespace UsageTexts {

QString percentText(double utilization)
{
    const double whole = std::isfinite(utilization) ? std::trunc(utilization) : 0.0;
    return QString::number(qint64(whole)) + QLatin1Char('%');
}

QString shortResetText(const QDateTime& resetsAt, const QDateTime& now)
{
    if (!resetsAt.isValid())
        return {};
    const QDateTime local = resetsAt.toLocalTime();
    if (local.date() == now.toLocalTime().date())
        return local.toString(QStringLiteral("HH:mm")) + QStringLiteral(" 리셋");
    return QStringLiteral("%1월 %2일 리셋").arg(local.date().month()).arg(local.date().day());
}

QString bucketLine(const UsageBucket& bucket, const QDateTime& now)
{
    QString line = bucket.label + QLatin1Char(' ') + percentText(bucket.utilization);
    const QString reset = shortResetText(bucket.resetsAt, now);
    if (!reset.isEmpty())
        line += QStringLiteral(" · ") + reset;
    return line;
}

QStringList bucketLines(const QList<UsageBucket>& buckets, const QDateTime& now)
{
    QStringList lines;
    lines.reserve(buckets.size());
    for (const UsageBucket& bucket : buckets)
        lines << bucketLine(bucket, now);
    return lines;
}

} // namespace UsageTexts
