#include "bindings/SystemAction.h"

namespace {

struct Entry
{
    const char* raw;
    const char* title;
    const char* detail;
    const char* symbol;
    SystemAction::Group group;
};

using G = SystemAction::Group;

// Indexed by SystemAction::Value. On Linux the lock and capture actions run the session's own tools instead
// of posting keystrokes, so their details say what happens rather than naming a key combination.
constexpr Entry kEntries[] = {
    {"focusOn", "방해금지 켜기", "단축어 앱에 만든 ‘Rizovo 방해금지 켜기’ 실행", "moon", G::focus},
    {"focusOff", "방해금지 끄기", "단축어 앱에 만든 ‘Rizovo 방해금지 끄기’ 실행", "bell", G::focus},
    {"mirroringToggle", "화면 미러링 켜기/끄기", "연결된 외부 디스플레이에 화면을 똑같이 보여주거나 되돌려요",
     "rectangle.on.rectangle", G::display},
    {"displaySettings", "디스플레이 설정 열기", "시스템 설정의 디스플레이 화면 열기", "display", G::display},
    {"sleepDisplay", "화면 끄기", "화면만 바로 꺼요", "powersleep", G::display},
    {"lockScreen", "화면 잠금", "화면을 바로 잠가요", "lock", G::display},
    {"screenSaver", "화면 보호기 시작", "화면 보호기를 바로 시작해요", "tv", G::display},
    {"muteToggle", "음소거 켜기/끄기", "소리를 껐다 켜요", "speaker.slash", G::sound},
    {"volumeUp", "볼륨 올리기", "볼륨을 한 칸 올려요", "speaker.wave.3", G::sound},
    {"volumeDown", "볼륨 내리기", "볼륨을 한 칸 내려요", "speaker.wave.1", G::sound},
    {"screenshot", "화면 캡처", "영역을 골라 화면을 캡처해요", "camera.viewfinder", G::capture},
};
static_assert(std::size(kEntries) == SystemAction::screenshot + 1);

const Entry& entry(SystemAction action)
{
    return kEntries[action.value()];
}

} // namespace

const std::array<SystemAction, 11>& SystemAction::allCases()
{
    static const std::array<SystemAction, 11> cases = {
        focusOn,     focusOff,   mirroringToggle, displaySettings, sleepDisplay, lockScreen,
        screenSaver, muteToggle, volumeUp,        volumeDown,      screenshot,
    };
    return cases;
}

std::optional<SystemAction> SystemAction::fromRawValue(QStringView raw)
{
    for (SystemAction action : allCases()) {
        if (raw == QLatin1String(entry(action).raw))
            return action;
    }
    return std::nullopt;
}

QString SystemAction::rawValue() const
{
    return QString::fromLatin1(entry(*this).raw);
}

QString SystemAction::title() const
{
    return QString::fromUtf8(entry(*this).title);
}

QString SystemAction::detail() const
{
    return QString::fromUtf8(entry(*this).detail);
}

QString SystemAction::symbol() const
{
    return QString::fromLatin1(entry(*this).symbol);
}

SystemAction::Group SystemAction::group() const
{
    return entry(*this).group;
}

const std::array<SystemAction::Group, 4>& SystemAction::allGroups()
{
    static const std::array<Group, 4> groups = {Group::focus, Group::display, Group::sound, Group::capture};
    return groups;
}

QString SystemAction::rawValue(Group group)
{
    switch (group) {
    case Group::focus:
        return QStringLiteral("focus");
    case Group::display:
        return QStringLiteral("display");
    case Group::sound:
        return QStringLiteral("sound");
    case Group::capture:
        return QStringLiteral("capture");
    }
    return {};
}

QList<SystemAction> SystemAction::actions(Group group)
{
    QList<SystemAction> result;
    for (SystemAction action : allCases()) {
        if (action.group() == group)
            result.append(action);
    }
    return result;
}
