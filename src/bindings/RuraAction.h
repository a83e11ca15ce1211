#pragma once

#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

/// One of the fixed assistant ("deck") actions. The raw value is the case name; the catalogue gives the
/// title, detail and symbol the screens show and the category the AI screen lists it under.
///
/// A small value type around the enumeration, used like a plain enum (`RuraAction::newChat`, `switch`).
class RuraAction
{
    Q_GADGET
    Q_PROPERTY(QString rawValue READ rawValue CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString detail READ detail CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)

public:
    /// In declaration order, which is also the order of `allCases()`.
    enum Value : quint8 {
        usagePanel,
        usageWeb,
        statusPage,
        newChat,
        restartClaudeApp,
        openClaudeWeb,
        recents,
        projects,
        artifacts,
        design,
        openClaudeCode,
        continueClaudeCode,
        claudeCodeInFolder,
        claudeCodeWeb,
        openClaudeConfigFolder,
        askClipboard,
        summarizeClipboard,
        translateClipboard,
        explainCodeClipboard,
        proofreadClipboard,
        openConsole,
        openDocs,
    };
    Q_ENUM(Value)

    /// The categories of the AI screen, in this order.
    enum class Category : quint8 { usage, chat, code, clipboard, shortcuts };
    Q_ENUM(Category)

    static constexpr int caseCount = openDocs + 1;

    constexpr RuraAction(Value value = usagePanel) noexcept : m_value(value) {}
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    /// Every action in declaration order.
    static const std::array<RuraAction, caseCount>& allCases();
    /// The action whose raw value is `raw`; none for any other text.
    static std::optional<RuraAction> fromRawValue(QStringView raw);

    QString rawValue() const;
    QString title() const;
    QString detail() const;
    /// The symbol name of the action's icon.
    QString symbol() const;
    Category category() const;

    /// Every category in order.
    static const std::array<Category, 5>& allCategories();
    /// The raw value (case name) of a category.
    static QString rawValue(Category category);
    /// The heading the AI screen shows above a category.
    static QString heading(Category category);
    /// The actions of `category`, in the order of `allCases()`.
    static QList<RuraAction> actions(Category category);

private:
    Value m_value;
};

Q_DECLARE_METATYPE(RuraAction)
