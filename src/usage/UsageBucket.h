#pragma once

#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

/// One utilisation window of the Claude limits, as the usage endpoint reports it.
struct UsageBucket
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QString key MEMBER key CONSTANT)
    Q_PROPERTY(QString label MEMBER label CONSTANT)
    Q_PROPERTY(double utilization MEMBER utilization CONSTANT)
    Q_PROPERTY(QDateTime resetsAt MEMBER resetsAt CONSTANT)

public:
    /// Fresh identifier made at parse time; identifies rows in lists only.
    QUuid id;
    /// The JSON key of the window, e.g. "five_hour".
    QString key;
    /// Korean display label.
    QString label;
    /// Percent used, clamped to 0...100.
    double utilization = 0;
    /// When the window resets (UTC); invalid when unknown.
    QDateTime resetsAt;

    /// Equal in everything but the identifier.
    bool sameContent(const UsageBucket& other) const
    {
        return key == other.key && label == other.label && utilization == other.utilization &&
               resetsAt == other.resetsAt;
    }
};

/// The known windows in the order buckets are produced: JSON key and label.
struct UsageWindow
{
    const char* key;
    const char* label;
};
inline constexpr UsageWindow usageWindows[] = {
    {"five_hour", "5시간 세션"},
    {"seven_day", "주간 · 전체"},
    {"seven_day_opus", "주간 · Opus"},
    {"seven_day_sonnet", "주간 · Sonnet"},
    {"seven_day_oauth_apps", "주간 · 연동 앱"},
};

Q_DECLARE_METATYPE(UsageBucket)
