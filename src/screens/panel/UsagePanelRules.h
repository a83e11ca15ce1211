#pragma once

#include "usage/UsageViewModel.h"

#include <QList>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <optional>

/// The pure rules of the usage panel and its content: where the panel goes and how big it is, how a bucket's
/// number reads and which colour it takes, and what the content offers for each kind of failure.
namespace UsagePanelRules {

/// The top-left corner of a panel of `size` on a screen whose visible area is `visible`: centred horizontally,
/// its centre 12 % of the visible height above the vertical centre.
QPoint panelOrigin(const QRect& visible, const QSize& size);

/// `fitting` limited to `available` in both directions.
QSize limitedSize(const QSize& fitting, const QSize& available);

/// The frame after the content asked for `size`: that size around the centre of `current`, moved as little as
/// needed to lie wholly inside `visible`. Nothing when `size` is not positive in both directions or equals the
/// current size.
std::optional<QRect> resizedAroundCentre(const QRect& current, const QSize& size, const QRect& visible);

/// `frame` moved as little as needed to lie inside `area` (its top-left corner wins when it is larger).
QRect keptInside(const QRect& frame, const QRect& area);

/// The utilisation as the rows show it: truncated to a whole number, then "%" (84.6 → "84%").
QString percentText(double utilization);

/// The colour of a bucket's number and bar: ink below 60 %, orange from 60 %, red from 85 %.
enum class BucketTone { ink, orange, red };
BucketTone bucketTone(double utilization);

/// What a button of the content does.
enum class ContentAction {
    /// Refresh allowing the desktop to ask the user (the header's button, "다시 시도", "키체인 접근 허용").
    reloadWithInteraction,
    /// A new Claude Code session, which renews its login; then the window closes.
    renewWithClaudeCode,
    /// The usage page of the assistant's web site; then the window closes.
    openUsageWebPage,
};

/// One button of the failed state.
struct FailureButton
{
    QString title;
    ContentAction action;
    bool prominent = false;
};

/// The buttons of the failed state for `reason`, in order: the reason's own remedy first (prominent), then
/// "다시 시도" and "웹에서 확인".
QList<FailureButton> failureButtons(UsageViewModel::Failure reason);

/// The explanation under the approval button and under the failed message when approval is needed.
QString approvalExplanation();

} // namespace UsagePanelRules
