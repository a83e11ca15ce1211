#pragma once

#include "usage/UsageBucket.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

/// How every display outside the panel's rows words the usage: the tray's tooltip, status-bar output.
namespace UsageTexts {

/// The utilisation truncated to a whole number, then "%" (84.6 → "84%"); 0 for a value that is not finite.
QString percentText(double utilization);

/// When a window resets, short: "HH:mm 리셋" when that is on the local day of `now`, else "M월 d일 리셋";
/// empty for an unknown time.
QString shortResetText(const QDateTime& resetsAt, const QDateTime& now);

/// One line per bucket: the label, the percentage and the short reset when known, e.g.
/// "5시간 세션 72% · 20:00 리셋" or "주간 · 전체 31% · 12월 16일 리셋".
QString bucketLine(const UsageBucket& bucket, const QDateTime& now);
QStringList bucketLines(const QList<UsageBucket>& buckets, const QDateTime& now);

} // namespace UsageTexts
