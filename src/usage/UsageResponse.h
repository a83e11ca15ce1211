#pragma once

#include "usage/UsageBucket.h"
#include "usage/UsageError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

/// Bodies larger than this are not parsed (1 MiB).
inline constexpr qsizetype maxUsageBodySize = 1024 * 1024;

/// The buckets of a 200 answer of the usage endpoint, in the fixed window order. Fails with the "cannot
/// interpret" RuraError for a body that is not a JSON object or is larger than `maxUsageBodySize`, and with
/// the "no buckets" RuraError when no known window is usable. Pure: safe on any thread and any input.
UsageResult<QList<UsageBucket>> parseUsageBody(const QByteArray& body);

/// The seconds of a "Retry-After" value when it is a plain decimal integer (optional sign, digits only, no
/// blanks, within 64 bits); nothing for an HTTP date or anything else.
std::optional<qint64> parseRetryAfter(const QByteArray& value);

/// An RFC 3339 internet date-time ("2026-01-01T10:00:00Z", "...T10:00:00.123+09:00"), with or without
/// fractional seconds, as UTC; invalid when `text` is not one.
QDateTime parseInternetDateTime(const QString& text);
