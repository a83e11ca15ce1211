/*
 * Chooses a backend for the clipboard, display-off, screen saver and mirroring from one
 * DesktopOffers snapshot. The functions read only the struct's fields and touch no session state.
 * Protocol offers are checked before the desktop's name, and the desktop's name only matters in
 * Wayland sessions.
 */
#include "platform/linux/DesktopBackendChoice.h"

#include <QStringList>

namespace {

bool namesDesktop(const QString& currentDesktop, const QString& name)
{
    // XDG_CURRENT_DESKTOP is a colon-separated list: each entry is trimmed and compared without
    // case, so "ubuntu:GNOME" names GNOME, "ubuntu" alone does not, and an empty string names
    // nothing.
    const QStringList names = currentDesktop.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& one : names) {
        if (one.trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

} // namespace

bool DesktopOffers::isGnome() const
{
    return namesDesktop(currentDesktop, QStringLiteral("GNOME"));
}

bool DesktopOffers::isKde() const
{
    return namesDesktop(currentDesktop, QStringLiteral("KDE"));
}

ClipboardBackend chooseClipboardBackend(const DesktopOffers& offers)
{
    // Data control needs both Wayland and the protocol; a Wayland session without it still gets
    // the X11 selection when XWayland has set DISPLAY.
    if (offers.wayland && offers.dataControl)
        return ClipboardBackend::DataControl;
    if (offers.x11Display)
        return ClipboardBackend::X11Selection;
    return ClipboardBackend::QtFocused;
}

DisplayOffBackend chooseDisplayOffBackend(const DesktopOffers& offers)
{
    // Any non-Wayland session gets DPMS, whether or not DISPLAY is set.
    if (!offers.wayland)
        return DisplayOffBackend::Dpms;
    // The wlroots protocol wins over the desktop's name, so a compositor that offers it is used
    // even under a GNOME or KDE name.
    if (offers.outputPower)
        return DisplayOffBackend::WlrOutputPower;
    if (offers.isGnome())
        return DisplayOffBackend::MutterPowerSave;
    if (offers.isKde())
        return DisplayOffBackend::KdeShortcut;
    return DisplayOffBackend::None;
}

ScreenSaverBackend chooseScreenSaverBackend(const DesktopOffers& offers)
{
    // The screen saver choice depends only on the session type.
    return offers.wayland ? ScreenSaverBackend::SessionBus : ScreenSaverBackend::XdgScreensaver;
}

MirroringBackend chooseMirroringBackend(const DesktopOffers& offers)
{
    if (!offers.wayland)
        return MirroringBackend::XRandr;
    if (offers.outputManagement)
        return MirroringBackend::WlrOutputManagement;
    // KDE has no case here, so a KDE Wayland session without wlroots output management gets None.
    if (offers.isGnome())
        return MirroringBackend::MutterDisplayConfig;
    return MirroringBackend::None;
}
