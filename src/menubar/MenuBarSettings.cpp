/*
 * Maps each menu-bar enum to the raw string kept in user defaults and to its Korean screen label,
 * through one constant table per enum. It also turns the stored "menuBar." defaults into a
 * MenuBarSettings snapshot. tableOf picks a table by overload on the enum type, so fromRawValue,
 * allCases and the macro-generated rawValue and title functions all share one lookup path. read
 * fills each field through readEnum, readSize or readBool, falling back to the struct's member
 * initialisers. registeredDefaults publishes those same initialisers under the same keys, so a
 * registered default and a read fallback agree.
 */
#include "menubar/MenuBarSettings.h"

#include "core/EnumTable.h"
#include "core/UserDefaults.h"

#include <algorithm>
#include <cmath>

namespace {

// A table row: the enum case, the raw string stored in user defaults, and the label that title()
// converts with QString::fromUtf8.
template <typename E> struct Row
{
    E value;
    const char* raw;
    const char* title;
};

// One table per enum, in declaration order: the first row is the fallback for unknown values.
constexpr auto kStyles = makeEnumTable<Row<MenuBarStyle>>({
    {MenuBarStyle::iconOnly, "iconOnly", "아이콘"},
    {MenuBarStyle::iconAndUsage, "iconAndUsage", "아이콘 + 한도"},
    {MenuBarStyle::usageOnly, "usageOnly", "한도만"},
    {MenuBarStyle::character, "character", "캐릭터"},
});
constexpr auto kIconKinds = makeEnumTable<Row<MenuBarIconKind>>({
    {MenuBarIconKind::logo, "logo", "Rizovo"},
    {MenuBarIconKind::keyboard, "keyboard", "키보드"},
    {MenuBarIconKind::star, "star", "별"},
    {MenuBarIconKind::moon, "moon", "달"},
});
constexpr auto kFormats = makeEnumTable<Row<MenuBarUsageFormat>>({
    {MenuBarUsageFormat::percent, "percent", "숫자"},
    {MenuBarUsageFormat::gauge, "gauge", "게이지"},
    {MenuBarUsageFormat::both, "both", "숫자 + 게이지"},
});
// Ring is one of these shapes, but the square icon lays it out as a circle of its own rather than
// as a strip.
constexpr auto kGaugeShapes = makeEnumTable<Row<MenuBarGaugeShape>>({
    {MenuBarGaugeShape::capsule, "capsule", "알약"},
    {MenuBarGaugeShape::bar, "bar", "막대"},
    {MenuBarGaugeShape::blocks, "blocks", "칸"},
    {MenuBarGaugeShape::steps, "steps", "계단"},
    {MenuBarGaugeShape::ring, "ring", "원형"},
    {MenuBarGaugeShape::battery, "battery", "배터리"},
});
constexpr auto kGaugeTints = makeEnumTable<Row<MenuBarGaugeTint>>({
    {MenuBarGaugeTint::monochrome, "monochrome", "트레이 색"},
    {MenuBarGaugeTint::utilization, "utilization", "사용률 색"},
});
constexpr auto kCharacterTints = makeEnumTable<Row<MenuBarCharacterTint>>({
    {MenuBarCharacterTint::original, "original", "주황"},
    {MenuBarCharacterTint::white, "white", "하양"},
    {MenuBarCharacterTint::monochrome, "monochrome", "자동(트레이 색)"},
    {MenuBarCharacterTint::utilization, "utilization", "사용률 색"},
});
constexpr auto kBuckets = makeEnumTable<Row<MenuBarUsageBucket>>({
    {MenuBarUsageBucket::fiveHour, "fiveHour", "5시간 세션"},
    {MenuBarUsageBucket::sevenDay, "sevenDay", "주간 · 전체"},
    {MenuBarUsageBucket::highest, "highest", "가장 높은 것"},
});
// Every case is in its table: the last case is the last row.
static_assert(kStyles.size() == std::size_t(MenuBarStyle::character) + 1);
static_assert(kIconKinds.size() == std::size_t(MenuBarIconKind::moon) + 1);
static_assert(kFormats.size() == std::size_t(MenuBarUsageFormat::both) + 1);
static_assert(kGaugeShapes.size() == std::size_t(MenuBarGaugeShape::battery) + 1);
static_assert(kGaugeTints.size() == std::size_t(MenuBarGaugeTint::utilization) + 1);
static_assert(kCharacterTints.size() == std::size_t(MenuBarCharacterTint::utilization) + 1);
static_assert(kBuckets.size() == std::size_t(MenuBarUsageBucket::highest) + 1);

// Chosen by the enum type alone: the argument is only a tag, so callers pass E{} or the value
// itself. Each overload returns a reference to the single constexpr table for that enum.
constexpr const auto& tableOf(MenuBarStyle)
{
    return kStyles;
}
constexpr const auto& tableOf(MenuBarIconKind)
{
    return kIconKinds;
}
constexpr const auto& tableOf(MenuBarUsageFormat)
{
    return kFormats;
}
constexpr const auto& tableOf(MenuBarGaugeShape)
{
    return kGaugeShapes;
}
constexpr const auto& tableOf(MenuBarGaugeTint)
{
    return kGaugeTints;
}
constexpr const auto& tableOf(MenuBarCharacterTint)
{
    return kCharacterTints;
}
constexpr const auto& tableOf(MenuBarUsageBucket)
{
    return kBuckets;
}

// An absent or unrecognised string becomes the table's first row through fromRawValue, not the
// struct's initialiser. read relies on every enum initialiser also being its first case, which
// holds for all six enum fields.
template <typename E> E readEnum(const UserDefaults& defaults, const char* key)
{
    return fromRawValue<E>(defaults.stringValue(QString::fromLatin1(key)));
}

// Passes the fallback to UserDefaults::doubleValue. readSize adds the finiteness check and the
// clamp on top of it.
double readDouble(const UserDefaults& defaults, const char* key, double fallback)
{
    return defaults.doubleValue(QString::fromLatin1(key), fallback);
}

// A size as the menu-bar screen's slider can set it goes through unchanged (the drawing applies its own
// limits); a hand-edited one is kept between 0 and twice the slider's maximum, so it cannot ask for huge
// images on every redraw. A value that is no number at all reads as the default.
double readSize(const UserDefaults& defaults, const char* key, double fallback, double sliderMaximum)
{
    const double value = readDouble(defaults, key, fallback);
    // NaN and ±infinity both return the default here, because std::clamp would pass NaN through
    // unchanged and pin infinity to the upper bound.
    if (!std::isfinite(value))
        return fallback;
    // For logoSize, with a slider maximum of 20, a stored 55 becomes 40, −3 becomes 0, and 18
    // passes through.
    return std::clamp(value, 0.0, 2 * sliderMaximum);
}

bool readBool(const UserDefaults& defaults, const char* key, bool fallback)
{
    return defaults.boolValue(QString::fromLatin1(key), fallback);
}

} // namespace

// Defined here and explicitly instantiated only by the macro below, so other files can call it
// without seeing the tables. For example, "usageOnly" gives MenuBarStyle::usageOnly.
template <typename E> E fromRawValue(const QString& raw)
{
    const auto& table = tableOf(E{});
    // front() always exists, because each static_assert above requires at least one row per table.
    return table.fromRaw(raw).value_or(table.rows().front().value);
}

// Copies the table's cases into a QList in row order, which matches declaration order because the
// rows are written that way.
template <typename E> QList<E> allCases()
{
    const auto cases = tableOf(E{}).all();
    return QList<E>(cases.begin(), cases.end());
}

// For one enum, emits the rawValue and title overloads plus explicit instantiations of both
// templates. An enum left out of the list below would have declared but undefined functions, so it
// would fail to link where used.
#define RIZOVO_MENUBAR_ENUM(E)                                                                                         \
    QString rawValue(E value)                                                                                          \
    {                                                                                                                  \
        return tableOf(value).rawName(value);                                                                          \
    }                                                                                                                  \
    QString title(E value)                                                                                             \
    {                                                                                                                  \
        return QString::fromUtf8(tableOf(value).row(value).title);                                                     \
    }                                                                                                                  \
    template E fromRawValue<E>(const QString&);                                                                        \
    template QList<E> allCases<E>();

RIZOVO_MENUBAR_ENUM(MenuBarStyle)
RIZOVO_MENUBAR_ENUM(MenuBarIconKind)
RIZOVO_MENUBAR_ENUM(MenuBarUsageFormat)
RIZOVO_MENUBAR_ENUM(MenuBarGaugeShape)
RIZOVO_MENUBAR_ENUM(MenuBarGaugeTint)
RIZOVO_MENUBAR_ENUM(MenuBarCharacterTint)
RIZOVO_MENUBAR_ENUM(MenuBarUsageBucket)

#undef RIZOVO_MENUBAR_ENUM

bool menuBarShowsUsage(MenuBarStyle style, bool characterReacts, MenuBarCharacterTint characterTint)
{
    // Character style counts as showing usage only when the figure depends on the value, through
    // its reactions or its utilisation tint. For example, character with reacts false and tint
    // white returns false, while iconOnly reaches the shared false below.
    switch (style) {
    case MenuBarStyle::iconAndUsage:
    case MenuBarStyle::usageOnly:
        return true;
    case MenuBarStyle::character:
        return characterReacts || characterTint == MenuBarCharacterTint::utilization;
    case MenuBarStyle::iconOnly:
        break;
    }
    return false;
}

MenuBarSettings MenuBarSettings::read(const UserDefaults& defaults)
{
    // d supplies the member-initialiser fallbacks for the sizes and booleans. Enums need none,
    // since readEnum falls back to the first case.
    const MenuBarSettings d;
    MenuBarSettings s;
    s.style = readEnum<MenuBarStyle>(defaults, MenuBarKeys::style);
    s.bucket = readEnum<MenuBarUsageBucket>(defaults, MenuBarKeys::bucket);
    // spacing is bounded to 0…24, twice the slider's 12. characterPixel, with its maximum of 2.6,
    // is bounded to 0…5.2.
    s.spacing = readSize(defaults, MenuBarKeys::spacing, d.spacing, MenuBarSliderMaximum::spacing);
    s.iconKind = readEnum<MenuBarIconKind>(defaults, MenuBarKeys::iconKind);
    s.logoSize = readSize(defaults, MenuBarKeys::logoSize, d.logoSize, MenuBarSliderMaximum::logoSize);
    s.format = readEnum<MenuBarUsageFormat>(defaults, MenuBarKeys::format);
    s.gaugeShape = readEnum<MenuBarGaugeShape>(defaults, MenuBarKeys::gaugeShape);
    // Compares the raw string directly instead of parsing it: only the exact "utilization" string
    // sets the flag, and an absent or any other value leaves the gauge monochrome.
    s.gaugeTintIsUtilization =
        defaults.stringValue(QString::fromLatin1(MenuBarKeys::gaugeTint)) == rawValue(MenuBarGaugeTint::utilization);
    s.gaugeWidth = readSize(defaults, MenuBarKeys::gaugeWidth, d.gaugeWidth, MenuBarSliderMaximum::gaugeWidth);
    s.barThickness = readSize(defaults, MenuBarKeys::barThickness, d.barThickness, MenuBarSliderMaximum::barThickness);
    s.ringDiameter = readSize(defaults, MenuBarKeys::ringDiameter, d.ringDiameter, MenuBarSliderMaximum::ringDiameter);
    s.ringLine = readSize(defaults, MenuBarKeys::ringLine, d.ringLine, MenuBarSliderMaximum::ringLine);
    s.textSize = readSize(defaults, MenuBarKeys::textSize, d.textSize, MenuBarSliderMaximum::textSize);
    s.characterTint = readEnum<MenuBarCharacterTint>(defaults, MenuBarKeys::characterTint);
    s.characterPixel =
        readSize(defaults, MenuBarKeys::characterPixel, d.characterPixel, MenuBarSliderMaximum::characterPixel);
    // Booleans take the struct default when missing and need no range check.
    s.characterReacts = readBool(defaults, MenuBarKeys::characterReacts, d.characterReacts);
    s.characterAnimates = readBool(defaults, MenuBarKeys::characterAnimates, d.characterAnimates);
    return s;
}

// Kept out of read(). Its fallback, true, matches the value registeredDefaults registers.
bool MenuBarSettings::showIcon(const UserDefaults& defaults)
{
    return readBool(defaults, MenuBarKeys::showIcon, true);
}

// Each key that read() and showIcon look up appears here with the value they fall back to.
// gaugeTint is registered as the monochrome raw string because the struct keeps only a boolean,
// and its false corresponds to monochrome.
QVariantMap MenuBarSettings::registeredDefaults()
{
    const MenuBarSettings d;
    const auto key = [](const char* k) { return QString::fromLatin1(k); };
    return {
        {key(MenuBarKeys::showIcon), true},
        {key(MenuBarKeys::style), rawValue(d.style)},
        {key(MenuBarKeys::bucket), rawValue(d.bucket)},
        {key(MenuBarKeys::spacing), d.spacing},
        {key(MenuBarKeys::iconKind), rawValue(d.iconKind)},
        {key(MenuBarKeys::logoSize), d.logoSize},
        {key(MenuBarKeys::format), rawValue(d.format)},
        {key(MenuBarKeys::gaugeShape), rawValue(d.gaugeShape)},
        {key(MenuBarKeys::gaugeTint), rawValue(MenuBarGaugeTint::monochrome)},
        {key(MenuBarKeys::gaugeWidth), d.gaugeWidth},
        {key(MenuBarKeys::barThickness), d.barThickness},
        {key(MenuBarKeys::ringDiameter), d.ringDiameter},
        {key(MenuBarKeys::ringLine), d.ringLine},
        {key(MenuBarKeys::textSize), d.textSize},
        {key(MenuBarKeys::characterTint), rawValue(d.characterTint)},
        {key(MenuBarKeys::characterPixel), d.characterPixel},
        {key(MenuBarKeys::characterReacts), d.characterReacts},
        {key(MenuBarKeys::characterAnimates), d.characterAnimates},
    };
}
