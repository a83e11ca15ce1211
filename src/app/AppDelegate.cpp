#include "app/AppDelegate.h"

#include "app/AppModel.h"
#include "app/CommandLine.h"
#include "app/MainWindowController.h"
#include "app/SingleInstance.h"
#include "app/StartupPolicy.h"
#include "bindings/ActionRunner.h"
#include "core/UserDefaults.h"
#include "menubar/MenuBarController.h"
#include "menubar/MenuBarSettings.h"
#include "menubar/UsageModelMenuBarUsage.h"
#include "platform/ColorSchemeMonitor.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualKeypadCentral.h"
#include "screens/UiFont.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

#include <QApplication>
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
        qputenv("QT_QPA_PLATFORM", "offscreen");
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

// With the virtual keypad the run ends once its input has ended, every line has been handled and the
// action runner has finished what those lines started.
void quitWhenVirtualInputIsDone(VirtualKeypadCentral& keypad, ActionRunner* runner)
{
    const auto quitIfDone = [&keypad, runner] {
        if (keypad.isFinished() && !(runner && runner->isBusy()))
            QCoreApplication::quit();
    };
    QObject::connect(&keypad, &VirtualKeypadCentral::inputFinished, qApp, quitIfDone);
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
    // Closing the last window quits only when the user does not want Rizovo in the background (below).
    QApplication::setQuitOnLastWindowClosed(false);
    const bool headless = QGuiApplication::platformName() == QLatin1String("offscreen") && commandLine.virtualKeypad;

    // A second plain launch hands over to the running instance and ends.
    SingleInstance instance;
    if (!commandLine.virtualKeypad) {
        if (instance.askRunningToShow())
            return 0;
        instance.listen();
    }
    UiFont::apply();

    // 1. Defaults of the "app." and "menuBar." settings (registration writes nothing).
    auto defaults = std::make_unique<UserDefaults>(UserDefaults::defaultFilePath());
    defaults->registerDefaults(registeredDefaults());

    PlatformOptions options;
    options.virtualKeypad = commandLine.virtualKeypad;
    Platform platform = makePlatform(options);

    // 2. The models: keypad link, binding store, profile store, attached; the window shell.
    AppModel model(platform, std::move(defaults));
    UserDefaults& settings = model.defaults();
    MainWindowController& mainWindow = *model.mainWindow();

    if (auto* keypad = qobject_cast<VirtualKeypadCentral*>(platform.bleCentral.get()))
        quitWhenVirtualInputIsDone(*keypad, model.actionRunner());

    // 3. Taskbar entry from "app.showDockIcon", now and whenever it changes.
    mainWindow.setShowsInTaskbar(settings.boolValue(QStringLiteral("app.showDockIcon"), true));
    QObject::connect(&settings, &UserDefaults::changed, &app, [&settings, &mainWindow](const QString& key) {
        if (key == QLatin1String("app.showDockIcon"))
            mainWindow.setShowsInTaskbar(settings.boolValue(key, true));
    });

    // The usage path: credentials, client and the observable model the tray draws from.
    ClaudeCredentialStore credentials(platform.credentialSource, *platform.clock);
    UsageClient usageClient(credentials, *platform.clock);
    UsageViewModel usage(usageClient, *platform.clock, settings);
    UsageModelMenuBarUsage trayUsage(usage);

    // 4. The tray controller; a click shows the main window until the popover exists. Without a display
    // (the virtual keypad run offscreen) there is no tray to draw into.
    std::unique_ptr<MenuBarController> menuBar;
    if (!headless) {
        menuBar = std::make_unique<MenuBarController>(settings, trayUsage, *platform.statusBar, *platform.wakeMonitor);
        menuBar->setClickHandler([&mainWindow] { mainWindow.show(); });
        if (platform.colorScheme)
            QObject::connect(platform.colorScheme.get(), &ColorSchemeMonitor::prefersDarkChanged, menuBar.get(),
                             &MenuBarController::render);
        menuBar->start();
    }
    // 5. The usage model's automatic refresh follows the settings.
    if (!headless)
        usage.updateAutoRefresh();
    // 6. The tray icon is installed or removed by "menuBar.showIcon".
    if (menuBar)
        menuBar->applyShowIcon();

    // 7. The window opens when asked to, or when nothing else would show the application.
    const StartupDecision decision = decideStartup({settings.boolValue(QStringLiteral("menuBar.showIcon"), true),
                                                    settings.boolValue(QStringLiteral("app.showDockIcon"), true),
                                                    settings.boolValue(QStringLiteral("app.openWindowAtLaunch"), true),
                                                    settings.boolValue(QStringLiteral("app.runInBackground"), true),
                                                    !headless && QSystemTrayIcon::isSystemTrayAvailable()});
    if (!headless) {
        if (decision.openWindow)
            mainWindow.show();
        QObject::connect(&instance, &SingleInstance::showRequested, &mainWindow, &MainWindowController::show);
    }
    QObject::connect(&app, &QGuiApplication::lastWindowClosed, &app, [&settings] {
        if (!settings.boolValue(QStringLiteral("app.runInBackground"), true))
            QCoreApplication::quit();
    });

    return QApplication::exec();
}

QVariantMap AppDelegate::registeredDefaults()
{
    QVariantMap defaults = MenuBarSettings::registeredDefaults();
    defaults.insert(QStringLiteral("menuBar.showIcon"), true);
    defaults.insert(QStringLiteral("app.showDockIcon"), true);
    defaults.insert(QStringLiteral("app.runInBackground"), true);
    defaults.insert(QStringLiteral("app.openWindowAtLaunch"), true);
    return defaults;
}
