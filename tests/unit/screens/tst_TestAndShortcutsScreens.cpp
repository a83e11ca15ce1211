// The logic behind the test and shortcuts screens: the texts per kind of binding, the click rule of the key
// grid with its highlight, and whether keys can be sent as the banner shows it.

#include "FakeActionRunner.h"
#include "FakeKeyInjector.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "bindings/KeyBindingStore.h"
#include "screens/KeySendingStatus.h"
#include "screens/ShortcutsScreen.h"
#include "screens/TestScreen.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

std::optional<KeyAction> shortcutBinding()
{
    return KeyAction(ShortcutKey{21, 0x120000, QStringLiteral("⇧⌘4")});
}
std::optional<KeyAction> ruraBinding()
{
    return KeyAction(RuraAction(RuraAction::newChat));
}
std::optional<KeyAction> macroBinding()
{
    return KeyAction(MacroAction::typeText(QStringLiteral("안녕"), false));
}
std::optional<KeyAction> linkBinding()
{
    return KeyAction(LinkAction::system(SystemAction::muteToggle));
}

} // namespace

class TestTestAndShortcutsScreens : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textsPerKind_data()
    {
        QTest::addColumn<std::optional<KeyAction>>("action");
        QTest::addColumn<QString>("sentence");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("none") << std::optional<KeyAction>() << QString() << QStringLiteral("지정된 동작 없음");
        QTest::newRow("shortcut") << shortcutBinding() << QStringLiteral("단축키가 연결돼 있어요")
                                  << QStringLiteral("키보드 단축키를 전송해요");
        QTest::newRow("deck") << ruraBinding() << QStringLiteral("AI 기능이 연결돼 있어요")
                              << QStringLiteral("AI 기능 · TITLE (단축키를 등록하면 대체돼요)");
        QTest::newRow("macro") << macroBinding() << QStringLiteral("매크로가 연결돼 있어요")
                               << QStringLiteral("매크로 · TITLE (단축키를 등록하면 대체돼요)");
        QTest::newRow("link") << linkBinding() << QStringLiteral("링크가 연결돼 있어요")
                              << QStringLiteral("연결 · TITLE (단축키를 등록하면 대체돼요)");
    }
    void textsPerKind()
    {
        QFETCH(std::optional<KeyAction>, action);
        QFETCH(QString, sentence);
        QFETCH(QString, subtitle);
        if (action)
            QCOMPARE(TestScreen::linkedSentence(*action), sentence);
        QCOMPARE(ShortcutsScreen::subtitle(action, QStringLiteral("TITLE")), subtitle);
    }

    // A click runs its binding exactly when both switches are on; it lights its cell and becomes the last key
    // either way.
    void clickRule_data()
    {
        QTest::addColumn<bool>("runsActions");
        QTest::addColumn<bool>("testRunsActions");
        QTest::addColumn<bool>("runs");
        QTest::newRow("both on") << true << true << true;
        QTest::newRow("test switch off") << true << false << false;
        QTest::newRow("run switch off") << false << true << false;
        QTest::newRow("both off") << false << false << false;
    }
    void clickRule()
    {
        QFETCH(bool, runsActions);
        QFETCH(bool, testRunsActions);
        QFETCH(bool, runs);
        TestSettings settings;
        auto defaults = settings.open();
        FakeActionRunner runner;
        KeyBindingStore store(*defaults, &runner);
        store.set(linkBinding(), 4);
        store.setRunsActions(runsActions);
        store.setTestRunsActions(testRunsActions);
        TestScreen screen;
        screen.setStore(&store);
        screen.click(4);
        QCOMPARE(runner.calls(), runs ? QStringList{QStringLiteral("runLink system muteToggle")} : QStringList{});
        QCOMPARE(screen.pulse(), QVariant(4));
        QCOMPARE(screen.lastPosition(), QVariant(4));
        QCOMPARE(screen.sentenceAt(4), QStringLiteral("링크가 연결돼 있어요"));
        screen.click(5); // no binding: nothing runs
        QCOMPARE(runner.calls().size(), runs ? 1 : 0);
    }

    // Two quick clicks: the second moves the light, and only its own time clears it, never earlier.
    void secondClickKeepsTheLightForItsWholeTime()
    {
        TestScreen screen;
        QSignalSpy changes(&screen, &TestScreen::pulseChanged);
        QElapsedTimer sinceSecond;
        screen.click(1);
        screen.click(2);
        sinceSecond.start();
        QCOMPARE(screen.pulse(), QVariant(2));
        QTRY_VERIFY_WITH_TIMEOUT(!screen.pulse().isValid(), testTimeout(5000));
        QVERIFY2(sinceSecond.elapsed() >= screen.duration(), qPrintable(QString::number(sinceSecond.elapsed())));
        QCOMPARE(changes.size(), 3); // 1, 2, cleared: the first click's time cleared nothing
    }

    void keySendingFollowsTheInjector()
    {
        FakeKeyInjector injector;
        injector.setMissing(KeySendingAvailability::missing(KeySendingCause::PermissionNeeded, true));
        KeySendingStatus status(injector);
        QVERIFY(!status.available());
        QVERIFY(status.canAsk());
        QCOMPARE(status.shortCause(), QStringLiteral("권한 필요"));
        QVERIFY(status.causeText().startsWith(QStringLiteral("데스크톱의 원격 입력 권한이 필요해요.")));

        QSignalSpy changed(&status, &KeySendingStatus::changed);
        status.request();
        QCOMPARE(injector.trustRequests(), 1);
        injector.setTrusted(true);
        Q_EMIT injector.availabilityChanged();
        QCOMPARE(changed.size(), 1);
        QVERIFY(status.available());
        QVERIFY(status.shortCause().isEmpty());
        QVERIFY(status.causeText().isEmpty());
        status.recheck(); // no change, no announcement
        QCOMPARE(changed.size(), 1);
        QCOMPARE(status.backend(), QStringLiteral("fake"));

        // Characters the layout could not type are named, and a change of them alone is announced.
        QVERIFY(status.unsendableText().isEmpty());
        injector.setUnsendable(QStringLiteral("ß€"));
        Q_EMIT injector.availabilityChanged();
        QCOMPARE(changed.size(), 2);
        QCOMPARE(status.unsendableText(), QStringLiteral("이 데스크톱의 자판으로는 보낼 수 없는 글자: ß€"));
    }
};

QTEST_GUILESS_MAIN(TestTestAndShortcutsScreens)
#include "tst_TestAndShortcutsScreens.moc"
