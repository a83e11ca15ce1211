#pragma once

#include <QObject>
#include <QString>

namespace KeypadLink {
Q_NAMESPACE

/// State of the keypad link. The screens show its Korean label (`connectionStateLabel`).
enum class ConnectionState {
    /// A scan runs (also while a connection found by the scan is being made).
    Scanning,
    /// The central reported the connection.
    Connected,
    /// No connection and no scan; the initial state.
    Disconnected,
};
Q_ENUM_NS(ConnectionState)

} // namespace KeypadLink

using KeypadLink::ConnectionState;

/// "스캔 중", "연결됨" or "끊김".
QString connectionStateLabel(ConnectionState state);
