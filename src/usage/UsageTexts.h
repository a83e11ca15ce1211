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

/// A moment as the notices and the pace line say it: "HH:mm" on the local day of `now`, else
/// "M월 d일 HH:mm"; empty for an invalid time.
QString momentText(const QDateTime& time, const QDateTime& now);

/// The pace line under a bucket: "이 속도면 15:20에 한도에 도달해요".
QString paceText(const QDateTime& limitAt, const QDateTime& now);

/// The summary of a threshold notice: "5시간 세션 사용량이 80%를 넘었어요".
QString thresholdSummary(const QString& label, int threshold);
/// Its body: "지금 81% · 15:00에 리셋돼요", or "지금 81%" when the reset time is unknown.
QString thresholdBody(double utilization, const QDateTime& resetsAt, const QDateTime& now);
/// The summary of a reset notice: "5시간 세션 한도가 초기화됐어요".
QString resetSummary(const QString& label);
/// Its body: "다시 0%부터 시작해요".
QString resetBody();

} // namespace UsageTexts
