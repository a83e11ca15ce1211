#pragma once

#include "app/UsageStatus.h"
#include "menubar/MenuBarSettings.h"
#include "usage/UsageBucket.h"

#include <QByteArray>
#include <QList>

/// How `rizovo usage` prints: tab-separated text lines, one JSON array, or waybar's JSON objects.
enum class UsageFormat { text, json, waybar };

/// `rizovo usage [--json|--waybar] [--watch]`: prints the usage, taken from the running Rizovo when there is
/// one (which fetches first when its last attempt is a minute old), else fetched once. Exit 0 on success and 1
/// with the message on failure; `--waybar` reports a failure in its line and exits 0. `watch`: UsageWatch.
int runUsageCommand(int argc, char** argv, UsageFormat format, bool watch);

/// What `format` prints for `status` (ending with a line feed); empty when text and JSON have nothing to
/// print (no figures). Waybar's line shows `bucket` (the tray's setting).
QByteArray usageLine(const UsageStatus& status, UsageFormat format, MenuBarUsageBucket bucket, const QDateTime& now);
/// The "menuBar.bucket" setting of the user's settings file.
MenuBarUsageBucket trayBucketSetting();

/// `time` in UTC ISO 8601, with milliseconds only when it has some ("2026-01-01T15:00:00Z").
QString usageTimeText(const QDateTime& time);
/// One JSON array of {"key", "label", "utilization", "resets_at"} in bucket order, and a line end.
QByteArray usageJson(const QList<UsageBucket>& buckets);
/// One line per bucket: the label, the whole percent and, when known, the local reset time, split by tabs.
QByteArray usageText(const QList<UsageBucket>& buckets);
