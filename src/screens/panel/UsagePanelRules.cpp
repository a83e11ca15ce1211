#include "screens/panel/UsagePanelRules.h"

#include "usage/UsageColors.h"
#include "usage/UsageTexts.h"

#include <algorithm>
#include <cmath>

namespace UsagePanelRules {

QPoint panelOrigin(const QRect& visible, const QSize& size)
{
    const double centreX = visible.x() + visible.width() / 2.0;
    const double centreY = visible.y() + visible.height() / 2.0 - 0.12 * visible.height();
    return QPoint(int(std::lround(centreX - size.width() / 2.0)), int(std::lround(centreY - size.height() / 2.0)));
}

QSize limitedSize(const QSize& fitting, const QSize& available)
{
    return fitting.boundedTo(available);
}

QRect keptInside(const QRect& frame, const QRect& area)
{
    QRect result = frame;
    if (result.right() > area.right())
        result.moveRight(area.right());
    if (result.bottom() > area.bottom())
        result.moveBottom(area.bottom());
    if (result.left() < area.left())
        result.moveLeft(area.left());
    if (result.top() < area.top())
        result.moveTop(area.top());
    return result;
}

std::optional<QRect> resizedAroundCentre(const QRect& current, const QSize& size, const QRect& visible)
{
    if (size.width() <= 0 || size.height() <= 0 || size == current.size())
        return std::nullopt;
    const double centreX = current.x() + current.width() / 2.0;
    const double centreY = current.y() + current.height() / 2.0;
    const QRect frame(
        QPoint(int(std::lround(centreX - size.width() / 2.0)), int(std::lround(centreY - size.height() / 2.0))), size);
    return keptInside(frame, visible);
}

QString percentText(double utilization)
{
    return UsageTexts::percentText(utilization);
}

BucketTone bucketTone(double utilization)
{
    switch (UsageColors::bandFor(utilization)) {
    case UsageColors::Band::critical:
        return BucketTone::red;
    case UsageColors::Band::warning:
        return BucketTone::orange;
    case UsageColors::Band::relaxed:
        break;
    }
    return BucketTone::ink;
}

QList<FailureButton> failureButtons(UsageViewModel::Failure reason)
{
    QList<FailureButton> buttons;
    switch (reason) {
    case UsageViewModel::Failure::tokenExpired:
        buttons.append({QStringLiteral("Claude Code로 갱신"), ContentAction::renewWithClaudeCode, true});
        break;
    case UsageViewModel::Failure::keychainApproval:
        buttons.append({QStringLiteral("키체인 접근 허용"), ContentAction::reloadWithInteraction, true});
        break;
    case UsageViewModel::Failure::general:
        break;
    }
    buttons.append({QStringLiteral("다시 시도"), ContentAction::reloadWithInteraction, false});
    buttons.append({QStringLiteral("웹에서 확인"), ContentAction::openUsageWebPage, false});
    return buttons;
}

QString approvalExplanation()
{
    return QStringLiteral(
        "허용 창에서 ‘항상 허용’을 골라 주세요. Claude Code가 토큰을 다시 저장하면 허용 기록이 풀릴 수 "
        "있는데, 그때는 자동 갱신 대신 여기서만 다시 물어봐요.");
}

} // namespace UsagePanelRules
