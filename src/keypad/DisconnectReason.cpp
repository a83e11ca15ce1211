/*
 * Turns a central's error or an unavailability cause into the text the user sees, using switches
 * without a default. Errors that carry no specific cause all share one generic text.
 */
#include "keypad/DisconnectReason.h"

QString disconnectReason(BleError error)
{
    switch (error) {
    case BleError::timedOut:
        return QStringLiteral("연결 시간이 초과됐어요");
    case BleError::refused:
        return QStringLiteral("기기가 연결을 거부했어요");
    case BleError::linkLost:
        return QStringLiteral("기기가 범위를 벗어났어요");
    case BleError::notPowered:
        return QStringLiteral("블루투스가 꺼졌어요");
    case BleError::none:
    case BleError::failed:
    case BleError::unknownDevice:
    case BleError::serviceGone:
    case BleError::notConnected:
    case BleError::noRssi:
        break;
    }
    return QStringLiteral("기기가 연결을 끊었어요");
}

bool isKnownDisconnectCause(BleError error)
{
    // Compares texts rather than enumerators: `none` reaches the generic fallback, so an error
    // counts as known exactly when it has its own case returning other text.
    return disconnectReason(error) != disconnectReason(BleError::none);
}

QString unavailableReason(BleUnavailableCause cause)
{
    switch (cause) {
    case BleUnavailableCause::noAdapter:
        return QStringLiteral("블루투스 어댑터를 찾을 수 없어요");
    case BleUnavailableCause::serviceNotRunning:
        return QStringLiteral("블루투스 서비스(bluetoothd)가 실행 중이 아니에요");
    case BleUnavailableCause::poweredOff:
        return QStringLiteral("블루투스가 꺼져 있어요");
    case BleUnavailableCause::none:
        break;
    }
    return {};
}
