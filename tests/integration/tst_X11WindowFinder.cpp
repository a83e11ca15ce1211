// Finding an application's window and asking for its activation, against a private Xvfb without a window
// manager: the test sets the window manager's client lists itself and plays the window manager that receives the
// activation request.

#include "TestTimeouts.h"
#include "XvfbServer.h"
#include "platform/linux/x11/X11WindowFinder.h"
#include "platform/linux/xdg/XdgDesktop.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <unistd.h>

#include <climits>

namespace {

// What createWindow sets on a test window: the pid in _NET_WM_PID when positive, WM_CLASS when
// instance or class is non-empty, and WM_CLIENT_MACHINE when the machine is non-empty.
struct WindowProperties
{
    qint64 pid = 0;
    QByteArray instance;
    QByteArray className;
    QByteArray machine;
};

} // namespace

// Each test builds windows and desktop entries, sets the root's client lists itself, then asks
// X11WindowFinder or XdgDesktop about them; cleanup empties windows and lists between test
// functions.
class TestX11WindowFinder : public QObject
{
    Q_OBJECT

private:
    XvfbServer m_xvfb;
    Display* m_display = nullptr;
    // A long-running sleep process whose pid windows can carry and whose program an entry's Exec
    // can name.
    QProcess m_child; // a process whose program an entry can name
    // Holds the desktop entries and marker files written by the tests; removed with the object.
    QTemporaryDir m_dir;
    // Every window createWindow made, destroyed in cleanup after each test function.
    QList<::Window> m_windows;

    // Interns the name, creating the atom when the server lacks it.
    Atom atom(const char* name) { return XInternAtom(m_display, name, False); }

    // The test is the window manager: requests sent to the root window come to it.
    void actAsWindowManager()
    {
        // Only one client may select SubstructureRedirectMask on the root; holding it makes
        // requests sent to the root with that mask, such as _NET_ACTIVE_WINDOW, arrive here as
        // client messages.
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureRedirectMask | SubstructureNotifyMask);
        XSync(m_display, False);
    }

    // Waits for the next client message sent to the root, then stops acting as the window manager.
    bool takeClientMessage(XEvent& event)
    {
        const bool received = QTest::qWaitFor(
            [&] {
                // The sync pulls pending events from the server into the local queue, so each
                // polling round can see a message that has just arrived.
                XSync(m_display, False);
                return XCheckTypedEvent(m_display, ClientMessage, &event) == True;
            },
            testTimeout());
        // Redirection stops whether or not a message came, so the next test starts without a
        // window manager.
        XSelectInput(m_display, DefaultRootWindow(m_display), NoEventMask);
        return received;
    }

    ::Window createWindow(const WindowProperties& properties)
    {
        // Windows are created but never mapped; the finder only sees them through the client lists
        // the test sets.
        const ::Window window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 10, 10, 0, 0, 0);
        if (properties.pid > 0) {
            // Format-32 properties are passed to Xlib as an array of long, hence the unsigned long
            // copy.
            const unsigned long pid = static_cast<unsigned long>(properties.pid);
            XChangeProperty(m_display, window, atom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(&pid), 1);
        }
        if (!properties.instance.isEmpty() || !properties.className.isEmpty()) {
            // XClassHint has non-const char fields; the byte arrays outlive the call that reads
            // them.
            XClassHint hint{const_cast<char*>(properties.instance.constData()),
                            const_cast<char*>(properties.className.constData())};
            XSetClassHint(m_display, window, &hint);
        }
        if (!properties.machine.isEmpty()) {
            // The machine name is stored without its terminating null byte.
            XChangeProperty(m_display, window, XA_WM_CLIENT_MACHINE, XA_STRING, 8, PropModeReplace,
                            reinterpret_cast<const unsigned char*>(properties.machine.constData()),
                            int(properties.machine.size()));
        }
        // Kept so cleanup can destroy it after the test.
        m_windows.append(window);
        return window;
    }
    // Replaces a root property with a list of window ids; an empty list leaves the property
    // present with no items.
    void setList(const char* name, const QList<::Window>& windows)
    {
        // Format-32 data must be an array of unsigned long, so the ids are copied out of the list
        // first.
        const std::vector<unsigned long> ids(windows.begin(), windows.end());
        XChangeProperty(m_display, DefaultRootWindow(m_display), atom(name), XA_WINDOW, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(ids.data()), int(ids.size()));
        XSync(m_display, False);
    }
    // Writes a desktop entry into the temporary folder and returns its path, or an empty string
    // when the file cannot be opened.
    QString writeEntry(const QString& id, const QString& exec, const QString& wmClass = {})
    {
        const QString path = m_dir.filePath(id);
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return {};
        QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=Test\nExec=") + exec + QLatin1Char('\n');
        if (!wmClass.isEmpty())
            text += QStringLiteral("StartupWMClass=") + wmClass + QLatin1Char('\n');
        // Every entry gets an action group with its own StartupWMClass, so a row can check that
        // only the main group's value counts.
        text += QStringLiteral("[Desktop Action other]\nStartupWMClass=NotThisOne\n");
        file.write(text.toUtf8());
        return path;
    }
    // Gets the current server time: even an empty append makes the server send a PropertyNotify
    // stamped with its time, and XWindowEvent blocks until that event arrives.
    Time serverNow()
    {
        const ::Window root = DefaultRootWindow(m_display);
        const ::Window window = XCreateSimpleWindow(m_display, root, 0, 0, 1, 1, 0, 0, 0);
        XSelectInput(m_display, window, PropertyChangeMask);
        XChangeProperty(m_display, window, XA_WM_NAME, XA_STRING, 8, PropModeAppend, nullptr, 0);
        XEvent event;
        XWindowEvent(m_display, window, PropertyChangeMask, &event);
        XDestroyWindow(m_display, window);
        return event.xproperty.time;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!m_xvfb.start())
            QSKIP(qPrintable(m_xvfb.error()));
        m_display = XOpenDisplay(m_xvfb.display().toLocal8Bit().constData());
        QVERIFY(m_display);
        QVERIFY(m_dir.isValid());
        // A process that keeps running for the whole case, so rows can name a live pid whose
        // program is sleep.
        m_child.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        QVERIFY(m_child.waitForStarted(testTimeout()));
    }
    void cleanupTestCase()
    {
        // The child is killed only if it still runs, then waited for.
        if (m_child.state() != QProcess::NotRunning) {
            m_child.kill();
            m_child.waitForFinished(testTimeout());
        }
        if (m_display)
            XCloseDisplay(m_display);
    }
    // Runs after each test function, so no window or client list reaches the next one.
    void cleanup()
    {
        for (const ::Window window : std::as_const(m_windows))
            XDestroyWindow(m_display, window);
        m_windows.clear();
        XDeleteProperty(m_display, DefaultRootWindow(m_display), atom("_NET_CLIENT_LIST"));
        XDeleteProperty(m_display, DefaultRootWindow(m_display), atom("_NET_CLIENT_LIST_STACKING"));
        XSync(m_display, False);
    }

    void findWindow_data()
    {
        // The zeroed buffer and the size minus one keep the host name null-terminated even when it
        // is cut off.
        char host[HOST_NAME_MAX + 1] = {};
        ::gethostname(host, sizeof host - 1);
        const QByteArray localHost(host);

        QTest::addColumn<QString>("desktopId");
        QTest::addColumn<QString>("exec");
        QTest::addColumn<QString>("startupWmClass");
        QTest::addColumn<bool>("childPid"); // the window names the running child's pid
        QTest::addColumn<QByteArray>("instance");
        QTest::addColumn<QByteArray>("className");
        QTest::addColumn<QByteArray>("machine");
        QTest::addColumn<bool>("listed");
        QTest::addColumn<bool>("found");

        // The window's pid is the running child and the entry runs sleep, so the window is the
        // application's.
        QTest::newRow("pid runs the entry's program")
            << "sleeper.desktop"
            << "sleep 600" << QString() << true << QByteArray() << QByteArray() << QByteArray() << true << true;
        // Env with variable assignments and an option before the program, and a field code after
        // it, must still name sleep.
        QTest::newRow("program behind env") << "sleeper.desktop"
                                            << "env LANG=C -u TZ sleep %u" << QString() << true << QByteArray()
                                            << QByteArray() << QByteArray() << true << true;
        QTest::newRow("pid on this machine by name")
            << "sleeper.desktop"
            << "sleep 600" << QString() << true << QByteArray() << QByteArray() << localHost << true << true;
        // The pid is live but runs sleep, not true, so it proves nothing.
        QTest::newRow("pid runs another program")
            << "truth.desktop"
            << "true" << QString() << true << QByteArray() << QByteArray() << QByteArray() << true << false;
        QTest::newRow("program not installed") << "gone.desktop"
                                               << "no-such-program-here" << QString() << true << QByteArray()
                                               << QByteArray() << QByteArray() << true << false;
        // A pid from another machine is not matched, even though this one runs sleep.
        QTest::newRow("pid of another machine") << "sleeper.desktop"
                                                << "sleep 600" << QString() << true << QByteArray() << QByteArray()
                                                << QByteArray("elsewhere.invalid") << true << false;
        // WM_CLASS class "fooapp" matches StartupWMClass "FooApp" in spite of case.
        QTest::newRow("class is StartupWMClass, other case")
            << "truth.desktop"
            << "true"
            << "FooApp" << false << QByteArray("foo") << QByteArray("fooapp") << QByteArray() << true << true;
        // The instance matches the desktop id without its ".desktop" ending and in another case.
        QTest::newRow("instance is the desktop id") << "org.example.Notes.desktop"
                                                    << "true" << QString() << false << QByteArray("org.example.notes")
                                                    << QByteArray("Notes") << QByteArray() << true << true;
        QTest::newRow("unrelated class") << "org.example.Notes.desktop"
                                         << "true"
                                         << "Notes" << false << QByteArray("editor") << QByteArray("Editor")
                                         << QByteArray() << true << false;
        QTest::newRow("a desktop action's StartupWMClass does not count")
            << "truth.desktop"
            << "true" << QString() << false << QByteArray("notthisone") << QByteArray("NotThisOne") << QByteArray()
            << true << false;
        // The window would match by pid and instance, but the finder looks only at windows in the
        // client list.
        QTest::newRow("matching window outside the client list")
            << "sleeper.desktop"
            << "sleep 600" << QString() << true << QByteArray("sleeper") << QByteArray("Sleeper") << QByteArray()
            << false << false;
    }

    void findWindow()
    {
        QFETCH(QString, desktopId);
        QFETCH(QString, exec);
        QFETCH(QString, startupWmClass);
        QFETCH(bool, childPid);
        QFETCH(QByteArray, instance);
        QFETCH(QByteArray, className);
        QFETCH(QByteArray, machine);
        QFETCH(bool, listed);
        QFETCH(bool, found);

        // A decoy with an unrelated class and no pid, listed first in every row.
        const ::Window other = createWindow({0, "editor", "Editor", {}});
        const ::Window window = createWindow({childPid ? m_child.processId() : 0, instance, className, machine});
        setList("_NET_CLIENT_LIST", listed ? QList<::Window>{other, window} : QList<::Window>{other});

        const QString path = writeEntry(desktopId, exec, startupWmClass);
        QVERIFY(!path.isEmpty());
        X11WindowFinder finder(m_xvfb.display().toLocal8Bit());
        const auto application = X11WindowFinder::Application::fromDesktopEntry(path);
        const auto result = finder.findWindow(application);
        // isRunning must agree with findWindow in every row.
        QCOMPARE(result.has_value(), found);
        QCOMPARE(finder.isRunning(application), found);
        if (found) {
            QCOMPARE(result->id, window);
            // The pid reported is the window's own, 0 when it carries none.
            QCOMPARE(result->pid, childPid ? m_child.processId() : 0);
        }
    }

    // Both windows match the entry; only the lists decide which one is returned.
    void topmostWindowComesFirst()
    {
        const ::Window lower = createWindow({0, "notes", "Notes", {}});
        const ::Window upper = createWindow({0, "notes", "Notes", {}});
        const auto application = X11WindowFinder::Application::fromDesktopEntry(writeEntry("notes.desktop", "true"));
        X11WindowFinder finder(m_xvfb.display().toLocal8Bit());

        // With the client list alone, its first matching window is returned.
        setList("_NET_CLIENT_LIST", {upper, lower}); // the order of mapping
        QCOMPARE(finder.findWindow(application).value_or(X11WindowFinder::FoundWindow{}).id, upper);
        // Once a stacking list is present it wins, and its last entry is the topmost, so lower is
        // returned.
        setList("_NET_CLIENT_LIST_STACKING", {upper, lower}); // bottom to top
        QCOMPARE(finder.findWindow(application).value_or(X11WindowFinder::FoundWindow{}).id, lower);
    }

    void activationAsksTheWindowManager()
    {
        const ::Window window = createWindow({0, "notes", "Notes", {}});
        setList("_NET_CLIENT_LIST", {window});
        actAsWindowManager();
        // A server time taken before the request bounds its timestamp from below.
        const Time before = serverNow();

        X11WindowFinder finder(m_xvfb.display().toLocal8Bit());
        QVERIFY(finder.activate(window));

        XEvent event{};
        QVERIFY(takeClientMessage(event));
        QCOMPARE(event.xclient.message_type, atom("_NET_ACTIVE_WINDOW"));
        QCOMPARE(event.xclient.window, window);
        QCOMPARE(event.xclient.format, 32);
        // The first data item must be a source indication of 1 or 2.
        QVERIFY(event.xclient.data.l[0] == 1 || event.xclient.data.l[0] == 2);
        // A real server time (not CurrentTime), so focus-stealing prevention lets the request through.
        const Time stamp = Time(event.xclient.data.l[1]);
        QVERIFY(stamp != CurrentTime);
        QVERIFY(stamp >= before);
        // The stamp must not be later than a server time taken after the message arrived.
        QVERIFY(stamp <= serverNow());
    }

    // Our own windows are never taken for another application's, whatever their class or program.
    void ownWindowsNeverMatch()
    {
        const QString self = QCoreApplication::applicationFilePath();
        // The window carries this process's pid, and the entry below runs this very test binary
        // with a matching class.
        const ::Window own = createWindow({QCoreApplication::applicationPid(), "ownapp", "OwnApp", {}});
        setList("_NET_CLIENT_LIST", {own});
        X11WindowFinder finder(m_xvfb.display().toLocal8Bit());
        QVERIFY(!finder.findWindow(
            X11WindowFinder::Application::fromDesktopEntry(writeEntry("ownapp.desktop", self, "OwnApp"))));
        // Asked by pid alone, the finder still refuses this process's windows.
        QVERIFY(!finder.findWindowOfProcess(QCoreApplication::applicationPid()));
    }

    // Opening an application whose window is open brings that window forward instead of starting a second
    // copy; once no window is open it starts.
    void openingARunningApplicationActivatesItsWindow()
    {
        // A marker file the entry's command appends one line to each time it runs.
        const QString launched = m_dir.filePath(QStringLiteral("launched"));
        QFile::remove(launched);
        const QString path = writeEntry("marker.desktop", "sh -c \"echo started >> '" + launched + "'\"", "MarkerApp");
        const ::Window window = createWindow({0, "marker", "MarkerApp", {}});
        setList("_NET_CLIENT_LIST", {window});
        actAsWindowManager();

        XdgDesktop desktop({}, MimeAppsIndex::Folders{}, m_xvfb.display().toLocal8Bit());
        // A listed window matches by class, so this open must send an activation request.
        QVERIFY(desktop.openApplication(path));
        XEvent event{};
        QVERIFY(takeClientMessage(event));
        QCOMPARE(event.xclient.message_type, atom("_NET_ACTIVE_WINDOW"));
        QCOMPARE(event.xclient.window, window);

        // With the client list emptied no window matches, so this open must start the program.
        setList("_NET_CLIENT_LIST", {});
        QVERIFY(desktop.openApplication(path));
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(launched), testTimeout());
        // One line: the first open started nothing (a copy started by it would have begun before the second).
        QFile marker(launched);
        QVERIFY(marker.open(QIODevice::ReadOnly));
        QCOMPARE(marker.readAll(), QByteArray("started\n"));
    }

    // The "running" check finds the application by its window first, and activation finds the process's window.
    void runningApplicationsAreFoundByTheirWindows()
    {
        // Kept so the variable can be put back as it was, unset when it was unset before.
        const QByteArray previous = qgetenv("XDG_DATA_HOME");
        const QString data = m_dir.filePath(QStringLiteral("data"));
        QVERIFY(QDir().mkpath(data + QStringLiteral("/applications")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(data));
        QFile entry(data + QStringLiteral("/applications/org.example.Viewer.desktop"));
        QVERIFY(entry.open(QIODevice::WriteOnly));
        // The program never runs here: only its window tells that the application runs.
        entry.write("[Desktop Entry]\nType=Application\nName=Viewer\nExec=no-such-viewer-program\n"
                    "StartupWMClass=ExampleViewer\n");
        entry.close();
        const ::Window window = createWindow({m_child.processId(), "viewer", "ExampleViewer", {}});
        setList("_NET_CLIENT_LIST", {window});

        XdgDesktop desktop({}, MimeAppsIndex::Folders{}, m_xvfb.display().toLocal8Bit());
        // Looked up by desktop id in the applications folder of the XDG_DATA_HOME set above.
        const auto running = desktop.runningApplication(QStringLiteral("org.example.Viewer"));
        // The variable is restored before any check can end the test early.
        if (previous.isNull())
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", previous);
        QVERIFY(running);
        QCOMPARE(running->pid, m_child.processId());
        QVERIFY(desktop.activateApplication(*running));
        // Activating this process's own pid is refused.
        QVERIFY(!desktop.activateApplication(RunningApplication{QCoreApplication::applicationPid(), {}, {}}));
        // Found by its window alone: brought forward, never asked to quit.
        QVERIFY(running->program.isEmpty());
        QVERIFY(!desktop.terminateApplication(*running));
        setList("_NET_CLIENT_LIST", {});
        // Without its window in the client list the application can no longer be activated.
        QVERIFY(!desktop.activateApplication(*running));
    }

    void noDisplay()
    {
        // A display with no server behind it: lookups and activation fail rather than block.
        X11WindowFinder finder(":999");
        const auto application = X11WindowFinder::Application::fromDesktopEntry(writeEntry("x.desktop", "true"));
        QVERIFY(!finder.findWindow(application));
        QVERIFY(!finder.activate(1));
    }
};

QTEST_GUILESS_MAIN(TestX11WindowFinder)
#include "tst_X11WindowFinder.moc"
