/*
 * Reads the three environment variables that steer key sending and picks a backend. A forced
 * choice comes first, then the session type, then the desktop's offers, which are asked only when
 * needed.
 */
#include "platform/linux/KeyBackendChoice.h"

#include "core/LogCategories.h"

#include <QtGlobal>

KeySession KeySession::fromEnvironment()
{
    return {qEnvironmentVariable("WAYLAND_DISPLAY"), qEnvironmentVariable("XDG_SESSION_TYPE"),
            qEnvironmentVariable("RIZOVO_KEY_BACKEND")};
}

bool KeySession::isWayland() const
{
    // Either variable suffices: a non-empty WAYLAND_DISPLAY, or XDG_SESSION_TYPE equal to
    // "wayland" in any case.
    return !waylandDisplay.isEmpty() || sessionType.compare(QLatin1String("wayland"), Qt::CaseInsensitive) == 0;
}

KeyBackend chooseKeyBackend(const KeySession& session, const KeyBackendOffers& offers)
{
    // The forced name is trimmed and lowercased, so " Portal " forces the portal.
    const QString forced = session.forcedBackend.trimmed().toLower();
    if (forced == QLatin1String("x11"))
        return KeyBackend::XTest;
    if (forced == QLatin1String("wayland"))
        return KeyBackend::VirtualKeyboard;
    if (forced == QLatin1String("portal"))
        return KeyBackend::Portal;
    if (!forced.isEmpty())
        qCWarning(lcKeys, "RIZOVO_KEY_BACKEND=%s is not x11, wayland or portal; choosing by the session",
                  qPrintable(forced));
    if (!session.isWayland())
        return KeyBackend::XTest;
    // Offers are asked only here, in this order: the portal only when the virtual keyboard is not
    // offered, and neither when forced or outside Wayland. An unset callback counts as not
    // offered.
    if (offers.virtualKeyboard && offers.virtualKeyboard())
        return KeyBackend::VirtualKeyboard;
    if (offers.portal && offers.portal())
        return KeyBackend::Portal;
    return KeyBackend::None;
}
