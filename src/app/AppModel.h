#pragma once

#include "keypad/BLEManager.h"

#include <QObject>

#include <memory>

class ActionRunner;
class BindingScreenServices;
class ClaudeCredentialStore;
class FloatingEngine;
class KeyBindingStore;
class KeyPressRouter;
class KeySendingStatus;
class ShortcutRecorder;
class MainWindowController;
class MenuBarController;
class MenuBarUsage;
class MenuBarViewModel;
class Palette;
class ProfileStore;
class SettingsModel;
class ShellModel;
class TrayPopoverController;
class UsageAlerts;
class UsageAlertsSettingsModel;
class UsageClient;
class UsageHistory;
class UsagePanelController;
class UsagePresenter;
class UsageViewModel;
class UserDefaults;
struct Platform;
struct UsageStack;

/// The composition root: owns the settings and everything that lives for the whole run, and hands each object
/// its dependencies. Built once by the start-up over the platform's backends; tests and tools build their own
/// over fakes. Building starts nothing that reaches outside: the start-up starts the tray controller and the
/// automatic refresh, and shows the window.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BLEManager* ble READ ble CONSTANT)

public:
    /// Creates, in this order: the keypad link, the action runner, the binding store, the profile store, the
    /// window shell (palette, shell model, main-window controller), the router from the link's key presses to
    /// the store, the usage path (credential store, client, model, history, alerts) and the tray controller
    /// with its view of the usage. `platform` must outlive the model and hold every service; the colour-scheme monitor
    /// may be missing.
    AppModel(Platform& platform, std::unique_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~AppModel() override;

    UserDefaults& defaults() const { return *m_defaults; }
    /// The keypad link, with the key map and the device registry.
    BLEManager* ble() const { return m_ble.get(); }
    /// The action runner that key presses reach.
    ActionRunner* actionRunner() const { return m_actionRunner.get(); }
    KeyBindingStore* bindings() const { return m_bindings.get(); }
    ProfileStore* profile() const { return m_profile.get(); }
    Palette* palette() const { return m_palette.get(); }
    ShellModel* shell() const { return m_shell.get(); }
    /// The main window's controller (the window itself is made on the first show).
    MainWindowController* mainWindow() const { return m_mainWindow.get(); }
    KeyPressRouter* keyRouter() const { return m_keyRouter.get(); }
    /// Whether keys can be sent, for the screens.
    KeySendingStatus* keySending() const { return m_keySending.get(); }
    /// The settings screen's model.
    SettingsModel* settingsModel() const { return m_settingsModel.get(); }
    ShortcutRecorder* shortcutRecorder() const { return m_shortcutRecorder.get(); }
    ClaudeCredentialStore* credentials() const;
    UsageClient* usageClient() const;
    UsageViewModel* usage() const;
    /// The samples of every successful fetch (in memory until the start-up opens its file).
    UsageHistory* usageHistory() const { return m_usageHistory.get(); }
    /// The desktop notices about the usage (they follow the usage once the start-up starts them).
    UsageAlerts* usageAlerts() const { return m_usageAlerts.get(); }
    /// The backend of the tray tab's "사용량 알림" card.
    UsageAlertsSettingsModel* usageAlertSettings() const { return m_usageAlertSettings.get(); }
    /// The tray controller (not started; a click on its icon toggles the popover).
    MenuBarController* menuBar() const { return m_menuBar.get(); }
    /// The floating usage panel (the deck's `usagePanel` action toggles it; the tray menu shows it).
    UsagePanelController* usagePanel() const { return m_usagePanel.get(); }
    /// The tray icon's popover.
    TrayPopoverController* trayPopover() const { return m_popover.get(); }
    /// The backend of the "트레이" screen.
    MenuBarViewModel* menuBarView() const { return m_menuBarView.get(); }

private:
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<BLEManager> m_ble;
    std::unique_ptr<ActionRunner> m_actionRunner;
    std::unique_ptr<KeyBindingStore> m_bindings;
    std::unique_ptr<ProfileStore> m_profile;
    std::unique_ptr<Palette> m_palette;
    std::unique_ptr<ShellModel> m_shell;
    std::unique_ptr<KeySendingStatus> m_keySending;
    std::unique_ptr<SettingsModel> m_settingsModel;
    std::unique_ptr<ShortcutRecorder> m_shortcutRecorder;
    // Declared before the window so that they outlive the screen that shows them.
    std::unique_ptr<MenuBarViewModel> m_menuBarView;
    std::unique_ptr<UsageAlertsSettingsModel> m_usageAlertSettings;
    std::unique_ptr<BindingScreenServices> m_bindingServices;
    std::unique_ptr<MainWindowController> m_mainWindow;
    std::unique_ptr<KeyPressRouter> m_keyRouter;
    std::unique_ptr<UsageStack> m_usage;
    std::unique_ptr<UsageHistory> m_usageHistory;
    std::unique_ptr<UsageAlerts> m_usageAlerts;
    std::unique_ptr<MenuBarUsage> m_trayUsage;
    std::unique_ptr<MenuBarController> m_menuBar;
    std::unique_ptr<UsagePresenter> m_usagePresenter;
    std::unique_ptr<FloatingEngine> m_floatingQml;
    std::unique_ptr<UsagePanelController> m_usagePanel;
    std::unique_ptr<TrayPopoverController> m_popover;
};
