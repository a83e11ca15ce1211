// The display and screen-saver backends of GNOME and KDE Plasma against stand-ins of their services on a private
// bus (tests/harness/mock_desktop_shell.py), which record every call: exactly the calls each desktop documents.

#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "FakeScriptsFolder.h"
#include "FakeSystemControl.h"
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "bindings/DesktopActionRunner.h"
#include "core/UserDefaults.h"
#include "platform/linux/dbus/DesktopScreenSaver.h"
#include "platform/linux/dbus/KdeDisplayPower.h"
#include "platform/linux/dbus/MutterDisplayConfig.h"
#include "platform/linux/dbus/MutterDisplayPower.h"

#include <QTest>

namespace {

// Asks the harness over its control interface for the calls it has recorded so far; if the reply
// carries no arguments, value(0) yields an empty QVariant and so an empty list.
QStringList calls(HarnessProcess& shell)
{
    return shell.control(QStringLiteral("Calls")).arguments().value(0).toStringList();
}

// Waits for `done` of a platform call and returns its outcome.
struct Outcome
{
    // Stays empty until the callback runs, so has_value() tells the test that done was called, and
    // the bool tells with what result.
    std::optional<bool> ok;
    SystemControl::Done done()
    {
        // The lambda captures this, so the Outcome must outlive the platform call; each test keeps
        // it on the stack until its QTRY wait has seen a value.
        return [this](bool value) { ok = value; };
    }
};

} // namespace

class TestDesktopStandIns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives the desktop flag passed to the harness and the exact recorded calls expected,
    // in order: first the display-power call, then the screen saver's.
    void displaysOffAndScreenSaver_data()
    {
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("GNOME")
            << "gnome"
            << QStringList{
                   R"(org.freedesktop.DBus.Properties.Set ["org.gnome.Mutter.DisplayConfig", "PowerSaveMode", 3])",
                   R"(org.gnome.ScreenSaver.SetActive [true])"};
        QTest::newRow("KDE Plasma") << "kde"
                                    << QStringList{
                                           R"(org.kde.kglobalaccel.Component.invokeShortcut ["Turn Off Screen"])",
                                           R"(org.freedesktop.ScreenSaver.SetActive [true])"};
    }
    void displaysOffAndScreenSaver()
    {
        QFETCH(QString, desktop);
        QFETCH(QStringList, expected);
        PrivateSystemBus bus;
        if (!bus.isRunning())
            QSKIP("dbus-daemon is not available");
        // The harness is started on the private bus with the row's --desktop value, so it serves
        // that desktop's services.
        HarnessProcess shell(QStringLiteral("mock_desktop_shell.py"), QStringLiteral("org.rizovo.MockDesktop"),
                             bus.connect());
        QVERIFY(shell.start({QStringLiteral("--desktop"), desktop}));
        const QDBusConnection connection = bus.connect();
        // The same flag picks the display-power backend and tells DesktopScreenSaver which
        // desktop's screen saver to ask.
        const bool gnome = desktop == QLatin1String("gnome");

        std::unique_ptr<DisplayPower> power;
        if (gnome)
            power = std::make_unique<MutterDisplayPower>(connection);
        else
            power = std::make_unique<KdeDisplayPower>(connection);
        Outcome off;
        // turnOff is awaited before the screen saver starts, so the recorded calls come in the
        // order the data row lists.
        power->turnOff(off.done());
        QTRY_VERIFY_WITH_TIMEOUT(off.ok.has_value(), testTimeout());
        QVERIFY(*off.ok);

        int locks = 0;
        // The lock callback counts its uses and reports success at once, so start can finish by
        // either path; locks staying 0 proves the screen-saver call itself succeeded.
        DesktopScreenSaver screenSaver(connection, gnome, [&locks](SystemControl::Done done) {
            ++locks;
            done(true);
        });
        Outcome saver;
        screenSaver.start(saver.done());
        QTRY_VERIFY_WITH_TIMEOUT(saver.ok.has_value(), testTimeout());
        QVERIFY(*saver.ok);
        QCOMPARE(locks, 0);
        // Comparing the whole list proves that no call beyond the documented two reached the
        // harness.
        QCOMPARE(calls(shell), expected);
    }

    // Without a screen saver on the bus (GNOME's is asked only on GNOME), the session is locked instead.
    void screenSaverFallsBackToTheSessionLock()
    {
        PrivateSystemBus bus;
        if (!bus.isRunning())
            QSKIP("dbus-daemon is not available");
        HarnessProcess shell(QStringLiteral("mock_desktop_shell.py"), QStringLiteral("org.rizovo.MockDesktop"),
                             bus.connect());
        QVERIFY(shell.start({QStringLiteral("--desktop"), QStringLiteral("gnome")}));
        int locks = 0;
        // Passing false while the harness serves GNOME makes the backend ask a screen saver that
        // is not there.
        DesktopScreenSaver screenSaver(bus.connect(), false, [&locks](SystemControl::Done done) {
            ++locks;
            done(true);
        });
        Outcome saver;
        screenSaver.start(saver.done());
        QTRY_VERIFY_WITH_TIMEOUT(saver.ok.has_value(), testTimeout());
        QCOMPARE(locks, 1);
        // No call is recorded, so the session lock alone completed start.
        QCOMPARE(calls(shell), QStringList());
    }

    // The mirroring key on GNOME: the state, then one logical monitor holding both monitors in their common
    // 1280x720 mode (temporary, method 1); pressed again, each monitor back in its preferred mode side by side.
    void mirroringOnGnome()
    {
        PrivateSystemBus bus;
        if (!bus.isRunning())
            QSKIP("dbus-daemon is not available");
        HarnessProcess shell(QStringLiteral("mock_desktop_shell.py"), QStringLiteral("org.rizovo.MockDesktop"),
                             bus.connect());
        QVERIFY(shell.start({QStringLiteral("--desktop"), QStringLiteral("gnome")}));
        MutterDisplayConfig displays(bus.connect());
        // Waits until the display config has read the harness's state and sees both monitors, so
        // that canMirror is judged on that state and not on an empty one.
        QTRY_COMPARE_WITH_TIMEOUT(displays.onlineDisplays().size(), 2, testTimeout());
        QVERIFY(displays.canMirror());

        TestSettings settings;
        const std::unique_ptr<UserDefaults> defaults = settings.open();
        FakeKeyInjector keys;
        FakeDesktop desktop;
        FakeSystemControl system;
        FakeScriptsFolder shortcuts;
        FakeClipboard clipboard;
        FakeFileChooser chooser;
        // Only the display config is real here; the other collaborators are fakes, and the desktop
        // fake is checked for beeps at the end.
        DesktopActionRunner runner(keys, desktop, system, displays, shortcuts, clipboard, chooser, *defaults);

        runner.runLink(LinkAction::system(SystemAction::mirroringToggle));
        QTRY_VERIFY_WITH_TIMEOUT(displays.isInMirrorSet(displays.mainDisplay()), testTimeout());
        runner.runLink(LinkAction::system(SystemAction::mirroringToggle));
        // Each ApplyMonitorsConfig is followed by a GetCurrentState, so five calls are 1 read, 1
        // apply, 1 read, 1 apply, 1 read; waiting on the count as well as the mirror state keeps
        // the last reread from arriving after the comparison.
        QTRY_VERIFY_WITH_TIMEOUT(calls(shell).size() == 5 && !displays.isInMirrorSet(displays.mainDisplay()),
                                 testTimeout());
        QCOMPARE(
            calls(shell),
            (QStringList{
                R"(org.gnome.Mutter.DisplayConfig.GetCurrentState [])",
                R"(org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig [1, 1, [[0, 0, 1.0, 0, true, [["DP-1", "1280x720@60", {}], ["HDMI-1", "1280x720@60", {}]]]], {}])",
                R"(org.gnome.Mutter.DisplayConfig.GetCurrentState [])",
                R"(org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig [2, 1, [[0, 0, 1.0, 0, true, [["DP-1", "1920x1080@60", {}]]], [1920, 0, 1.0, 0, false, [["HDMI-1", "1280x720@60", {}]]]], {}])",
                R"(org.gnome.Mutter.DisplayConfig.GetCurrentState [])"}));
        // Neither toggle made the runner ask the desktop for a beep.
        QCOMPARE(desktop.beeps(), 0);
    }
};

// Runs under a QCoreApplication, whose event loop delivers the D-Bus replies that the QTRY waits
// poll for.
QTEST_GUILESS_MAIN(TestDesktopStandIns)
#include "tst_DesktopStandIns.moc"
