#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>

/// One bucket's figure at one fetch, as the usage history keeps it.
struct UsageSample
{
    /// When the fetch succeeded (UTC).
    QDateTime time;
    /// The bucket's JSON key, e.g. "five_hour".
    QString key;
    double utilization = 0;
    /// The bucket's reset time (UTC); invalid when the endpoint gave none.
    QDateTime resetsAt;

    bool operator==(const UsageSample&) const = default;
};

Q_DECLARE_METATYPE(UsageSample)
