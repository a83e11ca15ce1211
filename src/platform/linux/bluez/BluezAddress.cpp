/*
 * Converts BlueZ device addresses to identifier UUIDs and back, and recognises the alias BlueZ
 * makes from an address.
 */
#include "platform/linux/bluez/BluezAddress.h"

#include <QByteArray>
#include <QRegularExpression>

namespace BluezAddress {

QUuid identifierFor(const QString& address)
{
    // Exactly six colon-separated hex pairs are accepted; anything else gives a null UUID.
    static const QRegularExpression form(QStringLiteral("^[0-9A-Fa-f]{2}(:[0-9A-Fa-f]{2}){5}$"));
    if (!form.match(address).hasMatch())
        return {};
    QByteArray bytes(16, '\0');
    const QByteArray six = QByteArray::fromHex(address.toLatin1().replace(':', QByteArray()));
    // Bytes 10 to 15 get the address, e.g. AA:BB:CC:DD:EE:FF ends the UUID in aabbccddeeff.
    bytes.replace(10, 6, six);
    return QUuid::fromRfc4122(bytes);
}

std::optional<QString> addressOf(const QUuid& identifier)
{
    const QByteArray bytes = identifier.toRfc4122();
    // A UUID with any nonzero byte among its first ten encodes no address.
    if (identifier.isNull() || bytes.left(10) != QByteArray(10, '\0'))
        return std::nullopt;
    return QString::fromLatin1(bytes.mid(10).toHex(':').toUpper());
}

bool isAddressAlias(const QString& alias, const QString& address)
{
    QString derived = address;
    derived.replace(QLatin1Char(':'), QLatin1Char('-'));
    return alias.compare(derived, Qt::CaseInsensitive) == 0 || alias.compare(address, Qt::CaseInsensitive) == 0;
}

} // namespace BluezAddress
