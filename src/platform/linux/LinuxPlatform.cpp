/*
 * Builds the Linux Platform, filling each member with a concrete implementation. Key sending and
 * the desktop services are picked by the session through chooseKeyBackend and the DesktopOffers
 * choosers, and the matching objects are then constructed. The Wayland-based services share one
 * WaylandClient through shared_ptr. Several members keep raw pointers to others, so makePlatform
 * creates the pointed-to object first: the colour scheme before the status bar, and the toplevel
 * windows before the desktop that uses them.
 */
#include "platform/Platform.h"

#include "core/Clock.h"
#include "core/LogCategories.h"
#include "platform/BleCentral.h"
#include "platform/CredentialSource.h"
#include "platform/Notifier.h"
#include "platform/ToplevelWindows.h"
#include "platform/WakeMonitor.h"
#include "platform/linux/DesktopBackendChoice.h"
#include "platform/linux/KeyBackendChoice.h"
#include "platform/linux/UnavailableKeyInjector.h"
#include "platform/linux/UnsupportedDisplayConfig.h"
#include "platform/linux/bluez/BluezCentral.h"
#include "platform/linux/dbus/DesktopScreenSaver.h"
#include "platform/linux/dbus/FreedesktopNotifier.h"
#include "platform/linux/dbus/KdeDisplayPower.h"
#include "platform/linux/dbus/MutterDisplayConfig.h"
#include "platform/linux/dbus/MutterDisplayPower.h"
#include "platform/linux/logind/LogindWakeMonitor.h"
#include "platform/linux/portal/PortalColorSchemeMonitor.h"
#include "platform/linux/portal/PortalFileChooser.h"
#include "platform/linux/portal/PortalKeyInjector.h"
#include "platform/linux/qt/QtClipboard.h"
#include "platform/linux/qt/QtFileChooser.h"
#include "platform/linux/system/ClaudeCredentialsFile.h"
#include "platform/linux/system/CommandSystemControl.h"
#include "platform/linux/system/SystemBell.h"
#include "platform/linux/tray/TrayHostStatusBar.h"
#include "platform/linux/wayland/WaylandClient.h"
#include "platform/linux/wayland/WaylandDataControlClipboard.h"
#include "platform/linux/wayland/WaylandKeyInjector.h"
#include "platform/linux/wayland/WaylandLayoutKeysyms.h"
#include "platform/linux/wayland/WlrDisplayConfig.h"
#include "platform/linux/wayland/WlrDisplayPower.h"
#include "platform/linux/wayland/WlrToplevelWindows.h"
#include "platform/linux/x11/X11Compositing.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeyboardCapture.h"
#include "platform/linux/x11/X11OutsideClickMonitor.h"
#include "platform/linux/x11/X11SelectionClipboard.h"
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
    // Filled only if chooseKeyBackend calls the virtual keyboard offer, that is, in a Wayland
    // session with nothing forced. It is captured by reference so the probed injector is reused
    // below instead of connecting a second time.
    std::unique_ptr<WaylandKeyInjector> virtualKeyboard;
    const KeyBackendOffers offers{[&virtualKeyboard] {
                                      virtualKeyboard = std::make_unique<WaylandKeyInjector>();
                                      return virtualKeyboard->hasVirtualKeyboard();
                                  },
                                  // Taken to be there when a session bus is: the injector asks the bus without
                                  // waiting and reports keys as unavailable when no portal answers.
                                  [] { return QDBusConnection::sessionBus().isConnected(); }};
    // Reads the environment itself; addDesktopServices later takes its own snapshot of it.
    const KeyBackend backend = chooseKeyBackend(KeySession::fromEnvironment(), offers);
    switch (backend) {
    case KeyBackend::XTest: {
        auto x11 = std::make_unique<X11KeyInjector>();
        // Each real injector gets SystemBell::ring as its beep.
        x11->setBeep(&SystemBell::ring);
        return x11;
    }
    case KeyBackend::VirtualKeyboard:
        // Null when RIZOVO_KEY_BACKEND forced "wayland", because the offer was never asked; a
        // fresh injector is then made here without checking hasVirtualKeyboard.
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
    // Reached only for None: keys are reported unavailable with the WaylandUnsupported cause.
    return std::make_unique<UnavailableKeyInjector>(KeySendingCause::WaylandUnsupported);
}

// The desktop services beyond keys, each chosen by what the session offers (see DesktopBackendChoice). The
// Wayland ones share one connection of their own.
void addDesktopServices(Platform& platform, const KeySession& session)
{
    // The session flags mirror the key backend's rules: Wayland by KeySession, an X display by a
    // non-empty DISPLAY.
    DesktopOffers offers;
    offers.wayland = session.isWayland();
    offers.x11Display = !qEnvironmentVariableIsEmpty("DISPLAY");
    offers.currentDesktop = qEnvironmentVariable("XDG_CURRENT_DESKTOP");
    std::shared_ptr<WaylandClient> wayland;
    if (offers.wayland) {
        // A client is made only in Wayland sessions and asked for protocols only if it connected.
        // A failed connection leaves all three offers false, so backends that take `wayland` are
        // never chosen with a null or unconnected client.
        wayland = std::make_shared<WaylandClient>();
        if (wayland->isConnected()) {
            offers.dataControl = WaylandDataControlClipboard::isOffered(*wayland);
            offers.outputPower = WlrDisplayPower::isOffered(*wayland);
            offers.outputManagement = WlrDisplayConfig::isOffered(*wayland);
        }
    }
    const QDBusConnection sessionBus = QDBusConnection::sessionBus();

    // Used only for the log line below.
    const char* clipboardName = "";
    switch (chooseClipboardBackend(offers)) {
    case ClipboardBackend::DataControl:
        platform.clipboard = std::make_unique<WaylandDataControlClipboard>(wayland);
        clipboardName = "the compositor's data control";
        break;
    case ClipboardBackend::X11Selection:
        platform.clipboard = std::make_unique<X11SelectionClipboard>();
        clipboardName = "the X11 selection";
        break;
    case ClipboardBackend::QtFocused:
        platform.clipboard = std::make_unique<QtClipboard>();
        clipboardName = "Qt, while a window of ours has the focus";
        break;
    }
    qCInfo(lcDesktop, "The clipboard is read through %s", clipboardName);

    auto system = std::make_unique<CommandSystemControl>();
    switch (chooseDisplayOffBackend(offers)) {
    case DisplayOffBackend::Dpms:
        // DPMS hands no display power object to the control.
        break;
    case DisplayOffBackend::WlrOutputPower:
        system->useDisplayPower(std::make_unique<WlrDisplayPower>(wayland));
        break;
    case DisplayOffBackend::MutterPowerSave:
        system->useDisplayPower(std::make_unique<MutterDisplayPower>(sessionBus));
        break;
    case DisplayOffBackend::KdeShortcut:
        system->useDisplayPower(std::make_unique<KdeDisplayPower>(sessionBus));
        break;
    case DisplayOffBackend::None:
        system->useDisplayPower(nullptr);
        break;
    }
    if (chooseScreenSaverBackend(offers) == ScreenSaverBackend::SessionBus) {
        // The raw pointer is taken before the control moves into platform.systemControl; moving
        // the unique_ptr does not move the object. The DesktopScreenSaver falls back to locking
        // the screen through this same control, and it is kept alive only by the lambda passed to
        // useScreenSaver. On X11 no screen saver is set here.
        CommandSystemControl* control = system.get();
        auto screenSaver = std::make_shared<DesktopScreenSaver>(
            sessionBus, offers.isGnome(), [control](SystemControl::Done done) { control->lockScreen(done); });
        system->useScreenSaver([screenSaver](SystemControl::Done done) { screenSaver->start(done); });
    }
    platform.systemControl = std::move(system);

    switch (chooseMirroringBackend(offers)) {
    case MirroringBackend::XRandr:
        platform.displayConfig = std::make_unique<XRandrDisplayConfig>();
        break;
    case MirroringBackend::WlrOutputManagement:
        platform.displayConfig = std::make_unique<WlrDisplayConfig>(wayland);
        break;
    case MirroringBackend::MutterDisplayConfig:
        platform.displayConfig = std::make_unique<MutterDisplayConfig>(sessionBus);
        break;
    case MirroringBackend::None:
        // Where no mirroring backend fits, an UnsupportedDisplayConfig is used, so displayConfig
        // is never left empty.
        platform.displayConfig = std::make_unique<UnsupportedDisplayConfig>();
        break;
    }

    auto desktop = std::make_unique<XdgDesktop>();
    // Toplevel windows need a connected client that offers the wlroots protocol; otherwise
    // platform.toplevelWindows stays empty and XdgDesktop is given none. The pointer it is given
    // refers to the object owned by platform.toplevelWindows.
    if (wayland && wayland->isConnected() && WlrToplevelWindows::isOffered(*wayland)) {
        platform.toplevelWindows = std::make_unique<WlrToplevelWindows>(wayland);
        desktop->useToplevelWindows(platform.toplevelWindows.get());
    }
    platform.desktop = std::move(desktop);
}

} // namespace

Platform makePlatform(const PlatformOptions& options)
{
    Platform platform;
    platform.clock = std::make_unique<SystemClock>();
    // BlueZ and logind live on the system bus (DBUS_SYSTEM_BUS_ADDRESS when set).
    const QDBusConnection systemBus = QDBusConnection::systemBus();
    // The wake monitor and the Bluetooth central share the system bus connection taken above.
    platform.wakeMonitor = std::make_unique<LogindWakeMonitor>(systemBus);
    if (options.virtualKeypad) {
        auto keypad = std::make_unique<VirtualKeypadCentral>();
        // A non-owning pointer taken before ownership moves into bleCentral; it stays valid, since
        // only the unique_ptr moves. Without the virtual keypad option, keypadInput is not set.
        platform.keypadInput = keypad.get();
        platform.bleCentral = std::move(keypad);
    } else {
        platform.bleCentral = std::make_unique<BluezCentral>(systemBus);
    }
    // Created before the status bar, which is given a raw pointer to it.
    platform.colorScheme = std::make_unique<PortalColorSchemeMonitor>();
    // Our own StatusNotifierItem where a host watches the session bus, Qt's XEmbed icon where none does.
    platform.statusBar = std::make_unique<TrayHostStatusBar>(QDBusConnection::sessionBus(), platform.colorScheme.get());
    platform.keyInjector = makeKeyInjector();
    // The X11 keyboard capture is installed in every session type.
    platform.keyboardCapture = std::make_unique<X11KeyboardCapture>();
    addDesktopServices(platform, KeySession::fromEnvironment());
    platform.scriptsFolder = std::make_unique<XdgScriptsFolder>();
    // The desktop's own chooser through its portal; Qt's dialog where the session has none.
    platform.fileChooser =
        std::make_unique<PortalFileChooser>(QDBusConnection::sessionBus(), std::make_unique<QtFileChooser>());
    platform.loginItem = std::make_unique<XdgAutostartLoginItem>();
    platform.applicationCatalog = std::make_unique<XdgApplicationCatalog>();
    platform.credentialSource = makeCredentialSource();
    platform.notifier = std::make_unique<FreedesktopNotifier>(QDBusConnection::sessionBus());
    // Floating windows see presses elsewhere and translucency only where Qt itself draws on X11.
    if (QGuiApplication::platformName() == QLatin1String("xcb")) {
        platform.outsideClicks = std::make_unique<X11OutsideClickMonitor>();
        platform.compositing = std::make_unique<X11Compositing>();
    }
    return platform;
}

std::unique_ptr<CredentialSource> makeCredentialSource()
{
    // The path follows the process environment at the time of the call, and the account is the
    // user running the process.
    return std::make_unique<ClaudeCredentialsFile>(
        ClaudeCredentialsFile::credentialsPath(QProcessEnvironment::systemEnvironment()),
        ClaudeCredentialsFile::currentUserName());
}
