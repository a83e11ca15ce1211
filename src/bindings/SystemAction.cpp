/*
 * Catalogue of system actions and their groups. A constant table gives, for each case, the raw
 * name, title, detail, icon symbol, group and, for some, a script name, and every accessor reads
 * its row by the wrapped value.
 */
#include "bindings/SystemAction.h"

#include "core/EnumTable.h"

namespace {

using S = SystemAction;
using G = SystemAction::Group;

struct Row
{
    SystemAction::Value value;
    const char* raw;
    const char* title;
    const char* detail;
    const char* symbol;
    G group;
    const char* script = nullptr; // the script of the user's scripts folder that the action runs
};

// On Linux the lock and capture actions run the session's own tools instead of posting keystrokes, so their
// details say what happens rather than naming a key combination.
constexpr auto kActions = makeEnumTable<Row>({
    {S::focusOn, "focusOn", "방해금지 켜기", "스크립트 폴더의 ‘Rizovo 방해금지 켜기’ 실행", "moon", G::focus,
     "Rizovo 방해금지 켜기"},
    {S::focusOff, "focusOff", "방해금지 끄기", "스크립트 폴더의 ‘Rizovo 방해금지 끄기’ 실행", "bell", G::focus,
     "Rizovo 방해금지 끄기"},
    {S::mirroringToggle, "mirroringToggle", "화면 미러링 켜기/끄기",
     "연결된 외부 디스플레이에 화면을 똑같이 보여주거나 되돌려요", "rectangle.on.rectangle", G::display},
    {S::displaySettings, "displaySettings", "디스플레이 설정 열기", "시스템 설정의 디스플레이 화면 열기", "display",
     G::display},
    {S::sleepDisplay, "sleepDisplay", "화면 끄기", "화면만 바로 꺼요", "powersleep", G::display},
    {S::lockScreen, "lockScreen", "화면 잠금", "화면을 바로 잠가요", "lock", G::display},
    {S::screenSaver, "screenSaver", "화면 보호기 시작", "화면 보호기를 바로 시작해요", "tv", G::display},
    {S::muteToggle, "muteToggle", "음소거 켜기/끄기", "소리를 껐다 켜요", "speaker.slash", G::sound},
    {S::volumeUp, "volumeUp", "볼륨 올리기", "볼륨을 한 칸 올려요", "speaker.wave.3", G::sound},
    {S::volumeDown, "volumeDown", "볼륨 내리기", "볼륨을 한 칸 내려요", "speaker.wave.1", G::sound},
    {S::screenshot, "screenshot", "화면 캡처", "영역을 골라 화면을 캡처해요", "camera.viewfinder", G::capture},
});
// Ties the table to the enum: a row count other than screenshot + 1 fails the build, which assumes
// screenshot stays the last case.
static_assert(kActions.size() == SystemAction::screenshot + 1);

struct GroupRow
{
    G value;
    const char* raw;
};

// Raw names of the groups, one row per Group case.
constexpr auto kGroups = makeEnumTable<GroupRow>({
    {G::focus, "focus"},
    {G::display, "display"},
    {G::sound, "sound"},
    {G::capture, "capture"},
});

} // namespace

const std::array<SystemAction, 11>& SystemAction::allCases()
{
    // The array size 11 is written out here and in the header, so it must change with the enum.
    static constexpr auto cases = kActions.all<SystemAction>();
    return cases;
}

std::optional<SystemAction> SystemAction::fromRawValue(QStringView raw)
{
    return kActions.fromRaw(raw);
}

QString SystemAction::rawValue() const
{
    return kActions.rawName(m_value);
}

QString SystemAction::title() const
{
    return QString::fromUtf8(kActions.row(m_value).title);
}

QString SystemAction::detail() const
{
    return QString::fromUtf8(kActions.row(m_value).detail);
}

QString SystemAction::symbol() const
{
    // Symbol names are ASCII icon names, read as Latin-1; titles and details are UTF-8.
    return QString::fromLatin1(kActions.row(m_value).symbol);
}

QString SystemAction::scriptName() const
{
    const char* script = kActions.row(m_value).script;
    // Rows that leave script at its nullptr default, all but the two Focus rows, give an empty
    // string.
    return script ? QString::fromUtf8(script) : QString();
}

SystemAction::Group SystemAction::group() const
{
    return kActions.row(m_value).group;
}

const std::array<SystemAction::Group, 4>& SystemAction::allGroups()
{
    // The size 4 must match the number of group rows.
    static constexpr std::array<Group, 4> groups = kGroups.all();
    return groups;
}

QString SystemAction::rawValue(Group group)
{
    return kGroups.rawName(group);
}

QList<SystemAction> SystemAction::actions(Group group)
{
    QList<SystemAction> result;
    // Scans every row in table order; a group with no rows yields an empty list.
    for (const Row& row : kActions.rows()) {
        if (row.group == group)
            result.append(SystemAction(row.value));
    }
    return result;
}
