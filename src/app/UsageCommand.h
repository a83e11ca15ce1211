#pragma once

#include "usage/UsageBucket.h"

#include <QByteArray>
#include <QList>

/// `rizovo usage [--json]`: fetch the usage once, print it, exit 0 on success and 1 on failure.
int runUsageCommand(int argc, char** argv, bool json);

/// One JSON array of {"key", "label", "utilization", "resets_at"} in bucket order, and a line end.
QByteArray usageJson(const QList<UsageBucket>& buckets);
/// One line per bucket: the label, the whole percent and, when known, the local reset time, split by tabs.
QByteArray usageText(const QList<UsageBucket>& buckets);
