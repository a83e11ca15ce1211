#pragma once

#include <QByteArray>

/// An activation token from the compositor at `socket`, asked for with `xdg_activation_v1` as a launcher asks
/// before it starts a program (no surface, no seat); empty when the compositor gave none within the timeout.
QByteArray requestWaylandActivationToken(const QByteArray& socket, int timeoutMs);
