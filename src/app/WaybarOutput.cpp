/*
 * Builds waybar's one-line JSON objects for the usage. `line` picks one of three shapes: an error
 * line for the failed state, a loading line when nothing is loaded or the tray's bucket is not
 * among the buckets, and otherwise the chosen bucket's percent with the tooltip listing every
 * bucket, a band class and a whole percentage. Text and tooltip are markup-escaped before JSON
 * quoting.
 */
#include "app/WaybarOutput.h"

#include "core/StrictJson.h"
#include "menubar/UsageModelMenuBarUsage.h"
#include "usage/UsageColors.h"
#include "usage/UsageTexts.h"

#include <cmath>

namespace WaybarOutput {

namespace {

// The fields of one waybar object; an unset percentage leaves the "percentage" member out.
struct Fields
{
    QString text;
    QString tooltip;
    QString cssClass;
    std::optional<qint64> percentage;
    QString alt;
};

// Only text and tooltip go through escapedMarkup; class and alt are fixed words or bucket keys and
// are only quoted.
QByteArray written(const Fields& fields)
{
    // Written by hand to keep the members in waybar's documented order.
    QByteArray out = "{\"text\":" + StrictJson::quoted(escapedMarkup(fields.text)) +
                     ",\"tooltip\":" + StrictJson::quoted(escapedMarkup(fields.tooltip)) +
                     ",\"class\":" + StrictJson::quoted(fields.cssClass);
    if (fields.percentage)
        out += ",\"percentage\":" + QByteArray::number(*fields.percentage);
    out += ",\"alt\":" + StrictJson::quoted(fields.alt) + "}\n";
    return out;
}

QByteArray errorLine(const QString& message)
{
    // Shows "!" with the message as tooltip, and class and alt both "error".
    return written({QStringLiteral("!"), message, QStringLiteral("error"), std::nullopt, QStringLiteral("error")});
}

} // namespace

QString bandClass(double utilization)
{
    switch (UsageColors::bandFor(utilization)) {
    case UsageColors::Band::critical:
        return QStringLiteral("critical");
    case UsageColors::Band::warning:
        return QStringLiteral("warning");
    case UsageColors::Band::relaxed:
        break;
    }
    // The relaxed band falls through to "normal".
    return QStringLiteral("normal");
}

QString escapedMarkup(const QString& text)
{
    QString out;
    out.reserve(text.size());
    // Only &, < and > are replaced; quotes are left to StrictJson::quoted.
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

QByteArray line(const UsageStatus& status, MenuBarUsageBucket bucket, const QDateTime& now)
{
    if (status.state == UsageStatus::State::failed)
        return errorLine(status.message);
    // A null bucket, either not loaded or the setting's bucket absent, shows the loading line.
    const UsageBucket* shown = status.state == UsageStatus::State::loaded ? bucketFor(status.buckets, bucket) : nullptr;
    if (!shown)
        return written({QStringLiteral("…"), QStringLiteral("한도를 불러오는 중…"), QStringLiteral("loading"),
                        std::nullopt, QStringLiteral("loading")});
    QStringList tooltip = UsageTexts::bucketLines(status.buckets, now);
    // Older figures after a failed refresh keep the panel's note of what went wrong.
    if (status.stale && !status.message.isEmpty())
        tooltip << status.message;
    // Truncated, not rounded: 42.99 gives 42. A NaN or infinite value gives 0, so the cast to
    // qint64 gets a finite number.
    const double whole = std::isfinite(shown->utilization) ? std::trunc(shown->utilization) : 0.0;
    return written({UsageTexts::percentText(shown->utilization), tooltip.join(QLatin1Char('\n')),
                    bandClass(shown->utilization), qint64(whole), shown->key});
}

QByteArray notRunningLine()
{
    // The same error shape as a failure, with a fixed message.
    return errorLine(QStringLiteral("Rizovo가 실행 중이 아니에요"));
}

} // namespace WaybarOutput
