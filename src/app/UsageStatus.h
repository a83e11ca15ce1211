#pragma once

#include "usage/UsageBucket.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

class UsageViewModel;

/// The usage as the running app reports it to other processes (D-Bus `GetUsage` and `UsageChanged`) and as
/// `rizovo usage` reads it back: the load state, the time of the last successful fetch, whether the buckets
/// are older than a failed later attempt, the Korean message and the buckets.
struct UsageStatus
{
    enum class State { idle, loading, loaded, failed };

    State state = State::idle;
    /// Time of the last successful fetch; invalid before the first.
    QDateTime updatedAt;
    /// True when the buckets shown come from a fetch earlier than the last attempt, which failed.
    bool stale = false;
    /// The failure's message: the `failed` state's, or the last error over older buckets; null when none.
    QString message;
    /// The buckets of the `loaded` state; empty otherwise.
    QList<UsageBucket> buckets;

    /// What `model` shows now.
    static UsageStatus of(const UsageViewModel& model);

    /// One JSON object, without a line end: {"state", "updated_at", "stale", "message", "buckets"}, the buckets
    /// as `rizovo usage --json` writes them and times in UTC ISO 8601.
    QByteArray toJson() const;
    /// Reads `toJson`'s form back; nothing when `json` is not such an object.
    static std::optional<UsageStatus> fromJson(const QByteArray& json);
};

/// "idle", "loading", "loaded" or "failed".
QString stateName(UsageStatus::State state);
