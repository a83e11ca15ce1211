#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

/// Text helpers that count what a user sees as characters (grapheme clusters) and percent-encode text.
namespace TextUtils {

/// The number of user-perceived characters (extended grapheme clusters) in `text`.
qsizetype graphemeCount(const QString& text);

/// The first `count` user-perceived characters of `text` (all of it when it has fewer; empty for count <= 0).
QString graphemePrefix(const QString& text, qsizetype count);

/// `text` cut to `limit` user-perceived characters followed by "…" when it has more; unchanged otherwise.
QString truncatedWithEllipsis(const QString& text, qsizetype limit);

/// `text` cut to its first `limit` user-perceived characters with `suffix` appended when it has more than
/// `limit`; unchanged otherwise.
QString truncated(const QString& text, qsizetype limit, const QString& suffix);

/// The unreserved characters of URIs: letters, digits and "-._~".
inline constexpr char unreservedCharacters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-._~";

/// `text` as UTF-8 with every byte outside `allowed` written as "%XX" (upper-case hex). Unpaired surrogates
/// are encoded as U+FFFD, as Qt's UTF-8 encoder does.
QString percentEncoded(const QString& text, QByteArrayView allowed = unreservedCharacters);

/// The length (in UTF-16 units) of the longest prefix of `text` that ends between user-perceived characters
/// and whose `percentEncoded` form (with the unreserved characters) has at most `limit` characters.
qsizetype percentEncodedPrefixLength(const QString& text, qsizetype limit);

/// As `percentEncoded`, but none when `text` holds an unpaired surrogate: such text has no UTF-8 form, and
/// sending a replacement character instead would change what the user copied.
std::optional<QString> strictPercentEncoded(const QString& text, QByteArrayView allowed = unreservedCharacters);

} // namespace TextUtils
