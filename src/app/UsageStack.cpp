/*
 * Builds the usage chain in dependency order: the store over the source, the client over the store
 * and the model over the client. Members are declared in that order, so destruction frees the
 * model first.
 */
#include "app/UsageStack.h"

#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

// Defaulted here, where the owned types are complete, as unique_ptr needs to delete them.
UsageStack::UsageStack() = default;
UsageStack::~UsageStack() = default;
UsageStack::UsageStack(UsageStack&&) noexcept = default;

UsageStack makeUsageStack(std::shared_ptr<CredentialSource> source, const Clock& clock)
{
    UsageStack stack;
    stack.credentials = std::make_unique<ClaudeCredentialStore>(std::move(source), clock);
    stack.client = std::make_unique<UsageClient>(*stack.credentials, clock);
    stack.model = std::make_unique<UsageViewModel>(*stack.client, clock);
    return stack;
}
