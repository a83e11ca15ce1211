/*
 * Exercises the controller that builds, shows and remembers the main window, first through its
 * static helpers and then through a real QQuickView. parseFrame and formatFrame turn a frame into
 * the four-number text kept in the defaults and back, placeFrame picks where a saved or missing
 * frame ends up on a given set of screens, and isMainWindowKey decides whether a window counts as
 * the active main window. The window tests share a Shell that owns the settings, palette, profile
 * and shell model, and hand each controller a callback that registers them with its QML engine.
 */
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "app/MainWindowController.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"

#include <QGuiApplication>
#include <QQuickItem>
#include <QQuickView>
#include <QTemporaryDir>
#include <QTest>

namespace {
// The objects a window shows, built as the application builds them (without a keypad link).
struct Shell
{
    TestSettings settings;
    // The controller and the profile store both read and write through this one object; it is
    // declared before them, so it is destroyed after them.
    std::unique_ptr<UserDefaults> defaults = settings.open();
    // Gives the profile store an avatar path inside a folder that is removed together with the
    // Shell.
    QTemporaryDir dir;
    Palette palette{nullptr};
    ProfileStore profile{*defaults, dir.filePath(QStringLiteral("avatar.png")), [] {}};
    ShellModel shell;

    std::unique_ptr<MainWindowController> controller()
    {
        // Each call builds a new controller over the same defaults, so a later controller sees
        // what an earlier one saved; the callback captures this, so the Shell must outlive every
        // controller it made.
        return std::make_unique<MainWindowController>(*defaults, [this](QQmlEngine& engine) {
            // Two of the five slots are passed as null; the other three are the Shell's own
            // objects, so the window's QML and the test share the same shell model.
            ShellQml::prepare(engine, {&palette, &profile, nullptr, nullptr, &shell});
        });
    }
};
} // namespace

class TestMainWindowController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Rows with no valid frame expect a null QRect, the value the test compares against when
    // parseFrame returns an empty optional; "zero size" and "absurd size" show that four
    // well-formed numbers are still refused when a size is out of range.
    void frameText_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("plain") << "10 20 1080 760" << QRect(10, 20, 1080, 760);
        QTest::newRow("negative origin") << "-1500 -20 1000 700" << QRect(-1500, -20, 1000, 700);
        QTest::newRow("extra spaces") << "  1  2   960 700 " << QRect(1, 2, 960, 700);
        QTest::newRow("empty") << "" << QRect();
        QTest::newRow("three numbers") << "1 2 3" << QRect();
        QTest::newRow("not numbers") << "a b c d" << QRect();
        QTest::newRow("zero size") << "0 0 0 700" << QRect();
        QTest::newRow("absurd size") << "0 0 999999 700" << QRect();
    }

    void frameText()
    {
        QFETCH(QString, text);
        QFETCH(QRect, expected);
        const std::optional<QRect> frame = MainWindowController::parseFrame(text);
        QCOMPARE(frame.value_or(QRect()), expected);
        // Every accepted frame must survive formatting and parsing again unchanged, so the stored
        // text round-trips.
        if (frame)
            QCOMPARE(MainWindowController::parseFrame(MainWindowController::formatFrame(*frame)), frame);
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("saved");
        QTest::addColumn<QRect>("expected");
        // The default 1080×760 frame centred on the first 1920×1080 screen: x = 960 − 540 = 420
        // and y = 540 − 380 = 160.
        const QRect centred(QPoint(960 - 540, 540 - 380), QSize(1080, 760));
        QTest::newRow("nothing saved") << QRect() << centred;
        QTest::newRow("saved on screen") << QRect(100, 80, 1200, 800) << QRect(100, 80, 1200, 800);
        QTest::newRow("saved on the second screen") << QRect(2000, 100, 1000, 720) << QRect(2000, 100, 1000, 720);
        // A saved 400×300 frame keeps its origin and is enlarged to the 960×700 minimum that the
        // window also reports as its minimum size.
        QTest::newRow("too small grows to the minimum") << QRect(50, 50, 400, 300) << QRect(50, 50, 960, 700);
        // The point (5000, 3000) lies on neither screen, so the saved frame is dropped for the
        // centred default.
        QTest::newRow("screen gone") << QRect(5000, 3000, 1000, 720) << centred;
        // From x = −1060 only 20 of the 1080 pixels reach the first screen, too little to keep, so
        // the frame falls back to the centre.
        QTest::newRow("only a sliver visible") << QRect(-1060, 100, 1080, 760) << centred;
    }

    void placement()
    {
        QFETCH(QRect, saved);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        // A null row means nothing was saved and becomes an empty optional; the first screen is
        // passed as the one the centred rows are computed against.
        const std::optional<QRect> stored = saved.isNull() ? std::nullopt : std::optional<QRect>(saved);
        QTEST(MainWindowController::placeFrame(stored, screens, screens.first()), "expected");
    }

    // The main window is recognised by its object name; the answer is true only when the
    // application is active and that window is the one given, and false for a null window.
    void mainWindowKeyRule()
    {
        QWindow main;
        main.setObjectName(QStringLiteral("ZevovoVore"));
        QWindow other;
        QVERIFY(MainWindowController::isMainWindowKey(Qt::ApplicationActive, &main));
        QVERIFY(!MainWindowController::isMainWindowKey(Qt::ApplicationInactive, &main));
        QVERIFY(!MainWindowController::isMainWindowKey(Qt::ApplicationActive, &other));
        QVERIFY(!MainWindowController::isMainWindowKey(Qt::ApplicationActive, nullptr));
    }

    void windowIsMadeOnceAndKeepsItsTab()
    {
        Shell shell;
        auto controller = shell.controller();
        QVERIFY(!controller->window());
        QVERIFY(!controller->isMainWindowKey());
        controller->show();
        QQuickView* window = controller->window();
        QVERIFY(window);
        QCOMPARE(window->status(), QQuickView::Ready);
        QCOMPARE(window->objectName(), QStringLiteral("ZevovoVore"));
        QCOMPARE(window->minimumSize(), QSize(960, 700));
        QVERIFY(QTest::qWaitForWindowExposed(window));
        // Key state follows focus after the window is exposed, so it is polled rather than checked
        // once.
        QTRY_VERIFY_WITH_TIMEOUT(controller->isMainWindowKey(), testTimeout());

        shell.shell.setSelection(QStringLiteral("devices"));
        // Closing hides the window without destroying it, which the pointer comparison after the
        // next show relies on.
        window->close();
        QVERIFY(!window->isVisible());
        QTRY_VERIFY_WITH_TIMEOUT(!controller->isMainWindowKey(), testTimeout());

        // A second show reuses the same window, and the selection made in the shared model before
        // closing is still there, with the page title following it.
        controller->show();
        QCOMPARE(controller->window(), window);
        QVERIFY(QTest::qWaitForWindowExposed(window));
        QCOMPARE(shell.shell.selection(), QStringLiteral("devices"));
        auto* title = window->rootObject()->findChild<QQuickItem*>(QStringLiteral("pageTitle"));
        QVERIFY(title);
        QCOMPARE(title->property("text").toString(), QStringLiteral("기기 관리"));
    }

    // The frame is stored under the window's object name as "x y w h"; once the first controller
    // is gone, a new one over the same defaults must restore exactly that frame.
    void frameIsSavedAndRestored()
    {
        Shell shell;
        {
            auto controller = shell.controller();
            controller->show();
            QVERIFY(QTest::qWaitForWindowExposed(controller->window()));
            controller->window()->setGeometry(QRect(30, 40, 1000, 720));
            // Polled because the stored text need not change at the moment the geometry is set.
            QTRY_COMPARE(shell.defaults->stringValue(QStringLiteral("ZevovoVore")), QStringLiteral("30 40 1000 720"));
        }
        auto next = shell.controller();
        next->show();
        QCOMPARE(next->window()->geometry(), QRect(30, 40, 1000, 720));
    }

    // With the taskbar entry off the window is a Qt::Tool; turning it on while shown makes it a
    // normal window again, and it must stay visible through the change.
    void taskbarEntryFollowsTheSetting()
    {
        Shell shell;
        auto controller = shell.controller();
        controller->setShowsInTaskbar(false);
        controller->show();
        QCOMPARE(controller->window()->flags() & Qt::WindowType_Mask, Qt::Tool);
        controller->setShowsInTaskbar(true);
        QCOMPARE(controller->window()->flags() & Qt::WindowType_Mask, Qt::Window);
        QVERIFY(controller->window()->isVisible());
    }
};

// A full GUI application object is needed here because the tests create and expose real windows.
QTEST_MAIN(TestMainWindowController)
#include "tst_MainWindowController.moc"
