#include "FakeApplicationCatalog.h"
#include "FakeBleCentral.h"
#include "FakeClipboard.h"
#include "FakeClock.h"
#include "FakeCredentialSource.h"
#include "FakeDesktop.h"
#include "FakeDisplayConfig.h"
#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "FakeLoginItem.h"
#include "FakeScriptsFolder.h"
#include "FakeStatusBar.h"
#include "FakeSystemControl.h"
#include "FakeWakeMonitor.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/KeyPressRouter.h"
#include "app/MainWindowController.h"
#include "bindings/ActionRunner.h"
#include "bindings/KeyBindingStore.h"
#include "menubar/MenuBarController.h"
#include "platform/Platform.h"
#include "screens/MenuBarViewModel.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/panel/TrayPopoverController.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Every platform service as a fake, with typed access for the checks.
struct FakePlatform
{
    FakePlatform()
    {
        platform.clock = std::unique_ptr<Clock>(clock = new FakeClock);
        platform.wakeMonitor = std::unique_ptr<WakeMonitor>(wake = new FakeWakeMonitor);
        platform.bleCentral = std::unique_ptr<BleCentral>(central = new FakeBleCentral);
        platform.statusBar = std::unique_ptr<StatusBar>(statusBar = new FakeStatusBar);
        platform.keyInjector = std::unique_ptr<KeyInjector>(injector = new FakeKeyInjector);
        platform.desktop = std::unique_ptr<Desktop>(desktop = new FakeDesktop);
        platform.systemControl = std::unique_ptr<SystemControl>(system = new FakeSystemControl);
        platform.displayConfig = std::unique_ptr<DisplayConfig>(new FakeDisplayConfig);
        platform.scriptsFolder = std::unique_ptr<ScriptsFolder>(new FakeScriptsFolder);
        platform.credentialSource = std::unique_ptr<CredentialSource>(credentials = new FakeCredentialSource);
        platform.clipboard = std::make_unique<FakeClipboard>();
        platform.fileChooser = std::make_unique<FakeFileChooser>();
        platform.applicationCatalog = std::make_unique<FakeApplicationCatalog>();
        platform.loginItem = std::make_unique<FakeLoginItem>();
    }

    Platform platform;
    FakeClock* clock;
    FakeWakeMonitor* wake;
    FakeBleCentral* central;
    FakeStatusBar* statusBar;
    FakeKeyInjector* injector;
    FakeDesktop* desktop;
    FakeSystemControl* system;
    FakeCredentialSource* credentials;
};

std::unique_ptr<UserDefaults> registered(const TestSettings& settings)
{
    auto defaults = settings.open();
    defaults->registerDefaults(AppDelegate::registeredDefaults());
    return defaults;
}

} // namespace

class TestAppModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The profile picture goes to the generic data location; keep it out of the real one.
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }

    void buildsTheWholeGraphAndStartsNothingOutside()
    {
        TestSettings settings;
        FakePlatform fakes;
        AppModel model(fakes.platform, registered(settings));

        QVERIFY(model.ble() && model.actionRunner() && model.bindings() && model.profile() && model.palette() &&
                model.shell() && model.mainWindow() && model.keyRouter() && model.credentials() &&
                model.usageClient() && model.usage() && model.menuBar());
        QCOMPARE(model.profile()->displayName(), QStringLiteral("User"));
        QVERIFY(model.profile()->avatarPath().startsWith(m_data.path()));
        // Nothing is shown, drawn or read before the start-up asks for it.
        QVERIFY(!model.mainWindow()->window());
        QCOMPARE(fakes.statusBar->created, 0);
        QVERIFY(!model.menuBar()->hasStatusItem());
        QCOMPARE(model.usage()->state(), UsageViewModel::LoadState::idle);
        QVERIFY(!model.usage()->isAutoRefreshActive());
        QCOMPARE(fakes.credentials->readCount(), 0);
    }

    void keyPressesRunTheirBindingsThroughTheRouter()
    {
        TestSettings settings;
        FakePlatform fakes;
        AppModel model(fakes.platform, registered(settings));
        QCoreApplication::processEvents(); // the link takes up the central's state and scans
        const QUuid keypad = QUuid::createUuid();
        fakes.central->discover(keypad, BLEManager::advertisedName(), BLEManager::advertisedName());
        fakes.central->completeConnection(keypad);
        model.ble()->assign(12, 3);
        model.bindings()->set(KeyAction(LinkAction::system(SystemAction::lockScreen)), 3);

        // The main window is not in front: the press runs whatever tab the shell holds.
        model.shell()->select(AppTab::keycap);
        fakes.central->notify(keypad, "12");
        QCOMPARE(fakes.system->calls(), QStringList{"lockScreen"});

        // The store's switch is read at the press: off runs nothing, and the next press after it runs again.
        model.bindings()->setRunsActions(false);
        fakes.central->notify(keypad, "12");
        model.bindings()->setRunsActions(true);
        fakes.central->notify(keypad, "3");
        QCOMPARE(fakes.system->calls(), QStringList({"lockScreen", "lockScreen"}));

        // With the main window in front the shell's tab decides: the keycap screen picks keys, devices runs.
        model.mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(model.mainWindow()->window(), testTimeout()));
        QTRY_VERIFY_WITH_TIMEOUT(model.mainWindow()->isMainWindowKey(), testTimeout());
        fakes.central->notify(keypad, "12");
        model.shell()->select(AppTab::devices);
        fakes.central->notify(keypad, "12");
        QCOMPARE(fakes.system->calls(), QStringList({"lockScreen", "lockScreen", "lockScreen"}));
    }

    void trayIconShowsTheWindowAndDrivesTheUsage()
    {
        TestSettings settings;
        FakePlatform fakes;
        auto defaults = registered(settings);
        defaults->setValue(QStringLiteral("menuBar.style"), QStringLiteral("iconAndUsage"));
        AppModel model(fakes.platform, std::move(defaults));

        MenuBarController& menuBar = *model.menuBar();
        menuBar.start();
        menuBar.updateAutoRefresh();
        menuBar.applyShowIcon();
        QVERIFY(fakes.statusBar->item());

        // The tray shows usage, so the model refreshes by itself: a first load at once (no login here).
        QVERIFY(model.usage()->isAutoRefreshActive());
        QTRY_VERIFY_WITH_TIMEOUT(!model.usage()->isFetching(), testTimeout());
        QCOMPARE(model.usage()->state(), UsageViewModel::LoadState::failed);
        QVERIFY(fakes.credentials->readCount() > 0);
        QTRY_VERIFY_WITH_TIMEOUT(fakes.statusBar->item()->toolTips.last().contains(model.usage()->failedMessage()),
                                 testTimeout());

        model.defaults().setBool(QStringLiteral("menuBar.showIcon"), false);
        QVERIFY(!model.usage()->isAutoRefreshActive());
        model.defaults().setBool(QStringLiteral("menuBar.showIcon"), true);

        // A click on the icon opens the popover; its "Rizovo 열기" closes it, then makes and shows the one main
        // window, with the tab the shell keeps.
        model.shell()->select(AppTab::devices);
        fakes.statusBar->item()->click();
        QVERIFY(model.trayPopover()->isPopoverShown());
        model.trayPopover()->openMainWindow();
        QVERIFY(!model.trayPopover()->isPopoverShown());
        QVERIFY(model.mainWindow()->window());
        QVERIFY(QTest::qWaitForWindowExposed(model.mainWindow()->window(), testTimeout()));
        QCOMPARE(model.mainWindow()->window()->status(), QQuickView::Ready);
        QCOMPARE(model.shell()->selectedTab(), AppTab(AppTab::devices));
    }

    void trayMenuAndTheMenuBarScreenReachTheWindow()
    {
        TestSettings settings;
        FakePlatform fakes;
        AppModel model(fakes.platform, registered(settings));
        QVERIFY(model.menuBarView());
        MenuBarController& menuBar = *model.menuBar();
        menuBar.start();
        menuBar.applyShowIcon();

        // "Rizovo 열기" in the icon's menu makes and shows the main window.
        Q_EMIT fakes.statusBar->item()->openRequested();
        QVERIFY(model.mainWindow()->window());
        QVERIFY(QTest::qWaitForWindowExposed(model.mainWindow()->window(), testTimeout()));
        QVERIFY(model.mainWindow()->window()->isVisible());

        // The screen's launch-at-login switch reaches the platform's login item.
        model.menuBarView()->setLaunchAtLogin(true);
        QCOMPARE(fakes.platform.loginItem->status(), LoginItem::Status::Enabled);

        // Switching the taskbar entry off brings the window back in front; the icon stays.
        model.mainWindow()->window()->hide();
        model.menuBarView()->setShowDock(false);
        QVERIFY(model.mainWindow()->window()->isVisible());
        QVERIFY(!model.defaults().boolValue(QStringLiteral("app.showDockIcon"), true));
        QVERIFY(model.menuBar()->hasStatusItem());
    }

private:
    QTemporaryDir m_data;
};

QTEST_MAIN(TestAppModel)
#include "tst_AppModel.moc"
