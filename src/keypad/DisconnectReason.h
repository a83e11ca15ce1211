#pragma once

#include "platform/BleCentral.h"

#include <QString>

/// The Korean reason shown after the short time in `lastDisconnect` for a disconnection the central reported
/// with `error`: "기기가 연결을 끊었어요" when it gave none (or nothing more specific is known).
QString disconnectReason(BleError error);
