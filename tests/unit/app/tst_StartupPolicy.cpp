/*
 * Checks decideStartup, which turns five startup settings into three answers: whether to open the
 * window at launch, whether closing the last window quits, and whether the window shows in the
 * taskbar. It also checks StartupSettings::read, which takes those settings from stored values
 * over the registered defaults. Each data row gives the five inputs and then the three expected
 * outputs, in the order listed in the comment above the rows.
 */
#include "TestSettings.h"
#include "app/AppDelegate.h"
#include "app/StartupPolicy.h"

#include <QTest>

class TestStartupPolicy : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decide_data()
    {
        QTest::addColumn<bool>("showIcon");
        QTest::addColumn<bool>("showDockIcon");
        QTest::addColumn<bool>("openWindowAtLaunch");
        QTest::addColumn<bool>("runInBackground");
        QTest::addColumn<bool>("trayAvailable");
        QTest::addColumn<bool>("openWindow");
        QTest::addColumn<bool>("quitOnLastClose");
        QTest::addColumn<bool>("inTaskbar");
        // showIcon, dock, openAtLaunch, background, tray -> window, quit, taskbar
        QTest::newRow("first launch defaults") << true << true << true << true << true << true << false << true;
        QTest::newRow("no window asked, tray shown") << true << true << false << true << true << false << false << true;
        QTest::newRow("no window asked, only tray")
            << true << false << false << true << true << false << false << false;
        QTest::newRow("no window asked, only taskbar")
            << false << true << false << true << true << false << false << true;
        // With neither a tray icon nor a taskbar entry the window opens even though opening at
        // launch is off.
        QTest::newRow("nothing would show the app")
            << false << false << false << true << true << true << false << false;
        // A tray icon that is turned on but has no tray host counts as not shown, so this row also
        // opens the window.
        QTest::newRow("tray icon on but no tray host")
            << true << false << false << true << false << true << false << false;
        // Without a tray host the taskbar entry alone is enough to leave the window closed.
        QTest::newRow("no tray host, taskbar entry")
            << true << true << false << true << false << false << false << true;
        // With running in the background off, closing the last window quits the app.
        QTest::newRow("quit with the last window") << true << true << true << false << true << true << true << true;
        // Quitting on close does not force the window open when the tray shows the app.
        QTest::newRow("accessory that quits on close")
            << true << false << false << false << true << false << true << false;
    }

    void decide()
    {
        QFETCH(bool, showIcon);
        QFETCH(bool, showDockIcon);
        QFETCH(bool, openWindowAtLaunch);
        QFETCH(bool, runInBackground);
        QFETCH(bool, trayAvailable);
        QFETCH(bool, openWindow);
        QFETCH(bool, quitOnLastClose);
        QFETCH(bool, inTaskbar);
        const StartupDecision decision =
            decideStartup({showIcon, showDockIcon, openWindowAtLaunch, runInBackground, trayAvailable});
        QCOMPARE(decision.openWindow, openWindow);
        QCOMPARE(decision.quitOnLastWindowClosed, quitOnLastClose);
        QCOMPARE(decision.showsInTaskbar, inTaskbar);
    }

    // The file overrides two keys and the rest come from AppDelegate's registered defaults, which
    // these checks expect to be true; the second argument of read becomes trayAvailable as given.
    void readsTheStoredSettingsOverTheRegisteredDefaults()
    {
        TestSettings settings;
        settings.writeFile("[General]\napp.showDockIcon=false\nmenuBar.showIcon=false\n");
        auto defaults = settings.open();
        defaults->registerDefaults(AppDelegate::registeredDefaults());
        const StartupSettings read = StartupSettings::read(*defaults, true);
        QVERIFY(!read.showIcon);
        QVERIFY(!read.showDockIcon);
        QVERIFY(read.openWindowAtLaunch);
        QVERIFY(read.runInBackground);
        QVERIFY(read.trayAvailable);

        // Values set after the first read are seen by the next one.
        defaults->setBool(QStringLiteral("app.runInBackground"), false);
        defaults->setBool(QStringLiteral("app.openWindowAtLaunch"), false);
        const StartupSettings changed = StartupSettings::read(*defaults, false);
        QVERIFY(!changed.runInBackground);
        QVERIFY(!changed.openWindowAtLaunch);
        QVERIFY(!changed.trayAvailable);
    }
};

QTEST_GUILESS_MAIN(TestStartupPolicy)
#include "tst_StartupPolicy.moc"
