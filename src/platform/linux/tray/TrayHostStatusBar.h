#pragma once

#include "platform/StatusBar.h"
#include "platform/linux/tray/QtSystemTrayStatusBar.h"

#include <QDBusConnection>

#include <memory>

class ColorSchemeMonitor;
class DBusNameOwner;

/// The tray of whichever host this session has. While an org.kde.StatusNotifierWatcher owns its name on the
/// session bus, items are StatusNotifierItems of our own (square slots); while none does, Qt's XEmbed tray
/// icon (the wide form). Exactly one icon exists per item: Qt's icon is made only while no watcher runs, since
/// Qt would turn it into a StatusNotifierItem of its own otherwise; a watcher that appears later (the panel
/// starts after Rizovo) replaces it by ours; ours then stays, waiting for the next watcher when one goes.
class TrayHostStatusBar final : public StatusBar
{
public:
    /// `colorScheme`, when given, must outlive the tray.
    explicit TrayHostStatusBar(const QDBusConnection& sessionBus, const ColorSchemeMonitor* colorScheme = nullptr);
    ~TrayHostStatusBar() override;

    /// An item that takes its host's form as soon as the watcher's presence is known.
    std::unique_ptr<StatusItem> createItem() override;
    /// Square while a watcher runs; wide otherwise (and while that is not known yet).
    StatusItemForm form() const override;
    qreal devicePixelRatio() const override { return m_xembed.devicePixelRatio(); }
    std::optional<QColor> panelTextColor() const override { return m_xembed.panelTextColor(); }

private:
    QtSystemTrayStatusBar m_xembed;
    std::unique_ptr<DBusNameOwner> m_watcher;
};
