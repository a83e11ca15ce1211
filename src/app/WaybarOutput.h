#pragma once

#include "app/UsageStatus.h"
#include "menubar/MenuBarSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

/// The lines of `rizovo usage --waybar`: one JSON object per line as waybar's custom modules read them
/// ("return-type": "json"), with the members `text`, `tooltip`, `class`, `percentage` and `alt`. Waybar reads
/// `text` and `tooltip` as Pango markup, so both are escaped.
namespace WaybarOutput {

/// The status of the bucket the tray shows (`bucket`, the "menuBar.bucket" setting): its truncated percentage
/// as `text` ("72%") and `percentage` (72), its key as `alt`, one line per bucket in the tooltip, and the
/// class of its band (`normal` below 60, `warning` from 60, `critical` from 85). A failure is the class `error`
/// with the text "!" and the message as tooltip; before the first result, the class `loading` with "…".
/// Ends with a line feed.
QByteArray line(const UsageStatus& status, MenuBarUsageBucket bucket, const QDateTime& now);

/// The `error` line shown while no Rizovo runs: "Rizovo가 실행 중이 아니에요".
QByteArray notRunningLine();

/// "normal", "warning" or "critical" by the bands of 60 and 85 percent.
QString bandClass(double utilization);

/// `text` with "&", "<" and ">" written as Pango markup entities.
QString escapedMarkup(const QString& text);

} // namespace WaybarOutput
