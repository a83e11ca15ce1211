#pragma once

#include "usage/UsageError.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLoggingCategory>
#include <QString>

#include <mutex>
#include <optional>

class Clock;
class CredentialSource;
struct CredentialItemAttributes;

Q_DECLARE_LOGGING_CATEGORY(lcUsage)

/// One candidate item holding Claude Code's login.
struct CredentialItem
{
    QString service;
    std::optional<QString> account;
    /// The item's modification date; `distantPast()` when it has none.
    QDateTime modifiedAt;

    static QDateTime distantPast();
    bool operator==(const CredentialItem&) const = default;
};

/// A token and its expiry as the secret's JSON gives them.
struct ParsedCredentials
{
    QString token;
    /// Seconds since 1970-01-01 UTC, fraction kept; absent when the secret has no numeric expiry.
    std::optional<double> expiresAt;
};

/// The token handed to the usage client.
struct Credentials
{
    QString token;
    /// Seconds since 1970-01-01 UTC, fraction kept.
    std::optional<double> expiresAt;
    /// True when the token came from the in-memory cache in this call.
    bool fromCache = false;
};

/// Reads the token from Claude Code's secret JSON: `claudeAiOauth.accessToken` (a non-empty string) and the
/// optional `claudeAiOauth.expiresAt` in milliseconds. Nothing for anything else.
std::optional<ParsedCredentials> parseCredentialJson(const QByteArray& secret);

/// A candidate from an item's attributes: the service must start with "Claude Code-credentials"; an unknown
/// modification date becomes `distantPast()`.
std::optional<CredentialItem> makeCandidateItem(const CredentialItemAttributes& attributes);

/// The items to try, newest first (stable); the default item when the list gives none.
QList<CredentialItem> candidateItems(const std::optional<QList<CredentialItemAttributes>>& listed);

/// Seconds since 1970-01-01 UTC of `time`.
double secondsSinceEpoch(const QDateTime& time);

/// Claude Code's login borrowed for the usage request: finds the item, reads its secret, extracts the token
/// and caches it in memory. Thread-safe; `loadCredentials` blocks and is called off the main thread.
class ClaudeCredentialStore
{
public:
    /// A cached token expiring sooner than this (seconds) is read again.
    static constexpr double expiryMargin = 120;
    /// A cached token without expiry is read again once it is this old (seconds).
    static constexpr double maxAgeWithoutExpiry = 1800;

    ClaudeCredentialStore(CredentialSource& source, const Clock& clock);

    /// The token from the cache while valid, else read from the source (every read method per candidate item).
    /// Fails with `keychainApprovalNeeded` or the not-found RuraError; a failure leaves the cache alone.
    UsageResult<Credentials> loadCredentials(bool allowInteraction);
    /// Forgets the cached token.
    void invalidate();

private:
    UsageResult<ParsedCredentials> readFromSource(bool allowInteraction);
    bool cacheValid(double now) const;

    CredentialSource& m_source;
    const Clock& m_clock;
    std::mutex m_lock;
    std::optional<QString> m_cachedToken;
    std::optional<double> m_cachedExpiresAt;
    std::optional<double> m_cachedReadAt;
    bool m_promptSuppressionChecked = false;
};
