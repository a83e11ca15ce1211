#pragma once

#include <QString>
#include <QUuid>

/// How the keypad shows itself on the air: the name it advertises, its serial-style GATT service (the Nordic
/// UART Service) and the service's notify characteristic, which carries the key presses. Defined here once for
/// the keypad link, the backends and the test fakes.
namespace KeypadIdentity {

/// The advertised name that is accepted (exact letter case), "VER32-Iviziz".
inline QString advertisedName()
{
    return QStringLiteral("VER32-Iviziz");
}

/// The keypad's service.
inline QUuid serviceUuid()
{
    return QUuid(QStringLiteral("6E400001-B5A3-F393-E0A9-E50E24DCCA9E"));
}

/// The service's notify characteristic (its TX characteristic).
inline QUuid notifyCharacteristicUuid()
{
    return QUuid(QStringLiteral("6E400003-B5A3-F393-E0A9-E50E24DCCA9E"));
}

/// The platform identifier of the virtual keypad (the user's own standard input). The keypad link trusts it
/// always, and its record does not count as a remembered Bluetooth keypad.
inline QUuid virtualKeypadId()
{
    return QUuid(QStringLiteral("5A1D2C3B-0000-4000-8000-56455233325F"));
}

} // namespace KeypadIdentity
