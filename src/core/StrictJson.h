#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

/// A strict JSON (RFC 8259) reader for the stored documents. Unlike QJsonDocument it keeps every number as
/// the text it was written as (so 64-bit integers are read exactly and no value turns into a double), keeps
/// object members in document order including repeated names (so callers can refuse them), and refuses
/// invalid UTF-8 and unpaired surrogate escapes (so every string it returns can be written back unchanged).
namespace StrictJson {

struct Value
{
    enum class Type { null, boolean, number, string, array, object };

    Type type = Type::null;
    bool boolean = false;
    /// The number exactly as written (JSON number grammar), for `number`.
    QByteArray number;
    QString string;
    /// Elements of an `array`.
    std::vector<Value> elements;
    /// Member names and values of an `object`, in document order; names may repeat.
    QStringList names;
    std::vector<Value> values;
};

struct ParseResult
{
    std::optional<Value> value;
    /// Why parsing failed (with the byte offset); empty on success.
    QString error;
};

/// Nesting deeper than this fails; the documents read here are a few levels deep.
inline constexpr int maximumDepth = 64;

/// Parses one JSON value that fills `data` (white space around it allowed).
ParseResult parse(QByteArrayView data);

/// `text` as a JSON string literal with quotes. Unpaired surrogates become U+FFFD so that the output is
/// always valid UTF-8 and reads back with `parse`.
QByteArray quoted(const QString& text);

} // namespace StrictJson
