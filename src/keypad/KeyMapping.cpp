#include "keypad/KeyMapping.h"

#include "keypad/KeyPayload.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <cmath>

namespace {

// A JSON number that is an integer in the signed 64-bit range. Qt keeps integer literals that fit as exact
// 64-bit values; other numbers arrive as doubles and count only when integral and in range.
std::optional<qint64> jsonInteger(const QJsonValue& value)
{
    if (!value.isDouble())
        return std::nullopt;
    const QVariant variant = value.toVariant();
    if (variant.typeId() == QMetaType::LongLong)
        return variant.toLongLong();
    const double d = value.toDouble();
    // 2^63 itself is out of range; -2^63 is the minimum.
    if (!std::isfinite(d) || d != std::trunc(d) || d >= 9223372036854775808.0 || d < -9223372036854775808.0)
        return std::nullopt;
    return static_cast<qint64>(d);
}

} // namespace

QByteArray encodeKeyMapping(const QMap<qint64, qint64>& mapping)
{
    QByteArray out = "{";
    for (auto it = mapping.begin(); it != mapping.end(); ++it) {
        if (it != mapping.begin())
            out += ',';
        out += '"';
        out += QByteArray::number(it.key());
        out += "\":";
        out += QByteArray::number(it.value());
    }
    out += '}';
    return out;
}

std::optional<QMap<qint64, qint64>> decodeKeyMapping(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    QMap<qint64, qint64> mapping;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it) {
        const auto raw = parseDecimalInt64(it.key());
        const auto position = jsonInteger(it.value());
        if (!raw || !position)
            return std::nullopt;
        mapping.insert(*raw, *position);
    }
    return mapping;
}
