// The real rizovo on a private Xvfb (no window manager, no tray host): a stored frame far larger than the screen
// is clamped to it; the window opens by itself when no tray icon shows the app; and with "app.runInBackground"
// off, closing the main window quits even while the usage panel is open.

#include "TestTimeouts.h"
#include "XvfbServer.h"
#include "bindings/KeyBindingsCodec.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRect>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace {

// A client of the test's own on the display: lists rizovo's windows and closes one as a window manager would.
class XClient
{
public:
    explicit XClient(const QString& display) : m_display(XOpenDisplay(qPrintable(display))) {}
    ~XClient()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }

    struct Window
    {
        ::Window id = 0;
        QString title;
        QRect frame;
    };

    /// The viewable top-level windows of process `pid` (by their _NET_WM_PID).
    QList<Window> windowsOf(qint64 pid)
    {
        QList<Window> found;
        ::Window root = 0, parent = 0;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, DefaultRootWindow(m_display), &root, &parent, &children, &count))
            return found;
        const Atom pidAtom = XInternAtom(m_display, "_NET_WM_PID", False);
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            Atom type = None;
            int format = 0;
            unsigned long items = 0, after = 0;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(m_display, children[i], pidAtom, 0, 1, False, XA_CARDINAL, &type, &format, &items,
                                   &after, &data) != Success)
                continue;
            const bool ours =
                data && items == 1 && format == 32 && qint64(*reinterpret_cast<unsigned long*>(data)) == pid;
            if (data)
                XFree(data);
            if (!ours)
                continue;
            char* name = nullptr;
            XFetchName(m_display, children[i], &name);
            found.append({children[i], QString::fromUtf8(name ? name : ""),
                          QRect(attributes.x, attributes.y, attributes.width, attributes.height)});
            if (name)
                XFree(name);
        }
        if (children)
            XFree(children);
        return found;
    }

    /// The window manager's close request (WM_DELETE_WINDOW), as the close button sends it.
    void close(::Window window)
    {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(m_display, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] = long(XInternAtom(m_display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        XSendEvent(m_display, window, False, NoEventMask, &event);
        XFlush(m_display);
    }

    QSize size() const
    {
        return {DisplayWidth(m_display, DefaultScreen(m_display)), DisplayHeight(m_display, DefaultScreen(m_display))};
    }

private:
    Display* m_display;
};

struct App
{
    QTemporaryDir home;
    QProcess process;

    bool start(const QString& display, const QByteArray& settings)
    {
        QDir(home.path()).mkpath(QStringLiteral("config/Rizovo"));
        QDir(home.path()).mkpath(QStringLiteral("runtime"));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile file(home.filePath(QStringLiteral("config/Rizovo/Rizovo.conf")));
        if (!file.open(QIODevice::WriteOnly) || file.write(settings) != settings.size())
            return false;
        file.close();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), home.filePath(QStringLiteral("claude")));
        process.setProcessEnvironment(env);
        process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        process.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        return process.waitForStarted(testTimeout());
    }

    ~App()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished();
        }
    }
};

QByteArray settingsWith(const QByteArray& lines)
{
    const KeyBindings bindings{{4, KeyAction(RuraAction(RuraAction::usagePanel))}};
    return "[General]\n" + lines + "KeyBindingStore.bindings=\"" +
           encodeBindings(bindings).replace('\\', "\\\\").replace('"', "\\\"") + "\"\n";
}

} // namespace

class TestMainWindowX11 : public QObject
{
    Q_OBJECT

    XvfbServer m_xvfb;
    std::unique_ptr<XClient> m_screen;

private Q_SLOTS:
    void initTestCase()
    {
        if (qEnvironmentVariable("RIZOVO_BINARY").isEmpty())
            QSKIP("RIZOVO_BINARY is not set");
        if (!m_xvfb.start())
            QSKIP(qPrintable(m_xvfb.error()));
        m_screen = std::make_unique<XClient>(m_xvfb.display());
        QVERIFY(m_screen->ok());
    }
    void cleanupTestCase() { m_screen.reset(); }

    void hugeStoredFrameIsClampedToTheScreen_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::newRow("100000 × 100000") << QByteArray("0 0 100000 100000");
        QTest::newRow("off the bottom right") << QByteArray("900 700 2000 1500");
    }

    void hugeStoredFrameIsClampedToTheScreen()
    {
        QFETCH(QByteArray, frame);
        App app;
        QVERIFY(app.start(m_xvfb.display(), settingsWith("ZevovoVore=" + frame + "\n")));
        const qint64 pid = app.process.processId();
        QTRY_VERIFY_WITH_TIMEOUT(!m_screen->windowsOf(pid).isEmpty(), testTimeout(30000));
        const XClient::Window window = m_screen->windowsOf(pid).first();
        QVERIFY2(QRect(QPoint(0, 0), m_screen->size()).contains(window.frame),
                 qPrintable(QStringLiteral("the window is at %1,%2 %3×%4")
                                .arg(window.frame.x())
                                .arg(window.frame.y())
                                .arg(window.frame.width())
                                .arg(window.frame.height())));
    }

    // No window at start and no tray host on this display: the usage-panel key opens the panel, the main window
    // opens by itself once the tray has had its 10 s, and closing it quits although the panel is still open.
    void closingTheWindowQuitsWithThePanelOpen()
    {
        App app;
        QVERIFY(app.start(m_xvfb.display(), settingsWith("app.runInBackground=false\napp.openWindowAtLaunch=false\n")));
        const qint64 pid = app.process.processId();

        // The deck's usage-panel key opens the floating panel (no window of ours has the focus).
        app.process.write("4\n");
        QTRY_COMPARE_WITH_TIMEOUT(m_screen->windowsOf(pid).size(), 1, testTimeout(30000));
        const ::Window panel = m_screen->windowsOf(pid).first().id;

        QTRY_COMPARE_WITH_TIMEOUT(m_screen->windowsOf(pid).size(), 2, testTimeout(40000));
        ::Window main = 0;
        for (const XClient::Window& window : m_screen->windowsOf(pid)) {
            if (window.id != panel)
                main = window.id;
        }
        QVERIFY(main != 0);

        m_screen->close(main);
        QVERIFY2(app.process.waitForFinished(testTimeout(30000)), "rizovo kept running after its window closed");
        QCOMPARE(app.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.process.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestMainWindowX11)
#include "tst_MainWindowX11.moc"
