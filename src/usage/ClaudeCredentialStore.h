#pragma once

#include "core/LogCategories.h"
#include "usage/UsageError.h"

#include <QByteArray>
#include <QDateTime>
#include <QFuture>
#include <QList>
#include <QString>

#include <chrono>
#include <memory>
#include <optional>

class Clock;
class CredentialSource;
struct CredentialItemAttributes;

/// One candidate item holding Claude Code's login.
struct CredentialItem
{
    QString service;
    std::optional<QString> account;
    /// The item's modification date; `distantPast()` when it has none.
    QDateTime modifiedAt;
    /// Where the item is kept, as the source names it for diagnostics; may be empty.
    QString location;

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

/// Reads the token from Claude Code's secret JSON: `claudeAiOauth.accessToken` (a non-empty string of RFC 6750's
/// token68 characters, so that it can travel in a bearer header as it is) and the optional
/// `claudeAiOauth.expiresAt` in milliseconds. Nothing for anything else.
std::optional<ParsedCredentials> parseCredentialJson(const QByteArray& secret);
/// True when `token` is a token68: letters, digits, "-", ".", "_", "~", "+" and "/", then any number of "=".
bool isToken68(const QString& token);

/// A candidate from an item's attributes: the service must start with "Claude Code-credentials"; an unknown
/// modification date becomes `distantPast()`.
std::optional<CredentialItem> makeCandidateItem(const CredentialItemAttributes& attributes);

/// The items to try, newest first (stable); the default item when the list gives none.
QList<CredentialItem> candidateItems(const std::optional<QList<CredentialItemAttributes>>& listed);

/// Seconds since 1970-01-01 UTC of `time`.
double secondsSinceEpoch(const QDateTime& time);

/// Claude Code's login borrowed for the usage request: finds the item, reads its secret, extracts the token
/// and caches it in memory. Thread-safe. A read may block for as long as the source does (a stuck file
/// system never returns), so the usage path reads on a thread of its own through `loadCredentialsDetached`:
/// that thread shares the cache and the source with the store, which can therefore be destroyed, and the
/// process can quit, while a read still hangs.
class ClaudeCredentialStore
{
public:
    /// A cached token expiring sooner than this (seconds) is read again.
    static constexpr double expiryMargin = 120;
    /// A cached token without expiry is read again once it is this old (seconds).
    static constexpr double maxAgeWithoutExpiry = 1800;
    /// How long a read waits for an earlier one that still holds the source; then it gives up (not found).
    static constexpr std::chrono::seconds readerWait{15};

    ClaudeCredentialStore(std::shared_ptr<CredentialSource> source, const Clock& clock);
    /// Over a source that outlives the store and every read it started.
    ClaudeCredentialStore(CredentialSource& source, const Clock& clock);
    ~ClaudeCredentialStore();
    ClaudeCredentialStore(const ClaudeCredentialStore&) = delete;
    ClaudeCredentialStore& operator=(const ClaudeCredentialStore&) = delete;

    /// The token from the cache while valid, else read from the source (every read method per candidate item).
    /// Fails with `keychainApprovalNeeded` or the not-found RuraError; a failure leaves the cache alone.
    /// Blocks the calling thread for as long as the read takes.
    UsageResult<Credentials> loadCredentials(bool allowInteraction);
    /// `loadCredentials` on a new detached thread (after `invalidate` when `invalidateFirst`); the clock is
    /// read now, on the calling thread. Nobody ever waits for that thread: the future is simply never
    /// finished while the read hangs.
    QFuture<UsageResult<Credentials>> loadCredentialsDetached(bool allowInteraction, bool invalidateFirst);
    /// Forgets the cached token.
    void invalidate();

private:
    struct State;

    std::shared_ptr<State> m_state;
    const Clock& m_clock;
};
