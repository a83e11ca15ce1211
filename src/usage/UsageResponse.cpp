/*
 * Turns the raw pieces of a usage endpoint answer into typed values: the JSON body into buckets, a
 * Retry-After header into seconds, and an internet date-time into a UTC QDateTime. parseUsageBody
 * walks the fixed usageWindows table and reads each window's object from the root. It uses
 * clampUtilization for the figure and parseInternetDateTime for the reset time. The parsers keep
 * no state, and every failed check returns an empty or invalid value rather than throwing.
 */
#include "usage/UsageResponse.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>

#include <cmath>
#include <limits>

namespace {

// Reads exactly `count` ASCII digits at `pos`.
std::optional<int> digits(const QString& text, qsizetype pos, int count)
{
    // Guards the reads below, so text shorter than pos + count fails instead of reading past its
    // end.
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text.at(pos + i);
        // Only the ASCII range counts, whereas QChar::isDigit would also accept the decimal digits
        // of other scripts.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

// Keeps a figure within 0 to 100: NaN and negatives become 0, and anything above 100 becomes 100,
// e.g. 104.2 → 100.
double clampUtilization(double value)
{
    if (std::isnan(value) || value < 0)
        return 0;
    return value > 100 ? 100 : value;
}

} // namespace

QDateTime parseInternetDateTime(const QString& text)
{
    // YYYY-MM-DDTHH:MM:SS[.fraction](Z|+HH:MM|-HH:MM)
    const auto year = digits(text, 0, 4);
    const auto month = digits(text, 5, 2);
    const auto day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2);
    const auto minute = digits(text, 14, 2);
    const auto second = digits(text, 17, 2);
    // The || short-circuits, and the seconds group parsing proves the text has at least 19
    // characters, so the separator at() calls stay in range. A lowercase 't' is accepted as well
    // as 'T'.
    if (!year || !month || !day || !hour || !minute || !second || text.at(4) != QLatin1Char('-') ||
        text.at(7) != QLatin1Char('-') || (text.at(10) != QLatin1Char('T') && text.at(10) != QLatin1Char('t')) ||
        text.at(13) != QLatin1Char(':') || text.at(16) != QLatin1Char(':'))
        return {};
    qsizetype pos = 19;
    int msec = 0;
    if (pos < text.size() && text.at(pos) == QLatin1Char('.')) {
        ++pos;
        const qsizetype start = pos;
        // The unicode() < 128 test keeps non-ASCII digits out of the fraction.
        while (pos < text.size() && text.at(pos).isDigit() && text.at(pos).unicode() < 128)
            ++pos;
        const qsizetype count = pos - start;
        if (count == 0)
            return {};
        // Milliseconds are the precision kept; further digits are dropped.
        const QString ms = (text.mid(start, std::min<qsizetype>(count, 3)) + QStringLiteral("00")).left(3);
        msec = ms.toInt();
    }
    // A zone designator is required, so a time with no Z or offset is rejected.
    if (pos >= text.size())
        return {};
    int offsetSeconds = 0;
    const QChar zone = text.at(pos);
    if (zone == QLatin1Char('Z') || zone == QLatin1Char('z')) {
        ++pos;
    } else if (zone == QLatin1Char('+') || zone == QLatin1Char('-')) {
        const auto offHour = digits(text, pos + 1, 2);
        const auto offMinute = digits(text, pos + 4, 2);
        // The offset groups sit at pos+1 and pos+4 with the colon between, as in "+09:00". The
        // colon is read only after both groups parsed, so it lies within the string.
        if (!offHour || !offMinute || text.at(pos + 3) != QLatin1Char(':') || *offHour > 23 || *offMinute > 59)
            return {};
        offsetSeconds = (*offHour * 3600 + *offMinute * 60) * (zone == QLatin1Char('-') ? -1 : 1);
        pos += 6;
    } else {
        return {};
    }
    // Anything after the zone, such as a trailing space, makes the text invalid.
    if (pos != text.size())
        return {};
    const QDate date(*year, *month, *day);
    // QDate rejects impossible days such as February 30, and second 60 is rejected too.
    if (!date.isValid() || *hour > 23 || *minute > 59 || *second > 59)
        return {};
    const QDateTime local(date, QTime(*hour, *minute, *second, msec), Qt::UTC);
    // The wall time is built as if it were UTC and then shifted back by the offset: 10:00+09:00
    // becomes 01:00 UTC, and 10:00-05:30 becomes 15:30 UTC.
    return local.addSecs(-offsetSeconds);
}

std::optional<qint64> parseRetryAfter(const QByteArray& value)
{
    if (value.isEmpty())
        return std::nullopt;
    qsizetype pos = 0;
    bool negative = false;
    if (value.at(0) == '+' || value.at(0) == '-') {
        negative = value.at(0) == '-';
        pos = 1;
    }
    // A lone sign is not a number.
    if (pos == value.size())
        return std::nullopt;
    // Accumulate towards the sign so that the 64-bit minimum is accepted and anything beyond is not.
    qint64 result = 0;
    for (; pos < value.size(); ++pos) {
        const char c = value.at(pos);
        if (c < '0' || c > '9')
            return std::nullopt;
        const int d = c - '0';
        if (negative) {
            // For "-9223372036854775808", when the last digit 8 arrives, result is
            // -922337203685477580, which equals (min + 8) / 10, so it passes and lands exactly on
            // min. A final 9 instead would fail this test.
            if (result < (std::numeric_limits<qint64>::min() + d) / 10)
                return std::nullopt;
            result = result * 10 - d;
        } else {
            if (result > (std::numeric_limits<qint64>::max() - d) / 10)
                return std::nullopt;
            result = result * 10 + d;
        }
    }
    return result;
}

UsageResult<QList<UsageBucket>> parseUsageBody(const QByteArray& body)
{
    // The size cap is checked before parsing, so an oversized body costs no JSON work.
    if (body.size() > maxUsageBodySize)
        return RuraError::unreadableUsage();
    const QJsonDocument document = QJsonDocument::fromJson(body);
    if (!document.isObject())
        return RuraError::unreadableUsage();
    const QJsonObject root = document.object();
    QList<UsageBucket> buckets;
    // Buckets come out in usageWindows order, not in the JSON's key order. A key that is absent,
    // not an object, empty, or without a numeric utilization is skipped without failing the body.
    for (const UsageWindow& window : usageWindows) {
        const QJsonValue value = root.value(QLatin1String(window.key));
        if (!value.isObject() || value.toObject().isEmpty())
            continue;
        const QJsonObject object = value.toObject();
        const QJsonValue utilization = object.value(QLatin1String("utilization"));
        if (!utilization.isDouble())
            continue;
        UsageBucket bucket;
        // Each parse gives every bucket a fresh random id, so parsing the same body twice yields
        // different ids.
        bucket.id = QUuid::createUuid();
        bucket.key = QString::fromLatin1(window.key);
        bucket.label = QString::fromUtf8(window.label);
        bucket.utilization = clampUtilization(utilization.toDouble());
        const QJsonValue resetsAt = object.value(QLatin1String("resets_at"));
        // A malformed reset string yields an invalid time, and the bucket is kept either way.
        if (resetsAt.isString())
            bucket.resetsAt = parseInternetDateTime(resetsAt.toString());
        buckets.append(bucket);
    }
    // Unlike the earlier failures, the body here was a JSON object, but no window produced a
    // bucket.
    if (buckets.isEmpty())
        return RuraError::noBuckets();
    return buckets;
}
