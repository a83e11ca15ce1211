#include "keypad/DisconnectReason.h"

QString disconnectReason(BleError error)
{
    switch (error) {
    case BleError::none:
    case BleError::failed:
        break;
    case BleError::timedOut:
        return QStringLiteral("연결 시간이 초과되었어요");
    case BleError::unknownDevice:
        return QStringLiteral("블루투스가 이 기기를 알지 못해요");
    case BleError::notPowered:
        return QStringLiteral("블루투스가 꺼져 있어요");
    case BleError::serviceGone:
        return QStringLiteral("블루투스 서비스가 중지되었어요");
    case BleError::linkLost:
        return QStringLiteral("연결이 끊어졌어요");
    case BleError::notConnected:
        return QStringLiteral("기기가 연결되어 있지 않아요");
    case BleError::noRssi:
        return QStringLiteral("신호 세기를 알 수 없어요");
    }
    return QStringLiteral("기기가 연결을 끊었어요");
}
