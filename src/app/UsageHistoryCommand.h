#pragma once

#include "usage/UsageSample.h"

#include <QByteArray>
#include <QList>

/// `rizovo usage --history [--json]`: prints the samples of the last seven days from the usage history file,
/// oldest first, without asking a running Rizovo (the file is read beside it). Exit 0, also when there is no
/// history yet (nothing, or "[]"); 1 with the Korean message when the file cannot be read.
int runUsageHistoryCommand(int argc, char** argv, bool json);

/// One line per sample: the local time (ISO 8601 to the second), the key, the utilisation as stored and the
/// reset time in local time (empty when unknown), split by tabs.
QByteArray usageHistoryText(const QList<UsageSample>& samples);
/// One JSON array of {"time", "key", "utilization", "resets_at"} (times in UTC ISO 8601, no reset time as
/// null), and a line end.
QByteArray usageHistoryJson(const QList<UsageSample>& samples);
