#pragma once

#include "platform/linux/system/DisplayPower.h"

#include <QDBusConnection>
#include <QObject>

/// Display off on GNOME: Mutter's `org.gnome.Mutter.DisplayConfig` property `PowerSaveMode` set to 3 (off).
/// Mutter turns the displays on again by itself at the next input.
class MutterDisplayPower final : public QObject, public DisplayPower
{
    Q_OBJECT

public:
    explicit MutterDisplayPower(const QDBusConnection& bus, QObject* parent = nullptr);
    void turnOff(SystemControl::Done done) override;

    static constexpr int powerSaveOff = 3;

private:
    QDBusConnection m_bus;
};
