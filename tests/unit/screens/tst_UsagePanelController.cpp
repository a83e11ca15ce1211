/*
 * Tests the floating usage panel and the tray popover by driving their controllers over a Fixture.
 * The Fixture builds the real usage model chain on a fake clock and credential source, plus a fake
 * outside-press monitor and a compositor switch the test sets. Each test makes its own Fixture,
 * shows or toggles a window, and then checks its flags, size, placement or closing. The Fixture's
 * spy on lastAttemptAtChanged counts load attempts, and settled() waits for a fetch to end before
 * the next step.
 */
#include "FakeClock.h"
#include "FakeCompositing.h"
#include "FakeCredentialSource.h"
#include "FakeOutsideClickMonitor.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/panel/FloatingEngine.h"
#include "screens/panel/TrayPopoverController.h"
#include "screens/panel/UsagePanelController.h"
#include "screens/panel/UsagePanelRules.h"
#include "screens/panel/UsagePresenter.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQuickItem>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The floating windows over the real usage model (no login: every fetch fails at once, without a request),
// a press monitor and a compositor the test controls.
struct Fixture
{
    // Members are built in declaration order, so each may take a reference to one declared above
    // it; moving one below a member that uses it would hand an unbuilt object to that constructor.
    FakeClock clock;
    FakeCredentialSource source;
    ClaudeCredentialStore credentials{source, clock};
    UsageClient client{credentials, clock};
    UsageViewModel usage{client, clock};
    UsagePresenter presenter{&usage, nullptr};
    TestSettings settings;
    // profile below dereferences this pointer, and the temporary directory supplies the avatar
    // path that profile is given.
    std::unique_ptr<UserDefaults> defaults = settings.open();
    QTemporaryDir dir;
    Palette palette{nullptr};
    ProfileStore profile{*defaults, dir.filePath(QStringLiteral("avatar.png")), [] {}};
    ShellModel shell;
    FloatingEngine qml{{&palette, &profile, nullptr, nullptr, &shell}, &usage, &presenter};
    FakeOutsideClickMonitor clicks;
    FakeCompositing compositing;
    UsagePanelController panel{usage, qml, &clicks, &compositing};
    TrayPopoverController popover{qml, &clicks};
    // Each emission marks one load attempt, so the tests read attempts.size() as the number of
    // loads started so far.
    QSignalSpy attempts{&usage, &UsageViewModel::lastAttemptAtChanged};

    /// Waits until the fetch that a load started has ended, so the next load is not a cancellation.
    bool settled()
    {
        // qWaitFor returns false on timeout, which makes QVERIFY(f.settled()) fail instead of
        // hanging.
        return QTest::qWaitFor([this] { return !usage.isFetching(); }, testTimeout());
    }
};

QPoint outside(const QWindow& window)
{
    // 40 pixels past the bottom-right corner, so the point lies outside the window's geometry
    // whatever its size.
    return window.geometry().bottomRight() + QPoint(40, 40);
}

} // namespace

class TestUsagePanelController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void togglesAndStaysOutOfTheWay()
    {
        Fixture f;
        // The first toggle shows the panel and starts one outside-press watch; the second hides it
        // and releases the watch, taking watchCount back to 0.
        f.panel.toggleUsagePanel();
        QVERIFY(f.panel.isShown());
        QQuickView* window = f.panel.window();
        QVERIFY(window && window->isVisible());
        QCOMPARE(window->title(), QStringLiteral("Claude 사용량"));
        // Never focused, above everything, out of taskbars and window managers.
        const Qt::WindowFlags flags = window->flags();
        for (Qt::WindowType flag : {Qt::WindowDoesNotAcceptFocus, Qt::WindowStaysOnTopHint, Qt::FramelessWindowHint,
                                    Qt::X11BypassWindowManagerHint})
            QVERIFY2(flags.testFlag(flag), qPrintable(QString::number(flag, 16)));
        // Masking drops the hint bits and leaves only the window type, so this requires exactly
        // Qt::Tool.
        QCOMPARE(flags & Qt::WindowType_Mask, Qt::Tool);
        QCOMPARE(f.clicks.watchCount(), 1);
        f.panel.toggleUsagePanel();
        QVERIFY(!f.panel.isShown());
        QCOMPARE(f.clicks.watchCount(), 0);
    }

    void placedCentredAboveTheMiddle()
    {
        Fixture f;
        f.panel.show();
        QQuickView* window = f.panel.window();
        const QRect visible = window->screen()->availableGeometry();
        QVERIFY(visible.contains(window->geometry()));
        // The same rule is checked with worked numbers in tst_UsagePanelRules, so this only ties
        // the controller to it.
        QCOMPARE(window->position(), UsagePanelRules::panelOrigin(visible, window->size()));
        QCOMPARE(window->width(), 330); // no shadow margin without a compositor
    }

    void translucentOnlyWithACompositor_data()
    {
        QTest::addColumn<bool>("compositing");
        QTest::newRow("compositing manager") << true;
        QTest::newRow("none") << false;
    }

    void translucentOnlyWithACompositor()
    {
        QFETCH(bool, compositing);
        Fixture f;
        f.compositing.active = compositing;
        f.panel.show();
        QQuickView* window = f.panel.window();
        // With compositing the background alpha is 0, the QML root's translucent property is true,
        // and the width gains shadowMargin on each side; without it the width stays 330 and the
        // background is opaque.
        QCOMPARE(window->color().alpha() == 0, compositing);
        QCOMPARE(window->rootObject()->property("translucent").toBool(), compositing);
        QCOMPARE(window->width(), compositing ? 330 + 2 * UsagePanelController::shadowMargin : 330);
    }

    void loadsOnOpenOnlyWhenTheLastAttemptIsOld_data()
    {
        QTest::addColumn<double>("secondsLater");
        QTest::addColumn<int>("loads");
        QTest::newRow("30 s: nothing") << 30.0 << 0;
        QTest::newRow("59.9 s: nothing") << 59.9 << 0;
        // 59.9 s loads nothing and 60 s loads once, so the 60-second limit counts as old once it
        // is reached.
        QTest::newRow("60 s: one load") << 60.0 << 1;
    }

    void loadsOnOpenOnlyWhenTheLastAttemptIsOld()
    {
        QFETCH(double, secondsLater);
        QFETCH(int, loads);
        Fixture f;
        f.panel.show(); // never attempted: loads
        QCOMPARE(f.attempts.size(), 1);
        // Waiting here makes close() meet an ended fetch, so the later show is judged only by the
        // time since the last attempt.
        QVERIFY(f.settled());
        f.panel.close();
        // Only the fake clock moves; no real time passes between close and show.
        f.clock.advance(secondsLater);
        f.panel.show();
        QCOMPARE(f.attempts.size(), 1 + loads);
        QVERIFY(f.settled());
    }

    void pressOutsideClosesInsideDoesNot()
    {
        Fixture f;
        f.panel.show();
        QQuickView* window = f.panel.window();
        // A press at the window's centre is inside and leaves the panel open; the outside press
        // closes it and releases the watch.
        f.clicks.press(window->geometry().center());
        QVERIFY(f.panel.isShown());
        f.clicks.press(outside(*window));
        QVERIFY(!f.panel.isShown());
        QCOMPARE(f.clicks.watchCount(), 0);
    }

    void followsTheContentAroundItsCentre()
    {
        Fixture f;
        f.panel.show();
        QVERIFY(f.settled()); // no login: the failed state with its buttons is taller than the loading one
        QQuickView* window = f.panel.window();
        QQuickItem* root = window->rootObject();
        // The QTRY form re-checks through the event loop until the height equals the root's
        // implicit height rounded up, because the resize may follow the content change later.
        QTRY_COMPARE_WITH_TIMEOUT(window->height(), qCeil(root->implicitHeight()), testTimeout());
    }

    void buttonsThatLeaveTheApplicationClose()
    {
        Fixture f;
        // Only this connection makes leaving the application close the panel; the reload action
        // has no such signal, so the panel stays open and exactly one more attempt starts.
        QObject::connect(&f.presenter, &UsagePresenter::leftApplication, &f.panel, &UsagePanelController::close);
        f.panel.show();
        f.presenter.trigger(int(UsagePanelRules::ContentAction::openUsageWebPage));
        QVERIFY(!f.panel.isShown());
        f.panel.show();
        QVERIFY(f.settled());
        // Read after settling, so the reload below is counted on its own.
        const int before = f.attempts.size();
        f.presenter.trigger(int(UsagePanelRules::ContentAction::reloadWithInteraction));
        QVERIFY(f.panel.isShown());
        QCOMPARE(f.attempts.size(), before + 1);
        QVERIFY(f.settled());
    }

    void popoverSitsBesideTheIconOnScreen()
    {
        Fixture f;
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        // A 24×24 icon in the bottom-right corner of the usable area, so the popover has to open
        // above it and stay on screen.
        const QRect icon(screen.right() - 24, screen.bottom() - 24, 24, 24);
        f.popover.showPopover(icon, QPoint());
        QQuickView* window = f.popover.window();
        QVERIFY(window);
        QVERIFY(screen.contains(window->geometry()));
        QVERIFY(window->geometry().bottom() < icon.top());
        QCOMPARE(window->width(), 310);
        // Unlike the panel, the popover may take focus.
        QVERIFY(!window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    }

    void popoverClosesOnEscapeAndOutsidePresses()
    {
        Fixture f;
        // An empty icon rectangle with pointer (100, 5) makes the pointer stand in for the icon,
        // as in the placement rules.
        QSignalSpy outsideCloses(&f.popover, &TrayPopover::closedByOutsidePress);
        f.popover.showPopover(QRect(), QPoint(100, 5));
        QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        // Escape closes the popover without counting as an outside press, so closedByOutsidePress
        // stays at 0; the later outside press emits it once.
        QCoreApplication::sendEvent(f.popover.window(), &escape);
        QVERIFY(!f.popover.isPopoverShown());
        QCOMPARE(outsideCloses.size(), 0);

        f.popover.showPopover(QRect(), QPoint(100, 5));
        f.clicks.press(f.popover.window()->geometry().center());
        QVERIFY(f.popover.isPopoverShown());
        f.clicks.press(outside(*f.popover.window()));
        QVERIFY(!f.popover.isPopoverShown());
        QCOMPARE(outsideCloses.size(), 1);
    }

    void openClosesThePopoverBeforeTheWindowShows()
    {
        Fixture f;
        QList<bool> popoverShownWhenWindowShows;
        // The callback records whether the popover is still shown at the moment the main window is
        // asked to show; the expected {false} also means it ran exactly once.
        f.popover.setShowMainWindow([&] { popoverShownWhenWindowShows << f.popover.isPopoverShown(); });
        f.popover.showPopover(QRect(), QPoint(100, 5));
        // The button is found by its objectName in the QML tree, and its clicked signal is invoked
        // directly.
        QQuickItem* open = f.popover.window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("openButton"));
        QVERIFY(open);
        QMetaObject::invokeMethod(open, "clicked");
        QCOMPARE(popoverShownWhenWindowShows, QList<bool>{false});
        // Closing before the main window shows also releases the outside-press watch.
        QCOMPARE(f.clicks.watchCount(), 0);
    }

    void quitClosesAndQuits()
    {
        Fixture f;
        int quits = 0;
        f.popover.setQuit([&] { ++quits; });
        f.popover.showPopover(QRect(), QPoint(100, 5));
        QQuickItem* quit = f.popover.window()->rootObject()->findChild<QQuickItem*>(QStringLiteral("quitButton"));
        QVERIFY(quit);
        QMetaObject::invokeMethod(quit, "clicked");
        // One click calls the quit callback once and also closes the popover.
        QCOMPARE(quits, 1);
        QVERIFY(!f.popover.isPopoverShown());
    }
};

// QTEST_MAIN creates an application object that can show windows, which these tests need, unlike
// the appless rules test.
QTEST_MAIN(TestUsagePanelController)
#include "tst_UsagePanelController.moc"
