#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

/// One stored credential item as the source lists it, without its secret.
struct CredentialItemAttributes
{
    QString service;
    std::optional<QString> account;
    /// When the item last changed; invalid when the source does not know.
    QDateTime modifiedAt;
    /// Where the item is kept, for diagnostics (a file's path); empty when the source has nothing to name.
    QString location;
};

/// Why a read gave no secret. Diagnostic only: the caller decides what to show.
enum class CredentialReadError {
    none,       ///< the secret was found
    notFound,   ///< no such item, or this way of reading has nothing for it
    empty,      ///< the item exists but holds no secret
    readFailed, ///< the item could not be read (permissions, I/O, a failing or too slow helper)
    promptsOff, ///< reading needs the user's approval and the read did not allow asking
    denied,     ///< the user or the system refused access
    cancelled,  ///< the user dismissed the approval request
};

/// The outcome of one read of an item's secret.
struct CredentialRead
{
    enum class Outcome {
        found,         ///< `secret` holds the item's secret
        needsApproval, ///< the item may be read only after the user approves
        unavailable,   ///< nothing to read this way (see `error`)
    };
    Outcome outcome = Outcome::unavailable;
    QByteArray secret;
    CredentialReadError error = CredentialReadError::notFound;

    static CredentialRead found(QByteArray secret)
    {
        return {Outcome::found, std::move(secret), CredentialReadError::none};
    }
    static CredentialRead needsApproval(CredentialReadError why) { return {Outcome::needsApproval, {}, why}; }
    static CredentialRead unavailable(CredentialReadError why) { return {Outcome::unavailable, {}, why}; }
};

/// Where Claude Code keeps its login: lists the candidate items and reads one item's secret. Every call may
/// block (a helper process, a file, a system store) and is made off the main thread, one at a time (the
/// credential store serialises them).
class CredentialSource
{
public:
    /// The ways a source may read a secret; `readMethods` gives the ones it has, in the order to try them.
    enum class ReadMethod {
        helperTool, ///< a command-line helper prints the secret
        direct,     ///< the source's own interface; may need the user's approval
    };

    /// Whether a read that does not allow interaction can keep the system from asking the user.
    enum class PromptSuppression {
        available,   ///< prompts are kept away from reads that do not allow interaction
        unavailable, ///< the means to keep them away is missing: the system may ask anyway
        notNeeded,   ///< reads never ask the user
    };

    virtual ~CredentialSource() = default;

    /// Every candidate item, without secrets; nothing when the listing fails.
    virtual std::optional<QList<CredentialItemAttributes>> listItems() = 0;
    /// The ways of reading this source offers, in the order they are tried for each item.
    virtual QList<ReadMethod> readMethods() const = 0;
    /// The secret of the item `service`/`account` read the way `method` says; with `allowInteraction` false
    /// approval prompts are kept away where the system allows it.
    virtual CredentialRead readSecret(const QString& service, const std::optional<QString>& account, ReadMethod method,
                                      bool allowInteraction) = 0;
    /// Whether prompts can be kept away (asked once, on first need).
    virtual PromptSuppression promptSuppression() = 0;
};
