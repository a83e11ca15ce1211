/*
 * Counts, cuts and percent-encodes text by the grapheme clusters that QTextBoundaryFinder finds,
 * so a cut never splits a character the user sees as one. The encoders work on the UTF-8 bytes of
 * the text.
 */
#include "core/TextUtils.h"

#include <QTextBoundaryFinder>

#include <array>

namespace TextUtils {

qsizetype graphemeCount(const QString& text)
{
    if (text.isEmpty())
        return 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    // Each call moves to the end of one more cluster and returns -1 past the last one, so the loop
    // runs once per cluster.
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString graphemePrefix(const QString& text, qsizetype count)
{
    if (count <= 0 || text.isEmpty())
        return {};
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // The text has fewer than count clusters, so all of it is returned.
        if (next == -1)
            return text;
        end = next;
    }
    return text.left(end);
}

QString truncatedWithEllipsis(const QString& text, qsizetype limit)
{
    return truncated(text, limit, QStringLiteral("…"));
}

QString truncated(const QString& text, qsizetype limit, const QString& suffix)
{
    // Counting stops at limit + 1: titles of long texts need not walk the whole text.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype cut = 0;
    // Trace of "abcd" with limit 2: boundaries 1 and 2 set cut, and the third boundary proves a
    // third cluster, giving "ab" plus the suffix. For "ab" the third call returns -1, so the text
    // comes back unchanged. A negative limit skips the loop.
    for (qsizetype i = 0; i <= limit; ++i) {
        const qsizetype next = text.isEmpty() ? -1 : finder.toNextBoundary();
        if (next == -1)
            return text;
        if (i == limit)
            return text.left(cut) + suffix;
        cut = next;
    }
    return text;
}

qsizetype percentEncodedPrefixLength(const QString& text, qsizetype limit)
{
    static const QByteArrayView unreserved(unreservedCharacters);
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    qsizetype encodedLength = 0;
    while (end < text.size()) {
        const qsizetype next = finder.toNextBoundary();
        // -1 past the last cluster ends the walk.
        if (next <= end)
            break;
        qsizetype length = 0;
        for (const char byte : QStringView(text).sliced(end, next - end).toUtf8())
            length += unreserved.contains(byte) ? 1 : 3;
        // A cluster that would overflow is left out whole. For "aé" with limit 5, "a" costs 1 and
        // "é" (two UTF-8 bytes) costs 6, so the length returned is 1.
        if (encodedLength + length > limit)
            break;
        encodedLength += length;
        end = next;
    }
    return end;
}

QString percentEncoded(const QString& text, QByteArrayView allowed)
{
    std::array<bool, 256> keep{};
    for (char c : allowed)
        keep[static_cast<unsigned char>(c)] = true;
    static constexpr char hex[] = "0123456789ABCDEF";
    const QByteArray utf8 = text.toUtf8();
    QString out;
    // Three characters per byte is the most any byte can need.
    out.reserve(utf8.size() * 3);
    for (char c : utf8) {
        const auto byte = static_cast<unsigned char>(c);
        if (keep[byte]) {
            out.append(QLatin1Char(c));
        } else {
            out.append(QLatin1Char('%'));
            out.append(QLatin1Char(hex[byte >> 4]));
            out.append(QLatin1Char(hex[byte & 0xF]));
        }
    }
    return out;
}

std::optional<QString> strictPercentEncoded(const QString& text, QByteArrayView allowed)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A high surrogate followed by a low one is a valid pair, and both units are passed over.
        // Any other surrogate is unpaired.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            ++i;
            continue;
        }
        if (c.isSurrogate())
            return std::nullopt;
    }
    return percentEncoded(text, allowed);
}

} // namespace TextUtils
