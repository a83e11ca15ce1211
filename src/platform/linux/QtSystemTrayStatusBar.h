#pragma once

#include "platform/StatusBar.h"

/// The tray through QSystemTrayIcon (StatusNotifierItem over D-Bus where a host listens, else XEmbed).
class QtSystemTrayStatusBar final : public StatusBar
{
public:
    std::unique_ptr<StatusItem> createItem() override;
    qreal devicePixelRatio() const override;
    /// The application palette's window text colour, unless RIZOVO_TRAY_TEXT_COLOR names another.
    QColor textColor() const override;
};
