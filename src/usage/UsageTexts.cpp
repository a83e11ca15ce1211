/*
 * Builds the Korean display strings for usage: percentages, reset times, bucket lines, and the
 * texts of threshold and reset notices. Times are shown in local time and compared with the local
 * day of now, so a moment reads as a clock time today and gains its month and day otherwise.
 * bucketLine, paceText and thresholdBody are composed from the smaller helpers.
 */
#include "usage/UsageTexts.h"

#include <cmath>

namespace UsageTexts {

QString percentText(double utilization)
{
    // Truncation rather than rounding: 99.9 shows as "99%", -0.5 as "0%", and infinities and NaN
    // as "0%".
    const double whole = std::isfinite(utilization) ? std::trunc(utilization) : 0.0;
    return QString::number(qint64(whole)) + QLatin1Char('%');
}

QString shortResetText(const QDateTime& resetsAt, const QDateTime& now)
{
    if (!resetsAt.isValid())
        return {};
    const QDateTime local = resetsAt.toLocalTime();
    // Comparing local dates means a reset at 00:30 tomorrow shows its date, even when it is under
    // an hour away.
    if (local.date() == now.toLocalTime().date())
        return local.toString(QStringLiteral("HH:mm")) + QStringLiteral(" 리셋");
    return QStringLiteral("%1월 %2일 리셋").arg(local.date().month()).arg(local.date().day());
}

QString bucketLine(const UsageBucket& bucket, const QDateTime& now)
{
    QString line = bucket.label + QLatin1Char(' ') + percentText(bucket.utilization);
    const QString reset = shortResetText(bucket.resetsAt, now);
    // With an unknown reset time the line is only label and percentage, with no separator.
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

QString momentText(const QDateTime& time, const QDateTime& now)
{
    if (!time.isValid())
        return {};
    const QDateTime local = time.toLocalTime();
    const QString clock = local.toString(QStringLiteral("HH:mm"));
    // The clock time is formatted once and reused, so both branches show the same "HH:mm".
    if (local.date() == now.toLocalTime().date())
        return clock;
    return QStringLiteral("%1월 %2일 %3")
        .arg(QString::number(local.date().month()), QString::number(local.date().day()), clock);
}

QString paceText(const QDateTime& limitAt, const QDateTime& now)
{
    return QStringLiteral("이 속도면 %1에 한도에 도달해요").arg(momentText(limitAt, now));
}

QString thresholdSummary(const QString& label, int threshold)
{
    return QStringLiteral("%1 사용량이 %2%를 넘었어요").arg(label, QString::number(threshold));
}

QString thresholdBody(double utilization, const QDateTime& resetsAt, const QDateTime& now)
{
    const QString current = QStringLiteral("지금 ") + percentText(utilization);
    // Without a reset time the body stops at the percentage rather than showing an empty
    // placeholder.
    if (!resetsAt.isValid())
        return current;
    return current + QStringLiteral(" · %1에 리셋돼요").arg(momentText(resetsAt, now));
}

QString resetSummary(const QString& label)
{
    return QStringLiteral("%1 한도가 초기화됐어요").arg(label);
}

QString resetBody()
{
    return QStringLiteral("다시 0%부터 시작해요");
}

} // namespace UsageTexts
