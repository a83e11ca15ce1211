#include "platform/Platform.h"

#include "core/Clock.h"
#include "platform/BleCentral.h"
#include "platform/CredentialSource.h"
#include "platform/WakeMonitor.h"
#include "platform/linux/KeyBackendChoice.h"
#include "platform/linux/UnavailableKeyInjector.h"
#include "platform/linux/bluez/BluezCentral.h"
#include "platform/linux/logind/LogindWakeMonitor.h"
#include "platform/linux/portal/PortalColorSchemeMonitor.h"
#include "platform/linux/portal/PortalFileChooser.h"
#include "platform/linux/portal/PortalKeyInjector.h"
#include "platform/linux/qt/QtClipboard.h"
#include "platform/linux/qt/QtFileChooser.h"
#include "platform/linux/system/ClaudeCredentialsFile.h"
#include "platform/linux/system/CommandSystemControl.h"
#include "platform/linux/system/SystemBell.h"
#include "platform/linux/tray/QtSystemTrayStatusBar.h"
#include "platform/linux/wayland/WaylandKeyInjector.h"
#include "platform/linux/wayland/WaylandLayoutKeysyms.h"
#include "platform/linux/x11/X11Compositing.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeyboardCapture.h"
#include "platform/linux/x11/X11OutsideClickMonitor.h"
#include "platform/linux/x11/XRandrDisplayConfig.h"
#include "platform/linux/xdg/XdgApplicationCatalog.h"
#include "platform/linux/xdg/XdgAutostartLoginItem.h"
#include "platform/linux/xdg/XdgDesktop.h"
#include "platform/linux/xdg/XdgScriptsFolder.h"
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
                                  // Taken to be there when a session bus is: the injector asks the bus without
                                  // waiting and reports keys as unavailable when no portal answers.
                                  [] { return QDBusConnection::sessionBus().isConnected(); }};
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
    platform.statusBar = std::make_unique<QtSystemTrayStatusBar>(platform.colorScheme.get());
    platform.keyInjector = makeKeyInjector();
    platform.keyboardCapture = std::make_unique<X11KeyboardCapture>();
    platform.desktop = std::make_unique<XdgDesktop>();
    platform.systemControl = std::make_unique<CommandSystemControl>();
    platform.displayConfig = std::make_unique<XRandrDisplayConfig>();
    platform.scriptsFolder = std::make_unique<XdgScriptsFolder>();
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
