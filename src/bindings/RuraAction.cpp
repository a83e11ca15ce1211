#include "bindings/RuraAction.h"

#include "core/BuildConfig.h"

namespace {

using C = RuraAction::Category;

struct Entry
{
    const char* raw;
    C category;
    const char* title;
    const char* symbol;
};

// Indexed by RuraAction::Value. Details are built in detail() because several name a configured host.
constexpr Entry kEntries[] = {
    {"usagePanel", C::usage, "클로드 한도 보기", "gauge.with.needle"},
    {"usageWeb", C::usage, "사용량 웹페이지", "chart.bar"},
    {"statusPage", C::usage, "Anthropic 상태 페이지", "waveform.path.ecg"},
    {"newChat", C::chat, "새 채팅", "plus.bubble"},
    {"restartClaudeApp", C::chat, "클로드 데스크톱 재시작", "arrow.clockwise"},
    {"openClaudeWeb", C::chat, "클로드 웹 열기", "safari"},
    {"recents", C::chat, "최근 대화", "clock"},
    {"projects", C::chat, "프로젝트", "folder"},
    {"artifacts", C::chat, "아티팩트", "shippingbox"},
    {"design", C::chat, "클로드 디자인", "paintpalette"},
    {"openClaudeCode", C::code, "Claude Code 열기", "terminal"},
    {"continueClaudeCode", C::code, "Claude Code 이어서 하기", "arrow.uturn.forward"},
    {"claudeCodeInFolder", C::code, "폴더 골라서 Claude Code 열기", "folder.badge.plus"},
    {"claudeCodeWeb", C::code, "Claude Code 웹", "globe"},
    {"openClaudeConfigFolder", C::code, "~/.claude 폴더 열기", "gearshape.2"},
    {"askClipboard", C::clipboard, "클립보드로 질문", "questionmark.bubble"},
    {"summarizeClipboard", C::clipboard, "클립보드 요약", "text.append"},
    {"translateClipboard", C::clipboard, "클립보드 번역", "character.bubble"},
    {"explainCodeClipboard", C::clipboard, "클립보드 코드 설명", "curlybraces"},
    {"proofreadClipboard", C::clipboard, "클립보드 글 다듬기", "pencil.and.outline"},
    {"openConsole", C::shortcuts, "Anthropic 콘솔", "hammer"},
    {"openDocs", C::shortcuts, "Claude 문서", "book"},
};
static_assert(std::size(kEntries) == RuraAction::caseCount);

const Entry& entry(RuraAction action)
{
    return kEntries[action.value()];
}

QString host(const char* name)
{
    return QString::fromLatin1(name);
}

} // namespace

const std::array<RuraAction, RuraAction::caseCount>& RuraAction::allCases()
{
    static const std::array<RuraAction, caseCount> cases = [] {
        std::array<RuraAction, caseCount> all;
        for (int i = 0; i < caseCount; ++i)
            all[i] = RuraAction(static_cast<Value>(i));
        return all;
    }();
    return cases;
}

std::optional<RuraAction> RuraAction::fromRawValue(QStringView raw)
{
    for (RuraAction action : allCases()) {
        if (raw == QLatin1String(entry(action).raw))
            return action;
    }
    return std::nullopt;
}

QString RuraAction::rawValue() const
{
    return QString::fromLatin1(entry(*this).raw);
}

QString RuraAction::title() const
{
    return QString::fromUtf8(entry(*this).title);
}

QString RuraAction::detail() const
{
    const QString web = host(BuildConfig::assistantWebHost);
    switch (m_value) {
    case usagePanel:
        return QStringLiteral("사용량 패널 표시 — 한 번 더 누르면 닫힘");
    case usageWeb:
        return web + QStringLiteral(" 설정의 사용량 페이지 열기");
    case statusPage:
        return QStringLiteral("장애·점검 여부 확인 (") + host(BuildConfig::statusPageHost) + QStringLiteral(")");
    case newChat:
        return QStringLiteral("새 대화 시작 — 데스크톱 앱 또는 웹에서 열려요");
    case restartClaudeApp:
        return QStringLiteral("앱을 종료했다가 다시 실행");
    case openClaudeWeb:
        return QStringLiteral("브라우저에서 ") + web + QStringLiteral(" 열기");
    case recents:
        return QStringLiteral("최근 대화 목록 열기");
    case projects:
        return QStringLiteral("프로젝트 목록 열기");
    case artifacts:
        return QStringLiteral("아티팩트 목록 열기 (데스크톱 앱 우선)");
    case design:
        return web + QStringLiteral("/design 열기 (데스크톱 앱은 외부에서 여는 방법이 없어 브라우저로 열려요)");
    case openClaudeCode:
        return QStringLiteral("클로드 앱에서 Claude Code 새 세션 열기");
    case continueClaudeCode:
        return QStringLiteral("클로드 앱에서 마지막 Claude Code 세션 이어서 열기");
    case claudeCodeInFolder:
        return QStringLiteral("폴더를 선택하면 클로드 앱에서 그 폴더로 Claude Code 세션 열기");
    case claudeCodeWeb:
        return web + QStringLiteral("/code 열기");
    case openClaudeConfigFolder:
        return QStringLiteral("Claude Code 설정 폴더를 Finder로 열기");
    case askClipboard:
        return QStringLiteral("복사해 둔 내용을 새 채팅에 붙여서 질문");
    case summarizeClipboard:
        return QStringLiteral("복사해 둔 내용을 요약해 달라고 요청");
    case translateClipboard:
        return QStringLiteral("복사해 둔 내용을 한↔영 번역 요청");
    case explainCodeClipboard:
        return QStringLiteral("복사해 둔 코드를 설명해 달라고 요청");
    case proofreadClipboard:
        return QStringLiteral("복사해 둔 글의 맞춤법·어순 교정 요청");
    case openConsole:
        return host(BuildConfig::consoleHost) + QStringLiteral(" 열기");
    case openDocs:
        return host(BuildConfig::documentationHost) + QStringLiteral(" 열기");
    }
    return {};
}

QString RuraAction::symbol() const
{
    return QString::fromLatin1(entry(*this).symbol);
}

RuraAction::Category RuraAction::category() const
{
    return entry(*this).category;
}

const std::array<RuraAction::Category, 5>& RuraAction::allCategories()
{
    static const std::array<Category, 5> categories = {Category::usage, Category::chat, Category::code,
                                                       Category::clipboard, Category::shortcuts};
    return categories;
}

QString RuraAction::rawValue(Category category)
{
    switch (category) {
    case Category::usage:
        return QStringLiteral("usage");
    case Category::chat:
        return QStringLiteral("chat");
    case Category::code:
        return QStringLiteral("code");
    case Category::clipboard:
        return QStringLiteral("clipboard");
    case Category::shortcuts:
        return QStringLiteral("shortcuts");
    }
    return {};
}

QString RuraAction::heading(Category category)
{
    switch (category) {
    case Category::usage:
        return QStringLiteral("한도 · 상태");
    case Category::chat:
        return QStringLiteral("클로드 채팅");
    case Category::code:
        return QStringLiteral("Claude Code");
    case Category::clipboard:
        return QStringLiteral("클립보드 프롬프트");
    case Category::shortcuts:
        return QStringLiteral("바로가기");
    }
    return {};
}

QList<RuraAction> RuraAction::actions(Category category)
{
    QList<RuraAction> result;
    for (RuraAction action : allCases()) {
        if (action.category() == category)
            result.append(action);
    }
    return result;
}
