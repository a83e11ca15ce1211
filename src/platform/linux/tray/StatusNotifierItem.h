#pragma once

#include "platform/StatusBar.h"
#include "platform/linux/tray/StatusNotifierTypes.h"

#include <QDBusConnection>

#include <memory>

class DBusMenuExporter;
class DBusNameOwner;
class QMenu;
class StatusNotifierItemAdaptor;

/// The tray icon as a StatusNotifierItem of our own over QtDBus (org.kde.StatusNotifierItem with its
/// com.canonical.dbusmenu menu), for hosts that give square slots: KDE Plasma, GNOME's AppIndicator extension,
/// waybar, swaybar, XFCE. It serves both objects on a connection of its own to the session bus, owns the name
/// "org.kde.StatusNotifierItem-PID-N" and registers that name with the org.kde.StatusNotifierWatcher: once per
/// owner of the watcher's name, so a restarted panel finds it again. The protocol has no unregistering:
/// destroying the item closes its connection, which releases the name, and hosts drop the item.
///
/// Host calls: Activate is a click at the point given (the pointer where the host gives 0, 0),
/// SecondaryActivate asks for the usage, ContextMenu pops up the menu, Scroll does nothing. Each property's
/// change signal is sent only when the property changed.
class StatusNotifierItem final : public StatusItem
{
    Q_OBJECT

public:
    explicit StatusNotifierItem(QObject* parent = nullptr);
    ~StatusNotifierItem() override;

    StatusItemForm form() const override { return StatusItemForm::square; }
    /// Ignored: a square slot takes square icons.
    void setImage(const QImage&) override {}
    void setSquareIcons(const QList<QImage>& icons) override;
    void setLabel(const QString& label, const QString& guide) override;
    void setToolTip(const QString& title, const QStringList& lines) override;

    /// The well-known name the item owns on the bus.
    QString serviceName() const { return m_serviceName; }
    /// The object paths of the item and of its menu.
    static QString itemPath();
    static QString menuPath();

    // What the item's D-Bus properties read.
    QString id() const;
    QString title() const { return QStringLiteral("Rizovo"); }
    SniPixmapList iconPixmaps() const { return m_icons; }
    SniToolTip toolTip() const { return m_toolTip; }
    QString label() const { return m_label; }
    QString labelGuide() const { return m_labelGuide; }

    // The host's calls.
    void activate(const QPoint& at);
    void secondaryActivate();
    void showContextMenu(const QPoint& at);

private:
    StatusNotifierItem(int instance, QObject* parent);
    void requestName();
    void registerWithWatcher();

    QString m_serviceName;
    QString m_connectionName;
    QDBusConnection m_bus;
    StatusNotifierItemAdaptor* m_adaptor = nullptr;
    QObject* m_menuObject = nullptr;
    DBusMenuExporter* m_menuExporter = nullptr;
    DBusNameOwner* m_watcher = nullptr;
    bool m_ownsName = false;
    /// The owner of the watcher's name that the item registered with; empty while not registered.
    QString m_registeredWith;
    std::unique_ptr<QMenu> m_contextMenu;

    SniPixmapList m_icons;
    SniToolTip m_toolTip;
    QString m_label;
    QString m_labelGuide;
};
