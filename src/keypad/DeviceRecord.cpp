/*
 * Converts the stored JSON list of remembered keypads to and from `DeviceRecord` values.
 * `encodeDeviceRecords` builds the array byte by byte, escapes strings through QJsonDocument and
 * writes times as seconds since the 2001 epoch. `decodeDeviceRecords` refuses the whole list when
 * any record is bad. `readDeviceRecords` first splits the array by brackets and quotes, so each
 * element is parsed alone and the elements that fail come back byte for byte. Both decoders use
 * `decodeRecord`, which checks member types, the UUID layout and the time range.
 */
#include "keypad/DeviceRecord.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cmath>

namespace {

// Times further than this from the epoch (about 31,700 years) are refused: within it a time survives the
// trip through seconds-as-double to milliseconds and back exactly.
constexpr double maximumStoredSeconds = 1e12;

// Tab plus every Unicode space separator; line breaks fall in neither group, so `displayName`
// counts them as content.
bool isHorizontalSpace(QChar c)
{
    return c == u'\t' || c.category() == QChar::Separator_Space;
}

bool hasContentBesidesSpaces(const QString& text)
{
    for (QChar c : text) {
        if (!isHorizontalSpace(c))
            return true;
    }
    return false;
}

// The canonical 8-4-4-4-12 form, letters in either case; QUuid::fromString alone would also take braces.
std::optional<QUuid> parseUuid(const QString& text)
{
    // Exactly 36 characters: a braced form of 38 is refused here before any parsing.
    if (text.size() != 36)
        return std::nullopt;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Hyphens must sit at offsets 8, 13, 18 and 23 of the 8-4-4-4-12 layout, and every other
        // position must be a hex digit.
        const bool hyphenPlace = i == 8 || i == 13 || i == 18 || i == 23;
        const bool hex = (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
        if (hyphenPlace ? c != u'-' : !hex)
            return std::nullopt;
    }
    const QUuid uuid = QUuid::fromString(text);
    // A null result means failure unless the text itself spells the null UUID.
    if (uuid.isNull() && text != QLatin1String("00000000-0000-0000-0000-000000000000"))
        return std::nullopt;
    return uuid;
}

QByteArray jsonString(const QString& text)
{
    // QJsonDocument escapes the text; the array brackets around it are dropped. StrictJson::quoted writes the
    // same bytes for every valid string but replaces unpaired surrogates with U+FFFD, where QJsonDocument keeps
    // them as \uXXXX escapes that read back unchanged, so stored records keep QJsonDocument's form.
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    // Drops the first and last byte, the array brackets: for the text ab the document is ["ab"]
    // and the result is "ab" with its quotes.
    return array.mid(1, array.size() - 2);
}

std::optional<DeviceRecord> decodeRecord(const QJsonValue& value)
{
    // A record must be an object whose id and originalName are strings and whose lastSeen is a
    // number; any other shape refuses it.
    if (!value.isObject())
        return std::nullopt;
    const QJsonObject object = value.toObject();
    const QJsonValue id = object.value(QLatin1String("id"));
    const QJsonValue originalName = object.value(QLatin1String("originalName"));
    const QJsonValue customName = object.value(QLatin1String("customName"));
    const QJsonValue lastSeen = object.value(QLatin1String("lastSeen"));
    if (!id.isString() || !originalName.isString() || !lastSeen.isDouble())
        return std::nullopt;
    // Null is read like an absent member, so the record gets no custom name.
    if (!customName.isUndefined() && !customName.isNull() && !customName.isString())
        return std::nullopt;

    DeviceRecord record;
    const auto uuid = parseUuid(id.toString());
    if (!uuid)
        return std::nullopt;
    record.id = *uuid;
    record.originalName = originalName.toString();
    if (customName.isString())
        record.customName = customName.toString();

    const double seconds = lastSeen.toDouble();
    // NaN and infinity are refused, and the bound keeps seconds × 1000 well inside what llround
    // and the millisecond arithmetic can hold.
    if (!std::isfinite(seconds) || std::fabs(seconds) > maximumStoredSeconds)
        return std::nullopt;
    // Rounded to whole milliseconds: a stored 2.25 becomes 2250 ms after the epoch.
    record.lastSeen = storedTimeEpoch().addMSecs(std::llround(seconds * 1000.0));
    // A result outside what QDateTime can hold is invalid, which refuses the record.
    if (!record.lastSeen.isValid())
        return std::nullopt;
    return record;
}

bool isJsonSpace(char c)
{
    // Only the four white-space characters that JSON allows between tokens.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

QByteArrayView trimmedJson(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && isJsonSpace(bytes.front()))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && isJsonSpace(bytes.back()))
        bytes.chop(1);
    return bytes;
}

// The top-level elements of a JSON array, as byte ranges, found by brackets and string quotes alone (so an
// element that is not valid JSON is still one element); `rest` is what is left after the closing bracket, or
// the unterminated last element when the array never closes. None when `data` does not start an array.
struct ArraySplit
{
    QList<QByteArrayView> elements;
    QByteArrayView rest;
};

std::optional<ArraySplit> splitArray(QByteArrayView data)
{
    qsizetype i = 0;
    while (i < data.size() && isJsonSpace(data[i]))
        ++i;
    // Data that does not start with '[' is no array; the caller keeps the whole value as
    // unreadable.
    if (i == data.size() || data[i] != '[')
        return std::nullopt;
    ArraySplit split;
    // `start` marks the first byte of the element being scanned.
    qsizetype start = ++i;
    int depth = 0;
    bool inString = false;
    for (; i < data.size(); ++i) {
        const char c = data[i];
        if (inString) {
            // A backslash skips the byte after it, so an escaped quote does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (depth == 0 && (c == ',' || c == ']')) {
            const QByteArrayView element = trimmedJson(data.sliced(start, i - start));
            // Empty elements, as in [] or after a trailing comma, are dropped rather than reported
            // unreadable.
            if (!element.isEmpty())
                split.elements.append(element);
            start = i + 1;
            if (c == ']') {
                // Bytes after the closing bracket become `rest`, which the caller keeps as one
                // unreadable part.
                split.rest = trimmedJson(data.sliced(start));
                return split;
            }
        }
    }
    // The array never closed: whatever follows the last top-level comma is `rest`, so "[{…},{"a"
    // keeps the first record and reports {"a" as unreadable.
    split.rest = trimmedJson(data.sliced(std::min(start, data.size())));
    return split;
}

std::optional<DeviceRecord> readRecord(QByteArrayView element)
{
    QByteArray wrapped;
    wrapped.reserve(element.size() + 2);
    // Wrapping the element in brackets lets QJsonDocument, which needs an array or object at the
    // top, parse a lone value; the size check then requires exactly one value.
    wrapped.append('[').append(element).append(']');
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(wrapped, &error);
    if (error.error != QJsonParseError::NoError || !document.isArray() || document.array().size() != 1)
        return std::nullopt;
    return decodeRecord(document.array().first());
}

} // namespace

DeviceRecordsReading readDeviceRecords(const QByteArray& data)
{
    DeviceRecordsReading reading;
    // Empty or white-space-only data gives no records and nothing unreadable.
    if (trimmedJson(data).isEmpty())
        return reading;
    const std::optional<ArraySplit> split = splitArray(data);
    if (!split) {
        reading.unreadable.append(data);
        return reading;
    }
    for (const QByteArrayView element : split->elements) {
        if (auto record = readRecord(element))
            reading.records.append(std::move(*record));
        else
            reading.unreadable.append(element.toByteArray());
    }
    if (!split->rest.isEmpty())
        reading.unreadable.append(split->rest.toByteArray());
    return reading;
}

QDateTime storedTimeEpoch()
{
    // A record seen 60 s after this moment is stored as 60.
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

QString DeviceRecord::displayName() const
{
    // A custom name made only of spaces or tabs falls back to the original name.
    if (customName && hasContentBesidesSpaces(*customName))
        return *customName;
    return originalName;
}

QByteArray encodeDeviceRecords(const QList<DeviceRecord>& records)
{
    const QDateTime epoch = storedTimeEpoch();
    QByteArray out = "[";
    for (qsizetype i = 0; i < records.size(); ++i) {
        const DeviceRecord& record = records[i];
        if (i > 0)
            out += ',';
        out += "{\"id\":";
        // Written upper-case without braces; `parseUuid` accepts either case on reading.
        out += jsonString(record.id.toString(QUuid::WithoutBraces).toUpper());
        out += ",\"originalName\":";
        out += jsonString(record.originalName);
        // The member is left out when there is no custom name, and decoding reads its absence back
        // as none.
        if (record.customName) {
            out += ",\"customName\":";
            out += jsonString(*record.customName);
        }
        out += ",\"lastSeen\":";
        // An invalid time is written as 0, the epoch itself; 1500 ms after the epoch is written as
        // 1.5.
        const double seconds = record.lastSeen.isValid() ? double(epoch.msecsTo(record.lastSeen)) / 1000.0 : 0.0;
        // The shortest digits that read back to the same double, so 1.5 rather than 1.500000.
        out += QByteArray::number(seconds, 'f', QLocale::FloatingPointShortest);
        out += '}';
    }
    out += ']';
    return out;
}

std::optional<QList<DeviceRecord>> decodeDeviceRecords(const QByteArray& data)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(data, &error);
    // The strict path: a parse error or a top level that is not an array refuses everything.
    if (error.error != QJsonParseError::NoError || !document.isArray())
        return std::nullopt;
    QList<DeviceRecord> records;
    const QJsonArray array = document.array();
    records.reserve(array.size());
    for (const QJsonValue& value : array) {
        auto record = decodeRecord(value);
        // One bad record refuses the whole list, unlike `readDeviceRecords`.
        if (!record)
            return std::nullopt;
        records.append(std::move(*record));
    }
    return records;
}
