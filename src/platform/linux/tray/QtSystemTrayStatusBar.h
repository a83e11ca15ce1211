#pragma once

#include "platform/StatusBar.h"
#include "platform/linux/tray/TrayPanelColor.h"

class ColorSchemeMonitor;

/// The tray through Qt's QSystemTrayIcon, in the wide form: an XEmbed tray icon, for trays that honour the
/// width an icon asks for. (Created while a StatusNotifierWatcher runs, Qt's icon would be a StatusNotifierItem
/// of Qt's own instead; TrayHostStatusBar creates it only while none does.)
class QtSystemTrayStatusBar final : public StatusBar
{
public:
    /// `colorScheme`, when given, must outlive the tray.
    explicit QtSystemTrayStatusBar(const ColorSchemeMonitor* colorScheme = nullptr);

    std::unique_ptr<StatusItem> createItem() override;
    StatusItemForm form() const override { return StatusItemForm::wide; }
    qreal devicePixelRatio() const override;
    /// By `trayPanelTextColor`: the session's facts, read at construction, with the colour scheme's preference
    /// now.
    std::optional<QColor> panelTextColor() const override;

private:
    const ColorSchemeMonitor* m_colorScheme;
    TrayPanelFacts m_session;
};
