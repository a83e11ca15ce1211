#include "app/AppDelegate.h"

#include "app/AppBus.h"
#include "app/AppIdentity.h"
#include "app/AppModel.h"
#include "app/CommandLine.h"
#include "app/KeyPressPrinter.h"
#include "app/MainWindowController.h"
#include "app/SingleInstance.h"
#include "app/StartupPolicy.h"
#include "bindings/ActionRunner.h"
#include "core/OwnEnvironment.h"
#include "core/UserDefaults.h"
#include "menubar/AppKeys.h"
#include "menubar/MenuBarController.h"
#include "menubar/MenuBarSettings.h"
#include "platform/FiniteInput.h"
#include "platform/Platform.h"
#include "screens/UiFont.h"
#include "screens/panel/UsagePanelController.h"

#include <QApplication>
#include <QDBusConnection>
#include <QQuickWindow>
#include <QSystemTrayIcon>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

bool hasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Without any display the application still runs (the virtual keypad drives it from scripts); Qt's
// offscreen platform stands in unless the user chose a platform.
void useOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        OwnEnvironment::set("QT_QPA_PLATFORM", "offscreen");
}

// A closed standard input would let the first file Qt opens take descriptor 0, and the virtual keypad would
// read that file; an empty input stands in instead.
void keepStandardInputOpen()
{
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1)
        return;
    const int fd = ::open("/dev/null", O_RDONLY);
    if (fd > STDIN_FILENO) {
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
}

// With an input that ends (the virtual keypad) the run ends once it has ended, every line has been handled and
// the action runner has finished what those lines started.
void quitWhenInputIsDone(FiniteInput& input, ActionRunner* runner)
{
    const auto quitIfDone = [&input, runner] {
        if (input.isFinished() && !(runner && runner->isBusy()))
            QCoreApplication::quit();
    };
    input.onFinished(quitIfDone);
    if (runner)
        QObject::connect(runner, &ActionRunner::idle, qApp, quitIfDone);
}

} // namespace

int AppDelegate::run(int argc, char** argv, const CommandLine& commandLine)
{
    if (commandLine.virtualKeypad)
        keepStandardInputOpen();
    if (!commandLine.virtualKeypad && !hasDisplay() && !qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) {
        std::fputs("rizovo: no display (DISPLAY is not set); without a desktop use 'rizovo --virtual-keypad' or "
                   "'rizovo usage'\n",
                   stderr);
        return 1;
    }
    useOffscreenWithoutDisplay();
    // The screens are static cards and text: the software renderer needs far less memory than OpenGL.
    if (!qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rizovo"));
    QApplication::setOrganizationName(QStringLiteral("Rizovo"));
    // Windows carry the X11 class "Rizovo" (the application name, the entry's StartupWMClass) and, on Wayland,
    // the app id of the desktop entry; the main window and the entry show the same icon.
    AppIdentity::apply();
    // Closing the last window quits only when the user does not want Rizovo in the background (below).
    QApplication::setQuitOnLastWindowClosed(false);
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen") && commandLine.virtualKeypad;

    // One Rizovo per user: a later plain launch hands over to the running one and ends; a virtual keypad run
    // would share its spare keycodes and settings, so it refuses instead.
    SingleInstance instance;
    // A second launch hands its activation token to the running one, which uses it to take the focus.
    instance.setActivationToken(qEnvironmentVariable("XDG_ACTIVATION_TOKEN"));
    if (const std::optional<int> status = instance.claimOrHandOver(commandLine.virtualKeypad))
        return *status;
    UiFont::apply();

    // 1. Defaults of the "app." and "menuBar." settings (registration writes nothing).
    auto defaults = std::make_unique<UserDefaults>(UserDefaults::defaultFilePath());
    defaults->registerDefaults(registeredDefaults());

    PlatformOptions options;
    options.virtualKeypad = commandLine.virtualKeypad;
    Platform platform = makePlatform(options);

    // "Key pressed: N" on standard output for every press, in every mode; written without blocking the event
    // loop and flushed when the run ends.
    KeyPressPrinter keyPressPrinter;

    // 2. The composition root: keypad link, binding store, profile store, the window shell, the usage path and
    // the tray controller; key presses reach the bindings from now on.
    AppModel model(platform, std::move(defaults));
    UserDefaults& settings = model.defaults();
    MainWindowController& mainWindow = *model.mainWindow();
    QObject::connect(model.ble(), &BLEManager::keyPressed, &keyPressPrinter,
                     [&keyPressPrinter](qint64, qint64 raw) { keyPressPrinter.print(raw); });
    if (platform.keypadInput)
        quitWhenInputIsDone(*platform.keypadInput, model.actionRunner());

    // Without a display (the virtual keypad run offscreen) there is no tray and no window.
    const bool trayAvailable = !headless && QSystemTrayIcon::isSystemTrayAvailable();
    const auto decide = [&settings, trayAvailable] {
        return decideStartup(StartupSettings::read(settings, trayAvailable));
    };
    const StartupDecision decision = decide();

    // 3. Taskbar entry from "app.showDockIcon", now and whenever it changes.
    mainWindow.setShowsInTaskbar(decision.showsInTaskbar);
    QObject::connect(&settings, &UserDefaults::changed, &mainWindow, [&mainWindow, decide](const QString& key) {
        if (key == QLatin1String(AppKeys::showDockIcon))
            mainWindow.setShowsInTaskbar(decide().showsInTaskbar);
    });

    if (!headless) {
        MenuBarController& menuBar = *model.menuBar();
        // 4. The tray controller observes the settings, the usage and wake-ups from now on.
        menuBar.start();
        // 5. The usage model's automatic refresh follows the settings.
        menuBar.updateAutoRefresh();
        // 6. The tray icon is installed or removed by "menuBar.showIcon".
        menuBar.applyShowIcon();
        // 7. The window opens when asked to, or when nothing else would show the application.
        if (decision.openWindow)
            mainWindow.show();
        QObject::connect(&instance, &SingleInstance::showRequested, &mainWindow,
                         &MainWindowController::showWithActivationToken);
    }
    // Scripts and status bars reach the running app on the session bus; without windows its window methods do
    // nothing.
    AppBusAdaptor::Windows windows;
    if (!headless) {
        windows.showWindow = [&mainWindow] { mainWindow.show(); };
        windows.showUsagePanel = [&model] { model.usagePanel()->show(); };
    }
    AppBus bus(*model.ble(), *model.usage(), std::move(windows));
    bus.publish(QDBusConnection::sessionBus());

    // The launcher's token was for our first window (Qt has used it if that opened): programs we start later
    // must not inherit it.
    qunsetenv("XDG_ACTIVATION_TOKEN");

    // Closing the last window quits only when the user does not want Rizovo in the background.
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [decide] {
        if (decide().quitOnLastWindowClosed)
            QCoreApplication::quit();
    });

    return QApplication::exec();
}

QVariantMap AppDelegate::registeredDefaults()
{
    QVariantMap defaults = MenuBarSettings::registeredDefaults();
    defaults.insert(QLatin1String(MenuBarKeys::showIcon), true);
    defaults.insert(QLatin1String(AppKeys::showDockIcon), true);
    defaults.insert(QLatin1String(AppKeys::runInBackground), true);
    defaults.insert(QLatin1String(AppKeys::openWindowAtLaunch), true);
    return defaults;
}
