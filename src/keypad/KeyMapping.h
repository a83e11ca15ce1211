#pragma once

#include <QByteArray>
#include <QMap>

#include <optional>

/// The stored form of the key map: a JSON object whose member names are raw numbers in decimal and whose
/// values are the positions as JSON integers, e.g. {"3":2,"12":1}.
QByteArray encodeKeyMapping(const QMap<qint64, qint64>& mapping);

/// Reads the stored form strictly: a member name that is not a decimal 64-bit integer or a value that is not
/// an integral number in the 64-bit range fails the whole map.
std::optional<QMap<qint64, qint64>> decodeKeyMapping(const QByteArray& data);
