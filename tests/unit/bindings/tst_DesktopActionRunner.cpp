// The desktop action runner's logic over fakes of every platform service.

#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakeDisplayConfig.h"
#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "FakeScheduler.h"
#include "FakeScriptsFolder.h"
#include "FakeSystemControl.h"
#include "TestSettings.h"
#include "bindings/DesktopActionRunner.h"
#include "bindings/UsagePanelToggle.h"
#include "core/TextUtils.h"

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Bundles every fake platform service, a settings store and a runner built over them. Members are
// built in declaration order, so the store, the defaults opened from it and each fake exist before
// the runner that receives references to them.
struct Fixture
{
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    FakeKeyInjector keys;
    FakeDesktop desktop;
    FakeSystemControl system;
    FakeDisplayConfig displays;
    FakeScriptsFolder scripts;
    FakeClipboard clipboard;
    FakeFileChooser chooser;
    FakeScheduler timers;
    // Declared last; moving it above any member it uses would hand it references to objects not
    // yet built.
    DesktopActionRunner runner{keys, desktop, system, displays, scripts, clipboard, chooser, *defaults};

    // Installs the fake scheduler on the deck, so delayed work such as the restart's 1.5 s wait
    // runs only when a test advances the timers.
    Fixture() { runner.deck().setScheduler(timers.scheduler()); }

    // Registers the desktop app's entry as installed; routing then uses deep links unless the web
    // is preferred.
    void installApp() { desktop.installed.insert(QStringLiteral("claude-desktop"), appPath()); }
    void startApp()
    {
        // Marks the app as running with process id 42, which is why tests expect "activate 42" or
        // "terminate 42".
        desktop.running.insert(QStringLiteral("claude-desktop"),
                               {42, QStringLiteral("/opt/claude"), QStringLiteral("/opt/claude")});
    }
    // Static, so _data functions can build expected call strings without a fixture.
    static QString appPath() { return QStringLiteral("/usr/share/applications/claude-desktop.desktop"); }
};

struct CountingPanel : UsagePanelToggle
{
    // Counts calls only; the usage-panel test checks this count.
    int toggles = 0;
    void toggleUsagePanel() override { ++toggles; }
};

// The deck's three ways: no desktop app, the app installed (its deep links open), the app installed with the
// web preferred.
enum class Setup { noApp, app, appWebPreferred };

// An independent encoder for the expected addresses: Qt's own, which keeps exactly the unreserved characters.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString repeated(QChar c, int n)
{
    // Fills n copies of one UTF-16 unit, so it serves only single-unit characters.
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
        // Only the four bits 0x20000, 0x40000, 0x80000 and 0x100000 pass (mask 0x1e0000): 0x130000
        // masked gives 0x120000.
        QTest::newRow("area screenshot") << quint64(0x120000) << QStringLiteral("0x120000");
        QTest::newRow("caps lock dropped") << quint64(0x130000) << QStringLiteral("0x120000");
        QTest::newRow("all four") << quint64(0x1e0000) << QStringLiteral("0x1e0000");
        // 0x200000, 0x400000 and 0x800000 lie outside the mask, so only 0x40000 remains.
        QTest::newRow("numeric pad, help and function dropped")
            << quint64(0x200000 | 0x400000 | 0x800000 | 0x40000) << QStringLiteral("0x40000");
        QTest::newRow("none") << quint64(0) << QStringLiteral("0x0");
    }
    void keystrokeFlagsComeFromTheFourModifierBits()
    {
        QFETCH(quint64, modifiers);
        QFETCH(QString, flags);
        Fixture f;
        // The fake records a press and a release of key 21, both with the same flags.
        f.runner.postKeystroke(21, modifiers);
        QCOMPARE(f.keys.events(), (QStringList{"down 21 " + flags, "up 21 " + flags}));
    }

    void textIsSentInChunksOfSixteenUnits_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("pressReturn");
        QTest::addColumn<QStringList>("events");
        // Sixteen syllables of one UTF-16 unit each fill exactly one chunk.
        const QString sixteen = repeated(u'가', 16);
        QTest::newRow("16 units, one chunk") << sixteen << false << QStringList{"text " + sixteen};
        // One unit past 16 starts a second chunk that holds only "a".
        QTest::newRow("17 units") << sixteen + "a" << false << QStringList{"text " + sixteen, "text a"};
        QTest::newRow("33 units") << sixteen + sixteen + "a" << false
                                  << QStringList{"text " + sixteen, "text " + sixteen, "text a"};
        // Fifteen units plus a two-unit emoji would end at unit 17, so the first chunk stops at 15
        // and the whole pair moves to the next chunk.
        QTest::newRow("emoji across the boundary keeps its pair whole")
            << repeated(u'a', 15) + QStringLiteral("😀b") << false
            << QStringList{"text " + repeated(u'a', 15), QStringLiteral("text 😀b")};
        // Fourteen units plus the pair make exactly 16, so the chunk is full and "b" starts the
        // next one.
        QTest::newRow("emoji ending exactly at 16")
            << repeated(u'a', 14) + QStringLiteral("😀b") << false
            << QStringList{"text " + repeated(u'a', 14) + QStringLiteral("😀"), QStringLiteral("text b")};
        // Return is sent after the text, as key 36 with no flags.
        QTest::newRow("then Return") << QStringLiteral("안녕") << true
                                     << QStringList{QStringLiteral("text 안녕"), "down 36 0x0", "up 36 0x0"};
        // Empty text posts nothing at all; with Return only the key press remains.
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
        // Joining the chunks gives the text back, so no unit is lost or doubled at a boundary.
        QCOMPARE(DesktopActionRunner::textChunks(text).join(QString()), text);
    }

    void withoutTrustNothingIsPostedAndTrustIsAskedOncePerAttempt()
    {
        Fixture f;
        f.keys.setTrusted(false);
        f.runner.postKeystroke(12, 0x140000);
        f.runner.runMacro(MacroAction::typeText(QStringLiteral("abc"), true));
        QCOMPARE(f.keys.events(), QStringList());
        // One keystroke and one macro, each asking for trust once: two requests.
        QCOMPARE(f.keys.trustRequests(), 2);
        f.keys.setTrusted(true);
        f.runner.postKeystroke(12, 0);
        // Only the down and up of this last keystroke appear, so the refused attempts were not
        // kept for later.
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
        // Each row makes key sending unavailable, with a cause and whether permission can be
        // requested.
        f.keys.setMissing(KeySendingAvailability::missing(KeySendingCause(cause), canAsk));
        f.runner.runMacro(MacroAction::typeText(QStringLiteral("abc"), false));
        f.runner.postKeystroke(12, 0x100000);
        QCOMPARE(f.keys.events(), QStringList());
        // Two beeps in the Wayland row, one for each dropped action; none for the other two
        // causes.
        QCOMPARE(f.desktop.beeps(), beeps);
        // Both actions still ask for trust, whatever the cause.
        QCOMPARE(f.keys.trustRequests(), 2);
    }

    void urlTextRule_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("bare host with spaces around")
            << QStringLiteral("  example.com/path \n") << QStringList{"https://example.com/path"};
        QTest::newRow("http kept") << QStringLiteral("http://example.com") << QStringList{"http://example.com"};
        // The scheme test looks for "://", so a scheme without slashes is treated like a bare
        // host.
        QTest::newRow("scheme without slashes still gets https")
            << QStringLiteral("mailto:me@example.com") << QStringList{"https://mailto:me@example.com"};
        // Text that trims to nothing opens nothing, and the check below shows it does not beep.
        QTest::newRow("only spaces and newlines") << QStringLiteral(" \n\t ") << QStringList{};
        QTest::newRow("empty") << QString() << QStringList{};
        QTest::newRow("other scheme kept")
            << QStringLiteral("ftp://files.example.com/a") << QStringList{"ftp://files.example.com/a"};
        // Non-ASCII path characters are percent-encoded as UTF-8.
        QTest::newRow("Korean path") << QStringLiteral("example.com/검색")
                                     << QStringList{"https://example.com/%EA%B2%80%EC%83%89"};
    }
    void urlTextRule()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, opened);
        Fixture f;
        // Macro and link follow the same rule, so each expected address appears twice, macro
        // first.
        f.runner.runMacro(MacroAction::openURL(text));
        f.runner.runLink(LinkAction::openURL(text));
        QCOMPARE(f.desktop.openedUrls(), opened + opened);
        QCOMPARE(f.desktop.beeps(), 0);
    }

    void linksOpenApplicationsFilesAndScripts()
    {
        Fixture f;
        // The fake fails these opens, yet the calls are still made and recorded in order.
        f.desktop.opensFiles = false; // failures stay silent
        f.runner.runLink(LinkAction::openApp(QStringLiteral("/usr/share/applications/org.gnome.Calculator.desktop")));
        f.runner.runMacro(MacroAction::openApp(QStringLiteral("/opt/app.desktop")));
        f.runner.runLink(LinkAction::openFile(QStringLiteral("/home/me/문서")));
        // Scripts go to the scripts-folder service rather than the desktop, so they show up only
        // in scripts.runs().
        f.runner.runLink(LinkAction::runScript(QStringLiteral("backup")));
        QCOMPARE(f.desktop.calls(),
                 (QStringList{"openApplication /usr/share/applications/org.gnome.Calculator.desktop",
                              "openApplication /opt/app.desktop", QStringLiteral("openFile /home/me/문서")}));
        QCOMPARE(f.scripts.runs(), QStringList{"backup"});
    }

    void systemActionsCallTheirService_data()
    {
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<QStringList>("systemCalls");
        QTest::addColumn<QStringList>("scriptRuns");
        // The focus actions run a named script from the scripts folder and make no system call.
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
        // Volume changes read the current level first, then set the new one: two calls each.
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
        QFETCH(QStringList, scriptRuns);
        Fixture f;
        f.runner.runLink(LinkAction::system(action));
        QCOMPARE(f.system.calls(), systemCalls);
        QCOMPARE(f.scripts.runs(), scriptRuns);
        QCOMPARE(f.keys.events(), QStringList()); // lock and screenshot post no keystrokes here
        QCOMPARE(f.desktop.beeps(), 0);
    }

    void volumeIsClampedToTheScale_data()
    {
        QTest::addColumn<int>("volume");
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<int>("expected");
        // The result stays within 0 to 100: 97 up and 3 down would leave the scale, so they stop
        // at its ends.
        QTest::newRow("97 up") << 97 << SystemAction(SystemAction::volumeUp) << 100;
        QTest::newRow("100 up") << 100 << SystemAction(SystemAction::volumeUp) << 100;
        QTest::newRow("3 down") << 3 << SystemAction(SystemAction::volumeDown) << 0;
        QTest::newRow("7 down") << 7 << SystemAction(SystemAction::volumeDown) << 0;
        // 93 up and 7 down also end at the edges, whatever the step.
        QTest::newRow("93 up") << 93 << SystemAction(SystemAction::volumeUp) << 100;
    }
    void volumeIsClampedToTheScale()
    {
        QFETCH(int, volume);
        QFETCH(SystemAction, action);
        QFETCH(int, expected);
        Fixture f;
        f.system.volume = volume;
        // Calls the system actions directly, without going through a link.
        f.runner.systemActions().run(action);
        QCOMPARE(f.system.volume, std::optional<int>(expected));
    }

    void beepsInExactlyTheListedCases_data()
    {
        QTest::addColumn<LinkAction>("link");
        QTest::addColumn<int>("beeps");
        // Every service fails here; only some failures are heard.
        QTest::newRow("focus script fails") << LinkAction::system(SystemAction::focusOn) << 1;
        QTest::newRow("user script fails") << LinkAction::runScript(QStringLiteral("missing")) << 1;
        QTest::newRow("mute fails") << LinkAction::system(SystemAction::muteToggle) << 1;
        QTest::newRow("volume unreadable") << LinkAction::system(SystemAction::volumeUp) << 1;
        QTest::newRow("mirroring with one display") << LinkAction::system(SystemAction::mirroringToggle) << 1;
        // Lock, screen saver, display sleep, screenshot, display settings and failed opens all
        // stay silent.
        QTest::newRow("lock fails") << LinkAction::system(SystemAction::lockScreen) << 0;
        QTest::newRow("screen saver fails") << LinkAction::system(SystemAction::screenSaver) << 0;
        QTest::newRow("display sleep fails") << LinkAction::system(SystemAction::sleepDisplay) << 0;
        QTest::newRow("screenshot fails") << LinkAction::system(SystemAction::screenshot) << 0;
        QTest::newRow("display settings fail") << LinkAction::system(SystemAction::displaySettings) << 0;
        QTest::newRow("app fails") << LinkAction::openApp(QStringLiteral("/nowhere.desktop")) << 0;
        QTest::newRow("file fails") << LinkAction::openFile(QStringLiteral("/nowhere")) << 0;
        QTest::newRow("url not opened") << LinkAction::openURL(QStringLiteral("nohandler://x")) << 0;
        // A blank address opens nothing, so nothing can fail and nothing beeps.
        QTest::newRow("blank url") << LinkAction::openURL(QStringLiteral("  ")) << 0;
    }
    void beepsInExactlyTheListedCases()
    {
        QFETCH(LinkAction, link);
        QFETCH(int, beeps);
        Fixture f;
        // Every call the system fake knows fails, the focus script exits with 1, the missing
        // script with -1, files do not open and one scheme has no handler.
        f.system.failing = {"toggleMute",       "outputVolume", "setOutputVolume", "lockScreen",
                            "startScreenSaver", "sleepDisplay", "captureArea",     "openDisplaySettings"};
        f.scripts.statuses = {{QStringLiteral("Rizovo 방해금지 켜기"), 1}, {QStringLiteral("missing"), -1}};
        f.desktop.opensFiles = false;
        f.desktop.unhandledSchemes = {QStringLiteral("nohandler")};
        f.runner.runLink(link);
        QCOMPARE(f.desktop.beeps(), beeps);
    }

    void volumeThatCannotBeSetBeeps()
    {
        Fixture f;
        // Only setting fails while reading succeeds, and the failed set alone beeps.
        f.system.failing = {"setOutputVolume"};
        f.runner.systemActions().run(SystemAction::volumeDown);
        QCOMPARE(f.desktop.beeps(), 1);
    }

    void mirroringToggle_data()
    {
        QTest::addColumn<QList<DisplayId>>("displays");
        QTest::addColumn<QList<DisplayId>>("mirrored");
        QTest::addColumn<QStringList>("displayCalls");
        QTest::addColumn<QStringList>("desktopCalls");
        QTest::addColumn<QStringList>("systemCalls");
        // A single display cannot be mirrored, so the runner beeps and opens display settings
        // instead.
        QTest::newRow("one display") << QList<DisplayId>{1} << QList<DisplayId>{} << QStringList{}
                                     << QStringList{"beep"} << QStringList{"openDisplaySettings"};
        // Two displays, not mirrored: display 2 goes onto display 1.
        QTest::newRow("two unmirrored") << QList<DisplayId>{1, 2} << QList<DisplayId>{}
                                        << QStringList{"mirror 2 onto 1"} << QStringList{} << QStringList{};
        // Already mirrored: the other call is made, with no beep and no settings.
        QTest::newRow("two mirrored") << QList<DisplayId>{1, 2} << QList<DisplayId>{1, 2}
                                      << QStringList{"mirror 2 onto 0"} << QStringList{} << QStringList{};
        // Display 1 is still the target although it is listed last, so the target is not simply
        // the first display listed; both others go onto it.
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
        f.runner.systemActions().run(SystemAction::mirroringToggle);
        QCOMPARE(f.displays.calls(), displayCalls);
        QCOMPARE(f.desktop.calls(), desktopCalls);
        QCOMPARE(f.system.calls(), systemCalls);
    }

    void mirroringTogglesBackAndForth()
    {
        Fixture f;
        f.displays.displays = {1, 2};
        // Two presses with nothing changed on the fake between them give the two calls in turn.
        f.runner.systemActions().run(SystemAction::mirroringToggle);
        f.runner.systemActions().run(SystemAction::mirroringToggle);
        QCOMPARE(f.displays.calls(), (QStringList{"mirror 2 onto 1", "mirror 2 onto 0"}));
    }

    void deepLinkForms()
    {
        // The given query is kept as written and source=desktop_action is appended; the query's
        // trailing '&' joins the two.
        QCOMPARE(DeckActionRunner::codeDeepLink(QStringLiteral("continue"), QStringLiteral("session=last&")),
                 QStringLiteral("claude://code/continue?session=last&source=desktop_action"));
        // An empty query gives "?" followed directly by the source parameter.
        QCOMPARE(DeckActionRunner::codeDeepLink(QStringLiteral("new"), QString()),
                 QStringLiteral("claude://code/new?source=desktop_action"));
        // Chat deep links carry no source parameter.
        QCOMPARE(DeckActionRunner::chatDeepLink(QStringLiteral("new")), QStringLiteral("claude://claude.ai/new"));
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
        // Installed and not preferring the web, the deep link opens; with the web preferred or no
        // app, the web address opens.
        QTest::newRow("app installed") << false << true << true << QStringList{chatLink} << QStringList{codeLink};
        QTest::newRow("app installed, web preferred")
            << true << true << true << QStringList{recents} << QStringList{code};
        QTest::newRow("no app") << false << false << true << QStringList{recents} << QStringList{code};
        // The deep link is tried first, and when it is refused the web address follows, so both
        // are listed.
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
        // Every row marks the app running, yet the route depends only on the preference, the
        // installation and whether deep links open.
        if (installed)
            f.desktop.installed.insert(QStringLiteral("claude-desktop"),
                                       QStringLiteral("/usr/share/applications/claude-desktop.desktop"));
        f.desktop.running.insert(QStringLiteral("claude-desktop"), {42, QStringLiteral("/usr/bin/claude-desktop"), {}});
        if (!deepLinksOpen)
            f.desktop.unhandledSchemes = {QStringLiteral("claude")};
        f.runner.deck().openDesktopOrWeb(QStringLiteral("chat"), QStringLiteral("recents"));
        QCOMPARE(f.desktop.openedUrls(), chatOpened);
        // Clears the recorded calls, so the second check sees only the code session's opens.
        f.desktop.clearCalls();
        f.runner.deck().openCodeSession(QStringLiteral("continue"), QStringLiteral("session=last&"));
        QCOMPARE(f.desktop.openedUrls(), codeOpened);
        // Falling back to the web counts as no failure, so nothing beeps.
        QCOMPARE(f.desktop.beeps(), 0);
    }

    void preferWebChatIsReadAtEveryUse()
    {
        Fixture f;
        // Installed under an application id other than the fixture's; the deep link below is still
        // used, so this id is also taken as the desktop app.
        f.desktop.installed.insert(QStringLiteral("com.anthropic.Claude"), QStringLiteral("/app.desktop"));
        f.runner.deck().openCodeSession(QStringLiteral("new"), QString());
        // Changed after the first open, and the next open follows it, so the setting is read on
        // each use rather than once.
        f.defaults->setBool(QStringLiteral("preferWebChat"), true);
        f.runner.deck().openCodeSession(QStringLiteral("new"), QString());
        QCOMPARE(f.desktop.openedUrls(),
                 (QStringList{"claude://code/new?source=desktop_action", "https://claude.ai/code"}));
        // desktopAppURL reports the installed entry's path; runningDesktopApp is empty because
        // nothing is marked running.
        QCOMPARE(f.runner.deck().desktopAppURL(), std::optional<QString>(QStringLiteral("/app.desktop")));
        QCOMPARE(f.runner.deck().runningDesktopApp(), std::nullopt);
    }

    void scriptListKeepsOrderAndDropsBlanks()
    {
        Fixture f;
        // Blank names are dropped and the rest keep the folder's order, unsorted.
        f.scripts.names = {QStringLiteral("zeta"), QString(), QStringLiteral("Rizovo 방해금지 켜기"),
                           QStringLiteral("alpha")};
        QCOMPARE(
            f.runner.scripts().listScripts(),
            (QStringList{QStringLiteral("zeta"), QStringLiteral("Rizovo 방해금지 켜기"), QStringLiteral("alpha")}));
    }

    void busyUntilBackgroundWorkAndKeysFinish()
    {
        Fixture f;
        QSignalSpy idle(&f.runner, &ActionRunner::idle);
        // holdRuns keeps runs pending until finishRuns(); the status of 3 counts as a failure.
        f.scripts.holdRuns = true;
        f.scripts.statuses = {{QStringLiteral("slow"), 3}};
        f.runner.scripts().runScript(QStringLiteral("slow"));
        QVERIFY(f.runner.isBusy());
        QCOMPARE(f.desktop.beeps(), 0); // the beep waits for the status
        f.scripts.finishRuns();
        // The non-zero status beeps once the run finishes, the busy state ends and idle fires
        // once.
        QCOMPARE(f.desktop.beeps(), 1);
        QVERIFY(!f.runner.isBusy());
        QCOMPARE(idle.count(), 1);

        // Key work in the injector also keeps the runner busy, and its end fires idle a second
        // time.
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
        f.scripts.holdRuns = true;
        f.runner.scripts().runScript(QStringLiteral("backup"));
        // A second press for the same running script gives one run and one beep.
        f.runner.scripts().runScript(QStringLiteral("backup"));
        QCOMPARE(f.scripts.runs(), QStringList{QStringLiteral("backup")});
        QCOMPARE(f.desktop.beeps(), 1);
        f.runner.scripts().runScript(QStringLiteral("other"));
        f.runner.runLink(LinkAction::system(SystemAction::focusOn));
        // Focus follows the same rule: the first press starts its script and the second beeps,
        // bringing the count to two.
        f.runner.runLink(LinkAction::system(SystemAction::focusOn));
        QCOMPARE(f.scripts.runs(), (QStringList{QStringLiteral("backup"), QStringLiteral("other"),
                                                QStringLiteral("Rizovo 방해금지 켜기")}));
        QCOMPARE(f.desktop.beeps(), 2);

        f.scripts.finishRuns();
        QVERIFY(!f.runner.isBusy());
        QCOMPARE(f.desktop.beeps(), 2); // every run ended with status 0
        f.runner.scripts().runScript(QStringLiteral("backup"));
        // Once finished, the same script can start again, so its name appears twice.
        QCOMPARE(f.scripts.runs().count(QStringLiteral("backup")), 2);
        f.scripts.finishRuns();
        QVERIFY(!f.runner.isBusy());
    }

    // Every deck action that opens something, over the three setups: the exact calls it makes on the desktop
    // (the usage panel and the configuration folder have their own tests below). The clipboard holds Korean, a
    // space, "&" and "/", and the chosen folder has the same, so their encoding shows too.
    void deckActions_data()
    {
        QTest::addColumn<RuraAction>("action");
        QTest::addColumn<QStringList>("noApp");
        QTest::addColumn<QStringList>("app");
        QTest::addColumn<QStringList>("appWebPreferred");
        const auto url = [](const QString& u) { return QStringLiteral("openUrl ") + u; };
        // Wraps one address as the single expected desktop call.
        const auto web = [&](const QString& u) { return QStringList{url(u)}; };
        // The action opens the same address in all three setups.
        const auto same = [&](RuraAction a, const QString& u) {
            QTest::newRow(qPrintable(a.rawValue())) << a << web(u) << web(u) << web(u);
        };
        // Web address without the app, deep link with it, web again when the web is preferred.
        const auto routed = [&](RuraAction a, const QString& webUrl, const QString& deepLink) {
            QTest::newRow(qPrintable(a.rawValue())) << a << web(webUrl) << web(deepLink) << web(webUrl);
        };
        same(RuraAction::usageWeb, "https://claude.ai/settings/usage");
        same(RuraAction::statusPage, "https://status.claude.com");
        routed(RuraAction::newChat, "https://claude.ai/new", "claude://claude.ai/new");
        // A restart asks nothing of the web setting: the app is launched (it does not run here).
        QTest::newRow("restartClaudeApp") << RuraAction(RuraAction::restartClaudeApp) << web("https://claude.ai")
                                          << QStringList{"openApplication " + Fixture::appPath()}
                                          << QStringList{"openApplication " + Fixture::appPath()};
        same(RuraAction::openClaudeWeb, "https://claude.ai");
        routed(RuraAction::recents, "https://claude.ai/recents", "claude://claude.ai/chat");
        routed(RuraAction::projects, "https://claude.ai/projects", "claude://claude.ai/project");
        routed(RuraAction::artifacts, "https://claude.ai/artifacts", "claude://claude.ai/epitaxy/apps");
        same(RuraAction::design, "https://claude.ai/design");
        routed(RuraAction::openClaudeCode, "https://claude.ai/code", "claude://code/new?source=desktop_action");
        routed(RuraAction::continueClaudeCode, "https://claude.ai/code",
               "claude://code/continue?session=last&source=desktop_action");
        // The chosen folder is percent-encoded into the folder parameter: '/' as %2F, space as
        // %20, '&' as %26, non-ASCII as UTF-8.
        routed(RuraAction::claudeCodeInFolder, "https://claude.ai/code",
               "claude://code/new?folder=%2Fhome%2Fme%2F%EB%82%B4%20%ED%94%84%EB%A1%9C%EC%A0%9D%ED%8A%B8%20%26%20co"
               "&source=desktop_action");
        same(RuraAction::claudeCodeWeb, "https://claude.ai/code");
        const QString clip = QStringLiteral("안녕 & a/b");
        for (const RuraAction a :
             {RuraAction::askClipboard, RuraAction::summarizeClipboard, RuraAction::translateClipboard,
              RuraAction::explainCodeClipboard, RuraAction::proofreadClipboard}) {
            // Ask has no prompt and sends the clipboard alone; the others send their prompt, a
            // blank line, then the text.
            const auto prompt = DeckActionRunner::clipboardPrompt(a);
            // The expected query comes from Qt's encoder, so the runner's encoding is checked
            // against an independent one.
            const QString q = encoded(prompt ? *prompt + "\n\n" + clip : clip);
            routed(a, "https://claude.ai/new?q=" + q, "claude://claude.ai/new?q=" + q);
        }
        same(RuraAction::openConsole, "https://platform.claude.com");
        same(RuraAction::openDocs, "https://docs.claude.com");
    }
    void deckActions()
    {
        QFETCH(RuraAction, action);
        QFETCH(QStringList, noApp);
        QFETCH(QStringList, app);
        QFETCH(QStringList, appWebPreferred);
        // A fresh fixture for each setup, so no state carries over between setups.
        for (const Setup setup : {Setup::noApp, Setup::app, Setup::appWebPreferred}) {
            Fixture f;
            if (setup != Setup::noApp)
                f.installApp();
            f.defaults->setBool(QStringLiteral("preferWebChat"), setup == Setup::appWebPreferred);
            // The same text as clip in deckActions_data, so the expected queries match.
            f.clipboard.setText(QStringLiteral("안녕 & a/b"));
            f.runner.runRura(action);
            // Answered after the run, for the folder action's request.
            f.chooser.answer(QStringLiteral("/home/me/내 프로젝트 & co"));
            // Picks the expected column for this setup.
            const QStringList& expected = setup == Setup::noApp ? noApp : setup == Setup::app ? app : appWebPreferred;
            QCOMPARE(f.desktop.calls(), expected);
            // Every action, the folder one included once answered, leaves the runner idle.
            QVERIFY(!f.runner.isBusy());
        }
    }

    void thePromptsAreTheFourReadyMadeTexts()
    {
        // The plain ask and actions that are not clipboard prompts have no prompt.
        QCOMPARE(DeckActionRunner::clipboardPrompt(RuraAction::askClipboard), std::nullopt);
        QCOMPARE(DeckActionRunner::clipboardPrompt(RuraAction::newChat), std::nullopt);
        // The summary prompt spans four lines.
        QCOMPARE(DeckActionRunner::clipboardPrompt(RuraAction::summarizeClipboard)->split('\n').size(), 4);
        QVERIFY(DeckActionRunner::clipboardPrompt(RuraAction::proofreadClipboard)
                    ->endsWith(QStringLiteral("무엇을 왜 고쳤는지 목록으로 알려줘.")));
        for (const RuraAction a : {RuraAction::summarizeClipboard, RuraAction::translateClipboard,
                                   RuraAction::explainCodeClipboard, RuraAction::proofreadClipboard})
            QVERIFY(!DeckActionRunner::clipboardPrompt(a)->endsWith('\n'));
    }

    // The message is counted in characters as the user sees them: emoji and jamo syllables are several
    // UTF-16 units each but one character.
    void clipboardLimits_data()
    {
        QTest::addColumn<RuraAction>("action");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        QTest::addColumn<bool>("deepLink");
        const QString emoji = QStringLiteral("👍🏽");
        const QString jamo = QStringLiteral("\u1112\u1161\u11AB");
        const QString cut = DeckActionRunner::clipboardCutSuffix;
        // Six thousand emoji, four UTF-16 units each, go whole, because the limit counts
        // characters rather than units.
        QTest::newRow("6000 emoji sent whole")
            << RuraAction(RuraAction::askClipboard) << emoji.repeated(6000) << emoji.repeated(6000) << false;
        // One over the limit: the first 6000 characters are kept and clipboardCutSuffix is
        // appended.
        QTest::newRow("6001 emoji cut") << RuraAction(RuraAction::askClipboard) << emoji.repeated(6001)
                                        << emoji.repeated(6000) + cut << false;
        QTest::newRow("6001 jamo syllables cut")
            << RuraAction(RuraAction::askClipboard) << jamo.repeated(6001) << jamo.repeated(6000) + cut << false;
        // The app's deep link takes up to 1024 characters, so these 1024 emoji go to the app.
        QTest::newRow("1024 emoji through the app")
            << RuraAction(RuraAction::askClipboard) << emoji.repeated(1024) << emoji.repeated(1024) << true;
        // 1025 emoji go to the web instead, still whole because they are under 6000.
        QTest::newRow("1025 emoji to the web")
            << RuraAction(RuraAction::askClipboard) << emoji.repeated(1025) << emoji.repeated(1025) << false;
        // With a prompt the joined message counts: prompt, a blank line, then the text.
        const QString prompt = *DeckActionRunner::clipboardPrompt(RuraAction::summarizeClipboard);
        // Room left after the prompt and its blank line; text of that length makes the joined
        // message exactly 1024 characters.
        const int room = 1024 - int(TextUtils::graphemeCount(prompt + "\n\n"));
        QTest::newRow("summary of exactly 1024 through the app")
            << RuraAction(RuraAction::summarizeClipboard) << jamo.repeated(room)
            << prompt + "\n\n" + jamo.repeated(room) << true;
        QTest::newRow("summary of 1025 to the web")
            << RuraAction(RuraAction::summarizeClipboard) << jamo.repeated(room + 1)
            << prompt + "\n\n" + jamo.repeated(room + 1) << false;
        // Unlike addresses, clipboard text is not trimmed: the leading spaces and trailing newline
        // are sent.
        QTest::newRow("spaces around are kept")
            << RuraAction(RuraAction::askClipboard) << QStringLiteral("  x\n") << QStringLiteral("  x\n") << true;
    }
    void clipboardLimits()
    {
        QFETCH(RuraAction, action);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QFETCH(bool, deepLink);
        Fixture f;
        // The app is installed in every row, so the row's deepLink flag alone decides the scheme.
        f.installApp();
        f.clipboard.setText(text);
        f.runner.runRura(action);
        const QString q = encoded(sent);
        QCOMPARE(f.desktop.openedUrls(),
                 QStringList{(deepLink ? "claude://claude.ai/new?q=" : "https://claude.ai/new?q=") + q});
        QCOMPARE(f.desktop.beeps(), 0);
    }

    void clipboardWithoutTextToSendBeeps_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<std::optional<ClipboardText::Status>>("status");
        // An empty status means the fake reports no failure, and the text is read as set.
        const std::optional<ClipboardText::Status> read;
        QTest::newRow("empty") << QString() << read;
        QTest::newRow("spaces and line breaks") << QStringLiteral("  \n\t \r\n ") << read;
        // U+3000 counts as white space, so a message of it alone is blank.
        QTest::newRow("ideographic space") << QStringLiteral("\u3000") << read;
        // A lone high surrogate has no UTF-8 form, so the text cannot be sent.
        QTest::newRow("half an emoji (no UTF-8 form)") << QStringLiteral("abc") + QChar(0xD83D) << read;
        // Nothing rather than old or partial text when the clipboard could not be read.
        QTest::newRow("owner did not answer in time")
            << QStringLiteral("old text") << std::optional(ClipboardText::Status::TimedOut);
        QTest::newRow("no way to read it without the focus")
            << QStringLiteral("old text") << std::optional(ClipboardText::Status::Unavailable);
        QTest::newRow("no text offered") << QStringLiteral("old text") << std::optional(ClipboardText::Status::NoText);
    }
    void clipboardWithoutTextToSendBeeps()
    {
        QFETCH(QString, text);
        QFETCH(std::optional<ClipboardText::Status>, status);
        Fixture f;
        f.installApp();
        f.clipboard.setText(text);
        f.clipboard.status = status;
        f.runner.runRura(RuraAction::translateClipboard);
        // A beep only: no address opens.
        QCOMPARE(f.desktop.calls(), QStringList{"beep"});
    }

    // The owner hands the text over later: the runner stays busy until then (so a virtual keypad run waits
    // for it), sends what the clipboard held when the answer came, and then says it is idle.
    void clipboardReadKeepsTheRunnerBusyUntilItsAnswer()
    {
        Fixture f;
        // holdReads keeps the read's answer back until answerHeldReads().
        f.clipboard.holdReads = true;
        f.clipboard.setText(QStringLiteral("a b"));
        QSignalSpy idle(&f.runner, &ActionRunner::idle);
        f.runner.runRura(RuraAction::askClipboard);
        // One read is started, and nothing opens until it is answered.
        QCOMPARE(f.clipboard.reads(), 1);
        QVERIFY(f.runner.isBusy());
        QCOMPARE(f.desktop.openedUrls(), QStringList());
        f.clipboard.answerHeldReads();
        // No app is installed, so the message goes to the web.
        QCOMPARE(f.desktop.openedUrls(), QStringList{"https://claude.ai/new?q=a%20b"});
        QVERIFY(!f.runner.isBusy());
        QCOMPARE(idle.count(), 1);
    }

    // Where the desktop offers no way to turn the displays off or mirror them, the key beeps, calls nothing,
    // and the runner says so for the links screen; the other system actions are untouched.
    void unsupportedSystemActionsBeep_data()
    {
        QTest::addColumn<SystemAction>("action");
        QTest::addColumn<bool>("displayOff");
        QTest::addColumn<bool>("mirroring");
        QTest::addColumn<bool>("supported");
        QTest::newRow("display off, offered") << SystemAction(SystemAction::sleepDisplay) << true << false << true;
        QTest::newRow("display off, not offered") << SystemAction(SystemAction::sleepDisplay) << false << true << false;
        QTest::newRow("mirroring, not offered")
            << SystemAction(SystemAction::mirroringToggle) << true << false << false;
        QTest::newRow("lock, nothing offered") << SystemAction(SystemAction::lockScreen) << false << false << true;
    }
    void unsupportedSystemActionsBeep()
    {
        QFETCH(SystemAction, action);
        QFETCH(bool, displayOff);
        QFETCH(bool, mirroring);
        QFETCH(bool, supported);
        Fixture f;
        // Removes display-off from the system fake's features for this row.
        if (!displayOff)
            f.system.missing.insert(SystemFeature::DisplayOff);
        f.displays.mirroringOffered = mirroring;
        // With two displays, a mirroring beep here can only come from mirroring not being offered.
        f.displays.displays = {1, 2};
        // supports() must agree with what running the action does.
        QCOMPARE(f.runner.systemActions().supports(action), supported);
        f.runner.runLink(LinkAction::system(action));
        QCOMPARE(f.desktop.beeps(), supported ? 0 : 1);
        // An unsupported action calls neither service; a supported one makes at least one call.
        QCOMPARE(f.system.calls().isEmpty() && f.displays.calls().isEmpty(), !supported);
    }

    // A deep link the desktop refuses falls back to the web with the same message; a running app never
    // changes where a message goes.
    void refusedDeepLinksFallBackToTheWeb()
    {
        Fixture f;
        f.installApp();
        f.startApp();
        // Refuses the app's scheme while the app is installed and running.
        f.desktop.unhandledSchemes = {QStringLiteral("claude")};
        f.clipboard.setText(QStringLiteral("a b"));
        f.runner.runRura(RuraAction::askClipboard);
        QCOMPARE(f.desktop.openedUrls(),
                 (QStringList{"claude://claude.ai/new?q=a%20b", "https://claude.ai/new?q=a%20b"}));
    }

    void newChatFallsBackToTheApp_data()
    {
        QTest::addColumn<bool>("running");
        QTest::addColumn<QStringList>("calls");
        QTest::newRow("running: brought forward")
            << true << QStringList{"openUrl claude://claude.ai/new", "activate 42"};
        QTest::newRow("not running: launched")
            << false << QStringList{"openUrl claude://claude.ai/new", "openApplication " + Fixture::appPath()};
    }
    void newChatFallsBackToTheApp()
    {
        QFETCH(bool, running);
        QFETCH(QStringList, calls);
        Fixture f;
        f.installApp();
        if (running)
            f.startApp();
        f.desktop.unhandledSchemes = {QStringLiteral("claude")};
        f.runner.runRura(RuraAction::newChat);
        QCOMPARE(f.desktop.calls(), calls);
    }

    // A running app is asked to quit and comes back 1.5 s later: brought forward if it has not quit yet,
    // launched if it has. The runner stays busy until then.
    void restartBringsTheAppBackLater_data()
    {
        QTest::addColumn<bool>("quits");
        QTest::addColumn<QString>("thenCall");
        QTest::newRow("app quit meanwhile") << true << "openApplication " + Fixture::appPath();
        QTest::newRow("app still running") << false << QStringLiteral("activate 42");
    }
    void restartBringsTheAppBackLater()
    {
        QFETCH(bool, quits);
        QFETCH(QString, thenCall);
        Fixture f;
        f.installApp();
        f.startApp();
        QSignalSpy idle(&f.runner, &ActionRunner::idle);
        f.runner.runRura(RuraAction::restartClaudeApp);
        // The running app is asked to end first, and nothing else happens yet.
        QCOMPARE(f.desktop.calls(), QStringList{"terminate 42"});
        // The next scheduled work is due in 1500 ms.
        QCOMPARE(f.timers.nextDueIn(), 1500);
        QVERIFY(f.runner.isBusy());
        if (quits)
            f.desktop.running.clear();
        // At 1499 ms nothing has run yet; the last millisecond fires the timer.
        f.timers.advance(1499);
        QCOMPARE(f.desktop.calls(), QStringList{"terminate 42"});
        f.timers.advance(1);
        QCOMPARE(f.desktop.calls(), (QStringList{"terminate 42", thenCall}));
        QVERIFY(!f.runner.isBusy());
        // The busy state ends with that call, and idle fires once.
        QCOMPARE(idle.count(), 1);
    }

    void restartWithoutTheAppRunningLaunchesAtOnce()
    {
        Fixture f;
        f.installApp();
        f.runner.runRura(RuraAction::restartClaudeApp);
        QCOMPARE(f.desktop.calls(), QStringList{"openApplication " + Fixture::appPath()});
        // The app is launched at once and no timer is left pending.
        QCOMPARE(f.timers.pending(), 0);
    }

    void folderChooser()
    {
        Fixture f;
        f.installApp();
        QSignalSpy idle(&f.runner, &ActionRunner::idle);
        f.runner.runRura(RuraAction::claudeCodeInFolder);
        QCOMPARE(f.chooser.requests().size(), 1);
        const FileChooser::Request request = f.chooser.requests().constFirst();
        // A folder request, with the message and button label the chooser shows.
        QCOMPARE(request.kind, FileChooser::Kind::Folder);
        QCOMPARE(request.message, QStringLiteral("Claude Code를 열 폴더를 선택하세요"));
        QCOMPARE(request.acceptLabel, QStringLiteral("이 폴더로 열기"));
        QVERIFY(f.runner.isBusy()); // key presses go on; the run waits for the answer

        // A second press brings the open chooser forward and asks nothing new.
        f.runner.runRura(RuraAction::claudeCodeInFolder);
        QCOMPARE(f.chooser.requests().size(), 1);
        QCOMPARE(f.chooser.broughtForward(), 1);
        // Other actions still run while the chooser is open.
        f.runner.runRura(RuraAction::openDocs);
        QCOMPARE(f.desktop.openedUrls(), QStringList{"https://docs.claude.com"});

        f.chooser.answer(QString()); // cancelled
        // Cancelling opens nothing more, ends the busy state and fires idle once.
        QCOMPARE(f.desktop.openedUrls(), QStringList{"https://docs.claude.com"});
        QVERIFY(!f.runner.isBusy());
        QCOMPARE(idle.count(), 1);

        f.runner.runRura(RuraAction::claudeCodeInFolder);
        // '?', '=' and '#' become %3F, %3D and %23, so the whole path stays inside the folder
        // parameter.
        f.chooser.answer(QStringLiteral("/srv/a?b=c#d"));
        QCOMPARE(f.desktop.openedUrls().last(),
                 QStringLiteral("claude://code/new?folder=%2Fsrv%2Fa%3Fb%3Dc%23d&source=desktop_action"));
    }

    void usagePanelTogglesThePanelItIsGiven()
    {
        Fixture f;
        f.runner.runRura(RuraAction::usagePanel); // none yet: nothing happens
        CountingPanel panel;
        f.runner.setUsagePanel(&panel);
        f.runner.runRura(RuraAction::usagePanel);
        f.runner.runRura(RuraAction::usagePanel);
        QCOMPARE(panel.toggles, 2);
        // The panel toggle makes no desktop call.
        QVERIFY(f.desktop.calls().isEmpty());
    }

    void configFolder_data()
    {
        QTest::addColumn<QString>("configured");
        QTest::addColumn<QString>("folder");
        QTest::newRow("CLAUDE_CONFIG_DIR")
            << QStringLiteral("/data/claude conf") << QStringLiteral("/data/claude conf");
        // Unset and empty both fall back to .claude under the given home folder.
        QTest::newRow("unset") << QString() << QStringLiteral("/home/me/.claude");
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("/home/me/.claude");
    }
    void configFolder()
    {
        QFETCH(QString, configured);
        QFETCH(QString, folder);
        QProcessEnvironment environment;
        // isNull tells the unset row from the empty one, so the empty row really sets an empty
        // variable.
        if (!configured.isNull())
            environment.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), configured);
        // Environment and home are passed in, so this check does not depend on the real
        // environment.
        QCOMPARE(DeckActionRunner::claudeConfigFolder(environment, QStringLiteral("/home/me")), folder);
    }

    void configFolderOpensInTheFileManagerWhenItExists()
    {
        QTemporaryDir dir;
        // Saves the real variable, because the runner reads the process environment in this test.
        const QByteArray previous = qgetenv("CLAUDE_CONFIG_DIR");
        const QString folder = dir.filePath(QStringLiteral("설정 폴더"));
        // encodeName converts the path, which has a space and non-ASCII characters, to the
        // file-system encoding.
        qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(folder));
        Fixture f;
        f.runner.runRura(RuraAction::openClaudeConfigFolder); // missing: nothing
        QVERIFY(QDir().mkpath(folder));
        f.runner.runRura(RuraAction::openClaudeConfigFolder);
        // Restored before the comparisons, so a failing QCOMPARE, which returns from the slot,
        // cannot leave the variable changed; a null saved value means it was unset.
        if (previous.isNull())
            qunsetenv("CLAUDE_CONFIG_DIR");
        else
            qputenv("CLAUDE_CONFIG_DIR", previous);
        QCOMPARE(f.desktop.calls(), QStringList{"openFile " + folder});
        // userHomeFolder must give a non-empty path in the test environment.
        QVERIFY(!DeckActionRunner::userHomeFolder().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestDesktopActionRunner)
#include "tst_DesktopActionRunner.moc"
