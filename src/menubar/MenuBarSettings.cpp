#include "menubar/MenuBarSettings.h"

#include "core/UserDefaults.h"

#include <array>
#include <utility>

namespace {

template <typename E> struct Case
{
    E value;
    const char* raw;
    const char* title;
};

// One table per enum, in declaration order: the first row is the fallback for unknown values.
constexpr std::array styleCases{
    Case<MenuBarStyle>{MenuBarStyle::iconOnly, "iconOnly", "아이콘"},
    Case<MenuBarStyle>{MenuBarStyle::iconAndUsage, "iconAndUsage", "아이콘 + 한도"},
    Case<MenuBarStyle>{MenuBarStyle::usageOnly, "usageOnly", "한도만"},
    Case<MenuBarStyle>{MenuBarStyle::character, "character", "캐릭터"},
};
constexpr std::array iconKindCases{
    Case<MenuBarIconKind>{MenuBarIconKind::logo, "logo", "Rizovo"},
    Case<MenuBarIconKind>{MenuBarIconKind::keyboard, "keyboard", "키보드"},
    Case<MenuBarIconKind>{MenuBarIconKind::star, "star", "별"},
    Case<MenuBarIconKind>{MenuBarIconKind::moon, "moon", "달"},
};
constexpr std::array formatCases{
    Case<MenuBarUsageFormat>{MenuBarUsageFormat::percent, "percent", "숫자"},
    Case<MenuBarUsageFormat>{MenuBarUsageFormat::gauge, "gauge", "게이지"},
    Case<MenuBarUsageFormat>{MenuBarUsageFormat::both, "both", "숫자 + 게이지"},
};
constexpr std::array gaugeShapeCases{
    Case<MenuBarGaugeShape>{MenuBarGaugeShape::capsule, "capsule", "알약"},
    Case<MenuBarGaugeShape>{MenuBarGaugeShape::bar, "bar", "막대"},
    Case<MenuBarGaugeShape>{MenuBarGaugeShape::blocks, "blocks", "칸"},
    Case<MenuBarGaugeShape>{MenuBarGaugeShape::steps, "steps", "계단"},
    Case<MenuBarGaugeShape>{MenuBarGaugeShape::ring, "ring", "원형"},
    Case<MenuBarGaugeShape>{MenuBarGaugeShape::battery, "battery", "배터리"},
};
constexpr std::array gaugeTintCases{
    Case<MenuBarGaugeTint>{MenuBarGaugeTint::monochrome, "monochrome", "메뉴 막대 색"},
    Case<MenuBarGaugeTint>{MenuBarGaugeTint::utilization, "utilization", "사용률 색"},
};
constexpr std::array characterTintCases{
    Case<MenuBarCharacterTint>{MenuBarCharacterTint::original, "original", "주황"},
    Case<MenuBarCharacterTint>{MenuBarCharacterTint::white, "white", "하양"},
    Case<MenuBarCharacterTint>{MenuBarCharacterTint::monochrome, "monochrome", "자동(메뉴 막대 색)"},
    Case<MenuBarCharacterTint>{MenuBarCharacterTint::utilization, "utilization", "사용률 색"},
};
constexpr std::array bucketCases{
    Case<MenuBarUsageBucket>{MenuBarUsageBucket::fiveHour, "fiveHour", "5시간 세션"},
    Case<MenuBarUsageBucket>{MenuBarUsageBucket::sevenDay, "sevenDay", "주간 · 전체"},
    Case<MenuBarUsageBucket>{MenuBarUsageBucket::highest, "highest", "가장 높은 것"},
};

constexpr const auto& casesOf(MenuBarStyle)
{
    return styleCases;
}
constexpr const auto& casesOf(MenuBarIconKind)
{
    return iconKindCases;
}
constexpr const auto& casesOf(MenuBarUsageFormat)
{
    return formatCases;
}
constexpr const auto& casesOf(MenuBarGaugeShape)
{
    return gaugeShapeCases;
}
constexpr const auto& casesOf(MenuBarGaugeTint)
{
    return gaugeTintCases;
}
constexpr const auto& casesOf(MenuBarCharacterTint)
{
    return characterTintCases;
}
constexpr const auto& casesOf(MenuBarUsageBucket)
{
    return bucketCases;
}

template <typename E> const Case<E>& caseFor(E value)
{
    for (const auto& c : casesOf(E{})) {
        if (c.value == value)
            return c;
    }
    return casesOf(E{}).front();
}

template <typename E> QString rawOf(E value)
{
    return QString::fromLatin1(caseFor(value).raw);
}
template <typename E> QString titleOf(E value)
{
    return QString::fromUtf8(caseFor(value).title);
}

template <typename E> E readEnum(const UserDefaults& defaults, const char* key)
{
    return fromRawValue<E>(defaults.stringValue(QString::fromLatin1(key)));
}

double readDouble(const UserDefaults& defaults, const char* key, double fallback)
{
    return defaults.doubleValue(QString::fromLatin1(key), fallback);
}

bool readBool(const UserDefaults& defaults, const char* key, bool fallback)
{
    return defaults.boolValue(QString::fromLatin1(key), fallback);
}

} // namespace

template <typename E> E fromRawValue(const QString& raw)
{
    for (const auto& c : casesOf(E{})) {
        if (raw == QLatin1String(c.raw))
            return c.value;
    }
    return casesOf(E{}).front().value;
}

template <typename E> QList<E> allCases()
{
    QList<E> result;
    for (const auto& c : casesOf(E{}))
        result.append(c.value);
    return result;
}

#define RIZOVO_MENUBAR_ENUM(E)                                                                                         \
    QString rawValue(E value)                                                                                          \
    {                                                                                                                  \
        return rawOf(value);                                                                                           \
    }                                                                                                                  \
    QString title(E value)                                                                                             \
    {                                                                                                                  \
        return titleOf(value);                                                                                         \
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
    const MenuBarSettings d;
    MenuBarSettings s;
    s.style = readEnum<MenuBarStyle>(defaults, MenuBarKeys::style);
    s.bucket = readEnum<MenuBarUsageBucket>(defaults, MenuBarKeys::bucket);
    s.spacing = readDouble(defaults, MenuBarKeys::spacing, d.spacing);
    s.iconKind = readEnum<MenuBarIconKind>(defaults, MenuBarKeys::iconKind);
    s.logoSize = readDouble(defaults, MenuBarKeys::logoSize, d.logoSize);
    s.format = readEnum<MenuBarUsageFormat>(defaults, MenuBarKeys::format);
    s.gaugeShape = readEnum<MenuBarGaugeShape>(defaults, MenuBarKeys::gaugeShape);
    s.gaugeTintIsUtilization =
        defaults.stringValue(QString::fromLatin1(MenuBarKeys::gaugeTint)) == rawValue(MenuBarGaugeTint::utilization);
    s.gaugeWidth = readDouble(defaults, MenuBarKeys::gaugeWidth, d.gaugeWidth);
    s.barThickness = readDouble(defaults, MenuBarKeys::barThickness, d.barThickness);
    s.ringDiameter = readDouble(defaults, MenuBarKeys::ringDiameter, d.ringDiameter);
    s.ringLine = readDouble(defaults, MenuBarKeys::ringLine, d.ringLine);
    s.textSize = readDouble(defaults, MenuBarKeys::textSize, d.textSize);
    s.characterTint = readEnum<MenuBarCharacterTint>(defaults, MenuBarKeys::characterTint);
    s.characterPixel = readDouble(defaults, MenuBarKeys::characterPixel, d.characterPixel);
    s.characterReacts = readBool(defaults, MenuBarKeys::characterReacts, d.characterReacts);
    s.characterAnimates = readBool(defaults, MenuBarKeys::characterAnimates, d.characterAnimates);
    return s;
}

bool MenuBarSettings::showIcon(const UserDefaults& defaults)
{
    return readBool(defaults, MenuBarKeys::showIcon, true);
}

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
