#pragma once

#include "platform/StatusBar.h"

class ColorSchemeMonitor;

/// The tray through QSystemTrayIcon (StatusNotifierItem over D-Bus where a host listens, else XEmbed).
class QtSystemTrayStatusBar final : public StatusBar
{
public:
    /// `colorScheme`, when given, must outlive the tray.
    explicit QtSystemTrayStatusBar(const ColorSchemeMonitor* colorScheme = nullptr) : m_colorScheme(colorScheme) {}

    std::unique_ptr<StatusItem> createItem() override;
    qreal devicePixelRatio() const override;
    /// RIZOVO_TRAY_TEXT_COLOR when it names a colour; else white for a dark desktop colour scheme and black for
    /// a light one; else the application palette's window text colour.
    QColor textColor() const override;

private:
    const ColorSchemeMonitor* m_colorScheme;
};
