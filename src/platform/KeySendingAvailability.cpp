#include "platform/KeySendingAvailability.h"

QString keySendingShortCause(KeySendingCause cause)
{
    switch (cause) {
    case KeySendingCause::None:
        return {};
    case KeySendingCause::NoDisplay:
        return QStringLiteral("디스플레이 없음");
    case KeySendingCause::NoXTest:
        return QStringLiteral("XTEST 없음");
    case KeySendingCause::WaylandUnsupported:
        return QStringLiteral("Wayland 미지원");
    case KeySendingCause::PermissionNeeded:
        return QStringLiteral("권한 필요");
    }
    return {};
}

QString keySendingCauseText(KeySendingCause cause)
{
    switch (cause) {
    case KeySendingCause::None:
        return {};
    case KeySendingCause::NoDisplay:
        return QStringLiteral("이 세션에는 키 입력을 보낼 디스플레이가 없어요.");
    case KeySendingCause::NoXTest:
        return QStringLiteral("X 서버에 XTEST 확장이 없어서 키 입력을 보낼 수 없어요.");
    case KeySendingCause::WaylandUnsupported:
        return QStringLiteral(
            "이 Wayland 데스크톱에서는 아직 키 입력을 보낼 수 없어요. 로그인 화면에서 X11(Xorg) 세션을 "
            "골라 주세요.");
    case KeySendingCause::PermissionNeeded:
        return QStringLiteral("데스크톱의 원격 입력 권한이 필요해요. ‘권한 허용’을 누른 뒤 뜨는 창에서 허용해 주세요.");
    }
    return {};
}

QString keySendingUnsendableText(const QString& characters)
{
    if (characters.isEmpty())
        return {};
    return QStringLiteral("이 데스크톱의 자판으로는 보낼 수 없는 글자: ") + characters;
}
