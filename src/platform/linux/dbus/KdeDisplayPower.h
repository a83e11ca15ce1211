#pragma once

#include "platform/linux/system/DisplayPower.h"

#include <QDBusConnection>
#include <QObject>

/// Display off on KDE Plasma: the power manager's "Turn Off Screen" shortcut, invoked through
/// `org.kde.kglobalaccel` (`/component/org_kde_powerdevil`, `invokeShortcut`); Plasma turns the displays on
/// again at the next input.
class KdeDisplayPower final : public QObject, public DisplayPower
{
    Q_OBJECT

public:
    explicit KdeDisplayPower(const QDBusConnection& bus, QObject* parent = nullptr);
    void turnOff(SystemControl::Done done) override;

private:
    QDBusConnection m_bus;
};
