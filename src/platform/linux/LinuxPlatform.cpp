#include "platform/Platform.h"

#include "core/Clock.h"
#include "platform/BleCentral.h"
#include "platform/CredentialSource.h"
#include "platform/WakeMonitor.h"
#include "platform/linux/BluezCentral.h"
#include "platform/linux/ClaudeCredentialsFile.h"
#include "platform/linux/CommandSystemControl.h"
#include "platform/linux/KeyBackendChoice.h"
#include "platform/linux/LogindWakeMonitor.h"
#include "platform/linux/PortalColorSchemeMonitor.h"
#include "platform/linux/PortalFileChooser.h"
#include "platform/linux/PortalKeyInjector.h"
#include "platform/linux/QtClipboard.h"
#include "platform/linux/QtFileChooser.h"
#include "platform/linux/ScriptsFolderShortcutsTool.h"
#include "platform/linux/SystemBell.h"
#include "platform/linux/UnavailableKeyInjector.h"
#include "platform/linux/WaylandKeyInjector.h"
#include "platform/linux/WaylandLayoutKeysyms.h"
#include "platform/linux/X11Compositing.h"
#include "platform/linux/X11KeyInjector.h"
#include "platform/linux/X11KeyboardCapture.h"
#include "platform/linux/X11OutsideClickMonitor.h"
#include "platform/linux/XRandrDisplayConfig.h"
#include "platform/linux/XdgApplicationCatalog.h"
#include "platform/linux/XdgAutostartLoginItem.h"
#include "platform/linux/XdgDesktop.h"
#include "platform/linux/tray/TrayHostStatusBar.h"
#include "platform/virtual/VirtualKeypadCentral.h"

#include <QDBusConnection>
#include <QGuiApplication>

namespace {

// The key injector of this session (see chooseKeyBackend). The virtual keyboard found while choosing is the one
// that is used.
std::unique_ptr<KeyInjector> makeKeyInjector()
{
    std::unique_ptr<WaylandKeyInjector> virtualKeyboard;
    const KeyBackendOffers offers{[&virtualKeyboard] {
                                      virtualKeyboard = std::make_unique<WaylandKeyInjector>();
                                      return virtualKeyboard->hasVirtualKeyboard();
                                  },
                                  [] {
                                      const QDBusConnection bus = QDBusConnection::sessionBus();
                                      return bus.isConnected() && PortalKeyInjector::portalIsOnBus(bus);
                                  }};
    const KeyBackend backend = chooseKeyBackend(KeySession::fromEnvironment(), offers);
    switch (backend) {
    case KeyBackend::XTest:
        return std::make_unique<X11KeyInjector>();
    case KeyBackend::VirtualKeyboard:
        if (!virtualKeyboard)
            virtualKeyboard = std::make_unique<WaylandKeyInjector>();
        virtualKeyboard->setBeep(&SystemBell::ring);
        return virtualKeyboard;
    case KeyBackend::Portal: {
        auto portal = std::make_unique<PortalKeyInjector>(QDBusConnection::sessionBus());
        // The desktop types keysyms with the user's layout: only what the layout has can be sent.
        portal->setLayoutCheck([] { return waylandLayoutKeysyms(); });
        portal->setBeep(&SystemBell::ring);
        return portal;
    }
    case KeyBackend::None:
        break;
    }
    return std::make_unique<UnavailableKeyInjector>(KeySendingCause::WaylandUnsupported);
}

} // namespace

Platform makePlatform(const PlatformOptions& options)
{
    Platform platform;
    platform.clock = std::make_unique<SystemClock>();
    // BlueZ and logind live on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
    const QDBusConnection systemBus = QDBusConnection::systemBus();
    platform.wakeMonitor = std::make_unique<LogindWakeMonitor>(systemBus);
    if (options.virtualKeypad) {
        auto keypad = std::make_unique<VirtualKeypadCentral>();
        platform.keypadInput = keypad.get();
        platform.bleCentral = std::move(keypad);
    } else {
        platform.bleCentral = std::make_unique<BluezCentral>(systemBus);
    }
    platform.colorScheme = std::make_unique<PortalColorSchemeMonitor>();
    // Our own StatusNotifierItem where a host watches the session bus, Qt's XEmbed icon where none does.
    platform.statusBar = std::make_unique<TrayHostStatusBar>(QDBusConnection::sessionBus(), platform.colorScheme.get());
    platform.keyInjector = makeKeyInjector();
    platform.keyboardCapture = std::make_unique<X11KeyboardCapture>();
    platform.desktop = std::make_unique<XdgDesktop>();
    platform.systemControl = std::make_unique<CommandSystemControl>();
    platform.displayConfig = std::make_unique<XRandrDisplayConfig>();
    platform.shortcutsTool = std::make_unique<ScriptsFolderShortcutsTool>();
    platform.clipboard = std::make_unique<QtClipboard>();
    // The desktop's own chooser through its portal; Qt's dialog where the session has none.
    platform.fileChooser =
        std::make_unique<PortalFileChooser>(QDBusConnection::sessionBus(), std::make_unique<QtFileChooser>());
    platform.loginItem = std::make_unique<XdgAutostartLoginItem>();
    platform.applicationCatalog = std::make_unique<XdgApplicationCatalog>();
    platform.credentialSource = makeCredentialSource();
    // Floating windows see presses elsewhere and translucency only where Qt itself draws on X11.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        platform.outsideClicks = std::make_unique<X11OutsideClickMonitor>();
        platform.compositing = std::make_unique<X11Compositing>();
    }
    return platform;
}

std::unique_ptr<CredentialSource> makeCredentialSource()
{
    return std::make_unique<ClaudeCredentialsFile>(
        ClaudeCredentialsFile::credentialsPath(QProcessEnvironment::systemEnvironment()),
        ClaudeCredentialsFile::currentUserName());
}
