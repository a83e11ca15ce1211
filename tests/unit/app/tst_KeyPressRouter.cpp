/*
 * Tests when KeyPressRouter runs a binding and which one it runs. dispatchRule checks the
 * mayRunKeyPress decision table over four inputs: the global switch, whether the main window is
 * key, the shell's tab and the test screen's switch. The other tests wire a BLEManager from
 * KeypadLinkFixture, a KeyBindingStore over a FakeActionRunner and a ShellModel into a router.
 * They then send notifications from the fake central and compare the runner's recorded calls. The
 * tests show that raw numbers are mapped to positions and that every input of the rule is read
 * again at each press.
 */
#include "FakeActionRunner.h"
#include "KeypadLinkFixture.h"
#include "app/KeyPressRouter.h"
#include "bindings/KeyBindingStore.h"
#include "screens/ShellModel.h"

#include <QSignalSpy>
#include <QTest>

class TestKeyPressRouter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void dispatchRule_data()
    {
        QTest::addColumn<bool>("runsActions");
        QTest::addColumn<bool>("mainWindowKey");
        QTest::addColumn<AppTab>("tab");
        QTest::addColumn<bool>("testRunsActions");
        QTest::addColumn<bool>("runs");
        // runsActions off stops everything, wherever the focus is.
        QTest::newRow("off, background") << false << false << AppTab(AppTab::devices) << false << false;
        QTest::newRow("off, devices") << false << true << AppTab(AppTab::devices) << false << false;
        QTest::newRow("off, test with its switch on") << false << true << AppTab(AppTab::test) << true << false;
        QTest::newRow("off, background, test switch on") << false << false << AppTab(AppTab::test) << true << false;
        // The main window in front: the picking screens never run, the test screen only with its switch.
        QTest::newRow("shortcuts") << true << true << AppTab(AppTab::shortcuts) << true << false;
        QTest::newRow("links") << true << true << AppTab(AppTab::links) << true << false;
        QTest::newRow("ai") << true << true << AppTab(AppTab::ai) << true << false;
        QTest::newRow("keycap") << true << true << AppTab(AppTab::keycap) << true << false;
        QTest::newRow("test, switch off") << true << true << AppTab(AppTab::test) << false << false;
        QTest::newRow("test, switch on") << true << true << AppTab(AppTab::test) << true << true;
        // Devices, menuBar and settings run with the test switch off, because that switch counts
        // only on the test tab.
        QTest::newRow("devices") << true << true << AppTab(AppTab::devices) << false << true;
        QTest::newRow("menuBar") << true << true << AppTab(AppTab::menuBar) << false << true;
        QTest::newRow("settings") << true << true << AppTab(AppTab::settings) << false << true;
        // Another window or application in front: the tab does not matter.
        QTest::newRow("background, shortcuts") << true << false << AppTab(AppTab::shortcuts) << false << true;
        QTest::newRow("background, keycap") << true << false << AppTab(AppTab::keycap) << false << true;
        QTest::newRow("background, test switch off") << true << false << AppTab(AppTab::test) << false << true;
    }

    void dispatchRule()
    {
        QFETCH(bool, runsActions);
        QFETCH(bool, mainWindowKey);
        QFETCH(AppTab, tab);
        QFETCH(bool, testRunsActions);
        QTEST(mayRunKeyPress(runsActions, mainWindowKey, tab, testRunsActions), "runs");
    }

    void routesEachPressByItsPositionAndTheGateAtThatMoment()
    {
        const QUuid keypad = QUuid::createUuid();
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        link.connectByScan(keypad);
        // Raw 12 now means position 3; raw numbers without a mapping are used as positions
        // directly.
        ble.assign(12, 3);
        FakeActionRunner runner;
        KeyBindingStore store(link.defaults(), &runner);
        store.setBindings({{3, KeyAction(RuraAction(RuraAction::newChat))},
                           {5, KeyAction(LinkAction::system(SystemAction::volumeUp))}});
        ShellModel shell;
        bool mainWindowKey = false;
        KeyPressRouter router(ble, store, shell, [&mainWindowKey] { return mainWindowKey; });

        link.central.notify(keypad, "12"); // mapped to position 3
        link.central.notify(keypad, "5");  // unmapped: the raw number is the position
        link.central.notify(keypad, "3");  // unmapped 3 is position 3 too
        link.central.notify(keypad, "0");  // no binding
        link.central.notify(keypad, "17"); // no binding
        link.central.notify(keypad, "5x"); // not a key press
        // Trace: 12 goes to position 3 and runs newChat, 5 runs volumeUp and 3 runs newChat. 0 and
        // 17 have no binding, and "5x" is not parsed as a press.
        QCOMPARE(runner.calls(), QStringList({"runRura newChat", "runLink system volumeUp", "runRura newChat"}));

        // The window, the tab and the switches are read at each press.
        runner.clearCalls();
        mainWindowKey = true;
        shell.select(AppTab::keycap);
        // With the window key, the keycap tab runs nothing; on the test tab nothing runs until its
        // switch is on, and then "5" runs volumeUp.
        link.central.notify(keypad, "12");
        shell.select(AppTab::test);
        link.central.notify(keypad, "12");
        store.setTestRunsActions(true);
        link.central.notify(keypad, "5");
        store.setRunsActions(false);
        // With runsActions off nothing runs, in front or in the background. After it is turned
        // back on, the background press of 12 runs newChat, giving exactly two calls.
        link.central.notify(keypad, "12");
        mainWindowKey = false;
        link.central.notify(keypad, "12");
        store.setRunsActions(true);
        link.central.notify(keypad, "12");
        QCOMPARE(runner.calls(), QStringList({"runLink system volumeUp", "runRura newChat"}));
    }

    // A press a script simulates (the D-Bus PressKey) follows the same rule, but is no press of the keypad.
    void simulatedPressesFollowTheSameRule()
    {
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        FakeActionRunner runner;
        KeyBindingStore store(link.defaults(), &runner);
        store.set(KeyAction(RuraAction(RuraAction::newChat)), 4);
        ShellModel shell;
        bool mainWindowKey = false;
        KeyPressRouter router(ble, store, shell, [&mainWindowKey] { return mainWindowKey; });
        // The spy shows that a simulated press never emits the keypad's keyPressed signal.
        QSignalSpy keypadPresses(&ble, &BLEManager::keyPressed);

        // Trace: in the background position 4 runs; in front on links it is blocked; in front on
        // settings it runs. That gives two calls.
        ble.simulatePress(4);
        mainWindowKey = true;
        shell.select(AppTab::links);
        ble.simulatePress(4);
        shell.select(AppTab::settings);
        ble.simulatePress(4);
        QCOMPARE(runner.calls(), QStringList({"runRura newChat", "runRura newChat"}));
        QCOMPARE(keypadPresses.size(), 0);
        // The simulated presses leave the keypad's count and last key event untouched.
        QCOMPARE(ble.totalPresses(), 0);
        QVERIFY(!ble.lastKeyEvent());
    }

    void withoutAWindowQueryThePressesRunAsInTheBackground()
    {
        const QUuid keypad = QUuid::createUuid();
        KeypadLinkFixture link;
        BLEManager& ble = link.start();
        link.connectByScan(keypad);
        FakeActionRunner runner;
        KeyBindingStore store(link.defaults(), &runner);
        store.set(KeyAction(RuraAction(RuraAction::newChat)), 1);
        ShellModel shell;
        shell.select(AppTab::keycap);
        // An empty function replaces the window query. The router then treats the window as not
        // key, so the keycap tab does not block the press.
        KeyPressRouter router(ble, store, shell, {});
        link.central.notify(keypad, "1");
        QCOMPARE(runner.calls(), QStringList{"runRura newChat"});
    }
};

// QTEST_GUILESS_MAIN creates a QCoreApplication without a GUI, which is enough for the fixtures'
// signals and events.
QTEST_GUILESS_MAIN(TestKeyPressRouter)
#include "tst_KeyPressRouter.moc"
