#include "TestTimeouts.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <functional>
#include <optional>

// The real rizovo under a private Xvfb with trayer as the tray host (XEmbed), no window manager: a click on
// the tray icon shows the popover beside the icon, wholly on the screen; a click elsewhere closes it; its
// "종료" quits. Set RIZOVO_SCREENSHOT_DIR to keep a picture of the screen with the popover open.

namespace {

struct Found
{
    ::Window window = None;
    QRect frame; // in root coordinates
};

class X11Display
{
public:
    explicit X11Display(const QString& name) : m_display(XOpenDisplay(qPrintable(name)))
    {
        // Windows come and go while the tree is walked; a query about a gone one fails, and the walk goes on.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    ~X11Display()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    bool ok() const { return m_display; }

    /// The first viewable window of the application `name` (WM_CLASS, at any depth) that `accept` takes.
    std::optional<Found> find(const QByteArray& name, const std::function<bool(const Found&)>& accept)
    {
        return find(DefaultRootWindow(m_display), name, accept);
    }

    /// Whether a tray host owns the system tray selection of the default screen.
    bool hasTray()
    {
        const Atom selection = XInternAtom(m_display, "_NET_SYSTEM_TRAY_S0", False);
        return XGetSelectionOwner(m_display, selection) != None;
    }

    void click(const QPoint& at)
    {
        XTestFakeMotionEvent(m_display, -1, at.x(), at.y(), CurrentTime);
        XTestFakeButtonEvent(m_display, 1, True, CurrentTime);
        XTestFakeButtonEvent(m_display, 1, False, CurrentTime);
        XSync(m_display, False);
    }

    QImage screen()
    {
        const ::Window root = DefaultRootWindow(m_display);
        XWindowAttributes attributes;
        XGetWindowAttributes(m_display, root, &attributes);
        XImage* image = XGetImage(m_display, root, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image)
            return {};
        QImage result(attributes.width, attributes.height, QImage::Format_RGB32);
        for (int y = 0; y < attributes.height; ++y)
            for (int x = 0; x < attributes.width; ++x)
                result.setPixel(x, y, QRgb(XGetPixel(image, x, y)));
        XDestroyImage(image);
        return result;
    }

private:
    std::optional<Found> find(::Window window, const QByteArray& name, const std::function<bool(const Found&)>& accept)
    {
        ::Window root = None, parent = None;
        ::Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &root, &parent, &children, &count))
            return std::nullopt;
        std::optional<Found> result;
        for (unsigned int i = 0; i < count && !result; ++i) {
            XWindowAttributes attributes;
            if (!XGetWindowAttributes(m_display, children[i], &attributes) || attributes.map_state != IsViewable)
                continue;
            // Qt names its windows by _NET_WM_NAME (the tray icon has an empty WM_NAME); the class is always set.
            XClassHint hint{nullptr, nullptr};
            if (XGetClassHint(m_display, children[i], &hint)) {
                int x = 0, y = 0;
                ::Window ignored = None;
                XTranslateCoordinates(m_display, children[i], root, 0, 0, &x, &y, &ignored);
                const Found found{children[i], QRect(x, y, attributes.width, attributes.height)};
                if (hint.res_name && name == hint.res_name && accept(found))
                    result = found;
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            if (!result)
                result = find(children[i], name, accept);
        }
        if (children)
            XFree(children);
        return result;
    }

    Display* m_display;
};

void stop(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(testTimeout(5000))) {
        process.kill();
        process.waitForFinished(testTimeout(5000));
    }
}

} // namespace

class TestTrayPopoverX11 : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void clickOnTheTrayIconShowsThePopover()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty())
            QSKIP("trayer is not installed");
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP(qPrintable(xvfb.error()));
        QTemporaryDir home;
        QVERIFY(home.isValid());
        for (const char* dir : {"config/Rizovo", "data", "runtime"})
            QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(dir)));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile conf(home.filePath(QStringLiteral("config/Rizovo/Rizovo.conf")));
        QVERIFY(conf.open(QIODevice::WriteOnly));
        conf.write("[General]\napp.openWindowAtLaunch=false\n");
        conf.close();

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("disabled:"));
        QProcess tray;
        tray.setProcessEnvironment(env);
        tray.setStandardOutputFile(QProcess::nullDevice());
        tray.setStandardErrorFile(QProcess::nullDevice());
        tray.start(QStringLiteral("trayer"),
                   {QStringLiteral("--edge"), QStringLiteral("bottom"), QStringLiteral("--align"),
                    QStringLiteral("right"), QStringLiteral("--widthtype"), QStringLiteral("pixel"),
                    QStringLiteral("--width"), QStringLiteral("100"), QStringLiteral("--height"),
                    QStringLiteral("28")});
        QVERIFY(tray.waitForStarted(testTimeout()));
        X11Display x(xvfb.display());
        QVERIFY(x.ok());
        // The application looks for the tray when it starts.
        QTRY_VERIFY_WITH_TIMEOUT(x.hasTray(), testTimeout(10000));

        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        // The exit status is checked, not the sanitizer's verdict on system libraries at exit.
        env.insert(QStringLiteral("ASAN_OPTIONS"), QStringLiteral("detect_leaks=0"));
        QProcess app;
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::MergedChannels);
        app.setStandardOutputFile(home.filePath(QStringLiteral("rizovo.log")));
        app.start(qEnvironmentVariable("RIZOVO_BINARY"), {});
        QVERIFY(app.waitForStarted(testTimeout()));
        auto cleanup = qScopeGuard([&] {
            stop(app);
            stop(tray);
        });

        auto log = qScopeGuard([&] {
            if (QTest::currentTestFailed()) {
                QFile file(home.filePath(QStringLiteral("rizovo.log")));
                if (file.open(QIODevice::ReadOnly))
                    qInfo().noquote() << "rizovo's output:" << file.readAll();
            }
        });
        const QRect screen(0, 0, 1024, 768);
        // The icon is embedded in trayer's panel: a small window of rizovo below the root's children.
        const auto small = [](const Found& f) { return f.frame.width() <= 64 && f.frame.height() <= 64; };
        std::optional<Found> icon;
        QTRY_VERIFY_WITH_TIMEOUT((icon = x.find("rizovo", small)).has_value(), testTimeout(20000));

        const auto popoverShape = [](const Found& f) { return f.frame.width() == 310; };
        std::optional<Found> popover;
        x.click(icon->frame.center());
        QTRY_VERIFY_WITH_TIMEOUT((popover = x.find("rizovo", popoverShape)).has_value(), testTimeout(10000));
        // Beside the icon toward the middle: above a panel at the bottom, and wholly on the screen.
        QTRY_VERIFY_WITH_TIMEOUT(
            (popover = x.find("rizovo", popoverShape)) && popover->frame.bottom() < icon->frame.top(), testTimeout());
        QVERIFY2(screen.contains(popover->frame), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                 .arg(popover->frame.x())
                                                                 .arg(popover->frame.y())
                                                                 .arg(popover->frame.width())
                                                                 .arg(popover->frame.height())));
        QVERIFY(icon->frame.top() - popover->frame.bottom() <= 16);
        const QString shots = qEnvironmentVariable("RIZOVO_SCREENSHOT_DIR");
        if (!shots.isEmpty())
            QVERIFY(x.screen().save(QDir(shots).filePath(QStringLiteral("popover-trayer.png"))));

        x.click(QPoint(200, 200));
        QTRY_VERIFY_WITH_TIMEOUT(!x.find("rizovo", popoverShape), testTimeout());

        // A tray click within 300 ms of a press elsewhere that closed the popover counts as that press's own
        // click and opens nothing; click again when this one came that early.
        x.click(icon->frame.center());
        if (!QTest::qWaitFor([&] { return x.find("rizovo", popoverShape).has_value(); }, 1000))
            x.click(icon->frame.center());
        QTRY_VERIFY_WITH_TIMEOUT((popover = x.find("rizovo", popoverShape)).has_value(), testTimeout());
        // Wait for its final height (the usage content settles), then press "종료", the last row.
        QTRY_VERIFY_WITH_TIMEOUT(
            (popover = x.find("rizovo", popoverShape)) && popover->frame.bottom() < icon->frame.top(), testTimeout());
        x.click(QPoint(popover->frame.left() + 60, popover->frame.bottom() - 26));
        QVERIFY2(app.waitForFinished(testTimeout(10000)), "rizovo did not quit");
        QCOMPARE(app.exitStatus(), QProcess::NormalExit);
        QCOMPARE(app.exitCode(), 0);
    }
};

QTEST_GUILESS_MAIN(TestTrayPopoverX11)
#include "tst_TrayPopoverX11.moc"
