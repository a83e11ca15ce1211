#pragma once

/// `rizovo usage [--json]`: fetch the usage once, print it, exit 0 on success and 1 on failure.
int runUsageCommand(int argc, char** argv, bool json);
