#pragma once

#include "keypad/BLEManager.h"

#include <QObject>

#include <memory>

class ActionRunner;
class KeyBindingStore;
class MainWindowController;
class Palette;
class ProfileStore;
class ShellModel;
class UserDefaults;
struct Platform;

/// The composition root: owns the settings and the application's models for the whole run and hands each
/// its dependencies. Built once by the start-up over the platform's backends; tests build their own.
class AppModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BLEManager* ble READ ble CONSTANT)

public:
    /// Creates the models in their order: the keypad link, the binding store, the profile store, then attaches
    /// the store to the link's key events; then the window shell. `platform` must outlive the model.
    AppModel(Platform& platform, std::unique_ptr<UserDefaults> defaults, QObject* parent = nullptr);
    ~AppModel() override;

    UserDefaults& defaults() const { return *m_defaults; }
    /// The keypad link.
    BLEManager* ble() const { return m_ble.get(); }
    KeyBindingStore* bindings() const { return m_bindings.get(); }
    ProfileStore* profile() const { return m_profile.get(); }
    Palette* palette() const { return m_palette.get(); }
    ShellModel* shell() const { return m_shell.get(); }
    /// The main window's controller (the window itself is made on the first show).
    MainWindowController* mainWindow() const { return m_mainWindow.get(); }
    /// The action runner that key presses reach; null while none is built here.
    ActionRunner* actionRunner() const { return m_actionRunner; }

private:
    Platform& m_platform;
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<BLEManager> m_ble;
    std::unique_ptr<ActionRunner> m_desktopRunner;
    ActionRunner* m_actionRunner = nullptr;
    std::unique_ptr<KeyBindingStore> m_bindings;
    std::unique_ptr<ProfileStore> m_profile;
    std::unique_ptr<Palette> m_palette;
    std::unique_ptr<ShellModel> m_shell;
    std::unique_ptr<MainWindowController> m_mainWindow;
};
