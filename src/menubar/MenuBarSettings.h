#pragma once

#include <QList>
#include <QString>
#include <QVariantMap>

class UserDefaults;

// The value enums behind the "menuBar." settings. Each is stored as its raw value, a string equal to the
// case name; an absent or unknown string reads as the first case.

enum class MenuBarStyle { iconOnly, iconAndUsage, usageOnly, character };
enum class MenuBarIconKind { logo, keyboard, star, moon };
enum class MenuBarUsageFormat { percent, gauge, both };
enum class MenuBarGaugeShape { capsule, bar, blocks, steps, ring, battery };
enum class MenuBarGaugeTint { monochrome, utilization };
enum class MenuBarCharacterTint { original, white, monochrome, utilization };
/// Which limit the menu bar shows.
enum class MenuBarUsageBucket { fiveHour, sevenDay, highest };

/// The stored raw value (the case name).
QString rawValue(MenuBarStyle value);
QString rawValue(MenuBarIconKind value);
QString rawValue(MenuBarUsageFormat value);
QString rawValue(MenuBarGaugeShape value);
QString rawValue(MenuBarGaugeTint value);
QString rawValue(MenuBarCharacterTint value);
QString rawValue(MenuBarUsageBucket value);

/// The Korean label shown in the menu-bar settings screen.
QString title(MenuBarStyle value);
QString title(MenuBarIconKind value);
QString title(MenuBarUsageFormat value);
QString title(MenuBarGaugeShape value);
QString title(MenuBarGaugeTint value);
QString title(MenuBarCharacterTint value);
QString title(MenuBarUsageBucket value);

/// The case whose raw value is `raw`; the first case when `raw` is empty or unknown.
/// Instantiated for every menu-bar enum.
template <typename E> E fromRawValue(const QString& raw);

/// Every case in declaration order. Instantiated for every menu-bar enum.
template <typename E> QList<E> allCases();

/// The "menuBar." user-default keys.
namespace MenuBarKeys {
inline constexpr char prefix[] = "menuBar.";
inline constexpr char showIcon[] = "menuBar.showIcon";
inline constexpr char style[] = "menuBar.style";
inline constexpr char bucket[] = "menuBar.bucket";
inline constexpr char spacing[] = "menuBar.spacing";
inline constexpr char iconKind[] = "menuBar.iconKind";
inline constexpr char logoSize[] = "menuBar.logoSize";
inline constexpr char format[] = "menuBar.format";
inline constexpr char gaugeShape[] = "menuBar.gaugeShape";
inline constexpr char gaugeTint[] = "menuBar.gaugeTint";
inline constexpr char gaugeWidth[] = "menuBar.gaugeWidth";
inline constexpr char barThickness[] = "menuBar.barThickness";
inline constexpr char ringDiameter[] = "menuBar.ringDiameter";
inline constexpr char ringLine[] = "menuBar.ringLine";
inline constexpr char textSize[] = "menuBar.textSize";
inline constexpr char characterTint[] = "menuBar.characterTint";
inline constexpr char characterPixel[] = "menuBar.characterPixel";
inline constexpr char characterReacts[] = "menuBar.characterReacts";
inline constexpr char characterAnimates[] = "menuBar.characterAnimates";
} // namespace MenuBarKeys

/// The upper ends of the menu-bar screen's sliders. Sizes read from the settings are bounded to twice these.
namespace MenuBarSliderMaximum {
inline constexpr double spacing = 12;
inline constexpr double logoSize = 20;
inline constexpr double textSize = 16;
inline constexpr double ringDiameter = 17;
inline constexpr double ringLine = 6;
inline constexpr double gaugeWidth = 70;
inline constexpr double barThickness = 14;
inline constexpr double characterPixel = 2.6;
} // namespace MenuBarSliderMaximum

/// Whether the menu bar shows usage: style `iconAndUsage` or `usageOnly`, or style `character` when the
/// character reacts or is tinted by utilisation. Only then is a utilisation value looked up.
bool menuBarShowsUsage(MenuBarStyle style, bool characterReacts, MenuBarCharacterTint characterTint);

/// A snapshot of the "menuBar." settings (all but "menuBar.showIcon"), read afresh for every redraw.
/// The member initialisers are the registered defaults.
struct MenuBarSettings
{
    MenuBarStyle style = MenuBarStyle::iconOnly;
    MenuBarUsageBucket bucket = MenuBarUsageBucket::fiveHour;
    double spacing = 4;
    MenuBarIconKind iconKind = MenuBarIconKind::logo;
    double logoSize = 16;
    MenuBarUsageFormat format = MenuBarUsageFormat::percent;
    MenuBarGaugeShape gaugeShape = MenuBarGaugeShape::capsule;
    /// The stored gauge tint is exactly "utilization".
    bool gaugeTintIsUtilization = false;
    double gaugeWidth = 30;
    double barThickness = 5;
    double ringDiameter = 13;
    double ringLine = 2.5;
    double textSize = 12;
    MenuBarCharacterTint characterTint = MenuBarCharacterTint::original;
    double characterPixel = 2;
    bool characterReacts = true;
    bool characterAnimates = true;

    /// Reads the current values; a value that is absent or unreadable reads as its default, and a size is kept
    /// between 0 and twice its slider's maximum.
    static MenuBarSettings read(const UserDefaults& defaults);
    /// "menuBar.showIcon": whether the tray icon is present (default true).
    static bool showIcon(const UserDefaults& defaults);
    /// Every "menuBar." key with its default, as start-up registers them (registration writes nothing).
    static QVariantMap registeredDefaults();

    /// `menuBarShowsUsage` for these settings.
    bool showsUsage() const { return menuBarShowsUsage(style, characterReacts, characterTint); }

    bool operator==(const MenuBarSettings&) const = default;
};
