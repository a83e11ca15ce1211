#pragma once

#include <QMetaType>
#include <QObject>
#include <QString>

#include <array>
#include <optional>

/// The screens of the main window in sidebar order; the raw value identifies a tab. Each has a title and a
/// symbol name for the sidebar. Used like a plain enum (`AppTab::links`, `switch`).
class AppTab
{
    Q_GADGET
    Q_PROPERTY(QString rawValue READ rawValue CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)

public:
    /// In sidebar order.
    enum Value : quint8 { test, shortcuts, links, ai, keycap, devices, menuBar, settings };
    Q_ENUM(Value)

    static constexpr int caseCount = settings + 1;

    constexpr AppTab(Value value = test) noexcept : m_value(value) {}
    constexpr operator Value() const noexcept { return m_value; }
    constexpr Value value() const noexcept { return m_value; }

    /// Every tab in sidebar order.
    static const std::array<AppTab, caseCount>& allCases();
    /// The tab whose raw value is `raw`; none for any other text.
    static std::optional<AppTab> fromRawValue(QStringView raw);

    QString rawValue() const;
    QString title() const;
    /// The symbol name of the sidebar icon.
    QString symbol() const;

private:
    Value m_value;
};

Q_DECLARE_METATYPE(AppTab)
