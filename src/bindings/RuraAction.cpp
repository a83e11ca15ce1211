/*
 * Catalogue of the deck actions and their categories. Two constant tables hold, for each case, the
 * raw name, display texts, icon symbol and category, and every accessor looks up its row by the
 * wrapped value. Category listings scan the action table, so its row order fixes the order the
 * screens show.
 */
#include "bindings/RuraAction.h"

#include "core/BuildConfig.h"
#include "core/EnumTable.h"

namespace {

using R = RuraAction;
using C = RuraAction::Category;

struct Row
{
    RuraAction::Value value;
    const char* raw;
    C category;
    const char* title;
    /// "%1" stands for `host` where the detail names a configured host.
    const char* detail;
    // Null when the detail has no placeholder to fill; detail() then returns the text unchanged.
    const char* host;
    const char* symbol;
};

// Shared by the rows whose detail points at the web host.
constexpr const char* kWeb = BuildConfig::assistantWebHost;

// actions() walks these rows in the order written, so moving a row reorders its category's list.
constexpr auto kActions = makeEnumTable<Row>({
    {R::usagePanel, "usagePanel", C::usage, "클로드 한도 보기", "사용량 패널 표시 — 한 번 더 누르면 닫힘", nullptr,
     "gauge.with.needle"},
    {R::usageWeb, "usageWeb", C::usage, "사용량 웹페이지", "%1 설정의 사용량 페이지 열기", kWeb, "chart.bar"},
    {R::statusPage, "statusPage", C::usage, "Anthropic 상태 페이지", "장애·점검 여부 확인 (%1)",
     BuildConfig::statusPageHost, "waveform.path.ecg"},
    {R::newChat, "newChat", C::chat, "새 채팅", "새 대화 시작 — 데스크톱 앱 또는 웹에서 열려요", nullptr,
     "plus.bubble"},
    {R::restartClaudeApp, "restartClaudeApp", C::chat, "클로드 데스크톱 재시작", "앱을 종료했다가 다시 실행", nullptr,
     "arrow.clockwise"},
    {R::openClaudeWeb, "openClaudeWeb", C::chat, "클로드 웹 열기", "브라우저에서 %1 열기", kWeb, "safari"},
    {R::recents, "recents", C::chat, "최근 대화", "최근 대화 목록 열기", nullptr, "clock"},
    {R::projects, "projects", C::chat, "프로젝트", "프로젝트 목록 열기", nullptr, "folder"},
    {R::artifacts, "artifacts", C::chat, "아티팩트", "아티팩트 목록 열기 (데스크톱 앱 우선)", nullptr, "shippingbox"},
    {R::design, "design", C::chat, "클로드 디자인",
     "%1/design 열기 (데스크톱 앱은 외부에서 여는 방법이 없어 브라우저로 열려요)", kWeb, "paintpalette"},
    {R::openClaudeCode, "openClaudeCode", C::code, "Claude Code 열기", "클로드 앱에서 Claude Code 새 세션 열기",
     nullptr, "terminal"},
    {R::continueClaudeCode, "continueClaudeCode", C::code, "Claude Code 이어서 하기",
     "클로드 앱에서 마지막 Claude Code 세션 이어서 열기", nullptr, "arrow.uturn.forward"},
    {R::claudeCodeInFolder, "claudeCodeInFolder", C::code, "폴더 골라서 Claude Code 열기",
     "폴더를 선택하면 클로드 앱에서 그 폴더로 Claude Code 세션 열기", nullptr, "folder.badge.plus"},
    {R::claudeCodeWeb, "claudeCodeWeb", C::code, "Claude Code 웹", "%1/code 열기", kWeb, "globe"},
    {R::openClaudeConfigFolder, "openClaudeConfigFolder", C::code, "~/.claude 폴더 열기",
     "Claude Code 설정 폴더를 파일 관리자로 열기", nullptr, "gearshape.2"},
    {R::askClipboard, "askClipboard", C::clipboard, "클립보드로 질문", "복사해 둔 내용을 새 채팅에 붙여서 질문",
     nullptr, "questionmark.bubble"},
    {R::summarizeClipboard, "summarizeClipboard", C::clipboard, "클립보드 요약", "복사해 둔 내용을 요약해 달라고 요청",
     nullptr, "text.append"},
    {R::translateClipboard, "translateClipboard", C::clipboard, "클립보드 번역", "복사해 둔 내용을 한↔영 번역 요청",
     nullptr, "character.bubble"},
    {R::explainCodeClipboard, "explainCodeClipboard", C::clipboard, "클립보드 코드 설명",
     "복사해 둔 코드를 설명해 달라고 요청", nullptr, "curlybraces"},
    {R::proofreadClipboard, "proofreadClipboard", C::clipboard, "클립보드 글 다듬기",
     "복사해 둔 글의 맞춤법·어순 교정 요청", nullptr, "pencil.and.outline"},
    {R::openConsole, "openConsole", C::shortcuts, "Anthropic 콘솔", "%1 열기", BuildConfig::consoleHost, "hammer"},
    {R::openDocs, "openDocs", C::shortcuts, "Claude 문서", "%1 열기", BuildConfig::documentationHost, "book"},
});
// A missing or extra row against caseCount fails the build; caseCount is openDocs + 1, so a case
// added after openDocs needs caseCount moved too.
static_assert(kActions.size() == RuraAction::caseCount);

struct CategoryRow
{
    C value;
    const char* raw;
    const char* heading;
};

// Gives each category its raw name and the heading shown above it.
constexpr auto kCategories = makeEnumTable<CategoryRow>({
    {C::usage, "usage", "한도 · 상태"},
    {C::chat, "chat", "클로드 채팅"},
    {C::code, "code", "Claude Code"},
    {C::clipboard, "clipboard", "클립보드 프롬프트"},
    {C::shortcuts, "shortcuts", "바로가기"},
});

} // namespace

const std::array<RuraAction, RuraAction::caseCount>& RuraAction::allCases()
{
    // Built once at compile time and handed out by reference, so callers share one array.
    static constexpr auto cases = kActions.all<RuraAction>();
    return cases;
}

std::optional<RuraAction> RuraAction::fromRawValue(QStringView raw)
{
    return kActions.fromRaw(raw);
}

QString RuraAction::rawValue() const
{
    return kActions.rawName(m_value);
}

QString RuraAction::title() const
{
    // Titles and details hold non-ASCII text, hence UTF-8; symbol names are read as Latin-1.
    return QString::fromUtf8(kActions.row(m_value).title);
}

QString RuraAction::detail() const
{
    const Row& row = kActions.row(m_value);
    const QString text = QString::fromUtf8(row.detail);
    // arg fills every %1 with the host: for the design row the text becomes the host followed by
    // /design and the rest. A row without a host keeps its text as written.
    return row.host ? text.arg(QLatin1String(row.host)) : text;
}

QString RuraAction::symbol() const
{
    return QString::fromLatin1(kActions.row(m_value).symbol);
}

RuraAction::Category RuraAction::category() const
{
    return kActions.row(m_value).category;
}

const std::array<RuraAction::Category, 5>& RuraAction::allCategories()
{
    // The size 5 must match the number of category rows.
    static constexpr std::array<Category, 5> categories = kCategories.all();
    return categories;
}

QString RuraAction::rawValue(Category category)
{
    return kCategories.rawName(category);
}

QString RuraAction::heading(Category category)
{
    return QString::fromUtf8(kCategories.row(category).heading);
}

QList<RuraAction> RuraAction::actions(Category category)
{
    QList<RuraAction> result;
    // Linear scan over all rows; a category with no rows yields an empty list.
    for (const Row& row : kActions.rows()) {
        if (row.category == category)
            result.append(RuraAction(row.value));
    }
    return result;
}
