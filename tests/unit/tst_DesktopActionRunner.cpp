// The desktop action runner's logic over fakes of every platform service.

#include "FakeDesktop.h"
#include "FakeDisplayConfig.h"
#include "FakeKeyInjector.h"
#include "FakeShortcutsTool.h"
#include "FakeSystemControl.h"
#include "TestSettings.h"
#include "bindings/DesktopActionRunner.h"

#include <QSignalSpy>
#include <QTest>

namespace {

struct Fixture
{
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    FakeKeyInjector keys;
    FakeDesktop desktop;
    FakeSystemControl system;
    FakeDisplayConfig displays;
    FakeShortcutsTool shortcuts;
    DesktopActionRunner runner{keys, desktop, system, displays, shortcuts, *defaults};
};

QString repeated(QChar c, int n)
{
    return QString(n, c);
}

} // namespace

class TestDesktopActionRunner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keystrokeFlagsComeFromTheFourModifierBits_data()
    {
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("flags");
        QTest::newRow("area screenshot") << quint64(0x120000) << QStringLiteral("0x120000");
        QTest::newRow("caps lock dropped") << quint64(0x130000) << QStringLiteral("0x120000");
        QTest::newRow("all four") << quint64(0x1e0000) << QStringLiteral("0x1e0000");
        QTest::newRow("numeric pad, help and function dropped")
            << quint64(0x200000 | 0x400000 | 0x800000 | 0x40000) << QStringLiteral("0x40000");
        QTest::newRow("none") << quint64(0) << QStringLiteral("0x0");
    }
    void keystrokeFlagsComeFromTheFourModifierBits()
    {
        QFETCH(quint64, modifiers);
        QFETCH(QString, flags);
        Fixture f;
        f.runner.postKeystroke(21, modifiers);
        QCOMPARE(f.keys.events(), (QStringList{"down 21 " + flags, "up 21 " + flags}));
    }

    void textIsSentInChunksOfSixteenUnits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pressReturn");
        QTest::addColumn<QStringList>("events");
        const QString sixteen = repeated(u'가', 16);
        QTest::newRow("16 units, one chunk") << sixteen << false << QStringList{"text " + sixteen};
        QTest::newRow("17 units") << sixteen + "a" << false << QStringList{"text " + sixteen, "text a"};
        QTest::newRow("33 units") << sixteen + sixteen + "a" << false
                                  << QStringList{"text " + sixteen, "text " + sixteen, "text a"};
        QTest::newRow("emoji across the boundary keeps its pair whole")
            << repeated(u'a', 15) + QStringLiteral("😀b") << false
            << QStringList{"text " + repeated(u'a', 15), QStringLiteral("text 😀b")};
        QTest::newRow("emoji ending exactly at 16")
            << repeated(u'a', 14) + QStringLiteral("😀b") << false
            << QStringList{"text " + repeated(u'a', 14) + QStringLiteral("😀"), QStringLiteral("text b")};
        QTest::newRow("then Return") << QStringLiteral("안녕") << true
                                     << QStringList{QStringLiteral("text 안녕"), "down 36 0x0", "up 36 0x0"};
        QTest::newRow("empty without Return") << QString() << false << QStringList{};
        QTest::newRow("empty with Return") << QString() << true << QStringList{"down 36 0x0", "up 36 0x0"};
    }
    void textIsSentInChunksOfSixteenUnits()
    {
        QFETCH(QString, text);
        QFETCH(bool, pressReturn);
        QFETCH(QStringList, events);
        Fixture f;
        f.runner.runMacro(MacroAction::typeText(text, pressReturn));
        QCOMPARE(f.keys.events(), events);
        QCOMPARE(DesktopActionRunner::textChunks(text).join(QString()), text);
    }

    void withoutTrustNothingIsPostedAndTrustIsAskedOncePerAttempt()
    {
        Fixture f;
        f.keys.setTrusted(false);
        f.runner.postKeystroke(12, 0x140000);
        f.runner.runMacro(MacroAction::typeText(QStringLiteral("abc"), true));
        QCOMPARE(f.keys.events(), QStringList());
        QCOMPARE(f.keys.trustRequests(), 2);
        f.keys.setTrusted(true);
        f.runner.postKeystroke(12, 0);
        QCOMPARE(f.keys.events().size(), 2); // the dropped actions were not queued
    }

    void unavailableSendingBeepsOnlyWhereNothingCanBeAsked_data()
    {
        QTest::addColumn<int>("cause");
        QTest::addColumn<bool>("canAsk");
        QTest::addColumn<int>("beeps");
        // A Wayland desktop without any backend: nothing can be asked, so each dropped press beeps.
        QTest::newRow("Wayland without a backend") << int(KeySendingCause::WaylandUnsupported) << false << 2;
        QTest::newRow("portal permission asked for") << int(KeySendingCause::PermissionNeeded) << true << 0;
        QTest::newRow("no display") << int(KeySendingCause::NoDisplay) << false << 0;
    }
    void unavailableSendingBeepsOnlyWhereNothingCanBeAsked()
    {
        QFETCH(int, cause);
        QFETCH(bool, canAsk);
        QFETCH(int, beeps);
        Fixture f;
        f.keys.setMissing(KeySendingAvailability::missing(KeySendingCause(cause), canAsk));
        f.runner.runMacro(MacroAction::typeText(QStringLiteral("abc"), false));
        f.runner.postKeystroke(12, 0x100000);
        QCOMPARE(f.keys.events(), QStringList());
        QCOMPARE(f.desktop.beeps(), beeps);
        QCOMPARE(f.keys.trustRequests(), 2);
    }

    void urlTextRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("bare host with spaces around")
            << QStringLiteral("  example.com/path \n") << QStringList{"https://example.com/path"};
        QTest::newRow("http kept") << QStringLiteral("http://example.com") << QStringList{"http://example.com"};
        QTest::newRow("scheme without slashes still gets https")
            << QStringLiteral("mailto:me@example.com") << QStringList{"https://mailto:me@example.com"};
        QTest::newRow("only spaces and newlines") << QStringLiteral(" \n\t ") << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("other scheme kept")
            << QStringLiteral("ftp://files.example.com/a") << QStringList{"ftp://files.example.com/a"};
        QTest::newRow("Korean path") << QStringLiteral("example.com/검색")
                                     << QStringList{"https://example.com/%EA%B2%80%EC%83%89"};
    }
    void urlTextRule()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, opened);
        Fixture f;
        f.runner.runMacro(MacroAction::openURL(text));
        f.runner.runLink(LinkAction::openURL(text));
        QCOMPARE(f.desktop.openedUrls(), opened + opened);
        QCOMPARE(f.desktop.beeps(), 0);
    }

    void linksOpenApplicationsFilesAndShortcuts()
    {
        Fixture f;
        f.desktop.opensFiles = false; // failures stay silent
        f.runner.runLink(LinkAction::openApp(QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop")));
        f.runner.runMacro(MacroAction::openApp(QStringLiteral("/opt/app.desktop")));
        f.runner.runLink(LinkAction::openFile(QStringLiteral("/home/me/문서")));
        f.runner.runLink(LinkAction::runShortcut(QStringLiteral("backup")));
        QCOMPARE(f.desktop.calls(),
                 (QStringList{"openApplication /usr/share/applications/org.gnome.Calculator.desktop",
                              "openApplication /opt/app.desktop", QStringLiteral("openFile /home/me/문서")}));
        QCOMPARE(f.shortcuts.runs(), QStringList{"backup"});
    }

    void systemActionsCallTheirService_data()
    {
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<QStringList>("systemCalls");
        QTest::addColumn<QStringList>("shortcutRuns");
        QTest::newRow("focusOn") << SystemAction(SystemAction::focusOn) << QStringList{}
                                 << QStringList{QStringLiteral("Rizovo 방해금지 켜기")};
        QTest::newRow("focusOff") << SystemAction(SystemAction::focusOff) << QStringList{}
                                  << QStringList{QStringLiteral("Rizovo 방해금지 끄기")};
        QTest::newRow("displaySettings") << SystemAction(SystemAction::displaySettings)
                                         << QStringList{"openDisplaySettings"} << QStringList{};
        QTest::newRow("sleepDisplay") << SystemAction(SystemAction::sleepDisplay) << QStringList{"sleepDisplay"}
                                      << QStringList{};
        QTest::newRow("lockScreen") << SystemAction(SystemAction::lockScreen) << QStringList{"lockScreen"}
                                    << QStringList{};
        QTest::newRow("screenSaver") << SystemAction(SystemAction::screenSaver) << QStringList{"startScreenSaver"}
                                     << QStringList{};
        QTest::newRow("muteToggle") << SystemAction(SystemAction::muteToggle) << QStringList{"toggleMute"}
                                    << QStringList{};
        QTest::newRow("volumeUp") << SystemAction(SystemAction::volumeUp)
                                  << QStringList{"outputVolume", "setOutputVolume 57"} << QStringList{};
        QTest::newRow("volumeDown") << SystemAction(SystemAction::volumeDown)
                                    << QStringList{"outputVolume", "setOutputVolume 43"} << QStringList{};
        QTest::newRow("screenshot") << SystemAction(SystemAction::screenshot) << QStringList{"captureArea"}
                                    << QStringList{};
    }
    void systemActionsCallTheirService()
    {
        QFETCH(SystemAction, action);
        QFETCH(QStringList, systemCalls);
        QFETCH(QStringList, shortcutRuns);
        Fixture f;
        f.runner.runLink(LinkAction::system(action));
        QCOMPARE(f.system.calls(), systemCalls);
        QCOMPARE(f.shortcuts.runs(), shortcutRuns);
        QCOMPARE(f.keys.events(), QStringList()); // lock and screenshot post no keystrokes here
        QCOMPARE(f.desktop.beeps(), 0);
    }

    void volumeIsClampedToTheScale_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<int>("expected");
        QTest::newRow("97 up") << 97 << SystemAction(SystemAction::volumeUp) << 100;
        QTest::newRow("100 up") << 100 << SystemAction(SystemAction::volumeUp) << 100;
        QTest::newRow("3 down") << 3 << SystemAction(SystemAction::volumeDown) << 0;
        QTest::newRow("7 down") << 7 << SystemAction(SystemAction::volumeDown) << 0;
        QTest::newRow("93 up") << 93 << SystemAction(SystemAction::volumeUp) << 100;
    }
    void volumeIsClampedToTheScale()
    {
        QFETCH(int, volume);
        QFETCH(SystemAction, action);
        QFETCH(int, expected);
        Fixture f;
        f.system.volume = volume;
        f.runner.runSystem(action);
        QCOMPARE(f.system.volume, std::optional<int>(expected));
    }

    void beepsInExactlyTheListedCases_data()
    {
        QTest::addColumn<LinkAction>("link");
        QTest::addColumn<int>("beeps");
        // Every service fails here; only some failures are heard.
        QTest::newRow("focus shortcut fails") << LinkAction::system(SystemAction::focusOn) << 1;
        QTest::newRow("user shortcut fails") << LinkAction::runShortcut(QStringLiteral("missing")) << 1;
        QTest::newRow("mute fails") << LinkAction::system(SystemAction::muteToggle) << 1;
        QTest::newRow("volume unreadable") << LinkAction::system(SystemAction::volumeUp) << 1;
        QTest::newRow("mirroring with one display") << LinkAction::system(SystemAction::mirroringToggle) << 1;
        QTest::newRow("lock fails") << LinkAction::system(SystemAction::lockScreen) << 0;
        QTest::newRow("screen saver fails") << LinkAction::system(SystemAction::screenSaver) << 0;
        QTest::newRow("display sleep fails") << LinkAction::system(SystemAction::sleepDisplay) << 0;
        QTest::newRow("screenshot fails") << LinkAction::system(SystemAction::screenshot) << 0;
        QTest::newRow("display settings fail") << LinkAction::system(SystemAction::displaySettings) << 0;
        QTest::newRow("app fails") << LinkAction::openApp(QStringLiteral("/nowhere.desktop")) << 0;
        QTest::newRow("file fails") << LinkAction::openFile(QStringLiteral("/nowhere")) << 0;
        QTest::newRow("url not opened") << LinkAction::openURL(QStringLiteral("nohandler://x")) << 0;
        QTest::newRow("blank url") << LinkAction::openURL(QStringLiteral("  ")) << 0;
    }
    void beepsInExactlyTheListedCases()
    {
        QFETCH(LinkAction, link);
        QFETCH(int, beeps);
        Fixture f;
        f.system.failing = {"toggleMute",       "outputVolume", "setOutputVolume", "lockScreen",
                            "startScreenSaver", "sleepDisplay", "captureArea",     "openDisplaySettings"};
        f.shortcuts.statuses = {{QStringLiteral("Rizovo 방해금지 켜기"), 1}, {QStringLiteral("missing"), -1}};
        f.desktop.opensFiles = false;
        f.desktop.unhandledSchemes = {QStringLiteral("nohandler")};
        f.runner.runLink(link);
        QCOMPARE(f.desktop.beeps(), beeps);
    }

    void volumeThatCannotBeSetBeeps()
    {
        Fixture f;
        f.system.failing = {"setOutputVolume"};
        f.runner.runSystem(SystemAction::volumeDown);
        QCOMPARE(f.desktop.beeps(), 1);
    }

    void mirroringToggle_data()
    {
        QTest::addColumn<QList<DisplayId>>("displays");
        QTest::addColumn<QList<DisplayId>>("mirrored");
        QTest::addColumn<QStringList>("displayCalls");
        QTest::addColumn<QStringList>("desktopCalls");
        QTest::addColumn<QStringList>("systemCalls");
        QTest::newRow("one display") << QList<DisplayId>{1} << QList<DisplayId>{} << QStringList{}
                                     << QStringList{"beep"} << QStringList{"openDisplaySettings"};
        QTest::newRow("two unmirrored") << QList<DisplayId>{1, 2} << QList<DisplayId>{}
                                        << QStringList{"mirror 2 onto 1"} << QStringList{} << QStringList{};
        QTest::newRow("two mirrored") << QList<DisplayId>{1, 2} << QList<DisplayId>{1, 2}
                                      << QStringList{"mirror 2 onto 0"} << QStringList{} << QStringList{};
        QTest::newRow("main listed last") << QList<DisplayId>{3, 2, 1} << QList<DisplayId>{}
                                          << QStringList{"mirror 3,2 onto 1"} << QStringList{} << QStringList{};
    }
    void mirroringToggle()
    {
        QFETCH(QList<DisplayId>, displays);
        QFETCH(QList<DisplayId>, mirrored);
        QFETCH(QStringList, displayCalls);
        QFETCH(QStringList, desktopCalls);
        QFETCH(QStringList, systemCalls);
        Fixture f;
        f.displays.displays = displays;
        f.displays.mirrored = QSet<DisplayId>(mirrored.cbegin(), mirrored.cend());
        f.runner.runSystem(SystemAction::mirroringToggle);
        QCOMPARE(f.displays.calls(), displayCalls);
        QCOMPARE(f.desktop.calls(), desktopCalls);
        QCOMPARE(f.system.calls(), systemCalls);
    }

    void mirroringTogglesBackAndForth()
    {
        Fixture f;
        f.displays.displays = {1, 2};
        f.runner.runSystem(SystemAction::mirroringToggle);
        f.runner.runSystem(SystemAction::mirroringToggle);
        QCOMPARE(f.displays.calls(), (QStringList{"mirror 2 onto 1", "mirror 2 onto 0"}));
    }

    void deepLinkForms()
    {
        QCOMPARE(DesktopActionRunner::codeDeepLink(QStringLiteral("continue"), QStringLiteral("session=last&")),
                 QStringLiteral("claude://code/continue?session=last&source=desktop_action"));
        QCOMPARE(DesktopActionRunner::codeDeepLink(QStringLiteral("new"), QString()),
                 QStringLiteral("claude://code/new?source=desktop_action"));
        QCOMPARE(DesktopActionRunner::chatDeepLink(QStringLiteral("new")), QStringLiteral("claude://claude.ai/new"));
    }

    void routing_data()
    {
        QTest::addColumn<bool>("preferWeb");
        QTest::addColumn<bool>("installed");
        QTest::addColumn<bool>("deepLinksOpen");
        QTest::addColumn<QStringList>("chatOpened");
        QTest::addColumn<QStringList>("codeOpened");
        const QString chatLink = QStringLiteral("claude://claude.ai/chat");
        const QString codeLink = QStringLiteral("claude://code/continue?session=last&source=desktop_action");
        const QString recents = QStringLiteral("https://claude.ai/recents");
        const QString code = QStringLiteral("https://claude.ai/code");
        QTest::newRow("app installed") << false << true << true << QStringList{chatLink} << QStringList{codeLink};
        QTest::newRow("app installed, web preferred")
            << true << true << true << QStringList{recents} << QStringList{code};
        QTest::newRow("no app") << false << false << true << QStringList{recents} << QStringList{code};
        QTest::newRow("deep link refused falls back")
            << false << true << false << QStringList{chatLink, recents} << QStringList{codeLink, code};
    }
    void routing()
    {
        QFETCH(bool, preferWeb);
        QFETCH(bool, installed);
        QFETCH(bool, deepLinksOpen);
        QFETCH(QStringList, chatOpened);
        QFETCH(QStringList, codeOpened);
        Fixture f;
        f.defaults->setBool(QStringLiteral("preferWebChat"), preferWeb);
        if (installed)
            f.desktop.installed.insert(QStringLiteral("claude-desktop"),
                                       QStringLiteral("/usr/share/applications/claude-desktop.desktop"));
        f.desktop.running.insert(QStringLiteral("claude-desktop"), {42, QStringLiteral("/usr/bin/claude-desktop")});
        if (!deepLinksOpen)
            f.desktop.unhandledSchemes = {QStringLiteral("claude")};
        f.runner.openDesktopOrWeb(QStringLiteral("chat"), QStringLiteral("recents"));
        QCOMPARE(f.desktop.openedUrls(), chatOpened);
        f.desktop.clearCalls();
        f.runner.openCodeSession(QStringLiteral("continue"), QStringLiteral("session=last&"));
        QCOMPARE(f.desktop.openedUrls(), codeOpened);
        QCOMPARE(f.desktop.beeps(), 0);
    }

    void preferWebChatIsReadAtEveryUse()
    {
        Fixture f;
        f.desktop.installed.insert(QStringLiteral("com.anthropic.Claude"), QStringLiteral("/app.desktop"));
        f.runner.openCodeSession(QStringLiteral("new"), QString());
        f.defaults->setBool(QStringLiteral("preferWebChat"), true);
        f.runner.openCodeSession(QStringLiteral("new"), QString());
        QCOMPARE(f.desktop.openedUrls(),
                 (QStringList{"claude://code/new?source=desktop_action", "https://claude.ai/code"}));
        QCOMPARE(f.runner.desktopAppURL(), std::optional<QString>(QStringLiteral("/app.desktop")));
        QCOMPARE(f.runner.runningDesktopApp(), std::nullopt);
    }

    void shortcutListKeepsOrderAndDropsBlanks()
    {
        Fixture f;
        f.shortcuts.names = {QStringLiteral("zeta"), QString(), QStringLiteral("Rizovo 방해금지 켜기"),
                             QStringLiteral("alpha")};
        QCOMPARE(f.runner.listShortcuts(), (QStringList{QStringLiteral("zeta"), QStringLiteral("Rizovo 방해금지 켜기"),
                                                        QStringLiteral("alpha")}));
    }

    void busyUntilBackgroundWorkAndKeysFinish()
    {
        Fixture f;
        QSignalSpy idle(&f.runner, &ActionRunner::idle);
        f.shortcuts.holdRuns = true;
        f.shortcuts.statuses = {{QStringLiteral("slow"), 3}};
        f.runner.runNamedShortcut(QStringLiteral("slow"));
        QVERIFY(f.runner.isBusy());
        QCOMPARE(f.desktop.beeps(), 0); // the beep waits for the status
        f.shortcuts.finishRuns();
        QCOMPARE(f.desktop.beeps(), 1);
        QVERIFY(!f.runner.isBusy());
        QCOMPARE(idle.count(), 1);

        f.keys.setBusy(true);
        QVERIFY(f.runner.isBusy());
        f.keys.finishWork();
        QVERIFY(!f.runner.isBusy());
        QCOMPARE(idle.count(), 2);
    }

    // A second press while the script still runs beeps instead of starting it again; another script, and the
    // same one once it has ended, still start. The Focus actions run their scripts under the same rule.
    void aRunningScriptIsNotStartedTwice()
    {
        Fixture f;
        f.shortcuts.holdRuns = true;
        f.runner.runNamedShortcut(QStringLiteral("backup"));
        f.runner.runNamedShortcut(QStringLiteral("backup"));
        QCOMPARE(f.shortcuts.runs(), QStringList{QStringLiteral("backup")});
        QCOMPARE(f.desktop.beeps(), 1);
        f.runner.runNamedShortcut(QStringLiteral("other"));
        f.runner.runLink(LinkAction::system(SystemAction::focusOn));
        f.runner.runLink(LinkAction::system(SystemAction::focusOn));
        QCOMPARE(f.shortcuts.runs(), (QStringList{QStringLiteral("backup"), QStringLiteral("other"),
                                                  QStringLiteral("Rizovo 방해금지 켜기")}));
        QCOMPARE(f.desktop.beeps(), 2);

        f.shortcuts.finishRuns();
        QVERIFY(!f.runner.isBusy());
        QCOMPARE(f.desktop.beeps(), 2); // every run ended with status 0
        f.runner.runNamedShortcut(QStringLiteral("backup"));
        QCOMPARE(f.shortcuts.runs().count(QStringLiteral("backup")), 2);
        f.shortcuts.finishRuns();
        QVERIFY(!f.runner.isBusy());
    }

    void deckActionsDoNothingYet()
    {
        Fixture f;
        f.runner.runRura(RuraAction::newChat);
        QVERIFY(f.desktop.calls().isEmpty());
        QVERIFY(f.keys.events().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDesktopActionRunner)
#include "tst_DesktopActionRunner.moc"
