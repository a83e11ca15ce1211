#pragma once

#include <QString>

/// A failure of the usage path carrying its own Korean message, which is also its description.
struct RuraError
{
    QString message;

    QString localizedDescription() const { return message; }

    /// No credential item gave a token and none needed approval (or the read did not end in time).
    static RuraError credentialsNotFound()
    {
        return {
            QStringLiteral("Claude Code 로그인 정보를 찾을 수 없어요. Claude Code에 로그인되어 있는지 확인해 주세요.")};
    }
    /// The endpoint's URL could not be formed (or the configured base URL is refused).
    static RuraError invalidUrl() { return {QStringLiteral("잘못된 URL이에요.")}; }
    /// No secure connection to the server: its certificate was refused or the TLS handshake failed.
    static RuraError tlsFailure()
    {
        return {QStringLiteral("안전한 연결을 만들 수 없어요. 시스템 시간과 네트워크를 확인해 주세요.")};
    }
    /// The answer was no HTTP response.
    static RuraError unreadableResponse() { return {QStringLiteral("서버 응답을 해석할 수 없어요.")}; }
    /// The body is not a JSON object (or too large to parse).
    static RuraError unreadableUsage() { return {QStringLiteral("사용량 데이터를 해석할 수 없어요.")}; }
    /// The body held none of the known windows.
    static RuraError noBuckets() { return {QStringLiteral("사용량 항목이 없어요. 응답 형식이 바뀌었을 수 있어요.")}; }
    /// Any status other than 200, 401 and 429.
    static RuraError apiStatus(int status) { return {QStringLiteral("API 오류가 발생했어요. (HTTP %1)").arg(status)}; }

    bool operator==(const RuraError&) const = default;
};
