#include "FakeBleCentral.h"
#include "FakeClock.h"
#include "FakeWakeMonitor.h"
#include "TestSettings.h"
#include "app/AppModel.h"
#include "app/MainWindowController.h"
#include "bindings/KeyBindingStore.h"
#include "platform/Platform.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"

#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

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

    void shellTellsTheBindingStoreWhichTabIsInFront()
    {
        TestSettings settings;
        Platform platform;
        platform.clock = std::make_unique<FakeClock>();
        platform.wakeMonitor = std::make_unique<FakeWakeMonitor>();
        platform.bleCentral = std::make_unique<FakeBleCentral>();
        AppModel model(platform, settings.open());

        QVERIFY(model.bindings() && model.profile() && model.mainWindow());
        QCOMPARE(model.profile()->displayName(), QStringLiteral("User"));
        QVERIFY(model.profile()->avatarPath().startsWith(m_data.path()));
        QVERIFY(!model.mainWindow()->window());

        model.shell()->setSelection(QStringLiteral("keycap"));
        QCOMPARE(model.bindings()->activeTab(), AppTab(AppTab::keycap));
        model.shell()->setSelection(QStringLiteral("devices"));
        QCOMPARE(model.bindings()->activeTab(), AppTab(AppTab::devices));

        // The window is made on the first show, with the selection the shell keeps.
        model.mainWindow()->show();
        QVERIFY(QTest::qWaitForWindowExposed(model.mainWindow()->window()));
        QCOMPARE(model.mainWindow()->window()->status(), QQuickView::Ready);
        QCOMPARE(model.bindings()->activeTab(), AppTab(AppTab::devices));
    }

private:
    QTemporaryDir m_data;
};

QTEST_MAIN(TestAppModel)
#include "tst_AppModel.moc"
