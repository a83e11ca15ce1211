/*
 * Turns each successful usage fetch into alert notices and a new per-bucket memory, and converts
 * that memory to and from its stored JSON. For each bucket, a helper first decides whether the
 * remembered window still holds by comparing reset times within a tolerance. `evaluate` then adds
 * reset and threshold notices, while `acknowledgeReached` only marks levels as sent.
 * `differsInWhatIsStored` lets the caller skip a settings write when only utilisation moved. Each
 * function takes the old memory by const reference and returns a new one, so the caller decides
 * when to replace its own.
 */
#include "usage/UsageAlertRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdlib>

namespace UsageAlertRules {

namespace {

// The memory of `bucket` at the start of this fetch: the remembered window when the bucket is still in it,
// else a fresh one. `movedOn` tells whether a remembered window was left behind.
AlertWindow currentWindow(const AlertMemory& memory, const UsageBucket& bucket, bool* movedOn)
{
    *movedOn = false;
    // A bucket never seen before starts a fresh window with no flags set; `movedOn` stays false,
    // so a first sighting can never produce a reset notice.
    const auto found = memory.constFind(bucket.key);
    if (found == memory.constEnd()) {
        AlertWindow fresh;
        fresh.resetsAt = bucket.resetsAt;
        fresh.utilization = bucket.utilization;
        return fresh;
    }
    // Same window, so the sent flags carry over. For example, a remembered 12:00:00 and a fetched
    // 12:04:30 are 270 seconds apart, within the 600-second tolerance.
    if (sameWindow(found->resetsAt, bucket.resetsAt)) {
        AlertWindow same = *found;
        // A window first seen without a reset time takes the first one given.
        if (!same.resetsAt.isValid())
            same.resetsAt = bucket.resetsAt;
        return same;
    }
    *movedOn = true;
    AlertWindow fresh;
    fresh.resetsAt = bucket.resetsAt;
    fresh.utilization = bucket.utilization;
    return fresh;
}

} // namespace

bool sameWindow(const QDateTime& remembered, const QDateTime& current)
{
    // An unknown time on either side keeps the window rather than clearing its flags.
    if (!remembered.isValid() || !current.isValid())
        return true;
    // Uses the absolute difference, so a reset time that drifts earlier by up to ten minutes also
    // counts as the same window.
    return std::llabs(remembered.secsTo(current)) <= windowToleranceSeconds;
}

AlertStep evaluate(const AlertMemory& memory, const QList<UsageBucket>& buckets, const UsageAlertSettings& settings)
{
    AlertStep step;
    // Starting from a copy keeps the entries of buckets missing from this fetch unchanged.
    step.memory = memory;
    for (const UsageBucket& bucket : buckets) {
        bool movedOn = false;
        AlertWindow window = currentWindow(memory, bucket, &movedOn);
        // A reset notice needs both a new window and a drop below the last remembered utilisation,
        // for example 92 before and 3 now. A new window whose utilisation did not fall shows
        // nothing. `resetSent` records whether the notice actually went out.
        if (movedOn && bucket.utilization < memory.value(bucket.key).utilization) {
            if (settings.onReset) {
                step.notices.append(
                    {AlertNotice::Kind::reset, bucket.key, bucket.label, 0, bucket.utilization, bucket.resetsAt});
            }
            window.resetSent = settings.onReset;
        }
        // Both tests use >=, so a utilisation exactly at a threshold counts. With first 80 and
        // second 95, a jump from 70 to 96 gives one notice at 95 and marks both levels.
        const bool reachedFirst = bucket.utilization >= settings.first;
        const bool reachedSecond = bucket.utilization >= settings.second;
        // Only the highest level reached is shown; the ones below it count as sent with it.
        if (reachedSecond && !window.secondSent) {
            step.notices.append({AlertNotice::Kind::threshold, bucket.key, bucket.label, settings.second,
                                 bucket.utilization, bucket.resetsAt});
            window.secondSent = true;
            window.firstSent = true;
        } else if (reachedFirst && !window.firstSent && !window.secondSent) {
            step.notices.append({AlertNotice::Kind::threshold, bucket.key, bucket.label, settings.first,
                                 bucket.utilization, bucket.resetsAt});
            window.firstSent = true;
        }
        // The last seen utilisation is what the next fetch compares against for its reset check.
        window.utilization = bucket.utilization;
        step.memory.insert(bucket.key, window);
    }
    return step;
}

AlertMemory acknowledgeReached(const AlertMemory& memory, const QList<UsageBucket>& buckets,
                               const UsageAlertSettings& settings)
{
    AlertMemory after = memory;
    for (const UsageBucket& bucket : buckets) {
        bool movedOn = false;
        AlertWindow window = currentWindow(memory, bucket, &movedOn);
        // Flags can only turn on here, never off, and no notice is built.
        window.firstSent = window.firstSent || bucket.utilization >= settings.first;
        window.secondSent = window.secondSent || bucket.utilization >= settings.second;
        window.utilization = bucket.utilization;
        after.insert(bucket.key, window);
    }
    return after;
}

bool differsInWhatIsStored(const AlertMemory& before, const AlertMemory& after)
{
    // A key added or removed always needs a write.
    if (before.keys() != after.keys())
        return true;
    for (auto it = after.constBegin(); it != after.constEnd(); ++it) {
        // Copying the new utilisation into the old entry makes the comparison ignore it, so a
        // fetch that only moved the utilisation writes nothing.
        AlertWindow old = before.value(it.key());
        old.utilization = it->utilization;
        if (!(old == *it))
            return true;
    }
    return false;
}

QByteArray encode(const AlertMemory& memory)
{
    QJsonObject root;
    for (auto it = memory.constBegin(); it != memory.constEnd(); ++it) {
        QJsonArray sent;
        if (it->firstSent)
            sent.append(QStringLiteral("first"));
        if (it->secondSent)
            sent.append(QStringLiteral("second"));
        if (it->resetSent)
            sent.append(QStringLiteral("reset"));
        QJsonObject window;
        // Stored in UTC with milliseconds so that `decode` reads back the same instant; an unknown
        // time is written as JSON null.
        window.insert(QStringLiteral("resets_at"), it->resetsAt.isValid()
                                                       ? QJsonValue(it->resetsAt.toUTC().toString(Qt::ISODateWithMs))
                                                       : QJsonValue(QJsonValue::Null));
        window.insert(QStringLiteral("utilization"), it->utilization);
        window.insert(QStringLiteral("sent"), sent);
        root.insert(it.key(), window);
    }
    return QJsonDocument(root).toJson(QJsonDocument::Compact);
}

AlertMemory decode(const QByteArray& json)
{
    AlertMemory memory;
    const QJsonDocument document = QJsonDocument::fromJson(json);
    // Empty, broken or non-object data reads as an empty memory, so every bucket starts fresh.
    if (!document.isObject())
        return memory;
    const QJsonObject root = document.object();
    for (auto it = root.constBegin(); it != root.constEnd(); ++it) {
        if (!it->isObject())
            continue;
        const QJsonObject object = it->toObject();
        const QJsonValue resetsAt = object.value(QStringLiteral("resets_at"));
        const QJsonValue utilization = object.value(QStringLiteral("utilization"));
        const QJsonValue sent = object.value(QStringLiteral("sent"));
        // An entry with a wrongly typed field is skipped as a whole rather than read in part.
        if (!(resetsAt.isString() || resetsAt.isNull()) || !utilization.isDouble() || !sent.isArray())
            continue;
        AlertWindow window;
        if (resetsAt.isString()) {
            window.resetsAt = QDateTime::fromString(resetsAt.toString(), Qt::ISODateWithMs);
            // An unparsable date skips the entry instead of storing an invalid time, which would
            // later read as unknown.
            if (!window.resetsAt.isValid())
                continue;
            window.resetsAt = window.resetsAt.toUTC();
        }
        window.utilization = utilization.toDouble();
        const QJsonArray levels = sent.toArray();
        // Unknown names in the list are ignored, and a missing name leaves its flag off.
        window.firstSent = levels.contains(QStringLiteral("first"));
        window.secondSent = levels.contains(QStringLiteral("second"));
        window.resetSent = levels.contains(QStringLiteral("reset"));
        memory.insert(it.key(), window);
    }
    return memory;
}

} // namespace UsageAlertRules
