#include "platform/Clipboard.h"

QString ClipboardText::fromUtf8Prefix(const QByteArray& bytes, qsizetype limit)
{
    if (bytes.size() <= limit)
        return QString::fromUtf8(bytes);
    qsizetype end = std::max<qsizetype>(limit, 0);
    // Step back over the continuation bytes (10xxxxxx) of a character the limit cut, and its lead byte.
    qsizetype back = end;
    while (back > 0 && (uchar(bytes.at(back - 1)) & 0xC0) == 0x80 && end - back < 3)
        --back;
    if (back > 0) {
        const uchar lead = uchar(bytes.at(back - 1));
        const int length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        if (length > 1 && (back - 1) + length > end)
            end = back - 1;
    }
    return QString::fromUtf8(bytes.left(end));
}
