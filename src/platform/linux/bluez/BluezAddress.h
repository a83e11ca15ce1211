#pragma once

#include <QString>
#include <QUuid>

#include <optional>

/// Peripheral identifiers of the BlueZ backend. A device address AA:BB:CC:DD:EE:FF is identified by the UUID
/// 00000000-0000-0000-0000-AABBCCDDEEFF: ten zero bytes, then the six address bytes in written order.
namespace BluezAddress {

/// The identifier of a device address ("AA:BB:CC:DD:EE:FF", any letter case); null for anything else.
QUuid identifierFor(const QString& address);

/// The address ("AA:BB:CC:DD:EE:FF", upper case) that an identifier encodes; none for other UUIDs.
std::optional<QString> addressOf(const QUuid& identifier);

/// True when `alias` is the one BlueZ makes from the address of a device without a name ("AA-BB-CC-DD-EE-FF").
bool isAddressAlias(const QString& alias, const QString& address);

} // namespace BluezAddress
