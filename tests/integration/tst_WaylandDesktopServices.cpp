// The Wayland desktop services under a headless sway, as our tests run it: the clipboard read without the focus
// (end to end through `rizovo --virtual-keypad`), a stopped clipboard owner on Wayland and on X11, display off
// and back at the next key, mirroring of two outputs and back, an app key that brings a running app's window
// forward, and a second launch that focuses the running window with its activation token.

#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "FakeScriptsFolder.h"
#include "FakeSystemControl.h"
#include "HeadlessSway.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "WaylandActivationToken.h"
#include "WaylandUserKeyboard.h"
#include "X11Receiver.h"
#include "XvfbServer.h"
#include "bindings/DesktopActionRunner.h"
#include "bindings/KeyBindingsCodec.h"
#include "core/UserDefaults.h"
#include "platform/linux/wayland/WaylandClient.h"
#include "platform/linux/wayland/WlrDisplayConfig.h"
#include "platform/linux/wayland/WlrDisplayPower.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <csignal>

namespace {

constexpr uint32_t kKeyA = 30; // evdev KEY_A

void writeExecutable(const QString& path, const QByteArray& body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    result.removeAll(QString());
    return result;
}

// A home of Rizovo's own: settings with `bindings`, a stand-in xdg-open that logs what it opens and a stand-in
// program that logs its launches, both first on PATH.
struct Home
{
    QTemporaryDir dir;
    QString config = dir.filePath(QStringLiteral("config"));
    QString data = dir.filePath(QStringLiteral("data"));
    QString bin = dir.filePath(QStringLiteral("bin"));
    QString openLog = dir.filePath(QStringLiteral("xdg-open.log"));
    QString launchLog = dir.filePath(QStringLiteral("launch.log"));

    void prepare(const KeyBindings& bindings, bool openWindow = false)
    {
        for (const QString& path : {config + QStringLiteral("/Rizovo"), data + QStringLiteral("/applications"), bin})
            QVERIFY(QDir().mkpath(path));
        writeExecutable(bin + QStringLiteral("/xdg-open"), "printf '%s\\n' \"$@\" >> '" + openLog.toUtf8() + "'");
        writeExecutable(bin + QStringLiteral("/launched"), "echo launched >> '" + launchLog.toUtf8() + "'");
        QFile settings(config + QStringLiteral("/Rizovo/Rizovo.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\napp.openWindowAtLaunch=" + QByteArray(openWindow ? "true" : "false") +
                       "\nKeyBindingStore.bindings=\"" +
                       encodeBindings(bindings).replace('\\', "\\\\").replace('"', "\\\"") + "\"\n");
    }

    QProcessEnvironment environment(const QProcessEnvironment& base) const
    {
        QProcessEnvironment environment = base;
        environment.insert(QStringLiteral("HOME"), dir.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path()); // its own instance lock
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        environment.remove(QStringLiteral("RIZOVO_KEY_BACKEND"));
        return environment;
    }
};

// What Rizovo needs to run on sway: its socket, the session type, no X display.
QProcessEnvironment swayEnvironment(const HeadlessSway& sway)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.insert(QStringLiteral("WAYLAND_DISPLAY"), sway.socket());
    environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // no window of ours
    return environment;
}

// Reads "Key pressed: N" lines from a running rizovo.
struct KeyLines
{
    QProcess& process;
    QByteArray output;

    bool waitFor(const QByteArray& line, int msecs)
    {
        QDeadlineTimer deadline(msecs);
        while (!output.contains(line + '\n')) {
            if (deadline.hasExpired() || !process.waitForReadyRead(int(std::max<qint64>(deadline.remainingTime(), 1))))
                return output.contains(line + '\n');
            output += process.readAllStandardOutput();
        }
        return true;
    }
};

QList<QRect> outputRects(const HeadlessSway& sway)
{
    QList<QRect> rects;
    for (const QJsonValue& value : sway.message(QStringLiteral("get_outputs")).array()) {
        const QJsonObject rect = value.toObject().value(QStringLiteral("rect")).toObject();
        rects.append(QRect(rect.value(QStringLiteral("x")).toInt(), rect.value(QStringLiteral("y")).toInt(),
                           rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()));
    }
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) { return a.x() < b.x(); });
    return rects;
}

} // namespace

class TestWaylandDesktopServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // wl-copy owns the clipboard, a receiver window has the focus, Rizovo shows no window at all: the deck
    // action still sends exactly the copied text.
    void clipboardTextReachesTheAddressWithoutFocus()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("wl-copy")).isEmpty())
            QSKIP("wl-copy (wl-clipboard) is not installed");
        HeadlessSway sway;
        QVERIFY2(sway.start(), qPrintable(sway.error()));
        X11Receiver receiver;
        QVERIFY2(receiver.start(sway.clientEnvironment()), qPrintable(receiver.error()));

        const QString text = QStringLiteral("  안녕하세요 & a/b?c=d 😀\n둘째 줄");
        QProcess copy;
        copy.setProcessEnvironment(sway.clientEnvironment());
        copy.start(QStringLiteral("wl-copy"), {QStringLiteral("--foreground")});
        QVERIFY(copy.waitForStarted(testTimeout()));
        copy.write(text.toUtf8());
        copy.closeWriteChannel();
        const auto pasted = [&] {
            QProcess paste;
            paste.setProcessEnvironment(sway.clientEnvironment());
            paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
            return paste.waitForFinished(testTimeout()) ? QString::fromUtf8(paste.readAllStandardOutput()) : QString();
        };
        QTRY_COMPARE_WITH_TIMEOUT(pasted(), text, testTimeout());

        Home home;
        KeyBindings bindings;
        bindings.insert(1, KeyAction::rura(RuraAction::askClipboard));
        home.prepare(bindings);
        QProcess rizovo;
        rizovo.setProcessEnvironment(home.environment(swayEnvironment(sway)));
        rizovo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(rizovo.waitForStarted(testTimeout(10000)));
        rizovo.write("1\n");
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(30000)), "rizovo did not finish its action and quit");
        QCOMPARE(rizovo.exitCode(), 0);
        copy.kill();
        copy.waitForFinished(testTimeout());

        QTRY_COMPARE_WITH_TIMEOUT(lines(home.openLog).size(), 1, testTimeout());
        QCOMPARE(lines(home.openLog).value(0),
                 QStringLiteral("https://claude.ai/new?q=") + QString::fromLatin1(QUrl::toPercentEncoding(text)));
    }

    // A clipboard owner that was stopped never hands its text over: the event loop keeps answering (the next key
    // is printed at once), the action gives up after 1 s and opens nothing, and the run ends normally.
    void stoppedClipboardOwnerLeavesTheAppResponsive_data()
    {
        QTest::addColumn<bool>("wayland");
        QTest::newRow("Wayland, data control") << true;
        QTest::newRow("X11, CLIPBOARD selection") << false;
    }
    void stoppedClipboardOwnerLeavesTheAppResponsive()
    {
        QFETCH(bool, wayland);
        const QString owner = wayland ? QStringLiteral("wl-copy") : QStringLiteral("xclip");
        if (QStandardPaths::findExecutable(owner).isEmpty())
            QSKIP(qPrintable(owner + QStringLiteral(" is not installed")));
        HeadlessSway sway;
        XvfbServer xvfb;
        QProcessEnvironment ownerEnvironment;
        QProcessEnvironment rizovoEnvironment;
        if (wayland) {
            QVERIFY2(sway.start(), qPrintable(sway.error()));
            ownerEnvironment = sway.clientEnvironment();
            rizovoEnvironment = swayEnvironment(sway);
        } else {
            if (!xvfb.start())
                QSKIP(qPrintable(xvfb.error()));
            ownerEnvironment = QProcessEnvironment::systemEnvironment();
            ownerEnvironment.insert(QStringLiteral("DISPLAY"), xvfb.display());
            rizovoEnvironment = ownerEnvironment;
            rizovoEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
            rizovoEnvironment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("x11"));
            rizovoEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        }
        QProcess copy;
        copy.setProcessEnvironment(ownerEnvironment);
        if (wayland)
            copy.start(owner, {QStringLiteral("--foreground")});
        else
            copy.start(owner, {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                               QStringLiteral("-loops"), QStringLiteral("0")});
        QVERIFY(copy.waitForStarted(testTimeout()));
        copy.write("held by a stopped owner");
        copy.closeWriteChannel();
        const auto held = [&] {
            QProcess paste;
            paste.setProcessEnvironment(ownerEnvironment);
            if (wayland)
                paste.start(QStringLiteral("wl-paste"), {QStringLiteral("--no-newline")});
            else
                paste.start(owner, {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            return paste.waitForFinished(testTimeout()) && paste.readAllStandardOutput() == "held by a stopped owner";
        };
        QTRY_VERIFY_WITH_TIMEOUT(held(), testTimeout());
        QCOMPARE(::kill(pid_t(copy.processId()), SIGSTOP), 0);

        Home home;
        KeyBindings bindings;
        bindings.insert(1, KeyAction::rura(RuraAction::askClipboard));
        home.prepare(bindings);
        QProcess rizovo;
        rizovo.setProcessEnvironment(home.environment(rizovoEnvironment));
        rizovo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(rizovo.waitForStarted(testTimeout(10000)));
        KeyLines keys{rizovo, {}};
        rizovo.write("1\n");
        QVERIFY(keys.waitFor("Key pressed: 1", testTimeout(10000)));
        QElapsedTimer answered;
        answered.start();
        rizovo.write("2\n");
        QVERIFY(keys.waitFor("Key pressed: 2", testTimeout(10000)));
        QVERIFY2(answered.elapsed() < 1500,
                 qPrintable(QStringLiteral("the next key took %1 ms").arg(answered.elapsed())));
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(10000)), "rizovo did not give up on the clipboard and quit");
        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rizovo.exitCode(), 0);
        ::kill(pid_t(copy.processId()), SIGCONT);
        copy.kill();
        copy.waitForFinished(testTimeout());
        QCOMPARE(lines(home.openLog), QStringList());
    }

    // Display off asks sway to turn both outputs off (Debian's sway 1.7 cannot really switch a headless output
    // off, but its debug log shows the request); the next key press turns them on again (sway logs turning each
    // on once at start and once more then).
    void displayOffUntilTheNextKey()
    {
        HeadlessSway sway;
        QVERIFY2(sway.start({.outputs = 2, .debugLog = true}), qPrintable(sway.error()));
        WaylandUserKeyboard keyboard;
        QVERIFY(keyboard.open(sway.socket().toLocal8Bit(), "us"));
        auto client = std::make_shared<WaylandClient>(sway.socket().toLocal8Bit());
        QVERIFY(client->isConnected());
        QVERIFY(WlrDisplayPower::isOffered(*client));
        WlrDisplayPower power(client);

        std::optional<bool> done;
        power.turnOff([&done](bool ok) { done = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(done.has_value(), testTimeout());
        QVERIFY(*done);
        QVERIFY(power.isOff());
        for (const char* name : {"HEADLESS-1", "HEADLESS-2"})
            QTRY_VERIFY2_WITH_TIMEOUT(sway.log().contains(QByteArray("Turning off output ") + name), name,
                                      testTimeout());
        // The compositor reports the seat idle after a quiet moment; a key after that brings the outputs back.
        // Keys closer together than that keep the seat busy, so they come with pauses longer than it.
        QElapsedTimer sinceKey;
        sinceKey.start();
        const auto keyAfterAPause = [&] {
            if (sinceKey.elapsed() > 3 * WlrDisplayPower::idleMsecs) {
                keyboard.tap(kKeyA);
                sinceKey.restart();
            }
            return !power.isOff();
        };
        QTRY_VERIFY_WITH_TIMEOUT(keyAfterAPause(), testTimeout());
        QTRY_VERIFY_WITH_TIMEOUT(sway.log().count("Turning on output HEADLESS-") >= 4, testTimeout());
    }

    // The mirroring key with two outputs side by side: both at one position, then side by side again.
    void mirroringTwoOutputsAndBack()
    {
        HeadlessSway sway;
        QVERIFY2(sway.start({.outputs = 2, .debugLog = false}), qPrintable(sway.error()));
        QTRY_COMPARE_WITH_TIMEOUT(outputRects(sway).size(), 2, testTimeout());
        QCOMPARE(outputRects(sway), (QList<QRect>{{0, 0, 1024, 768}, {1024, 0, 1024, 768}}));
        auto client = std::make_shared<WaylandClient>(sway.socket().toLocal8Bit());
        QVERIFY(WlrDisplayConfig::isOffered(*client));
        WlrDisplayConfig displays(client);
        QTRY_COMPARE_WITH_TIMEOUT(displays.onlineDisplays().size(), 2, testTimeout());

        TestSettings settings;
        const std::unique_ptr<UserDefaults> defaults = settings.open();
        FakeKeyInjector keys;
        FakeDesktop desktop;
        FakeSystemControl system;
        FakeScriptsFolder shortcuts;
        FakeClipboard clipboard;
        FakeFileChooser chooser;
        DesktopActionRunner runner(keys, desktop, system, displays, shortcuts, clipboard, chooser, *defaults);

        runner.runLink(LinkAction::system(SystemAction::mirroringToggle));
        QTRY_COMPARE_WITH_TIMEOUT(outputRects(sway), (QList<QRect>{{0, 0, 1024, 768}, {0, 0, 1024, 768}}),
                                  testTimeout());
        runner.runLink(LinkAction::system(SystemAction::mirroringToggle));
        QTRY_COMPARE_WITH_TIMEOUT(outputRects(sway), (QList<QRect>{{0, 0, 1024, 768}, {1024, 0, 1024, 768}}),
                                  testTimeout());
        QCOMPARE(desktop.beeps(), 0);
    }

    // An app key for an app whose window is open (found by the app id of its desktop entry) focuses that window
    // and starts nothing.
    void appKeyFocusesTheRunningAppsWindow()
    {
        HeadlessSway sway;
        QVERIFY2(sway.start(), qPrintable(sway.error()));
        QProcessEnvironment notesEnvironment = sway.clientEnvironment();
        notesEnvironment.insert(QStringLiteral("RIZOVO_RECEIVER_APP_ID"), QStringLiteral("org.example.Notes"));
        X11Receiver notes;
        QVERIFY2(notes.start(notesEnvironment), qPrintable(notes.error()));
        QTRY_COMPARE_WITH_TIMEOUT(sway.focusedAppId(), QStringLiteral("org.example.Notes"), testTimeout());
        X11Receiver other; // a second application's window takes the focus
        QVERIFY2(other.start(sway.clientEnvironment()), qPrintable(other.error()));
        QTRY_COMPARE_WITH_TIMEOUT(sway.focusedAppId(), QStringLiteral("rizovo_x11_receiver"), testTimeout());

        Home home;
        const QString entry = home.data + QStringLiteral("/applications/org.example.Notes.desktop");
        KeyBindings bindings;
        bindings.insert(1, KeyAction::link(LinkAction::openApp(entry)));
        home.prepare(bindings);
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Notes\nExec=" + home.bin.toUtf8() + "/launched\n");
        file.close();

        QProcess rizovo;
        rizovo.setProcessEnvironment(home.environment(swayEnvironment(sway)));
        rizovo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(rizovo.waitForStarted(testTimeout(10000)));
        rizovo.write("1\n");
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(30000)), "rizovo did not finish its action and quit");
        QCOMPARE(rizovo.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sway.focusedAppId(), QStringLiteral("org.example.Notes"), testTimeout());
        QCOMPARE(lines(home.launchLog), QStringList());
    }

    // A second launch with the activation token a launcher got from the compositor: the running Rizovo's window
    // takes the focus back from another application's.
    void secondLaunchFocusesTheRunningWindow()
    {
        HeadlessSway sway;
        QVERIFY2(sway.start(), qPrintable(sway.error()));
        Home home;
        home.prepare({}, true);
        QProcessEnvironment environment = home.environment(swayEnvironment(sway));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        QProcess first;
        first.setProcessEnvironment(environment);
        first.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        first.start(qEnvironmentVariable("RIZOVO_BINARY"), {});
        QVERIFY(first.waitForStarted(testTimeout(10000)));
        QTRY_COMPARE_WITH_TIMEOUT(sway.focusedAppId(), QStringLiteral("com.rizovo.Rizovo"), testTimeout(30000));

        X11Receiver other;
        QVERIFY2(other.start(sway.clientEnvironment()), qPrintable(other.error()));
        QTRY_COMPARE_WITH_TIMEOUT(sway.focusedAppId(), QStringLiteral("rizovo_x11_receiver"), testTimeout());

        const QByteArray token = requestWaylandActivationToken(sway.socket().toLocal8Bit(), testTimeout());
        QVERIFY(!token.isEmpty());
        QProcess second;
        QProcessEnvironment secondEnvironment = environment;
        // The launch only hands over its token: it needs no window of its own.
        secondEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        secondEnvironment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(token));
        second.setProcessEnvironment(secondEnvironment);
        second.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        second.start(qEnvironmentVariable("RIZOVO_BINARY"), {});
        QVERIFY(second.waitForFinished(testTimeout(20000)));
        QCOMPARE(second.exitCode(), 0);
        QTRY_COMPARE_WITH_TIMEOUT(sway.focusedAppId(), QStringLiteral("com.rizovo.Rizovo"), testTimeout());

        first.terminate();
        if (!first.waitForFinished(testTimeout()))
            first.kill();
    }
};

QTEST_GUILESS_MAIN(TestWaylandDesktopServices)
#include "tst_WaylandDesktopServices.moc"
