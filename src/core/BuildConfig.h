#pragma once

// Hosts and identifiers that are configuration of the build; everything that names one reads it here.
namespace BuildConfig {

inline constexpr char assistantWebHost[] = "claude.ai";
inline constexpr char statusPageHost[] = "status.claude.com";
inline constexpr char consoleHost[] = "platform.claude.com";
inline constexpr char documentationHost[] = "docs.claude.com";
inline constexpr char apiHost[] = "api.anthropic.com";

/// Desktop-entry ids under which the Claude desktop app is installed on Linux, tried in order.
inline constexpr const char* desktopAppIds[] = {"com.anthropic.Claude", "claude-desktop"};

/// Environment variable: another base URL for the usage endpoint (https only), for tests and development.
inline constexpr char apiBaseUrlVariable[] = "RIZOVO_API_BASE_URL";
/// Environment variable: a PEM file of extra trusted CA certificates, for tests and development.
inline constexpr char extraCaFileVariable[] = "RIZOVO_EXTRA_CA_FILE";

} // namespace BuildConfig
