/*
 * Fuzzes the credential JSON parser: any credentials it returns must carry a non-empty token and,
 * if present, a finite expiry.
 */
#include "FuzzInput.h"
#include "usage/ClaudeCredentialStore.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const auto credentials = parseCredentialJson(fuzzBytes(data, size));
    if (credentials) {
        fuzzCheck(!credentials->token.isEmpty(), "an empty token counts as none");
        if (credentials->expiresAt)
            fuzzCheck(std::isfinite(*credentials->expiresAt), "expiry not finite");
    }
    return 0;
}
