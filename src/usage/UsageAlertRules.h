#pragma once

#include "usage/UsageAlertSettings.h"
#include "usage/UsageBucket.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>

/// What the usage alerts remember of one bucket's limit window: the window (known by its reset time), the
/// utilisation last seen in it and the notices already sent in it.
struct AlertWindow
{
    /// The window's reset time as first seen; invalid when the endpoint gave none.
    QDateTime resetsAt;
    double utilization = 0;
    bool firstSent = false;
    bool secondSent = false;
    bool resetSent = false;

    bool operator==(const AlertWindow&) const = default;
};

/// The remembered windows by bucket key.
using AlertMemory = QMap<QString, AlertWindow>;

/// One notice to show.
struct AlertNotice
{
    enum class Kind { threshold, reset };
    Kind kind = Kind::threshold;
    QString key;
    QString label;
    /// The threshold passed (threshold notices).
    int threshold = 0;
    double utilization = 0;
    QDateTime resetsAt;

    bool operator==(const AlertNotice&) const = default;
};

/// The notices of one fetch and the memory after it.
struct AlertStep
{
    QList<AlertNotice> notices;
    AlertMemory memory;
};

/// The rules of the usage alerts, free of settings storage, clocks and the notification service.
namespace UsageAlertRules {

/// A window stays the same while its reset time stays within this many seconds of the remembered one.
inline constexpr qint64 windowToleranceSeconds = 600;

/// Whether `current` (a fetched reset time) belongs to the window remembered with `remembered`. An unknown
/// time on either side proves no new window.
bool sameWindow(const QDateTime& remembered, const QDateTime& current);

/// One successful fetch: per bucket, a reset notice when its window moved on and its utilisation fell back
/// (only with `onReset`), and a threshold notice for the highest level reached and not yet sent in the window
/// (a level below it counts as sent too). Buckets the fetch lacks keep their memory.
AlertStep evaluate(const AlertMemory& memory, const QList<UsageBucket>& buckets, const UsageAlertSettings& settings);

/// The alerts were switched on: levels already reached in the buckets' current windows count as sent, and
/// nothing is shown.
AlertMemory acknowledgeReached(const AlertMemory& memory, const QList<UsageBucket>& buckets,
                               const UsageAlertSettings& settings);

/// Whether storing `after` over `before` is worth a write: a window or a sent flag changed (the utilisation
/// alone is kept in memory; the stored one stays a lower bound within its window).
bool differsInWhatIsStored(const AlertMemory& before, const AlertMemory& after);

/// The memory as stored under "usageAlerts.sent": a JSON object by bucket key of {"resets_at": UTC ISO 8601 or
/// null, "utilization": number, "sent": ["first", "second", "reset"]}.
QByteArray encode(const AlertMemory& memory);
/// The stored memory; entries that cannot be read are left out (an unreadable document reads as empty).
AlertMemory decode(const QByteArray& json);

} // namespace UsageAlertRules
