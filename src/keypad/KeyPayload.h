#pragma once

#include <QByteArray>
#include <QStringView>

#include <optional>

/// The raw key number carried by one keypad notification: the UTF-8 text of one decimal integer, with white
/// space and line breaks allowed at both ends and one optional leading sign. Anything else (invalid UTF-8,
/// other characters, a number outside the signed 64-bit range, nothing left after trimming) yields none.
std::optional<qint64> parseKeyPayload(const QByteArray& payload);

/// Parses `text` as one optional sign followed by ASCII decimal digits only, fitting a signed 64-bit value.
/// No white space is skipped. Used for payloads and for the raw-number member names of the stored key map.
std::optional<qint64> parseDecimalInt64(QStringView text);
