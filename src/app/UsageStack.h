#pragma once

#include <memory>

class ClaudeCredentialStore;
class Clock;
class CredentialSource;
class UsageClient;
class UsageViewModel;

/// The usage path as the tray and `rizovo usage` both run it: the credential store, the client that asks the
/// endpoint with its token and the observable model. Members go in reverse order, the model first.
struct UsageStack
{
    std::unique_ptr<ClaudeCredentialStore> credentials;
    std::unique_ptr<UsageClient> client;
    std::unique_ptr<UsageViewModel> model;

    UsageStack();
    ~UsageStack();
    UsageStack(UsageStack&&) noexcept;
    /// Not assignable: replacing the members one by one would free the store before the model using it.
    UsageStack& operator=(UsageStack&&) = delete;
};

/// Builds the usage path over `source` (shared with the threads that read it, so a hung read never outlives
/// it) and `clock`, which must outlive the stack. The client takes its endpoint from the environment
/// (RIZOVO_API_BASE_URL, RIZOVO_EXTRA_CA_FILE).
UsageStack makeUsageStack(std::shared_ptr<CredentialSource> source, const Clock& clock);
