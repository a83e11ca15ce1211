#pragma once

#include <QLatin1String>
#include <QString>
#include <QStringView>

#include <array>
#include <cstddef>
#include <optional>
#include <type_traits>

/// The cases of an enumeration with the raw names they are stored under and the texts that go with them, as
/// one constant table.
///
/// A row is any struct with the members `value` (the case) and `raw` (its stored name, ASCII); further members
/// (title, symbol, group…) are the user's. The rows list every case once, in declaration order, so the row of
/// a case is found by its number; `makeEnumTable` refuses to compile a table that breaks this or repeats a raw
/// name. Use it for enumerations numbered 0, 1, 2… (the default for a plain enum).
template <typename Row, std::size_t N> class EnumTable
{
public:
    using Enum = std::remove_cv_t<decltype(Row::value)>;

    constexpr explicit EnumTable(const std::array<Row, N>& rows) : m_rows(rows) {}

    static constexpr std::size_t size() { return N; }
    constexpr const std::array<Row, N>& rows() const { return m_rows; }

    /// The row of `value`. A number outside the enumeration (a bad cast) reads as the first case, as an
    /// unknown stored name does for the callers that fall back.
    constexpr const Row& row(Enum value) const
    {
        const auto index = static_cast<std::size_t>(value);
        return m_rows[index < N ? index : 0];
    }

    /// Every case in declaration order, as `T` (a value type that wraps the enumeration, or the enumeration).
    template <typename T = Enum> constexpr std::array<T, N> all() const
    {
        std::array<T, N> cases{};
        for (std::size_t i = 0; i < N; ++i)
            cases[i] = T(m_rows[i].value);
        return cases;
    }

    /// The case stored as `raw`; none for any other text. The match is exact and case-sensitive.
    std::optional<Enum> fromRaw(QStringView raw) const
    {
        for (const Row& r : m_rows) {
            if (raw == QLatin1String(r.raw))
                return r.value;
        }
        return std::nullopt;
    }

    /// The stored name of `value`.
    QString rawName(Enum value) const { return QString::fromLatin1(row(value).raw); }

    /// Row i holds case i, for every row.
    constexpr bool listsCasesInOrder() const
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (static_cast<std::size_t>(m_rows[i].value) != i)
                return false;
        }
        return true;
    }

    /// No raw name is empty or appears twice.
    constexpr bool hasDistinctRawNames() const
    {
        for (std::size_t i = 0; i < N; ++i) {
            if (!m_rows[i].raw || !*m_rows[i].raw)
                return false;
            for (std::size_t j = i + 1; j < N; ++j) {
                if (sameText(m_rows[i].raw, m_rows[j].raw))
                    return false;
            }
        }
        return true;
    }

private:
    static constexpr bool sameText(const char* a, const char* b)
    {
        for (; *a && *a == *b; ++a, ++b) {
        }
        return *a == *b;
    }

    std::array<Row, N> m_rows;
};

/// The table of `rows`, checked while compiling: every case once in declaration order, raw names distinct.
///     constexpr auto kTable = makeEnumTable<Row>({{Color::red, "red"}, {Color::green, "green"}});
template <typename Row, std::size_t N> consteval EnumTable<Row, N> makeEnumTable(const Row (&rows)[N])
{
    std::array<Row, N> copy{};
    for (std::size_t i = 0; i < N; ++i)
        copy[i] = rows[i];
    const EnumTable<Row, N> table(copy);
    // A throw cannot be evaluated at compile time, so a table that fails a check does not compile.
    if (!table.listsCasesInOrder())
        throw "enum table: the rows must list every case once, in declaration order";
    if (!table.hasDistinctRawNames())
        throw "enum table: raw names must be non-empty and distinct";
    return table;
}
