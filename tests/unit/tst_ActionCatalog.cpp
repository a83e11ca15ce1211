/*
 * Tests the catalogues of system actions, AI actions and app tabs, and how KeyAction compares
 * values. Raw values must parse back to their own case and keep a fixed order, and groups and
 * categories must keep that order too. Texts that are built from hosts or adapted, and the
 * presence of a title, detail and symbol for every case, are each checked. Equality must separate
 * the kind of action, the variant inside it and every stored field.
 */
#include "bindings/KeyAction.h"
#include "screens/AppTab.h"

#include <QTest>

class TestActionCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Raw values are the stored form: every case must map to its name and back, in declaration order.
    void rawValuesRoundTripInOrder()
    {
        // Each case's raw value must parse back to the same case, and the collected list fixes
        // both the names and their order; adding, renaming or moving a case changes this list.
        QStringList systemRaw;
        for (SystemAction a : SystemAction::allCases()) {
            systemRaw << a.rawValue();
            QCOMPARE(SystemAction::fromRawValue(a.rawValue()), std::optional<SystemAction>(a));
        }
        QCOMPARE(systemRaw,
                 QStringList({"focusOn", "focusOff", "mirroringToggle", "displaySettings", "sleepDisplay", "lockScreen",
                              "screenSaver", "muteToggle", "volumeUp", "volumeDown", "screenshot"}));
        QStringList ruraRaw;
        for (RuraAction a : RuraAction::allCases()) {
            ruraRaw << a.rawValue();
            QCOMPARE(RuraAction::fromRawValue(a.rawValue()), std::optional<RuraAction>(a));
        }
        // The expected list pins all 22 AI action cases by name, so its length must match the
        // cases that allCases returns.
        QCOMPARE(ruraRaw, QStringList({"usagePanel",
                                       "usageWeb",
                                       "statusPage",
                                       "newChat",
                                       "restartClaudeApp",
                                       "openClaudeWeb",
                                       "recents",
                                       "projects",
                                       "artifacts",
                                       "design",
                                       "openClaudeCode",
                                       "continueClaudeCode",
                                       "claudeCodeInFolder",
                                       "claudeCodeWeb",
                                       "openClaudeConfigFolder",
                                       "askClipboard",
                                       "summarizeClipboard",
                                       "translateClipboard",
                                       "explainCodeClipboard",
                                       "proofreadClipboard",
                                       "openConsole",
                                       "openDocs"}));
        QStringList tabRaw;
        for (AppTab t : AppTab::allCases()) {
            tabRaw << t.rawValue();
            QCOMPARE(AppTab::fromRawValue(t.rawValue()), std::optional<AppTab>(t));
        }
        // Eight tabs, in the order allCases gives them.
        QCOMPARE(tabRaw, QStringList({"test", "shortcuts", "links", "ai", "keycap", "devices", "menuBar", "settings"}));
        // Raw values are case-sensitive and exact.
        QVERIFY(!SystemAction::fromRawValue(u"MuteToggle"));
        QVERIFY(!RuraAction::fromRawValue(u"newChat "));
        QVERIFY(!AppTab::fromRawValue(u""));
    }

    void groupsAndCategoriesKeepCaseOrder()
    {
        // Generic over any list whose items have rawValue(), so system actions and AI actions
        // share it.
        const auto names = [](const auto& list) {
            QStringList out;
            for (const auto& a : list)
                out << a.rawValue();
            return out;
        };
        // Together the four groups list all eleven system actions once each, in allCases order.
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::focus)), QStringList({"focusOn", "focusOff"}));
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::display)),
                 QStringList({"mirroringToggle", "displaySettings", "sleepDisplay", "lockScreen", "screenSaver"}));
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::sound)),
                 QStringList({"muteToggle", "volumeUp", "volumeDown"}));
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::capture)), QStringList({"screenshot"}));

        QStringList headings;
        int total = 0;
        // Each heading joins the category's raw value and its heading text, and the per-category
        // action counts are summed to compare with caseCount.
        for (auto c : RuraAction::allCategories()) {
            headings << RuraAction::rawValue(c) + ":" + RuraAction::heading(c);
            total += RuraAction::actions(c).size();
        }
        QCOMPARE(headings, QStringList({"usage:한도 · 상태", "chat:클로드 채팅", "code:Claude Code",
                                        "clipboard:클립보드 프롬프트", "shortcuts:바로가기"}));
        // The category lists must add up to the number of cases, so a new case left out of every
        // category makes the totals disagree.
        QCOMPARE(total, RuraAction::caseCount);
        QCOMPARE(names(RuraAction::actions(RuraAction::Category::code)),
                 QStringList({"openClaudeCode", "continueClaudeCode", "claudeCodeInFolder", "claudeCodeWeb",
                              "openClaudeConfigFolder"}));
    }

    // Texts that are built (hosts) or adapted to Linux; the plain table texts are data, not logic.
    void builtAndAdaptedTexts_data()
    {
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        QTest::newRow("usageWeb") << RuraAction(RuraAction::usageWeb).detail() << "claude.ai 설정의 사용량 페이지 열기";
        QTest::newRow("statusPage") << RuraAction(RuraAction::statusPage).detail()
                                    << "장애·점검 여부 확인 (status.claude.com)";
        QTest::newRow("openClaudeWeb") << RuraAction(RuraAction::openClaudeWeb).detail()
                                       << "브라우저에서 claude.ai 열기";
        QTest::newRow("design") << RuraAction(RuraAction::design).detail()
                                << "claude.ai/design 열기 (데스크톱 앱은 외부에서 여는 방법이 없어 브라우저로 열려요)";
        QTest::newRow("claudeCodeWeb") << RuraAction(RuraAction::claudeCodeWeb).detail() << "claude.ai/code 열기";
        QTest::newRow("openConsole") << RuraAction(RuraAction::openConsole).detail() << "platform.claude.com 열기";
        QTest::newRow("openDocs") << RuraAction(RuraAction::openDocs).detail() << "docs.claude.com 열기";
        QTest::newRow("lockScreen") << SystemAction(SystemAction::lockScreen).detail() << "화면을 바로 잠가요";
        QTest::newRow("screenshot") << SystemAction(SystemAction::screenshot).detail() << "영역을 골라 화면을 캡처해요";
        QTest::newRow("displaySettings") << SystemAction(SystemAction::displaySettings).detail()
                                         << "시스템 설정의 디스플레이 화면 열기";
        QTest::newRow("lockScreen title") << SystemAction(SystemAction::lockScreen).title() << "화면 잠금";
        // Title and symbol are joined with "|" so one row checks both.
        QTest::newRow("menuBar tab") << AppTab(AppTab::menuBar).title() + "|" + AppTab(AppTab::menuBar).symbol()
                                     << "메뉴 막대|menubar.rectangle";
    }

    void builtAndAdaptedTexts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    void everyCaseHasCatalogueTexts()
    {
        // Naming the failing case by its raw value shows which entry lacks a text; tabs are
        // checked for title and symbol only.
        for (SystemAction a : SystemAction::allCases())
            QVERIFY2(!a.title().isEmpty() && !a.detail().isEmpty() && !a.symbol().isEmpty(), qPrintable(a.rawValue()));
        for (RuraAction a : RuraAction::allCases())
            QVERIFY2(!a.title().isEmpty() && !a.detail().isEmpty() && !a.symbol().isEmpty(), qPrintable(a.rawValue()));
        for (AppTab t : AppTab::allCases())
            QVERIFY2(!t.title().isEmpty() && !t.symbol().isEmpty(), qPrintable(t.rawValue()));
    }

    // Equality is by case and value: values of other cases never compare equal, even with the same text.
    void equalityByValue()
    {
        QCOMPARE(KeyAction(LinkAction::openApp("/a")), KeyAction(LinkAction::openApp("/a")));
        // The same path under openApp and openFile differ, so the variant inside a kind counts.
        QVERIFY(!(KeyAction(LinkAction::openApp("/a")) == KeyAction(LinkAction::openFile("/a"))));
        // The same text under LinkAction and MacroAction differs, so the kind of action counts
        // too.
        QVERIFY(!(KeyAction(LinkAction::openURL("x")) == KeyAction(MacroAction::openURL("x"))));
        // Only the boolean flag differs here, and that alone makes the values unequal.
        QVERIFY(!(KeyAction(MacroAction::typeText("x", true)) == KeyAction(MacroAction::typeText("x", false))));
        // The first two fields match and only the text differs, so the shortcut's text takes part
        // in equality as well.
        QVERIFY(!(KeyAction(ShortcutKey{1, 2, "a"}) == KeyAction(ShortcutKey{1, 2, "b"})));
        QCOMPARE(KeyAction(LinkAction::system(SystemAction::muteToggle)),
                 KeyAction(LinkAction::system(SystemAction::muteToggle)));
        QVERIFY(!(KeyAction(LinkAction::system(SystemAction::muteToggle)) ==
                  KeyAction(LinkAction::system(SystemAction::volumeUp))));
        QVERIFY(!(KeyAction(RuraAction(RuraAction::newChat)) == KeyAction(RuraAction(RuraAction::recents))));
    }
};

// Only a core application object is created, as no test here opens a window.
QTEST_GUILESS_MAIN(TestActionCatalog)
#include "tst_ActionCatalog.moc"
