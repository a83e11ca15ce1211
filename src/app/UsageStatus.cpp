/*
 * Converts usage between the view model, the JSON object sent to other processes and that object
 * read back. `of` maps the model's load state and copies its update time and buckets. `toJson`
 * writes the members in a fixed order and reuses usageJson for the buckets. `fromJson` accepts
 * only an object with a known state name and a bucket array whose items each have a string key and
 * a numeric utilisation. stateName and stateNamed map the same names both ways.
 */
#include "app/UsageStatus.h"

#include "app/UsageCommand.h"
#include "core/StrictJson.h"
#include "usage/UsageViewModel.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// A null string becomes JSON null, but an empty non-null one becomes "", so a missing message
// stays distinct from an empty one.
QByteArray quotedOrNull(const QString& text)
{
    return text.isNull() ? QByteArray("null") : StrictJson::quoted(text);
}

// A non-string value, such as null or a missing member, gives an invalid time, which toJson writes
// back as null.
QDateTime parseTime(const QJsonValue& value)
{
    return value.isString() ? QDateTime::fromString(value.toString(), Qt::ISODateWithMs) : QDateTime();
}

// Tries each of the four states against stateName, so an unknown or empty name, as from a missing
// member, matches none.
std::optional<UsageStatus::State> stateNamed(const QString& name)
{
    for (const UsageStatus::State state : {UsageStatus::State::idle, UsageStatus::State::loading,
                                           UsageStatus::State::loaded, UsageStatus::State::failed}) {
        if (stateName(state) == name)
            return state;
    }
    return std::nullopt;
}

} // namespace

QString stateName(UsageStatus::State state)
{
    switch (state) {
    case UsageStatus::State::idle:
        return QStringLiteral("idle");
    case UsageStatus::State::loading:
        return QStringLiteral("loading");
    case UsageStatus::State::loaded:
        return QStringLiteral("loaded");
    case UsageStatus::State::failed:
        return QStringLiteral("failed");
    }
    // Reached only for a value outside the four enumerators.
    return QStringLiteral("idle");
}

UsageStatus UsageStatus::of(const UsageViewModel& model)
{
    UsageStatus status;
    switch (model.state()) {
    case UsageViewModel::LoadState::idle:
        status.state = State::idle;
        break;
    case UsageViewModel::LoadState::loading:
        status.state = State::loading;
        break;
    case UsageViewModel::LoadState::loaded:
        status.state = State::loaded;
        break;
    case UsageViewModel::LoadState::failed:
        status.state = State::failed;
        break;
    }
    status.updatedAt = model.updatedAt();
    status.buckets = model.buckets();
    // Over loaded buckets the last error is the panel's note that they are older than the last attempt.
    status.stale = status.state == State::loaded && !model.lastError().isNull();
    // A loaded status without a last error keeps a null message, written as null.
    if (status.state == State::failed || status.stale)
        status.message = model.failureText();
    return status;
}

// usageJson ends with "]\n"; chopped(1) drops the line feed so the array closes inside the object,
// for example "buckets":[] with no buckets.
QByteArray UsageStatus::toJson() const
{
    // Written by hand to keep the members in this order.
    return "{\"state\":" + StrictJson::quoted(stateName(state)) +
           ",\"updated_at\":" + quotedOrNull(updatedAt.isValid() ? usageTimeText(updatedAt) : QString()) +
           ",\"stale\":" + (stale ? "true" : "false") + ",\"message\":" + quotedOrNull(message) +
           ",\"buckets\":" + usageJson(buckets).chopped(1) + '}';
}

std::optional<UsageStatus> UsageStatus::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing or non-string state reads as an empty name, which stateNamed rejects.
    const std::optional<State> state = stateNamed(object.value(QLatin1String("state")).toString());
    if (!state || !object.value(QLatin1String("buckets")).isArray())
        return std::nullopt;
    UsageStatus status;
    status.state = *state;
    status.updatedAt = parseTime(object.value(QLatin1String("updated_at")));
    // A missing or non-boolean "stale" reads as false.
    status.stale = object.value(QLatin1String("stale")).toBool();
    const QJsonValue message = object.value(QLatin1String("message"));
    if (message.isString())
        status.message = message.toString();
    for (const QJsonValue& value : object.value(QLatin1String("buckets")).toArray()) {
        const QJsonObject item = value.toObject();
        // One bad item rejects the whole status; a non-object item reads as an empty object and
        // fails the key test, while a missing label just becomes empty.
        if (!item.value(QLatin1String("key")).isString() || !item.value(QLatin1String("utilization")).isDouble())
            return std::nullopt;
        UsageBucket bucket;
        bucket.key = item.value(QLatin1String("key")).toString();
        bucket.label = item.value(QLatin1String("label")).toString();
        bucket.utilization = item.value(QLatin1String("utilization")).toDouble();
        bucket.resetsAt = parseTime(item.value(QLatin1String("resets_at")));
        status.buckets.append(bucket);
    }
    return status;
}
