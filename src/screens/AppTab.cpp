#include "screens/AppTab.h"

namespace {

struct Entry
{
    const char* raw;
    const char* title;
    const char* symbol;
};

// Indexed by AppTab::Value.
constexpr Entry kEntries[] = {
    {"test", "적용 테스트", "hand.tap"},
    {"shortcuts", "단축키 지정", "command"},
    {"links", "단축키 연결", "link"},
    {"ai", "AI 기능 연결", "star"},
    {"keycap", "키캡 매칭", "keyboard"},
    {"devices", "기기 관리", "antenna.radiowaves.left.and.right"},
    {"menuBar", "메뉴 막대", "menubar.rectangle"},
    {"settings", "설정", "gearshape"},
};
static_assert(std::size(kEntries) == AppTab::caseCount);

} // namespace

const std::array<AppTab, AppTab::caseCount>& AppTab::allCases()
{
    static const std::array<AppTab, caseCount> cases = {test, shortcuts, links, ai, keycap, devices, menuBar, settings};
    return cases;
}

std::optional<AppTab> AppTab::fromRawValue(QStringView raw)
{
    for (AppTab tab : allCases()) {
        if (raw == QLatin1String(kEntries[tab.value()].raw))
            return tab;
    }
    return std::nullopt;
}

QString AppTab::rawValue() const
{
    return QString::fromLatin1(kEntries[m_value].raw);
}

QString AppTab::title() const
{
    return QString::fromUtf8(kEntries[m_value].title);
}

QString AppTab::symbol() const
{
    return QString::fromLatin1(kEntries[m_value].symbol);
}
