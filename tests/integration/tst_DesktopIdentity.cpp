// The real rizovo under a private Xvfb: its main window carries the X11 class that the installed desktop entry
// names as StartupWMClass (taskbars group the window with the menu entry by it) and the application icon.

#include "TestTimeouts.h"
#include "XvfbServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <optional>

namespace {

// Reads the desktop entry under RIZOVO_SOURCE_DIR and returns the trimmed text after "key=" on the
// first matching line. With MultilineOption, ^ and $ match at each line, and escape makes the key
// literal. For example, a line "X=abc " yields "abc". The result is empty when the file cannot be
// read or the key is absent.
QString entryValue(const QString& key)
{
    QFile file(qEnvironmentVariable("RIZOVO_SOURCE_DIR") + QStringLiteral("/data/com.rizovo.Rizovo.desktop"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QRegularExpression line(QStringLiteral("^%1=(.*)$").arg(QRegularExpression::escape(key)),
                                  QRegularExpression::MultilineOption);
    return line.match(QString::fromUtf8(file.readAll())).captured(1).trimmed();
}

// Reads a 32-bit CARDINAL property, or returns nullopt if it is missing, has another type or has
// another format. The length argument counts 32-bit units, so 1 << 22 accepts up to 4,194,304
// values.
std::optional<QList<unsigned long>> cardinals(Display* display, Window window, const char* name)
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, XInternAtom(display, name, False), 0, 1 << 22, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success ||
        type != XA_CARDINAL || format != 32) {
        // Xlib may still allocate data when the type does not match, so it is freed on this path
        // too.
        if (data)
            XFree(data);
        return std::nullopt;
    }
    // Format 32 comes back as an array of long whatever the platform's width.
    const auto* values = reinterpret_cast<const unsigned long*>(data);
    QList<unsigned long> result(values, values + count);
    XFree(data);
    return result;
}

// The mapped top-level window of process `pid` (without a window manager they are children of the root).
Window mappedWindowOf(Display* display, qint64 pid)
{
    // Only direct children of the root are searched. The first viewable one whose _NET_WM_PID
    // matches wins, and 0 means none was found.
    Window root = 0;
    Window parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count))
        return 0;
    Window found = 0;
    for (unsigned int i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(display, children[i], &attributes) || attributes.map_state != IsViewable)
            continue;
        const auto windowPid = cardinals(display, children[i], "_NET_WM_PID");
        if (windowPid && !windowPid->isEmpty() && qint64(windowPid->first()) == pid)
            found = children[i];
    }
    if (children)
        XFree(children);
    return found;
}

} // namespace

class TestDesktopIdentity : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void mainWindowMatchesTheDesktopEntry()
    {
        const QString wmClass = entryValue(QStringLiteral("StartupWMClass"));
        QVERIFY(!wmClass.isEmpty());

        // Tests without a runnable Xvfb are skipped instead of failed.
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP(qPrintable(xvfb.error()));
        // Private XDG directories keep the application away from the user's files. The runtime
        // directory is made owner-only, which Qt expects for XDG_RUNTIME_DIR.
        QTemporaryDir home;
        for (const char* dir : {"config", "data", "runtime"})
            QVERIFY(QDir(home.path()).mkpath(QString::fromLatin1(dir)));
        QFile::setPermissions(home.filePath(QStringLiteral("runtime")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

        QProcess app;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        // Removing these leaves DISPLAY as the only way for the application to open its window, so
        // it reaches the private Xvfb.
        env.remove(QStringLiteral("QT_QPA_PLATFORM"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("runtime")));
        app.setProcessEnvironment(env);
        app.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        app.start(qEnvironmentVariable("RIZOVO_BINARY"), {});
        QVERIFY(app.waitForStarted());
        // Stops the application on every exit from the test, including a failed QVERIFY. It asks
        // first and kills only if the application has not quit within testTimeout().
        const auto stop = qScopeGuard([&app] {
            app.terminate();
            if (!app.waitForFinished(testTimeout()))
                app.kill();
            app.waitForFinished();
        });

        Display* display = XOpenDisplay(xvfb.display().toLocal8Bit().constData());
        QVERIFY(display);
        const auto close = qScopeGuard([display] { XCloseDisplay(display); });

        // Nothing else shows the application under a bare X server (no tray), so the main window opens.
        Window window = 0;
        QVERIFY(QTest::qWaitFor([&] { return (window = mappedWindowOf(display, app.processId())) != 0; },
                                testTimeout(30000)));

        // XGetClassHint allocates both strings, and each is freed with XFree after copying.
        XClassHint hint{};
        QVERIFY(XGetClassHint(display, window, &hint));
        const QString resClass = QString::fromLocal8Bit(hint.res_class);
        XFree(hint.res_name);
        XFree(hint.res_class);
        QCOMPARE(resClass, wmClass);

        // _NET_WM_ICON: width, height and width × height ARGB pixels, repeated for each size offered.
        const auto icon = cardinals(display, window, "_NET_WM_ICON");
        QVERIFY2(icon && icon->size() > 2, "the window has no icon");
        QList<unsigned long> sizes;
        bool drawn = false;
        // Walks the icon blocks. A 16×16 block, for example, takes 2 + 256 = 258 values, so the
        // next block starts 258 further on. Each block must be square, non-empty and fit entirely
        // inside the property.
        for (qsizetype at = 0; at + 2 <= icon->size();) {
            const unsigned long width = icon->at(at);
            const unsigned long height = icon->at(at + 1);
            QVERIFY(width > 0 && width == height && at + 2 + qsizetype(width * height) <= icon->size());
            sizes << width;
            for (qsizetype p = at + 2; p < at + 2 + qsizetype(width * height); ++p)
                drawn = drawn || (icon->at(p) >> 24) != 0;
            at += 2 + qsizetype(width * height);
        }
        // A 16 px size is required, plus at least one of 48 px or more.
        QVERIFY2(sizes.contains(16) && *std::max_element(sizes.begin(), sizes.end()) >= 48,
                 qPrintable(QStringLiteral("icon sizes offered: %1").arg(sizes.size())));
        QVERIFY2(drawn, "every pixel of the icon is transparent");
    }
};

QTEST_GUILESS_MAIN(TestDesktopIdentity)
#include "tst_DesktopIdentity.moc"
