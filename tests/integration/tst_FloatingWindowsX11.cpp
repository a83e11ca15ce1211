#include "FakeClock.h"
#include "FakeCredentialSource.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "XvfbServer.h"
#include "platform/linux/x11/X11Compositing.h"
#include "platform/linux/x11/X11OutsideClickMonitor.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/panel/FloatingEngine.h"
#include "screens/panel/TrayPopoverController.h"
#include "screens/panel/UsagePanelController.h"
#include "screens/panel/UsagePresenter.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQuickWindow>
#include <QRasterWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

// The usage panel on a real X server (a private Xvfb, no window manager): presses seen through XInput 2 raw
// events, posted by XTest as a user's clicks would arrive; and the tray's popover alike.

namespace {

QString g_display;

// A user's hand on the mouse: XTest presses on a connection of its own.
class Mouse
{
public:
    Mouse() : m_display(XOpenDisplay(qPrintable(g_display))) {}
    ~Mouse()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display != nullptr; }

    void click(const QPoint& at, unsigned button = 1)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, button, True, CurrentTime);
        XTestFakeButtonEvent(m_display, button, False, CurrentTime);
        XSync(m_display, False);
    }

    /// Maps a window of another application at `frame` and gives it the keyboard focus, as a window manager
    /// would; true once it is viewable and focused.
    bool showFocusedWindow(const QRect& frame)
    {
        XSetWindowAttributes attributes;
        attributes.override_redirect = True;
        m_window =
            XCreateWindow(m_display, DefaultRootWindow(m_display), frame.x(), frame.y(), frame.width(), frame.height(),
                          0, CopyFromParent, InputOutput, CopyFromParent, CWOverrideRedirect, &attributes);
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
        focusOn(m_window);
        return focus() == m_window;
    }
    unsigned long otherWindow() const { return m_window; }

    /// Gives `window` the keyboard focus, as a window manager would.
    void focusOn(unsigned long window)
    {
        XSetInputFocus(m_display, window, RevertToParent, CurrentTime);
        XSync(m_display, False);
    }

    /// The window that has the keyboard focus.
    unsigned long focus() const
    {
        ::Window window = None;
        int revert = 0;
        XGetInputFocus(m_display, &window, &revert);
        return window;
    }

private:
    Display* m_display;
    ::Window m_window = None;
};

// A plain window of ours, placed exactly (no window manager moves it).
std::unique_ptr<QRasterWindow> ownWindow(const QRect& frame)
{
    auto window = std::make_unique<QRasterWindow>();
    // Clicks on it must not move the keyboard focus, which the test watches.
    window->setFlag(Qt::WindowDoesNotAcceptFocus);
    window->setGeometry(frame);
    window->show();
    return window;
}

struct Usage
{
    FakeClock clock;
    FakeCredentialSource source;
    ClaudeCredentialStore credentials{source, clock};
    UsageClient client{credentials, clock};
    UsageViewModel model{client, clock};
    UsagePresenter presenter{&model, nullptr};
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    QTemporaryDir dir;
    Palette palette{nullptr};
    ProfileStore profile{*defaults, dir.filePath(QStringLiteral("avatar.png")), [] {}};
    ShellModel shell;
    FloatingEngine qml{{&palette, &profile, nullptr, nullptr, &shell}, &model, &presenter};
};

} // namespace

class TestFloatingWindowsX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (g_display.isEmpty())
            QSKIP("Xvfb could not be started");
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
    }

    void reportsPressesOutsideOnly()
    {
        Mouse mouse;
        QVERIFY(mouse.ok());
        auto inside = ownWindow(QRect(100, 100, 200, 150));
        QVERIFY(QTest::qWaitForWindowExposed(inside.get()));
        X11OutsideClickMonitor monitor;
        mouse.click(QPoint(600, 500)); // before the watch: never reported
        int outside = 0;
        std::unique_ptr<OutsideClickWatch> watch = monitor.watch(inside.get(), [&outside] { ++outside; });
        QVERIFY(watch);
        mouse.click(QPoint(150, 150));    // inside
        mouse.click(QPoint(600, 500), 4); // the wheel is no click
        mouse.click(QPoint(600, 500), 3); // the right button is
        // Raw events come in order: once the last press is counted, every earlier one has been judged.
        QTRY_COMPARE_WITH_TIMEOUT(outside, 1, testTimeout());
        mouse.click(QPoint(10, 10));
        QTRY_COMPARE_WITH_TIMEOUT(outside, 2, testTimeout());
        watch.reset();
        mouse.click(QPoint(10, 10));
        // A new watch sees the next press, and the one after the old watch ended was not kept for it.
        int later = 0;
        watch = monitor.watch(inside.get(), [&later] { ++later; });
        mouse.click(QPoint(700, 20));
        QTRY_COMPARE_WITH_TIMEOUT(later, 1, testTimeout());
        QCOMPARE(outside, 2);
    }

    void noCompositorOnBareXvfb() { QVERIFY(!X11Compositing().isActive()); }

    void panelClosesOnPressesOutsideAndKeepsTheFocus()
    {
        Mouse mouse;
        Usage usage;
        X11OutsideClickMonitor monitor;
        X11Compositing compositing;
        UsagePanelController panel(usage.model, usage.qml, &monitor, &compositing);

        // The application in front: it has the keyboard and must keep it while the panel shows.
        const QRect frontFrame(20, 20, 240, 120);
        QVERIFY(mouse.showFocusedWindow(frontFrame));
        const unsigned long focused = mouse.otherWindow();
        // Another window of ours.
        auto own = ownWindow(QRect(20, 600, 200, 100));
        QVERIFY(QTest::qWaitForWindowExposed(own.get()));

        panel.show();
        QQuickView* window = panel.window();
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(!window->geometry().intersects(frontFrame) && !window->geometry().intersects(own->geometry()));
        QCOMPARE(mouse.focus(), focused);
        mouse.click(window->geometry().center());
        // A press on our own other window is outside too; it also proves the inside press was judged first.
        mouse.click(own->geometry().center());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isShown(), testTimeout());
        QCOMPARE(mouse.focus(), focused);

        // And a press in another application.
        panel.show();
        QVERIFY(QTest::qWaitForWindowExposed(panel.window()));
        mouse.click(frontFrame.center());
        QTRY_VERIFY_WITH_TIMEOUT(!panel.isShown(), testTimeout());
        QCOMPARE(mouse.focus(), focused);
    }

    void popoverClosesOnPressesOutside()
    {
        Mouse mouse;
        Usage usage;
        X11OutsideClickMonitor monitor;
        TrayPopoverController popover(usage.qml, &monitor);
        QSignalSpy outsideCloses(&popover, &TrayPopover::closedByOutsidePress);
        popover.showPopover(QRect(1000, 744, 24, 24), QPoint());
        QQuickView* window = popover.window();
        const QPointer<QQuickView> closed = window;
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QVERIFY(QRect(0, 0, 1024, 768).contains(window->geometry()));
        QVERIFY(window->geometry().bottom() < 744);
        mouse.click(window->geometry().topLeft() + QPoint(150, 20)); // on its header
        mouse.click(QPoint(100, 100));
        QTRY_VERIFY_WITH_TIMEOUT(!popover.isPopoverShown(), testTimeout());
        QCOMPARE(outsideCloses.size(), 1);
        QTRY_VERIFY_WITH_TIMEOUT(closed.isNull(), testTimeout());
    }
};

int main(int argc, char** argv)
{
    // The server must run before the application connects to it.
    XvfbServer xvfb;
    if (xvfb.start()) {
        g_display = xvfb.display();
        qputenv("DISPLAY", g_display.toLocal8Bit());
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    // As the application renders.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    TestFloatingWindowsX11 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_FloatingWindowsX11.moc"
