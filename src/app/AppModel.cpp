#include "app/AppModel.h"

#include "app/MainWindowController.h"
#include "bindings/ActionRunner.h"
#include "bindings/DesktopActionRunner.h"
#include "bindings/KeyBindingStore.h"
#include "core/Clock.h"
#include "core/UserDefaults.h"
#include "keypad/BLEManager.h"
#include "platform/BleCentral.h"
#include "platform/Platform.h"
#include "platform/WakeMonitor.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"

#include <QApplication>

AppModel::AppModel(Platform& platform, std::unique_ptr<UserDefaults> defaults, QObject* parent)
    : QObject(parent), m_platform(platform), m_defaults(std::move(defaults))
{
    m_ble =
        std::make_unique<BLEManager>(*m_platform.bleCentral, *m_platform.wakeMonitor, *m_defaults, *m_platform.clock);
    if (m_platform.keyInjector && m_platform.desktop && m_platform.systemControl && m_platform.displayConfig &&
        m_platform.shortcutsTool) {
        m_desktopRunner = std::make_unique<DesktopActionRunner>(*m_platform.keyInjector, *m_platform.desktop,
                                                                *m_platform.systemControl, *m_platform.displayConfig,
                                                                *m_platform.shortcutsTool, *m_defaults);
        m_actionRunner = m_desktopRunner.get();
    }
    m_bindings = std::make_unique<KeyBindingStore>(*m_defaults, m_actionRunner,
                                                   [this] { return m_mainWindow && m_mainWindow->isMainWindowKey(); });
    m_profile =
        std::make_unique<ProfileStore>(*m_defaults, ProfileStore::defaultAvatarPath(), [] { QApplication::beep(); });
    m_bindings->attach(m_ble.get());

    m_palette = std::make_unique<Palette>(m_platform.colorScheme.get());
    m_shell = std::make_unique<ShellModel>([this](AppTab tab) { m_bindings->setActiveTab(tab); });
    m_mainWindow = std::make_unique<MainWindowController>(*m_defaults, [this](QQmlEngine& engine) {
        ShellQml::prepare(engine, {m_palette.get(), m_profile.get(), m_ble.get(), m_bindings.get(), m_shell.get()});
    });
}

AppModel::~AppModel() = default;
