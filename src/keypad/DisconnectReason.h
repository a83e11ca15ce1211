#pragma once

#include "platform/BleCentral.h"

#include <QString>

/// The Korean reason shown after the short time in `lastDisconnect` for a disconnection (or a failed
/// connection) the central reported with `error`: "기기가 연결을 끊었어요" when nothing more specific is known.
QString disconnectReason(BleError error);

/// True when `error` tells why a link ended or could not be made (time-out, refusal, out of range, Bluetooth
/// off), so that `disconnectReason` has more to say than the generic text.
bool isKnownDisconnectCause(BleError error);

/// Why no link can be made, as the devices screen says it under "연결된 기기 없음"; empty for `none`.
QString unavailableReason(BleUnavailableCause cause);
