#include "keypad/KeyPayload.h"

#include <QStringDecoder>

#include <limits>

std::optional<qint64> parseDecimalInt64(QStringView text)
{
    qsizetype i = 0;
    bool negative = false;
    if (!text.isEmpty() && (text[0] == u'+' || text[0] == u'-')) {
        negative = text[0] == u'-';
        i = 1;
    }
    if (i == text.size())
        return std::nullopt;

    // Accumulate as a negative number so that the minimum of the range, which has no positive counterpart,
    // parses without overflow.
    constexpr qint64 minimum = std::numeric_limits<qint64>::min();
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        if (value < minimum / 10 || value * 10 < minimum + digit)
            return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative)
        return value;
    if (value == minimum)
        return std::nullopt;
    return -value;
}

std::optional<qint64> parseKeyPayload(const QByteArray& payload)
{
    // A byte-order mark is kept as a character (and so makes the payload invalid) instead of being skipped.
    QStringDecoder decoder(QStringDecoder::Utf8,
                           QStringDecoder::Flag::Stateless | QStringDecoder::Flag::ConvertInitialBom);
    const QString text = decoder.decode(payload);
    if (decoder.hasError())
        return std::nullopt;
    // QString::trimmed drops exactly the Unicode white space and line separators (QChar::isSpace).
    return parseDecimalInt64(text.trimmed());
}
