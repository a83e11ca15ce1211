/*
 * Turns usage failures into the Korean text the user sees. Each UsageError case has its own
 * sentence, and the rate-limit sentence names a minute count when a wait was given. The free
 * functions pick the text by the alternative the UsageFailure variant holds.
 */
#include "usage/UsageError.h"

#include <algorithm>

QString UsageError::localizedDescription() const
{
    switch (m_case) {
    case Case::rateLimited:
        // With a Retry-After of 150 s, rateLimitMinutes gives 2, so the text asks for about 2
        // minutes.
        if (m_retryAfterSeconds) {
            return QStringLiteral("요청이 제한됐어요. 약 %1분 후에 다시 시도해 주세요.")
                .arg(rateLimitMinutes(*m_retryAfterSeconds));
        }
        return QStringLiteral("요청이 제한됐어요. 잠시 후 다시 시도해 주세요.");
    case Case::tokenExpired:
        return QStringLiteral("Claude Code 토큰이 만료됐어요. 터미널에서 claude를 한 번 실행하면 자동으로 갱신돼요.");
    case Case::offline:
        return QStringLiteral("네트워크에 연결할 수 없어요. 연결을 확인한 뒤 다시 시도해 주세요.");
    case Case::keychainApprovalNeeded:
        return QStringLiteral("Claude 로그인 정보를 읽으려면 키체인 접근 허용이 필요해요.");
    }
    // Reached only for a Case value outside the four enumerators.
    return {};
}

qint64 rateLimitMinutes(qint64 retryAfterSeconds)
{
    // Any wait up to 59 s, zero and negative ones included, reads as 1 minute. For example, 90 s
    // gives 1, and 100000 s gives 1666, cut to 1440.
    if (retryAfterSeconds <= 59)
        return 1;
    // A server may ask for any wait; past a day the figure says nothing more and reads as the day's.
    return std::min(retryAfterSeconds / 60, rateLimitMinutesShown);
}

QString localizedDescription(const UsageFailure& failure)
{
    if (const auto* e = std::get_if<UsageError>(&failure))
        return e->localizedDescription();
    if (const auto* e = std::get_if<RuraError>(&failure))
        return e->localizedDescription();
    // Only a CancellationError gets here, and it gives the empty text.
    return {};
}

bool isUsageError(const UsageFailure& failure, UsageError::Case c)
{
    const auto* e = std::get_if<UsageError>(&failure);
    return e && e->kind() == c;
}
