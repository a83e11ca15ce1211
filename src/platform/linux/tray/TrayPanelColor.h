#pragma once

#include <QColor>
#include <QString>

#include <optional>

/// What the session tells about the colour of the panel that holds the tray.
struct TrayPanelFacts
{
    /// RIZOVO_TRAY_TEXT_COLOR: a text colour the user chose for the panel.
    QString textColorOverride;
    /// XDG_CURRENT_DESKTOP: the desktops of the session, separated by ":".
    QString currentDesktop;
    /// The desktop's colour scheme from the portal: true dark, false light, nothing unknown.
    std::optional<bool> prefersDark;
    /// KDE's window background, from kdeglobals.
    std::optional<QColor> kdeWindowBackground;

    /// The facts of the running session (the portal's preference is the caller's to add).
    static TrayPanelFacts fromEnvironment();
};

/// The colour of text on the panel, where the session tells it: the override when it names a colour; white on
/// GNOME Shell, whose top bar is dark in every theme (GNOME Classic's is not); on KDE Plasma, whose panel
/// follows the colour scheme, white for a dark scheme and black for a light one (the portal's preference, else
/// the lightness of kdeglobals' window colour). Nothing anywhere else: swaybar, waybar, XFCE and XEmbed trays
/// are black, grey or light as their users set them, and the portal's preference tells nothing about them.
std::optional<QColor> trayPanelTextColor(const TrayPanelFacts& facts);

/// "BackgroundNormal" of the "[Colors:Window]" group of a kdeglobals file ("r,g,b"), if any.
std::optional<QColor> kdeglobalsWindowBackground(const QString& kdeglobals);
