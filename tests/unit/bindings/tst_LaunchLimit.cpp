/*
 * Tests LaunchLimit: which actions startsProgram counts as starting a program, and the verdicts
 * admit gives for a key's presses at given times. It also checks that launches are counted per key
 * while the beep is shared across keys, and that KeyBindingStore applies the limit through a fake
 * runner and a fake clock. The cases suggest a rolling one-second window of four launches per key,
 * with at most one beep per second.
 */
#include "FakeActionRunner.h"
#include "FakeClock.h"
#include "TestSettings.h"
#include "bindings/KeyBindingStore.h"
#include "bindings/LaunchLimit.h"

#include <QTest>

namespace {

// A fixed UTC instant; presses in verdicts are given as millisecond offsets from it.
const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// One letter per verdict: r runs, d dropped, b dropped with a beep.
QChar letter(LaunchLimit::Verdict verdict)
{
    switch (verdict) {
    case LaunchLimit::Verdict::run:
        return u'r';
    case LaunchLimit::Verdict::drop:
        return u'd';
    case LaunchLimit::Verdict::dropWithBeep:
        return u'b';
    }
    // Reached only for a value outside the three enumerators; '?' then fails every comparison.
    return u'?';
}

} // namespace

class TestLaunchLimit : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void whatStartsAProgram_data()
    {
        QTest::addColumn<KeyAction>("action");
        QTest::addColumn<bool>("starts");
        // Shortcuts, typed text, system actions and usagePanel are unlimited; actions that open a
        // URL, app, file or script, and the other listed deck actions, count as starting a
        // program.
        QTest::newRow("shortcut") << KeyAction(ShortcutKey{12, 0x100000, QStringLiteral("⌘Q")}) << false;
        QTest::newRow("typed text") << KeyAction(MacroAction::typeText(QStringLiteral("hi"), true)) << false;
        QTest::newRow("macro URL") << KeyAction(MacroAction::openURL(QStringLiteral("example.com"))) << true;
        QTest::newRow("macro app") << KeyAction(MacroAction::openApp(QStringLiteral("/usr/bin/x"))) << true;
        QTest::newRow("link app") << KeyAction(LinkAction::openApp(QStringLiteral("/usr/bin/x"))) << true;
        QTest::newRow("link URL") << KeyAction(LinkAction::openURL(QStringLiteral("example.com"))) << true;
        QTest::newRow("link file") << KeyAction(LinkAction::openFile(QStringLiteral("/tmp/a.txt"))) << true;
        QTest::newRow("script") << KeyAction(LinkAction::runScript(QStringLiteral("backup"))) << true;
        QTest::newRow("system volume") << KeyAction(LinkAction::system(SystemAction::volumeUp)) << false;
        QTest::newRow("system lock") << KeyAction(LinkAction::system(SystemAction::lockScreen)) << false;
        QTest::newRow("deck usage panel") << KeyAction(RuraAction(RuraAction::usagePanel)) << false;
        QTest::newRow("deck new chat") << KeyAction(RuraAction(RuraAction::newChat)) << true;
        QTest::newRow("deck restart") << KeyAction(RuraAction(RuraAction::restartClaudeApp)) << true;
        QTest::newRow("deck clipboard") << KeyAction(RuraAction(RuraAction::summarizeClipboard)) << true;
        QTest::newRow("deck config folder") << KeyAction(RuraAction(RuraAction::openClaudeConfigFolder)) << true;
    }

    void whatStartsAProgram()
    {
        QFETCH(KeyAction, action);
        QTEST(startsProgram(action), "starts");
    }

    // Presses of one key at the given milliseconds, and what each gets.
    void verdicts_data()
    {
        QTest::addColumn<QList<int>>("presses");
        QTest::addColumn<QString>("expected");
        QTest::newRow("four at once run, the rest are dropped with one beep")
            << QList<int>{0, 0, 0, 0, 0, 0, 0} << "rrrrbdd";
        // With 250 ms spacing, the fifth press at 1000 finds the launch at 0 a full second old, so
        // there is always room.
        QTest::newRow("four a second forever") << QList<int>{0, 250, 500, 750, 1000, 1250, 1500, 1750} << "rrrrrrrr";
        // At 999 the launch at 0 still counts, so b; at 1000 it has aged out, so r; at 1001 the
        // launches at 10, 20, 30 and 1000 fill the window, and the beep at 999 is too recent for
        // another, so d.
        QTest::newRow("a second after the first, room again")
            << QList<int>{0, 10, 20, 30, 999, 1000, 1001} << "rrrrbrd";
        // The beep at 100 silences 500 and 900; four run at 1100, and the fifth beeps because 1000
        // ms have passed since the last beep; 2050 is silent; at 2200 the launches at 1100 have
        // aged out.
        QTest::newRow("one beep per second at most")
            << QList<int>{0, 0, 0, 0, 100, 500, 900, 1100, 1100, 1100, 1100, 1100, 2050, 2200} << "rrrrbddrrrrbdr";
        // The presses at 0 come before the four launches at 5000; those later launches stop
        // counting, so both run.
        QTest::newRow("a clock set back forgets the launches after it")
            << QList<int>{5000, 5000, 5000, 5000, 0, 0} << "rrrrrr";
    }

    void verdicts()
    {
        QFETCH(QList<int>, presses);
        LaunchLimit limit;
        QString verdicts;
        // Every press is on key 7.
        for (int ms : presses)
            verdicts += letter(limit.admit(7, start.addMSecs(ms)));
        QTEST(verdicts, "expected");
    }

    void keysAreCountedApart()
    {
        LaunchLimit limit;
        for (int i = 0; i < 4; ++i)
            QCOMPARE(limit.admit(1, start), LaunchLimit::Verdict::run);
        // The fifth launch on key 1 within the same instant is refused with the first beep.
        QCOMPARE(limit.admit(1, start), LaunchLimit::Verdict::dropWithBeep);
        for (int i = 0; i < 4; ++i)
            QCOMPARE(limit.admit(2, start), LaunchLimit::Verdict::run);
        // The beep is for the user, not for the key: one per second whichever key is dropped.
        QCOMPARE(limit.admit(2, start), LaunchLimit::Verdict::drop);
    }

    // Through the store: 300 presses of a key that opens a page start four; shortcuts, text and system actions
    // on other keys all run; the runner beeps once per second of dropped presses.
    void storeAppliesTheLimit()
    {
        TestSettings settings;
        auto defaults = settings.open();
        FakeActionRunner runner;
        FakeClock clock;
        // The store sends actions to the runner and reads time from the clock, which stays still
        // until advance, so every press below falls in one instant.
        KeyBindingStore store(*defaults, &runner, clock);
        store.setBindings({{1, KeyAction(RuraAction(RuraAction::newChat))},
                           {2, KeyAction(ShortcutKey{12, 0x100000, QStringLiteral("⌘Q")})},
                           {3, KeyAction(MacroAction::typeText(QStringLiteral("hi"), false))},
                           {4, KeyAction(LinkAction::system(SystemAction::volumeUp))}});
        for (int i = 0; i < 300; ++i)
            store.dispatch(1);
        // Each runner action is logged as a string; only 4 of the 300 presses launch, and one beep
        // covers the other 296.
        QCOMPARE(runner.calls().count(QStringLiteral("runRura newChat")), 4);
        QCOMPARE(runner.calls().count(QStringLiteral("beep")), 1);

        runner.clearCalls();
        for (int i = 0; i < 50; ++i) {
            store.dispatch(2);
            store.dispatch(3);
            store.dispatch(4);
        }
        // 50 rounds × 3 keys = 150 calls, none of them limited.
        QCOMPARE(runner.calls().size(), 150);
        QVERIFY(!runner.calls().contains(QStringLiteral("beep")));

        runner.clearCalls();
        // Advancing the clock by 1.0 is enough for the four launches and the earlier beep to age
        // out, so the exact list shows four runs followed by one beep.
        clock.advance(1.0);
        for (int i = 0; i < 10; ++i)
            store.dispatch(1);
        QCOMPARE(runner.calls(),
                 (QStringList{"runRura newChat", "runRura newChat", "runRura newChat", "runRura newChat", "beep"}));
    }
};

QTEST_GUILESS_MAIN(TestLaunchLimit)
#include "tst_LaunchLimit.moc"
