/*
 * Maps each connection state to the Korean label the screens show.
 */
#include "keypad/ConnectionState.h"

QString connectionStateLabel(ConnectionState state)
{
    switch (state) {
    case ConnectionState::Scanning:
        return QStringLiteral("스캔 중");
    case ConnectionState::Connected:
        return QStringLiteral("연결됨");
    case ConnectionState::Disconnected:
        return QStringLiteral("끊김");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}
