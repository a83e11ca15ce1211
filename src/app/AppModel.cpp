/*
 * Builds every object that lives for the whole run over a Platform's services and the settings,
 * and wires them together through constructor references, callbacks and signal connections. Order
 * matters, because each object takes references to objects built before it: the binding store
 * needs the action runner, the tray controller needs the tray's usage view, and the usage alerts
 * need the usage model. The getters hand out raw pointers while this model keeps ownership.
 * Members are destroyed in reverse declaration order.
 */
#include "app/AppModel.h"

#include "app/AppIdentity.h"
#include "app/KeyPressRouter.h"
#include "app/MainWindowController.h"
#include "app/UsageStack.h"
#include "bindings/DesktopActionRunner.h"
#include "bindings/KeyBindingStore.h"
#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "menubar/MenuBarController.h"
#include "menubar/UsageModelMenuBarUsage.h"
#include "platform/ApplicationCatalog.h"
#include "platform/BleCentral.h"
#include "platform/ColorSchemeMonitor.h"
#include "platform/Desktop.h"
#include "platform/Platform.h"
#include "platform/WakeMonitor.h"
#include "screens/BindingScreenServices.h"
#include "screens/KeySendingStatus.h"
#include "screens/MenuBarViewModel.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/SettingsModel.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"
#include "screens/ShortcutRecorder.h"
#include "screens/UsageAlertsSettingsModel.h"
#include "screens/panel/FloatingEngine.h"
#include "screens/panel/TrayPopoverController.h"
#include "screens/panel/UsagePanelController.h"
#include "screens/panel/UsagePresenter.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageAlerts.h"
#include "usage/UsageClient.h"
#include "usage/UsageHistory.h"
#include "usage/UsageViewModel.h"

#include <QApplication>

AppModel::AppModel(Platform& platform, std::unique_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), m_defaults(std::move(defaults))
{
    Platform& p = platform;
    // Only debug builds check this list. The colour-scheme monitor, keyboard capture, notifier,
    // outside-click source, compositing, login item and clipboard-like optional services passed
    // with .get() below are not asserted and may be null.
    Q_ASSERT(p.clock && p.wakeMonitor && p.bleCentral && p.statusBar && p.keyInjector && p.desktop && p.systemControl &&
             p.displayConfig && p.scriptsFolder && p.clipboard && p.fileChooser && p.credentialSource &&
             p.applicationCatalog);

    // m_defaults was already moved in by the member initialiser, so it is used here and the
    // parameter `defaults` is empty from now on.
    m_ble = std::make_unique<BLEManager>(*p.bleCentral, *p.wakeMonitor, *m_defaults, *p.clock);
    auto desktopRunner =
        std::make_unique<DesktopActionRunner>(*p.keyInjector, *p.desktop, *p.systemControl, *p.displayConfig,
                                              *p.scriptsFolder, *p.clipboard, *p.fileChooser, *m_defaults, *p.clock);
    // The concrete pointer is taken before the move so that the system-action check below can
    // reach systemActions(), which the ActionRunner member type does not expose. It stays valid
    // because m_actionRunner owns the same object for the model's whole life.
    DesktopActionRunner* runner = desktopRunner.get();
    m_actionRunner = std::move(desktopRunner);
    // The store gets the runner that m_actionRunner now owns, so it must be built after the move
    // above.
    m_bindings = std::make_unique<KeyBindingStore>(*m_defaults, m_actionRunner.get(), *p.clock);
    // Applications installed as desktop entries are titled by their entry's name.
    Desktop& desktop = *p.desktop;
    // The lambda captures the platform's Desktop object, not a local copy, so it relies on the
    // platform outliving the model.
    m_bindings->setApplicationNames([&desktop](const QString& path) { return desktop.applicationName(path); });
    // A setting that cannot be written stays in effect for this run; the beep tells the user once per key.
    connect(m_defaults.get(), &UserDefaults::writeFailed, this, [&desktop] { desktop.beep(); });
    m_profile =
        std::make_unique<ProfileStore>(*m_defaults, ProfileStore::defaultAvatarPath(), [&desktop] { desktop.beep(); });

    m_palette = std::make_unique<Palette>(p.colorScheme.get());
    m_shell = std::make_unique<ShellModel>();
    m_keySending = std::make_unique<KeySendingStatus>(*p.keyInjector);
    m_settingsModel = std::make_unique<SettingsModel>(*m_defaults, *m_profile, *m_bindings, p.fileChooser.get());
    m_shortcutRecorder =
        std::make_unique<ShortcutRecorder>(p.keyboardCapture.get(), *m_bindings, [&desktop] { desktop.beep(); });
    m_bindingServices = std::make_unique<BindingScreenServices>(*m_bindings, *p.scriptsFolder, *p.desktop,
                                                                *p.fileChooser, *p.clipboard, *p.applicationCatalog);
    // A raw value that SystemAction does not recognise counts as supported. Only recognised
    // actions are checked against what the runner's system actions can do.
    m_bindingServices->setSystemActionSupport([runner](const QString& rawValue) {
        const auto action = SystemAction::fromRawValue(rawValue);
        return !action || runner->systemActions().supports(*action);
    });
    // The callback reads m_menuBarView and m_usageAlertSettings, which are still null at this
    // point. It must therefore run only after the constructor ends, when the controller builds its
    // QML engine.
    m_mainWindow = std::make_unique<MainWindowController>(*m_defaults, [this](QQmlEngine& engine) {
        ShellQml::Objects objects{m_palette.get(), m_profile.get(), m_ble.get(), m_bindings.get(), m_shell.get()};
        objects.keySending = m_keySending.get();
        objects.shortcutRecorder = m_shortcutRecorder.get();
        objects.menuBarView = m_menuBarView.get();
        objects.bindingServices = m_bindingServices.get();
        objects.settings = m_settingsModel.get();
        objects.usageAlertSettings = m_usageAlertSettings.get();
        ShellQml::prepare(engine, objects);
    });
    // From now on key presses reach the bindings.
    m_keyRouter = std::make_unique<KeyPressRouter>(*m_ble, *m_bindings, *m_shell,
                                                   [this] { return m_mainWindow->isMainWindowKey(); });

    m_usageAlertSettings = std::make_unique<UsageAlertsSettingsModel>(*m_defaults);
    // m_usage bundles the credential store, client and model, which the getters at the end of this
    // file reach.
    m_usage = std::make_unique<UsageStack>(makeUsageStack(p.credentialSource, *p.clock));
    m_usageHistory = std::make_unique<UsageHistory>(*p.clock);
    // Only successful fetches reach the history, so a failed attempt leaves no sample.
    connect(m_usage->model.get(), &UsageViewModel::fetchSucceeded, m_usageHistory.get(), &UsageHistory::record);
    // The notifier may be null. The sender pairs the visible application name with the
    // desktop-file id.
    m_usageAlerts = std::make_unique<UsageAlerts>(
        *m_usage->model, *m_defaults, p.notifier.get(),
        UsageAlerts::Sender{QStringLiteral("Rizovo"), QString::fromLatin1(AppIdentity::desktopFileName)}, *p.clock);
    m_trayUsage = std::make_unique<UsageModelMenuBarUsage>(*m_usage->model, *p.clock);
    m_menuBar = std::make_unique<MenuBarController>(*m_defaults, *m_trayUsage, *p.statusBar, *p.wakeMonitor);
    // The floating windows: the usage panel and the tray's popover share one QML engine, made on first use.
    m_usagePresenter = std::make_unique<UsagePresenter>(m_usage->model.get(), m_actionRunner.get());
    m_usagePresenter->setHistory(m_usageHistory.get(), p.clock.get());
    // The floating engine is given only the five core objects. Key sending, the recorder, the tray
    // screen, the binding services and the settings models stay unset in its set.
    m_floatingQml = std::make_unique<FloatingEngine>(
        ShellQml::Objects{m_palette.get(), m_profile.get(), m_ble.get(), m_bindings.get(), m_shell.get()},
        m_usage->model.get(), m_usagePresenter.get());
    // The outside-click source and the compositing service may be null.
    m_usagePanel = std::make_unique<UsagePanelController>(*m_usage->model, *m_floatingQml, p.outsideClicks.get(),
                                                          p.compositing.get());
    m_popover = std::make_unique<TrayPopoverController>(*m_floatingQml, p.outsideClicks.get());
    m_popover->setShowMainWindow([this] { m_mainWindow->show(); });
    // Leaving the application closes both floating windows, the panel and the popover.
    connect(m_usagePresenter.get(), &UsagePresenter::leftApplication, m_usagePanel.get(), &UsagePanelController::close);
    connect(m_usagePresenter.get(), &UsagePresenter::leftApplication, m_popover.get(),
            &TrayPopoverController::closePopover);
    // The deck's `usagePanel` action toggles the panel.
    m_actionRunner->setUsagePanel(m_usagePanel.get());
    // A click on the tray icon toggles the popover.
    m_menuBar->setPopover(m_popover.get());
    // Without a colour-scheme monitor, the tray icon is not re-rendered on a theme change.
    if (p.colorScheme)
        connect(p.colorScheme.get(), &ColorSchemeMonitor::prefersDarkChanged, m_menuBar.get(),
                &MenuBarController::render);
    // The tray icon's menu: hosts that never send a click reach the window and quitting through it.
    connect(m_menuBar.get(), &MenuBarController::openWindowRequested, m_mainWindow.get(), &MainWindowController::show);
    // Queued, so the quit is posted to the event loop and runs after the menu's signal emission
    // has returned, not from inside it.
    connect(m_menuBar.get(), &MenuBarController::quitRequested, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    connect(m_menuBar.get(), &MenuBarController::usagePanelRequested, m_usagePanel.get(), &UsagePanelController::show);
    // "사용량 보기" on a usage notice.
    connect(m_usageAlerts.get(), &UsageAlerts::showUsageRequested, m_usagePanel.get(), &UsagePanelController::show);

    UsageViewModel& usageModel = *m_usage->model;
    m_menuBarView = std::make_unique<MenuBarViewModel>(*m_defaults, *m_trayUsage, p.loginItem.get(),
                                                       [&usageModel] { return usageModel.lastAttemptIsFresh(); });
    // Wayland desktops list every open window of ours in their taskbars, whatever its type.
    m_menuBarView->setWindowListedWhileOpen(QGuiApplication::platformName().startsWith(QLatin1String("wayland")));
    connect(m_menuBarView.get(), &MenuBarViewModel::showWindowRequested, m_mainWindow.get(),
            &MainWindowController::show);
    // The screen tells which form this session's tray uses, and draws its previews as the tray does.
    const auto showTray = [this] {
        m_menuBarView->setTray(m_menuBar->trayForm(), m_menuBar->trayAppearance().panelKnown);
    };
    // Run once now so the screen starts with the current tray form. The connections below run it
    // again on each form change and each change of the dark-mode preference.
    showTray();
    // Using m_menuBarView as the context object ends the connection when that view is destroyed.
    connect(m_menuBar.get(), &MenuBarController::trayFormChanged, m_menuBarView.get(), showTray);
    if (p.colorScheme)
        connect(p.colorScheme.get(), &ColorSchemeMonitor::prefersDarkChanged, m_menuBarView.get(), showTray);
}

// Defined here, where every owned type is complete, because the header only forward-declares them
// and unique_ptr's deleter needs the full type.
AppModel::~AppModel() = default;

// m_usage is set in the constructor, so these three getters dereference it safely once
// construction is done.
ClaudeCredentialStore* AppModel::credentials() const
{
    return m_usage->credentials.get();
}

UsageClient* AppModel::usageClient() const
{
    return m_usage->client.get();
}

UsageViewModel* AppModel::usage() const
{
    return m_usage->model.get();
}
