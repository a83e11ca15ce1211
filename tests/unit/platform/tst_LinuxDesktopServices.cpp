// Linux backends of the desktop services, against stand-in tools in a temporary folder.

#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakeDisplayConfig.h"
#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "FakeSystemControl.h"
#include "FakeToplevelWindows.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "bindings/DesktopActionRunner.h"
#include "platform/linux/system/CommandSystemControl.h"
#include "platform/linux/xdg/DesktopEntry.h"
#include "platform/linux/xdg/XdgDesktop.h"
#include "platform/linux/xdg/XdgScriptsFolder.h"

#include <QDBusObjectPath>
#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <csignal>

namespace {

/// Writes an executable shell script (the stand-in tools are scripts; the code under test runs them directly).
void writeScript(const QString& path, const QByteArray& body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

/// A tool that appends its arguments, one per line and then "--", to `log`, prints `output` and exits with
/// `status`.
void writeRecordingTool(const QString& dir, const QString& name, const QString& log, const QByteArray& output = {},
                        int status = 0)
{
    writeScript(dir + QLatin1Char('/') + name, "for a in \"$@\"; do printf '%s\\n' \"$a\" >> '" + log.toUtf8() +
                                                   "'; done\necho -- >> '" + log.toUtf8() + "'\nprintf '" + output +
                                                   "'\nexit " + QByteArray::number(status));
}

QStringList readLog(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList lines = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    lines.removeAll(QString());
    return lines;
}

/// One process of a /proc-like table written by a test.
struct FakeProcess
{
    qint64 pid;
    /// Real, effective and saved user id.
    std::array<uint, 3> uids;
    QString executable;
    QStringList arguments;
};

void writeProcessTable(const QString& root, const QList<FakeProcess>& processes)
{
    for (const FakeProcess& process : processes) {
        const QString dir = root + QLatin1Char('/') + QString::number(process.pid);
        QVERIFY(QDir().mkpath(dir));
        QFile status(dir + QStringLiteral("/status"));
        QVERIFY(status.open(QIODevice::WriteOnly));
        status.write(QStringLiteral("Name:\tx\nUid:\t%1\t%2\t%3\t%3\n")
                         .arg(process.uids[0])
                         .arg(process.uids[1])
                         .arg(process.uids[2])
                         .toLatin1());
        status.close();
        QVERIFY(QFile::link(process.executable, dir + QStringLiteral("/exe")));
        QFile cmdline(dir + QStringLiteral("/cmdline"));
        QVERIFY(cmdline.open(QIODevice::WriteOnly));
        for (const QString& argument : process.arguments)
            cmdline.write(QFile::encodeName(argument) + '\0');
    }
}

/// Points XDG_DATA_HOME at `dataHome` for the life of the object, so that desktop entries are found there.
class DataHome
{
public:
    explicit DataHome(const QString& dataHome) : m_previous(qgetenv("XDG_DATA_HOME"))
    {
        qputenv("XDG_DATA_HOME", QFile::encodeName(dataHome));
    }
    ~DataHome()
    {
        if (m_previous.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", m_previous);
    }
    DataHome(const DataHome&) = delete;
    DataHome& operator=(const DataHome&) = delete;

private:
    QByteArray m_previous;
};

void writeEntry(const QString& dataHome, const QString& id, const QString& exec)
{
    QVERIFY(QDir().mkpath(dataHome + QStringLiteral("/applications")));
    QFile entry(dataHome + QStringLiteral("/applications/") + id + QStringLiteral(".desktop"));
    QVERIFY(entry.open(QIODevice::WriteOnly));
    entry.write("[Desktop Entry]\nType=Application\nName=Test\nExec=" + exec.toUtf8() + "\n");
}

} // namespace

/// The desktop's Screenshot portal as the test plays it: records the options of each request.
class ScreenshotPortal : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Screenshot")

public:
    QList<QVariantMap> calls;

public Q_SLOTS:
    QDBusObjectPath Screenshot(const QString& parentWindow, const QVariantMap& options)
    {
        Q_UNUSED(parentWindow);
        calls.append(options);
        return QDBusObjectPath(QStringLiteral("/org/freedesktop/portal/desktop/request/1_1/t"));
    }
};

class TestLinuxDesktopServices : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void desktopEntryCommandLine_data()
    {
        QTest::addColumn<QByteArray>("exec");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("plain") << QByteArray("gnome-calculator") << QStringList{"gnome-calculator"};
        QTest::newRow("file codes removed") << QByteArray("gedit %U") << QStringList{"gedit"};
        QTest::newRow("code inside an argument")
            << QByteArray("app --open=%f --x") << QStringList{"app", "--open=", "--x"};
        QTest::newRow("quoted with escapes") << QByteArray("\"/opt/My App/run\" \"say \\\\\"hi\\\\\"\" %%")
                                             << QStringList{"/opt/My App/run", "say \"hi\"", "%"};
        QTest::newRow("icon and name") << QByteArray("app %i %c") << QStringList{"app", "--icon", "calc", "Calculator"};
        QTest::newRow("shell text stays one argument")
            << QByteArray("sh -c \"rm -rf ~; echo\"") << QStringList{"sh", "-c", "rm -rf ~; echo"};
        QTest::newRow("unclosed quote") << QByteArray("app \"broken") << QStringList{};
    }
    void desktopEntryCommandLine()
    {
        QFETCH(QByteArray, exec);
        QFETCH(QStringList, expected);
        const DesktopEntry entry = DesktopEntry::parse("[Desktop Entry]\nName=Calculator\nIcon=calc\nExec=" + exec +
                                                       "\n[Desktop Action new]\nExec=other\n");
        QCOMPARE(entry.commandLine(), expected);
    }

    void volumeParsers_data()
    {
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("wpctl");
        QTest::addColumn<std::optional<int>>("expected");
        QTest::newRow("wpctl") << QByteArray("Volume: 0.45\n") << true << std::optional<int>(45);
        QTest::newRow("wpctl muted") << QByteArray("Volume: 0.07 [MUTED]\n") << true << std::optional<int>(7);
        QTest::newRow("wpctl above 100") << QByteArray("Volume: 1.20\n") << true << std::optional<int>(120);
        QTest::newRow("wpctl garbage") << QByteArray("Error\n") << true << std::optional<int>();
        QTest::newRow("pactl") << QByteArray("Volume: front-left: 29491 /  45% / -20.81 dB,   front-right: 32768 / 50% "
                                             "/ 0 dB\n        balance 0.00\n")
                               << false << std::optional<int>(45);
        QTest::newRow("pactl garbage") << QByteArray("No sink\n") << false << std::optional<int>();
    }
    void volumeParsers()
    {
        QFETCH(QByteArray, output);
        QFETCH(bool, wpctl);
        QFETCH(std::optional<int>, expected);
        QCOMPARE(wpctl ? CommandSystemControl::parseWpctlVolume(output)
                       : CommandSystemControl::parsePactlVolume(output),
                 expected);
    }

    void soundCommandsRunWithSeparateArguments()
    {
        QTemporaryDir tools;
        const QString log = tools.filePath(QStringLiteral("log"));
        writeRecordingTool(tools.path(), QStringLiteral("wpctl"), log, "Volume: 0.97\\n");
        CommandSystemControl control({tools.path()});
        std::optional<int> volume;
        bool set = false;
        control.outputVolume([&](std::optional<int> v) { volume = v; });
        QTRY_COMPARE_WITH_TIMEOUT(volume, std::optional<int>(97), testTimeout());
        control.setOutputVolume(100, [&](bool ok) { set = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(set, testTimeout());
        QCOMPARE(readLog(log), (QStringList{"get-volume", "@DEFAULT_AUDIO_SINK@", "--", "set-volume",
                                            "@DEFAULT_AUDIO_SINK@", "1.00", "--"}));
    }

    void pactlStandsInWithoutWpctl()
    {
        QTemporaryDir tools;
        const QString log = tools.filePath(QStringLiteral("log"));
        writeRecordingTool(tools.path(), QStringLiteral("pactl"), log);
        CommandSystemControl control({tools.path()});
        std::optional<bool> ok;
        control.toggleMute([&](bool result) { ok = result; });
        QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), testTimeout());
        QVERIFY(*ok);
        QCOMPARE(readLog(log), (QStringList{"set-sink-mute", "@DEFAULT_SINK@", "toggle", "--"}));
    }

    void missingOrFailingToolsAreFailures()
    {
        QTemporaryDir tools;
        writeRecordingTool(tools.path(), QStringLiteral("xset"), tools.filePath(QStringLiteral("log")), {}, 1);
        CommandSystemControl control({tools.path()});
        std::optional<bool> muted, slept, locked;
        std::optional<std::optional<int>> volume;
        control.toggleMute([&](bool ok) { muted = ok; });
        control.sleepDisplay([&](bool ok) { slept = ok; });
        control.lockScreen([&](bool ok) { locked = ok; });
        control.outputVolume([&](std::optional<int> v) { volume = v; });
        QVERIFY(!muted.has_value()); // never answered inside the call
        QTRY_VERIFY_WITH_TIMEOUT(muted.has_value() && slept.has_value() && locked.has_value() && volume.has_value(),
                                 testTimeout());
        QVERIFY(!*muted);
        QVERIFY(!*slept);
        QVERIFY(!*locked);
        QCOMPARE(*volume, std::optional<int>());
    }

    // Where the compositor lists the windows, an application whose window is open (its app id is the entry's id
    // or StartupWMClass, in any case) comes forward and is not started again; otherwise it starts.
    void runningApplicationsComeForwardThroughTheWindowList_data()
    {
        QTest::addColumn<QString>("appId");
        QTest::addColumn<bool>("refused");
        QTest::addColumn<QList<quint64>>("activated");
        QTest::addColumn<bool>("launched");
        QTest::newRow("entry id") << "org.example.Notes" << false << QList<quint64>{7} << false;
        QTest::newRow("StartupWMClass, other case") << "notes-app" << false << QList<quint64>{7} << false;
        QTest::newRow("no window of it") << "org.example.Other" << false << QList<quint64>{} << true;
        QTest::newRow("activation refused") << "org.example.Notes" << true << QList<quint64>{7} << true;
    }
    void runningApplicationsComeForwardThroughTheWindowList()
    {
        QFETCH(QString, appId);
        QFETCH(bool, refused);
        QFETCH(QList<quint64>, activated);
        QFETCH(bool, launched);
        QTemporaryDir dir;
        const QString log = dir.filePath(QStringLiteral("log"));
        writeRecordingTool(dir.path(), QStringLiteral("notes"), log);
        const QString entry = dir.filePath(QStringLiteral("org.example.Notes.desktop"));
        QFile file(entry);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[Desktop Entry]\nType=Application\nName=Notes\nStartupWMClass=Notes-App\nExec=" +
                   dir.filePath(QStringLiteral("notes")).toUtf8() + " --new\n");
        file.close();
        FakeToplevelWindows windows;
        windows.refuse = refused;
        windows.setWindows({{3, QStringLiteral("org.example.Browser"), QStringLiteral("web"), true},
                            {7, appId, QStringLiteral("notes"), false}});
        XdgDesktop desktop({dir.path()}, {}, QByteArray("none:0"));
        desktop.useToplevelWindows(&windows);
        QVERIFY(desktop.openApplication(entry));
        QCOMPARE(windows.activated(), activated);
        if (launched)
            QTRY_COMPARE_WITH_TIMEOUT(readLog(log), (QStringList{"--new", "--"}), testTimeout());
        else
            QCOMPARE(readLog(log), QStringList());
    }

    void urlsOpenWithXdgOpenAndUnknownSchemesFallBack()
    {
        QTemporaryDir tools;
        const QString log = tools.filePath(QStringLiteral("log"));
        writeRecordingTool(tools.path(), QStringLiteral("xdg-open"), log);
        // Only "known" has a handler: a desktop entry in the user's applications folder names it. No xdg-mime
        // is there to ask: the answer comes from the files.
        QTemporaryDir xdg;
        const MimeAppsIndex::Folders folders{.configHome = xdg.filePath(QStringLiteral("config")),
                                             .configDirs = {},
                                             .dataHome = xdg.filePath(QStringLiteral("data")),
                                             .dataDirs = {},
                                             .desktops = {}};
        QVERIFY(QDir().mkpath(folders.dataHome + QStringLiteral("/applications")));
        QFile entry(folders.dataHome + QStringLiteral("/applications/known.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        entry.write("[Desktop Entry]\nType=Application\nName=Known\nExec=known %u\n"
                    "MimeType=text/plain;x-scheme-handler/known;\n");
        entry.close();
        XdgDesktop desktop({tools.path()}, folders);
        QVERIFY(desktop.hasSchemeHandler(QStringLiteral("known")));
        QVERIFY(desktop.hasSchemeHandler(QStringLiteral("KNOWN")));
        QVERIFY(!desktop.hasSchemeHandler(QStringLiteral("claude")));
        QVERIFY(!desktop.hasSchemeHandler(QStringLiteral("bad scheme")));
        QVERIFY(desktop.openUrl(QUrl(QStringLiteral("https://example.com/a b"))));
        QVERIFY(!desktop.openUrl(QUrl(QStringLiteral("claude://claude.ai/new"))));
        QVERIFY(desktop.openUrl(QUrl(QStringLiteral("known://x"))));
        QTRY_COMPARE_WITH_TIMEOUT(readLog(log).size(), 4, testTimeout());
        QCOMPARE(readLog(log), (QStringList{"https://example.com/a%20b", "--", "known://x", "--"}));
    }

    // The name an application's title shows: the Korean name when the entry has one, else its name.
    void desktopEntryNames_data()
    {
        QTest::addColumn<QByteArray>("contents");
        QTest::addColumn<QString>("expected");
        QTest::newRow("name only") << QByteArray("[Desktop Entry]\nName=Files\nExec=nautilus\n") << "Files";
        QTest::newRow("Korean name") << QByteArray("[Desktop Entry]\nName=Files\nName[ko]=파일\nName[de]=Dateien\n")
                                     << QStringLiteral("파일");
        QTest::newRow("Korean name of Korea first")
            << QByteArray("[Desktop Entry]\nName[ko_KR]=파일 관리자\nName=Files\nName[ko]=파일\n")
            << QStringLiteral("파일 관리자");
        QTest::newRow("another group's name") << QByteArray("[Desktop Entry]\nName=Files\n[Desktop Action new]\n"
                                                            "Name[ko]=새 창\n")
                                              << "Files";
        QTest::newRow("no name") << QByteArray("[Desktop Entry]\nExec=x\n") << QString();
    }
    void desktopEntryNames()
    {
        QFETCH(QByteArray, contents);
        QFETCH(QString, expected);
        QCOMPARE(DesktopEntry::parse(contents).displayName(), expected);

        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("org.example.App.desktop"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(contents);
        file.close();
        XdgDesktop desktop({dir.path()});
        QCOMPARE(desktop.applicationName(path), expected.isEmpty() ? std::nullopt : std::optional(expected));
    }

    void applicationNamesOnlyForReadableEntries()
    {
        QTemporaryDir dir;
        XdgDesktop desktop({dir.path()});
        QCOMPARE(desktop.applicationName(dir.filePath(QStringLiteral("missing.desktop"))), std::nullopt);
        QCOMPARE(desktop.applicationName(QStringLiteral("/usr/bin/env")), std::nullopt);
        // A FIFO named like an entry is not read (it would block).
        const QString fifo = dir.filePath(QStringLiteral("fifo.desktop"));
        QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
        QCOMPARE(desktop.applicationName(fifo), std::nullopt);
    }

    // The screenshot action asks the session bus whether the portal runs without waiting for the answer; with
    // the portal it asks the portal for an interactive capture, without it it runs the first screenshot tool.
    void screenshotUsesThePortalWhenItRuns_data()
    {
        QTest::addColumn<bool>("portal");
        QTest::newRow("portal") << true;
        QTest::newRow("no portal") << false;
    }
    void screenshotUsesThePortalWhenItRuns()
    {
        QFETCH(bool, portal);
        PrivateSystemBus bus;
        if (!bus.isRunning())
            QSKIP("dbus-daemon is not available");
        QDBusConnection portalConnection = bus.connect();
        ScreenshotPortal standIn;
        if (portal) {
            QVERIFY(portalConnection.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &standIn,
                                                    QDBusConnection::ExportAllSlots));
            QVERIFY(portalConnection.registerService(QStringLiteral("org.freedesktop.portal.Desktop")));
        }
        QTemporaryDir tools;
        const QString log = tools.filePath(QStringLiteral("log"));
        writeRecordingTool(tools.path(), QStringLiteral("gnome-screenshot"), log);
        CommandSystemControl control({tools.path()});
        control.useSessionBus(bus.connect());
        std::optional<bool> ok;
        control.captureArea([&](bool result) { ok = result; });
        QVERIFY(!ok.has_value()); // never answered inside the call
        QTRY_VERIFY_WITH_TIMEOUT(ok.has_value(), testTimeout());
        QVERIFY(*ok);
        if (portal) {
            QCOMPARE(standIn.calls.size(), 1);
            QCOMPARE(standIn.calls.first().value(QStringLiteral("interactive")).toBool(), true);
            QVERIFY(!QFile::exists(log));
        } else {
            QTRY_COMPARE_WITH_TIMEOUT(readLog(log), (QStringList{"--area", "--"}), testTimeout());
        }
    }

    void shortcutScriptsAreListedByNameSkippingHiddenAndPlainFiles()
    {
        QTemporaryDir folder;
        writeScript(folder.filePath(QStringLiteral("b-script")), "exit 0");
        writeScript(folder.filePath(QStringLiteral("A script")), "exit 0");
        writeScript(folder.filePath(QStringLiteral("Rizovo 방해금지 켜기")), "exit 0");
        writeScript(folder.filePath(QStringLiteral(".hidden")), "exit 0");
        QFile plain(folder.filePath(QStringLiteral("notes.txt")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("subfolder")));
        XdgScriptsFolder tool(folder.path());
        QCOMPARE(tool.listScripts(), (QStringList{"A script", "b-script", QStringLiteral("Rizovo 방해금지 켜기")}));
    }

    void shortcutNamesNeverLeaveTheFolder_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("parent path") << QStringLiteral("../outside");
        QTest::newRow("absolute path") << QStringLiteral("/bin/sh");
        QTest::newRow("hidden") << QStringLiteral(".hidden");
        QTest::newRow("dot dot") << QStringLiteral("..");
        QTest::newRow("empty") << QString();
        QTest::newRow("not executable") << QStringLiteral("notes.txt");
        QTest::newRow("missing") << QStringLiteral("nothing");
    }
    void shortcutNamesNeverLeaveTheFolder()
    {
        QFETCH(QString, name);
        QTemporaryDir root;
        const QString folder = root.filePath(QStringLiteral("shortcuts"));
        QVERIFY(QDir().mkpath(folder));
        writeScript(root.filePath(QStringLiteral("outside")), "exit 0");
        writeScript(folder + QStringLiteral("/.hidden"), "exit 0");
        QFile plain(folder + QStringLiteral("/notes.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        XdgScriptsFolder tool(folder);
        QCOMPARE(tool.scriptPath(name), QString());
        std::optional<int> status;
        tool.runScript(name, [&](int s) { status = s; });
        QVERIFY(!status.has_value());
        QTRY_COMPARE_WITH_TIMEOUT(status, std::optional<int>(-1), testTimeout());
    }

    // Which processes are the application's, in a /proc-like table: only this user's, only those running the
    // entry's own program (or its script under the script's interpreter), never a launcher's or a shell's. Only
    // such a process is ever asked to quit.
    void processesOfTheApplication_data()
    {
        QTest::addColumn<QString>("exec"); // "PROGRAM", "SCRIPT", "FLATPAK" stand for files of the fixture
        QTest::addColumn<QList<FakeProcess>>("processes");
        QTest::addColumn<qint64>("found"); // 0: none
        const uint me = ::getuid();
        const uint other = me + 1;
        const std::array<uint, 3> mine{me, me, me};
        const QString dash = QFileInfo(QStringLiteral("/bin/sh")).canonicalFilePath();
        QTest::newRow("this user's process of the program")
            << "PROGRAM --flag" << QList<FakeProcess>{{100, mine, "PROGRAM", {"PROGRAM"}}} << qint64(100);
        QTest::newRow("another user's process")
            << "PROGRAM" << QList<FakeProcess>{{100, {other, other, other}, "PROGRAM", {"PROGRAM"}}} << qint64(0);
        QTest::newRow("effective id of another user")
            << "PROGRAM" << QList<FakeProcess>{{100, {me, other, other}, "PROGRAM", {"PROGRAM"}}} << qint64(0);
        QTest::newRow("saved id of another user")
            << "PROGRAM" << QList<FakeProcess>{{100, {me, me, other}, "PROGRAM", {"PROGRAM"}}} << qint64(0);
        QTest::newRow("another program of ours")
            << "PROGRAM" << QList<FakeProcess>{{100, mine, "/usr/bin/true", {"PROGRAM"}}} << qint64(0);
        QTest::newRow("flatpak launcher")
            << "FLATPAK run com.anthropic.Claude"
            << QList<FakeProcess>{{100, mine, "FLATPAK", {"FLATPAK", "run", "com.anthropic.Claude"}}} << qint64(0);
        QTest::newRow("shell command line")
            << "sh -c \"PROGRAM\"" << QList<FakeProcess>{{100, mine, dash, {"sh", "-c", "PROGRAM"}}} << qint64(0);
        QTest::newRow("script under its interpreter")
            << "SCRIPT" << QList<FakeProcess>{{100, mine, dash, {"/bin/sh", "SCRIPT"}}} << qint64(100);
        QTest::newRow("editor holding the script")
            << "SCRIPT" << QList<FakeProcess>{{100, mine, "PROGRAM", {"PROGRAM", "SCRIPT"}}} << qint64(0);
        QTest::newRow("lowest pid of ours") << "PROGRAM"
                                            << QList<FakeProcess>{{300, mine, "PROGRAM", {"PROGRAM"}},
                                                                  {200, mine, "PROGRAM", {"PROGRAM"}},
                                                                  {150, {other, other, other}, "PROGRAM", {"PROGRAM"}}}
                                            << qint64(200);
    }
    void processesOfTheApplication()
    {
        QFETCH(QString, exec);
        QFETCH(QList<FakeProcess>, processes);
        QFETCH(qint64, found);
        QTemporaryDir root;
        const QString bin = root.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        const QString program = bin + QStringLiteral("/claude-app");
        const QString script = bin + QStringLiteral("/claude-script");
        const QString flatpak = bin + QStringLiteral("/flatpak");
        writeScript(program, "exit 0");
        writeScript(script, "exit 0");
        writeScript(flatpak, "exit 0");
        const auto place = [&](QString text) {
            return text.replace(QStringLiteral("PROGRAM"), QFileInfo(program).canonicalFilePath())
                .replace(QStringLiteral("SCRIPT"), QFileInfo(script).canonicalFilePath())
                .replace(QStringLiteral("FLATPAK"), QFileInfo(flatpak).canonicalFilePath());
        };
        for (FakeProcess& process : processes) {
            process.executable = place(process.executable);
            for (QString& argument : process.arguments)
                argument = place(argument);
        }
        const QString proc = root.filePath(QStringLiteral("proc"));
        writeProcessTable(proc, processes);
        const DataHome dataHome(root.filePath(QStringLiteral("data")));
        writeEntry(root.filePath(QStringLiteral("data")), QStringLiteral("rizovo-test-claude"), place(exec));

        XdgDesktop desktop({}, MimeAppsIndex::Folders{}, ":65000", proc);
        const auto running = desktop.runningApplication(QStringLiteral("rizovo-test-claude"));
        QCOMPARE(running ? running->pid : 0, found);
        // The same rule answers the check made again just before a quit request.
        const QString entryProgram = QFileInfo(place(exec.section(QLatin1Char(' '), 0, 0))).canonicalFilePath();
        QCOMPARE(XdgDesktop::isLauncher(entryProgram), exec.startsWith(QStringLiteral("FLATPAK")));
        if (XdgDesktop::isLauncher(entryProgram))
            return;
        for (const FakeProcess& process : processes) {
            if (found == 0 || process.pid == found)
                QCOMPARE(XdgDesktop::processRunsProgram(proc, process.pid, entryProgram), found != 0);
        }
    }

    // With the real process table: a process of ours running the entry's program is asked to quit (SIGTERM);
    // a request naming a launcher, another program or no program is refused and the process goes on.
    void quitRequestReachesOnlyTheEntrysProgram()
    {
        QTemporaryDir root;
        const QString program = root.filePath(QStringLiteral("rizovo-test-sleeper"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
        const DataHome dataHome(root.filePath(QStringLiteral("data")));
        writeEntry(root.filePath(QStringLiteral("data")), QStringLiteral("rizovo-test-sleeper"),
                   program + QStringLiteral(" 600"));
        QProcess child;
        child.start(program, {QStringLiteral("600")});
        QVERIFY(child.waitForStarted(testTimeout()));

        XdgDesktop desktop({}, MimeAppsIndex::Folders{}, ":65000");
        const auto running = desktop.runningApplication(QStringLiteral("rizovo-test-sleeper"));
        QVERIFY(running);
        QCOMPARE(running->pid, child.processId());
        QCOMPARE(running->program, QFileInfo(program).canonicalFilePath());
        const QString flatpak = root.filePath(QStringLiteral("flatpak"));
        QVERIFY(QFile::copy(program, flatpak));
        for (const QString& claimed : {QString(), QFileInfo(flatpak).canonicalFilePath(),
                                       QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath()})
            QVERIFY2(!desktop.terminateApplication({running->pid, running->executable, claimed}), qPrintable(claimed));
        QVERIFY(!desktop.terminateApplication({QCoreApplication::applicationPid(), {}, running->program}));
        QVERIFY(!child.waitForFinished(0));
        QCOMPARE(child.state(), QProcess::Running);

        QVERIFY(desktop.terminateApplication(*running));
        QVERIFY(child.waitForFinished(testTimeout()));
        QCOMPARE(child.exitStatus(), QProcess::CrashExit);
        QCOMPARE(child.exitCode(), int(SIGTERM));
        // Its pid no longer runs the program.
        QVERIFY(!desktop.terminateApplication(*running));
    }

    void failingScriptBeepsOnceWithoutBlocking()
    {
        QTemporaryDir folder;
        const QString go = folder.filePath(QStringLiteral("go"));
        const QString marker = folder.filePath(QStringLiteral("ran"));
        // The script waits for the test's go-ahead (20 s at most), so a run that blocked its caller would come
        // back only after the script had written its marker.
        writeScript(folder.filePath(QStringLiteral("slow failure")),
                    "i=0\nwhile [ ! -e '" + go.toUtf8() + "' ] && [ $i -lt 400 ]; do sleep 0.05; i=$((i+1)); done\n" +
                        "echo ran > '" + marker.toUtf8() + "'\nexit 4");
        writeScript(folder.filePath(QStringLiteral("fine")), "exit 0");
        XdgScriptsFolder tool(folder.path());
        TestSettings settings;
        auto defaults = settings.open();
        FakeKeyInjector keys;
        FakeDesktop desktop;
        FakeSystemControl system;
        FakeDisplayConfig displays;
        FakeClipboard clipboard;
        FakeFileChooser chooser;
        DesktopActionRunner runner(keys, desktop, system, displays, tool, clipboard, chooser, *defaults);
        QSignalSpy idle(&runner, &ActionRunner::idle);

        runner.runLink(LinkAction::runScript(QStringLiteral("slow failure")));
        runner.runLink(LinkAction::runScript(QStringLiteral("fine")));
        QVERIFY(runner.isBusy());
        QVERIFY(!QFile::exists(marker));
        QCOMPARE(desktop.beeps(), 0);
        QFile goAhead(go);
        QVERIFY(goAhead.open(QIODevice::WriteOnly));
        goAhead.close();
        QTRY_VERIFY_WITH_TIMEOUT(!runner.isBusy(), testTimeout(10000));
        QVERIFY(QFile::exists(marker));
        QCOMPARE(desktop.beeps(), 1);
        QVERIFY(idle.count() >= 1);
    }
};

QTEST_GUILESS_MAIN(TestLinuxDesktopServices)
#include "tst_LinuxDesktopServices.moc"
