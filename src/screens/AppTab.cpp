/*
 * Maps each tab to its raw name, title and symbol through one table, which every lookup reads by
 * the tab's value.
 */
#include "screens/AppTab.h"

#include "core/EnumTable.h"

namespace {

using T = AppTab;

struct Row
{
    AppTab::Value value;
    const char* raw;
    const char* title;
    const char* symbol;
};

constexpr auto kTabs = makeEnumTable<Row>({
    {T::test, "test", "적용 테스트", "hand.tap"},
    {T::shortcuts, "shortcuts", "단축키 지정", "command"},
    {T::links, "links", "단축키 연결", "link"},
    {T::ai, "ai", "AI 기능 연결", "star"},
    {T::keycap, "keycap", "키캡 매칭", "keyboard"},
    {T::devices, "devices", "기기 관리", "antenna.radiowaves.left.and.right"},
    {T::menuBar, "menuBar", "트레이", "menubar.rectangle"},
    {T::settings, "settings", "설정", "gearshape"},
});
// Adding a tab to the enum without adding a row fails to compile here.
static_assert(kTabs.size() == AppTab::caseCount);

} // namespace

const std::array<AppTab, AppTab::caseCount>& AppTab::allCases()
{
    static constexpr auto cases = kTabs.all<AppTab>();
    return cases;
}

std::optional<AppTab> AppTab::fromRawValue(QStringView raw)
{
    // Text that matches no raw name gives an empty optional.
    return kTabs.fromRaw(raw);
}

QString AppTab::rawValue() const
{
    return kTabs.rawName(m_value);
}

QString AppTab::title() const
{
    // Titles are read as UTF-8, since they are Korean text; symbols are read as Latin-1.
    return QString::fromUtf8(kTabs.row(m_value).title);
}

QString AppTab::symbol() const
{
    return QString::fromLatin1(kTabs.row(m_value).symbol);
}
