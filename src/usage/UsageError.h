#pragma once

#include "usage/RuraError.h"

#include <QString>

#include <optional>
#include <utility>
#include <variant>

/// The typed failures of the usage path.
class UsageError
{
public:
    enum class Case { rateLimited, tokenExpired, offline, keychainApprovalNeeded };

    static UsageError rateLimited(std::optional<qint64> retryAfterSeconds)
    {
        return UsageError(Case::rateLimited, retryAfterSeconds);
    }
    static UsageError tokenExpired() { return UsageError(Case::tokenExpired); }
    static UsageError offline() { return UsageError(Case::offline); }
    static UsageError keychainApprovalNeeded() { return UsageError(Case::keychainApprovalNeeded); }

    Case kind() const { return m_case; }
    /// Only for `rateLimited`: the "Retry-After" seconds, when the header held a plain integer.
    std::optional<qint64> retryAfterSeconds() const { return m_retryAfterSeconds; }
    /// The Korean text shown to the user.
    QString localizedDescription() const;

    bool operator==(const UsageError&) const = default;

private:
    explicit UsageError(Case c, std::optional<qint64> seconds = std::nullopt) : m_case(c), m_retryAfterSeconds(seconds)
    {
    }
    Case m_case;
    std::optional<qint64> m_retryAfterSeconds;
};

/// The most minutes the rate-limit text shows: a day's.
inline constexpr qint64 rateLimitMinutesShown = 24 * 60;
/// The whole minutes shown in the rate-limit text: 1 up to 59 s, else seconds / 60 truncated, at most
/// `rateLimitMinutesShown`.
qint64 rateLimitMinutes(qint64 retryAfterSeconds);

/// A request dropped because a newer one replaced it; never shown.
struct CancellationError
{
    bool operator==(const CancellationError&) const = default;
};

/// Any failure of the usage path. Each carries its own Korean text: no failure shows a description the
/// network stack wrote.
using UsageFailure = std::variant<UsageError, RuraError, CancellationError>;

/// The text a failure shows (empty for a cancellation, which is never shown).
QString localizedDescription(const UsageFailure& failure);
/// True when `failure` is the given `UsageError` case.
bool isUsageError(const UsageFailure& failure, UsageError::Case c);

/// A value of the usage path or the failure that replaced it.
template <typename T> class UsageResult
{
public:
    UsageResult(T value) : m_data(std::move(value)) {}
    UsageResult(UsageFailure failure) : m_data(std::move(failure)) {}
    UsageResult(UsageError e) : m_data(UsageFailure(std::move(e))) {}
    UsageResult(RuraError e) : m_data(UsageFailure(std::move(e))) {}
    UsageResult(CancellationError e) : m_data(UsageFailure(e)) {}

    bool ok() const { return m_data.index() == 0; }
    const T& value() const { return std::get<0>(m_data); }
    const UsageFailure& failure() const { return std::get<1>(m_data); }

private:
    std::variant<T, UsageFailure> m_data;
};
