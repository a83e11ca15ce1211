#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

/// A system action a link can run (Focus, display, sound, capture). The raw value is the case name; the
/// catalogue gives the title, detail and symbol the screens show and the group each action is listed under.
///
/// A small value type around the enumeration: `SystemAction a = SystemAction::muteToggle;`, `switch (a)`,
/// and comparison by value all work as with a plain enum.
class SystemAction
{
    Q_GADGET
    Q_PROPERTY(QString rawValue READ rawValue CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString detail READ detail CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)

public:
    /// In declaration order, which is also the order of `allCases()`.
    enum Value : quint8 {
        focusOn,
        focusOff,
        mirroringToggle,
        displaySettings,
        sleepDisplay,
        lockScreen,
        screenSaver,
        muteToggle,
        volumeUp,
        volumeDown,
        screenshot,
    };
    Q_ENUM(Value)

    /// The groups the links screen lists the actions under, in this order.
    enum class Group : quint8 { focus, display, sound, capture };
    Q_ENUM(Group)

    constexpr SystemAction(Value value = focusOn) noexcept : m_value(value) {}
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    /// Every action in declaration order.
    static const std::array<SystemAction, 11>& allCases();
    /// The action whose raw value is `raw`; none for any other text.
    static std::optional<SystemAction> fromRawValue(QStringView raw);

    QString rawValue() const;
    QString title() const;
    QString detail() const;
    /// The symbol name of the action's icon.
    QString symbol() const;
    Group group() const;
    /// The script of the user's scripts folder that the action runs: the Focus actions each run a script of a
    /// fixed name that the user makes; empty for every other action.
    QString scriptName() const;

    /// Every group in order.
    static const std::array<Group, 4>& allGroups();
    /// The raw value (case name) of a group.
    static QString rawValue(Group group);
    /// The actions of `group`, in the order of `allCases()`.
    static QList<SystemAction> actions(Group group);

private:
    Value m_value;
};

Q_DECLARE_METATYPE(SystemAction)
