/*
 * Checks the fixed catalogues of system actions, deck actions and app tabs: their stored raw names
 * and order, how they are grouped, the texts and symbols the screens show, and how KeyAction
 * values compare. All three catalogue types offer allCases(), rawValue(), fromRawValue() and text
 * accessors, so the same checks run over each of them, partly through generic lambdas. The
 * expected lists are written out in full. Any reordering, renaming or added case therefore fails a
 * comparison here before settings stored under the old names could be read back as a different
 * case.
 */
#include "bindings/KeyAction.h"
#include "core/SymbolCatalog.h"
#include "screens/AppTab.h"

#include <QTest>

class TestActionCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Raw values are the stored form: every case must map to its name and back, in declaration order.
    void rawValuesRoundTripInOrder()
    {
        // Collects the raw values in iteration order, so the comparison below checks the order of
        // allCases() as well as the names.
        QStringList systemRaw;
        for (SystemAction a : SystemAction::allCases()) {
            systemRaw << a.rawValue();
            // For every case, fromRawValue must give back exactly the case that produced the
            // string, wrapped in an optional.
            QCOMPARE(SystemAction::fromRawValue(a.rawValue()), std::optional<SystemAction>(a));
        }
        // Eleven names; adding, removing or moving a case has to change this list as well.
        QCOMPARE(systemRaw,
                 QStringList({"focusOn", "focusOff", "mirroringToggle", "displaySettings", "sleepDisplay", "lockScreen",
                              "screenSaver", "muteToggle", "volumeUp", "volumeDown", "screenshot"}));
        QStringList ruraRaw;
        for (RuraAction a : RuraAction::allCases()) {
            ruraRaw << a.rawValue();
            QCOMPARE(RuraAction::fromRawValue(a.rawValue()), std::optional<RuraAction>(a));
        }
        // Twenty-two deck cases; the code category checked later repeats five of them in this same
        // relative order.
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
        // Eight tab names, in the order allCases() yields them.
        QCOMPARE(tabRaw, QStringList({"test", "shortcuts", "links", "ai", "keycap", "devices", "menuBar", "settings"}));
        // Raw values are case-sensitive and exact.
        QVERIFY(!SystemAction::fromRawValue(u"MuteToggle"));
        // A trailing space is not trimmed before the lookup.
        QVERIFY(!RuraAction::fromRawValue(u"newChat "));
        QVERIFY(!AppTab::fromRawValue(u""));
    }

    void groupsAndCategoriesKeepCaseOrder()
    {
        // Generic lambda that takes any list whose entries have rawValue(), so it serves both
        // SystemAction and RuraAction lists.
        const auto names = [](const auto& list) {
            QStringList out;
            for (const auto& a : list)
                out << a.rawValue();
            return out;
        };
        // Each group returns its cases in declaration order; together the four groups are the
        // eleven names above, split into runs of 2, 5, 3 and 1.
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::focus)), QStringList({"focusOn", "focusOff"}));
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::display)),
                 QStringList({"mirroringToggle", "displaySettings", "sleepDisplay", "lockScreen", "screenSaver"}));
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::sound)),
                 QStringList({"muteToggle", "volumeUp", "volumeDown"}));
        QCOMPARE(names(SystemAction::actions(SystemAction::Group::capture)), QStringList({"screenshot"}));

        QStringList headings;
        int total = 0;
        // Each row joins the category's raw name and its display heading with a colon, and rows
        // follow allCategories() order.
        for (auto c : RuraAction::allCategories()) {
            headings << RuraAction::rawValue(c) + ":" + RuraAction::heading(c);
            total += RuraAction::actions(c).size();
        }
        QCOMPARE(headings, QStringList({"usage:한도 · 상태", "chat:클로드 채팅", "code:Claude Code",
                                        "clipboard:클립보드 프롬프트", "shortcuts:바로가기"}));
        // The five category lists together hold caseCount entries, so a case can be left out of
        // every category only if another case is listed twice.
        QCOMPARE(total, RuraAction::caseCount);
        // Within a category the cases keep their relative order from allCases().
        QCOMPARE(names(RuraAction::actions(RuraAction::Category::code)),
                 QStringList({"openClaudeCode", "continueClaudeCode", "claudeCodeInFolder", "claudeCodeWeb",
                              "openClaudeConfigFolder"}));
    }

    // Texts that are built (hosts) or adapted to Linux, and a few plain entries of each catalogue, exactly as
    // the screens show them.
    void catalogueTexts_data()
    {
        // Both columns are computed here, so catalogueTexts() only compares them and a failure is
        // reported under the entry's row tag.
        QTest::addColumn<QString>("actual");
        QTest::addColumn<QString>("expected");
        // The detail texts that carry a host name are built strings; each row pins the finished
        // text with the host in place.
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
        // Joins title, detail and symbol with '|' so that one row checks all three texts of an
        // entry.
        const auto all = [](const auto& entry) {
            return entry.title() + QLatin1Char('|') + entry.detail() + QLatin1Char('|') + entry.symbol();
        };
        QTest::newRow("usagePanel") << all(RuraAction(RuraAction::usagePanel))
                                    << "클로드 한도 보기|사용량 패널 표시 — 한 번 더 누르면 닫힘|gauge.with.needle";
        QTest::newRow("translateClipboard") << all(RuraAction(RuraAction::translateClipboard))
                                            << "클립보드 번역|복사해 둔 내용을 한↔영 번역 요청|character.bubble";
        QTest::newRow("openClaudeConfigFolder")
            << all(RuraAction(RuraAction::openClaudeConfigFolder))
            << "~/.claude 폴더 열기|Claude Code 설정 폴더를 파일 관리자로 열기|gearshape.2";
        // The Focus actions run scripts of the scripts folder; the details say so.
        QTest::newRow("focusOn") << all(SystemAction(SystemAction::focusOn))
                                 << "방해금지 켜기|스크립트 폴더의 ‘Rizovo 방해금지 켜기’ 실행|moon";
        QTest::newRow("focusOff") << all(SystemAction(SystemAction::focusOff))
                                  << "방해금지 끄기|스크립트 폴더의 ‘Rizovo 방해금지 끄기’ 실행|bell";
        QTest::newRow("volumeDown") << all(SystemAction(SystemAction::volumeDown))
                                    << "볼륨 내리기|볼륨을 한 칸 내려요|speaker.wave.1";
        // AppTab has no detail(), so tab rows join only the title and the symbol.
        QTest::newRow("test tab") << AppTab(AppTab::test).title() + "|" + AppTab(AppTab::test).symbol()
                                  << "적용 테스트|hand.tap";
        QTest::newRow("menuBar tab") << AppTab(AppTab::menuBar).title() + "|" + AppTab(AppTab::menuBar).symbol()
                                     << "트레이|menubar.rectangle";
    }

    void catalogueTexts()
    {
        QFETCH(QString, actual);
        QFETCH(QString, expected);
        QCOMPARE(actual, expected);
    }

    // Within a catalogue no two entries look alike, every detail has its host filled in, and every symbol has
    // an icon to draw.
    void everyEntryIsDistinctAndDrawable()
    {
        // Generic over the three catalogues; QVERIFY2 prints the raw value or the detail of the
        // entry that fails.
        const auto check = [](const auto& cases) {
            QStringList titles, details;
            for (const auto& entry : cases) {
                titles << entry.title();
                // SymbolCatalog::find must give a result for each entry's symbol name; the raw
                // value names the entry on failure.
                QVERIFY2(SymbolCatalog::find(entry.symbol()), qPrintable(entry.rawValue()));
                // Compile-time test: only types with detail() enter this branch, so for AppTab the
                // details list stays empty and its uniqueness check compares 0 with 0.
                if constexpr (requires { entry.detail(); }) {
                    details << entry.detail();
                    // A '%' left in a detail would be an unfilled argument placeholder such as %1,
                    // so none may remain.
                    QVERIFY2(!entry.detail().contains(QLatin1Char('%')), qPrintable(entry.detail()));
                }
            }
            // A QSet drops duplicates, so equal sizes mean no two titles match; titles a, b, a
            // would give a set of 2 against a list of 3 and fail.
            QCOMPARE(QSet<QString>(titles.cbegin(), titles.cend()).size(), titles.size());
            QCOMPARE(QSet<QString>(details.cbegin(), details.cend()).size(), details.size());
        };
        check(SystemAction::allCases());
        check(RuraAction::allCases());
        check(AppTab::allCases());
    }

    // Equality is by case and value: values of other cases never compare equal, even with the same text.
    void equalityByValue()
    {
        // Two actions from the same factory with the same path compare equal.
        QCOMPARE(KeyAction(LinkAction::openApp("/a")), KeyAction(LinkAction::openApp("/a")));
        // The same path through openApp and through openFile: the kind of link takes part in
        // equality.
        QVERIFY(!(KeyAction(LinkAction::openApp("/a")) == KeyAction(LinkAction::openFile("/a"))));
        // The same URL text as a LinkAction and as a MacroAction: the wrapped types differ, so the
        // KeyActions differ.
        QVERIFY(!(KeyAction(LinkAction::openURL("x")) == KeyAction(MacroAction::openURL("x"))));
        // The pressReturn flag takes part in equality along with the text.
        QVERIFY(!(KeyAction(MacroAction::typeText("x", true)) == KeyAction(MacroAction::typeText("x", false))));
        // Only the third field differs here, and that alone makes the two keys unequal.
        QVERIFY(!(KeyAction(ShortcutKey{1, 2, "a"}) == KeyAction(ShortcutKey{1, 2, "b"})));
        QCOMPARE(KeyAction(LinkAction::system(SystemAction::muteToggle)),
                 KeyAction(LinkAction::system(SystemAction::muteToggle)));
        QVERIFY(!(KeyAction(LinkAction::system(SystemAction::muteToggle)) ==
                  KeyAction(LinkAction::system(SystemAction::volumeUp))));
        // Deck actions compare by their case.
        QVERIFY(!(KeyAction(RuraAction(RuraAction::newChat)) == KeyAction(RuraAction(RuraAction::recents))));
    }
};

// QTEST_GUILESS_MAIN runs the slots without a GUI application, so the test needs no display.
QTEST_GUILESS_MAIN(TestActionCatalog)
#include "tst_ActionCatalog.moc"
