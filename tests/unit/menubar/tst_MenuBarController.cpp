/*
 * Drives MenuBarController against a fake usage model, a fake status bar and a WakeMonitor, and
 * checks what reaches the status item. Settings written through the fixture's UserDefaults choose
 * the style, tint and icon. After start(), the controller reacts to each change by re-deciding the
 * usage auto-refresh, starting or stopping the character clock, and redrawing; applyShowIcon()
 * installs or removes the item. The tests read the fakes' recorded images, tooltips, labels, asked
 * buckets, loads and auto-refresh calls. They use QTRY waits where the controller acts on a later
 * event-loop turn or timer.
 */
#include "menubar/MenuBarController.h"

#include "FakeMenuBarUsage.h"
#include "FakeStatusBar.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "menubar/PixelCharacter.h"
#include "menubar/SquareStatusIcon.h"
#include "menubar/TrayPopover.h"
#include "platform/WakeMonitor.h"
#include "usage/UsageColors.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTest>

#include <array>

using namespace std::chrono_literals;

Q_DECLARE_METATYPE(MenuBarStyle)
Q_DECLARE_METATYPE(MenuBarCharacterTint)

namespace {

// One controller with fakes around it and the menu-bar defaults registered, as start-up does.
struct Fixture
{
    Fixture()
    {
        // Registering the menu-bar defaults first makes every unset key read its default; the
        // shortened timings keep clock beats and the wake delay within test time, the second being
        // the 60 ms wake delay checked below.
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        controller.setTimings(20ms, 60ms);
    }

    void set(const char* key, const QVariant& value) { defaults->setValue(QLatin1String(key), value); }
    FakeStatusBar::Item* item() const { return statusBar.item(); }
    /// Launch: observers, then the icon by "menuBar.showIcon".
    void launch()
    {
        controller.start();
        controller.applyShowIcon();
    }

    // Declaration order is construction order: the defaults open from settings before the
    // controller, built last, takes references to them and to the fakes.
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    FakeMenuBarUsage usage;
    FakeStatusBar statusBar;
    WakeMonitor wake;
    MenuBarController controller{*defaults, usage, statusBar, wake};
};

bool sameImage(const QImage& a, const QImage& b)
{
    // Both sides are converted to one format first, so images drawn in different formats compare
    // by their pixels.
    return a.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
           b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

} // namespace

class TestMenuBarController : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void defaultsShowTheGlyphAndReadNoUsage()
    {
        Fixture f;
        f.launch();
        // Defaults give one 16×16 glyph image, the bare title as tooltip, no usage read and no
        // character clock.
        QVERIFY(f.item());
        QCOMPARE(f.item()->images.size(), 1);
        QCOMPARE(f.item()->images.last().size(), QSize(16, 16));
        QCOMPARE(f.item()->toolTips.last(), QStringLiteral("Rizovo"));
        QVERIFY(f.usage.askedBuckets.isEmpty());
        QVERIFY(!f.controller.isCharacterClockRunning());
    }

    void readsUsageOnlyWhenShown_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<bool>("reacts");
        QTest::addColumn<MenuBarCharacterTint>("tint");
        QTest::addColumn<bool>("reads");
        // Usage is read only when the icon shows it: as text in the usage styles, or by the
        // character when it reacts or is tinted by utilisation. The character settings have no
        // effect in the icon-only style.
        QTest::newRow("icon only") << MenuBarStyle::iconOnly << true << MenuBarCharacterTint::utilization << false;
        QTest::newRow("icon and usage") << MenuBarStyle::iconAndUsage << false << MenuBarCharacterTint::original
                                        << true;
        QTest::newRow("usage only") << MenuBarStyle::usageOnly << false << MenuBarCharacterTint::original << true;
        QTest::newRow("character reacting")
            << MenuBarStyle::character << true << MenuBarCharacterTint::original << true;
        QTest::newRow("character tinted by usage")
            << MenuBarStyle::character << false << MenuBarCharacterTint::utilization << true;
        QTest::newRow("character, neither") << MenuBarStyle::character << false << MenuBarCharacterTint::white << false;
    }

    void readsUsageOnlyWhenShown()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(bool, reacts);
        QFETCH(MenuBarCharacterTint, tint);
        QFETCH(bool, reads);
        Fixture f;
        f.set(MenuBarKeys::style, rawValue(style));
        f.set(MenuBarKeys::characterReacts, reacts);
        f.set(MenuBarKeys::characterTint, rawValue(tint));
        // The bucket setting selects which usage bucket is asked for.
        f.set(MenuBarKeys::bucket, QStringLiteral("sevenDay"));
        f.usage.value = 42;
        f.launch();
        QCOMPARE(!f.usage.askedBuckets.isEmpty(), reads);
        if (reads)
            QCOMPARE(f.usage.askedBuckets.last(), MenuBarUsageBucket::sevenDay);
    }

    void failureTextReachesTheTooltip()
    {
        Fixture f;
        f.set(MenuBarKeys::style, QStringLiteral("iconAndUsage"));
        f.usage.failure = QStringLiteral("네트워크에 연결할 수 없어요.");
        f.launch();
        // A failure is added to the tooltip after the title; publishing a value later replaces it
        // with the usage line, where 72.9 shows as 72%.
        QCOMPARE(f.item()->toolTips.last(),
                 QStringLiteral("Rizovo\n한도를 못 읽었어요 — 네트워크에 연결할 수 없어요."));
        f.usage.publish(72.9);
        QTRY_COMPARE_WITH_TIMEOUT(f.item()->toolTips.last(), QStringLiteral("Rizovo\nClaude 사용량 72%"),
                                  testTimeout());
    }

    void settingsChangesRefreshAndFollowShowIcon()
    {
        Fixture f;
        f.launch();
        QCOMPARE(f.statusBar.created, 1);

        // The reacting character shows usage: every settings change re-decides the automatic refresh.
        f.set(MenuBarKeys::style, QStringLiteral("character"));
        QCOMPARE(f.usage.autoRefresh, QList<bool>{true});
        QVERIFY(f.controller.isCharacterClockRunning());

        // Hiding the icon turns auto-refresh off, removes the item, stops the clock and resets the
        // beat to 0.
        f.set(MenuBarKeys::showIcon, false);
        QCOMPARE(f.usage.autoRefresh, QList<bool>({true, false}));
        QVERIFY(!f.item());
        QVERIFY(!f.controller.hasStatusItem());
        QVERIFY(!f.controller.isCharacterClockRunning());
        QCOMPARE(f.controller.characterBeat(), 0);

        // Showing it again creates a second item, which gets one fresh image, and restarts the
        // clock.
        f.set(MenuBarKeys::showIcon, true);
        QVERIFY(f.item());
        QCOMPARE(f.statusBar.created, 2);
        QVERIFY(f.controller.isCharacterClockRunning());
        QCOMPARE(f.item()->images.size(), 1);
    }

    void characterClockFollowsStyleAndAnimation()
    {
        Fixture f;
        f.set(MenuBarKeys::style, QStringLiteral("character"));
        f.launch();
        QVERIFY(f.controller.isCharacterClockRunning());
        // The beat advances on its own while the clock runs.
        QTRY_VERIFY_WITH_TIMEOUT(f.controller.characterBeat() > 0, testTimeout());

        // Turning animation off stops the clock and resets the beat; leaving the character style
        // does the same.
        f.set(MenuBarKeys::characterAnimates, false);
        QVERIFY(!f.controller.isCharacterClockRunning());
        QCOMPARE(f.controller.characterBeat(), 0);

        f.set(MenuBarKeys::characterAnimates, true);
        QVERIFY(f.controller.isCharacterClockRunning());
        f.set(MenuBarKeys::style, QStringLiteral("iconAndUsage"));
        QVERIFY(!f.controller.isCharacterClockRunning());
        QCOMPARE(f.controller.characterBeat(), 0);
    }

    void characterBlinksOnTheEighthBeat()
    {
        Fixture f;
        f.set(MenuBarKeys::style, QStringLiteral("character"));
        f.set(MenuBarKeys::characterTint, QStringLiteral("white"));
        f.launch();
        // The first image is beat 0; after it only changes are drawn: the eyes close on beat 7 and open on 0.
        QList<int> beats{0};
        // Each drawn image records the beat it was drawn at; beat 0 is seeded for the image drawn
        // at launch, before this hook existed.
        f.item()->onImage = [&] { beats << f.controller.characterBeat(); };
        QTRY_VERIFY_WITH_TIMEOUT(f.item()->images.size() >= 5, testTimeout());
        // The two reference images differ only in the fifth argument; images at even indexes must
        // match the open one and odd ones the closed one.
        const QImage open = makeCharacterImage(2, std::nullopt, MenuBarCharacterTint::white, true, false, 1).image;
        const QImage closed = makeCharacterImage(2, std::nullopt, MenuBarCharacterTint::white, true, true, 1).image;
        QVERIFY(!sameImage(open, closed));
        // Beats 1 to 6 draw nothing, so the drawn beats alternate 7 and 0, eight beats per blink
        // cycle.
        QCOMPARE(beats.mid(0, 5), QList<int>({0, 7, 0, 7, 0}));
        for (int i = 0; i < 5; ++i)
            QVERIFY2(sameImage(f.item()->images[i], i % 2 ? closed : open), qPrintable(QString::number(i)));
    }

    void wakeReloadsOnceAfterTheDelay()
    {
        Fixture f;
        f.launch();
        QElapsedTimer sinceWake;
        sinceWake.start();
        Q_EMIT f.wake.didWake();
        // The wake reload is delayed, not immediate.
        QVERIFY(f.usage.loads.isEmpty());
        // A single load follows, no sooner than the delay; the check allows 59 ms against the 60
        // ms setting.
        QTRY_COMPARE_WITH_TIMEOUT(f.usage.loads, QList<bool>{false}, testTimeout());
        QVERIFY2(sinceWake.elapsed() >= 59, qPrintable(QString::number(sinceWake.elapsed()))); // the 60-ms delay
        // Once per wake: the next wake's reload is the next load.
        Q_EMIT f.wake.didWake();
        QTRY_COMPARE_WITH_TIMEOUT(f.usage.loads.size(), 2, testTimeout());
        QCOMPARE(f.usage.loads, QList<bool>({false, false}));
    }

    void startIsIdempotent()
    {
        Fixture f;
        // Calling start() a second time, inside launch, must not add observers: one settings
        // change gives one auto-refresh decision, and one wake gives one load.
        f.controller.start();
        f.launch();
        Q_EMIT f.wake.didWake();
        f.set(MenuBarKeys::spacing, 6);
        QCOMPARE(f.usage.autoRefresh.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f.usage.loads.size(), 1, testTimeout());
        // A second observer would have reloaded in the same timer turn: a later wake's reload comes first.
        Q_EMIT f.wake.didWake();
        QTRY_COMPARE_WITH_TIMEOUT(f.usage.loads.size(), 2, testTimeout());
        QCOMPARE(f.usage.loads, QList<bool>({false, false}));
    }

    void autoRefreshRunsWhileTheIconShowsUsage_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<bool>("reacts");
        QTest::addColumn<QString>("tint");
        QTest::addColumn<bool>("refreshes"); // while the icon is on
        QTest::newRow("icon only") << "iconOnly" << true << "utilization" << false;
        QTest::newRow("icon and usage") << "iconAndUsage" << false << "original" << true;
        QTest::newRow("usage only") << "usageOnly" << false << "white" << true;
        QTest::newRow("reacting character") << "character" << true << "white" << true;
        QTest::newRow("character tinted by usage") << "character" << false << "utilization" << true;
        QTest::newRow("still character") << "character" << false << "original" << false;
    }

    void autoRefreshRunsWhileTheIconShowsUsage()
    {
        QFETCH(QString, style);
        QFETCH(bool, reacts);
        QFETCH(QString, tint);
        QFETCH(bool, refreshes);
        Fixture f;
        f.set(MenuBarKeys::style, style);
        f.set(MenuBarKeys::characterReacts, reacts);
        f.set(MenuBarKeys::characterTint, tint);
        QVERIFY(f.usage.autoRefresh.isEmpty()); // not started: settings changes are not observed yet
        // Called directly, updateAutoRefresh makes one decision: refresh whenever the icon shows
        // usage, as text, by a reacting character or by a utilisation tint.
        f.controller.updateAutoRefresh();
        QCOMPARE(f.usage.autoRefresh, QList<bool>{refreshes});

        // Once started, every settings change decides again; without the icon nothing refreshes.
        f.controller.start();
        f.set(MenuBarKeys::showIcon, false);
        // Hiding the icon always records false, and showing it again repeats the row's decision.
        QCOMPARE(f.usage.autoRefresh, QList<bool>({refreshes, false}));
        f.set(MenuBarKeys::showIcon, true);
        QCOMPARE(f.usage.autoRefresh, QList<bool>({refreshes, false, refreshes}));
    }

    void usageChangesRedrawOneTurnLater()
    {
        Fixture f;
        f.set(MenuBarKeys::style, QStringLiteral("usageOnly"));
        f.launch();
        const int before = f.item()->images.size();
        f.usage.publish(10);
        f.usage.publish(20);
        QCOMPARE(f.item()->images.size(), before); // not yet: the model may still be storing fields
        QCoreApplication::processEvents();
        // Both publishes are drawn once, on the next event-loop turn, with the latest value.
        QCOMPARE(f.item()->images.size(), before + 1);
        QCOMPARE(f.item()->toolTips.last(), QStringLiteral("Rizovo\nClaude 사용량 20%"));
    }

    void noRenderWithoutItem()
    {
        Fixture f;
        f.set(MenuBarKeys::showIcon, false);
        f.launch();
        QVERIFY(!f.item());
        // render() without an item creates none and starts no clock.
        f.controller.render();
        QCOMPARE(f.statusBar.created, 0);
        QVERIFY(!f.controller.isCharacterClockRunning());
    }

    void clickRunsTheHandler()
    {
        Fixture f;
        int clicks = 0;
        f.controller.setClickHandler([&clicks] { ++clicks; });
        f.launch();
        // A click without a position goes to the click handler.
        f.item()->click();
        QCOMPARE(clicks, 1);
    }

    // Each command of the icon's menu reaches the controller's matching signal alone, also from an icon that
    // was removed and installed again.
    void menuCommandsReachTheirSignal_data()
    {
        QTest::addColumn<int>("command");
        QTest::newRow("Rizovo 열기") << 0;
        QTest::newRow("사용량 보기") << 1;
        QTest::newRow("종료") << 2;
    }

    void menuCommandsReachTheirSignal()
    {
        QFETCH(int, command);
        Fixture f;
        f.launch();
        // The item is removed and installed again, so the commands are checked on a reinstalled
        // item.
        f.set(MenuBarKeys::showIcon, false);
        QVERIFY(!f.item());
        f.set(MenuBarKeys::showIcon, true);
        QVERIFY(f.item());
        QCOMPARE(f.statusBar.created, 2);

        QSignalSpy open(&f.controller, &MenuBarController::openWindowRequested);
        QSignalSpy usage(&f.controller, &MenuBarController::usagePanelRequested);
        QSignalSpy quit(&f.controller, &MenuBarController::quitRequested);
        int clicks = 0;
        f.controller.setClickHandler([&clicks] { ++clicks; });
        // The command number indexes the status item's three signals; only the matching controller
        // signal may fire, once, and the click handler must not run.
        const std::array<void (StatusItem::*)(), 3> commands{&StatusItem::openRequested, &StatusItem::usageRequested,
                                                             &StatusItem::quitRequested};
        (f.item()->*commands[size_t(command)])();
        QCOMPARE(QList<int>({int(open.size()), int(usage.size()), int(quit.size())}),
                 QList<int>({command == 0, command == 1, command == 2}));
        QCOMPARE(clicks, 0);
    }

    void symbolIconsComeFromTheIconSet()
    {
        Fixture f;
        f.launch();
        const QImage glyph = f.item()->images.last();
        // Choosing the star icon redraws with a different image of the same size.
        f.set(MenuBarKeys::iconKind, QStringLiteral("star"));
        const QImage star = f.item()->images.last();
        QCOMPARE(star.size(), QSize(16, 16)); // 0.95 × 16 points, rounded up to whole pixels
        QVERIFY(!sameImage(star, glyph));
        int inked = 0;
        for (int y = 0; y < star.height(); ++y)
            for (int x = 0; x < star.width(); ++x)
                inked += star.pixelColor(x, y).alpha() > 0;
        // More than 40 pixels with any alpha show that a symbol was drawn, not an empty image.
        QVERIFY(inked > 40);
    }

    void drawsAtTheTrayRatioInItsTextColour()
    {
        Fixture f;
        // A tray ratio of 2 gives a 32×32 pixel image marked with device pixel ratio 2, and the
        // pixel at (16, 30) must take the status bar's text colour.
        f.statusBar.ratio = 2;
        f.statusBar.text = Qt::white;
        f.launch();
        const QImage image = f.item()->images.last();
        QCOMPARE(image.size(), QSize(32, 32));
        QCOMPARE(image.devicePixelRatio(), 2.0);
        QCOMPARE(image.pixelColor(16, 30), QColor(Qt::white)); // inside the bottom bar
    }

    // A square slot gets the square icon at every size and the label, a wide one the wide image; an item that
    // moves to another host is drawn again for its new slot.
    void drawsForTheSlotItsHostGives()
    {
        Fixture f;
        f.set(MenuBarKeys::style, rawValue(MenuBarStyle::usageOnly));
        f.usage.value = 72.9;
        f.launch();
        // The usage-only style in a wide slot draws one wide image and no square icons.
        QCOMPARE(f.item()->images.size(), 1);
        QVERIFY(f.item()->squareIcons.isEmpty());
        QCOMPARE(f.controller.trayForm(), StatusItemForm::wide);

        QSignalSpy formChanged(&f.controller, &MenuBarController::trayFormChanged);
        // Moving the item to a square slot emits trayFormChanged once and draws the square icon
        // set and label instead of a new wide image.
        f.item()->moveTo(StatusItemForm::square);
        QCOMPARE(formChanged.size(), 1);
        QCOMPARE(f.controller.trayForm(), StatusItemForm::square);
        QCOMPARE(f.item()->images.size(), 1);
        QCOMPARE(f.item()->squareIcons.size(), 1);
        const QList<QImage> icons = f.item()->squareIcons.last();
        // There is one square icon per entry of kSquareIconSizes, from 16×16 up to 64×64.
        QCOMPARE(icons.size(), qsizetype(kSquareIconSizes.size()));
        QCOMPARE(icons.first().size(), QSize(16, 16));
        QCOMPARE(icons.last().size(), QSize(64, 64));
        // The label pair holds the usage, 72% for 72.9, and 100%.
        QCOMPARE(f.item()->labels.last(), qMakePair(QStringLiteral("72%"), QStringLiteral("100%")));

        // The icon-only style clears both label texts, still without a new wide image.
        f.set(MenuBarKeys::style, rawValue(MenuBarStyle::iconOnly));
        QCOMPARE(f.item()->labels.last(), qMakePair(QString(), QString()));
        QCOMPARE(f.item()->images.size(), 1);
    }

    // Where the panel's colour is unknown the icon is drawn light over a dark halo or plate.
    void unknownPanelGetsTheHalo()
    {
        Fixture f;
        // An unset text colour leaves the panel colour unknown, and the square slot makes the
        // controller draw square icons.
        f.statusBar.text.reset();
        f.statusBar.itemForm = StatusItemForm::square;
        f.launch();
        QVERIFY(!f.controller.trayAppearance().panelKnown);
        // The second square icon is 22×22, and it must hold both fully opaque pure white pixels
        // and nearly opaque pixels with lightness under 30.
        const QImage icon = f.item()->squareIcons.last().at(1);
        QCOMPARE(icon.size(), QSize(22, 22));
        bool white = false;
        bool dark = false;
        for (int y = 0; y < icon.height(); ++y) {
            for (int x = 0; x < icon.width(); ++x) {
                const QColor c = QColor::fromRgba(icon.pixel(x, y));
                white = white || (c.alpha() == 255 && c.lightness() == 255);
                dark = dark || (c.alpha() > 200 && c.lightness() < 30);
            }
        }
        QVERIFY(white && dark);
    }

    // The tooltip: the title, the usage line, then one line per limit with its reset.
    void tooltipEndsWithOneLinePerLimit()
    {
        Fixture f;
        f.set(MenuBarKeys::style, rawValue(MenuBarStyle::usageOnly));
        f.usage.value = 72.9;
        f.usage.lines = QStringList{QStringLiteral("5시간 세션 72% · 20:00 리셋"),
                                    QStringLiteral("주간 · 전체 31% · 12월 16일 리셋")};
        f.launch();
        // The title, the usage line and each limit line are joined by single line feeds, with no
        // trailing one.
        QCOMPARE(f.item()->toolTips.last(), QStringLiteral("Rizovo\nClaude 사용량 72%\n5시간 세션 72% · 20:00 리셋\n"
                                                           "주간 · 전체 31% · 12월 16일 리셋"));
    }

    void clickOpensThePopoverWhereTheHostSays()
    {
        Fixture f;
        f.launch();
        // A popover double that records whether it is shown and where.
        struct Popover final : TrayPopover
        {
            bool isPopoverShown() const override { return shown; }
            void showPopover(const QRect&, const QPoint& at) override
            {
                shown = true;
                pointer = at;
            }
            void closePopover() override { shown = false; }
            bool shown = false;
            QPoint pointer;
        } popover;
        f.controller.setPopover(&popover);
        // A click at a point opens the popover with that point as its pointer position.
        f.item()->click(QPoint(812, 4));
        QVERIFY(popover.shown);
        QCOMPARE(popover.pointer, QPoint(812, 4));
        // The popover is cleared before the local object is destroyed at the end of the test.
        f.controller.setPopover(nullptr);
    }

    void utilisationColourFollowsThePanelsAppearance_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("red");
        // UsageColors::red takes true for a dark panel, which the white text colour stands for.
        QTest::newRow("light panel, black text") << QColor(Qt::black) << UsageColors::red(false);
        QTest::newRow("dark panel, white text") << QColor(Qt::white) << UsageColors::red(true);
    }

    void utilisationColourFollowsThePanelsAppearance()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, red);
        Fixture f;
        f.statusBar.ratio = 1;
        f.statusBar.text = text;
        f.set(MenuBarKeys::style, rawValue(MenuBarStyle::usageOnly));
        f.set(MenuBarKeys::format, rawValue(MenuBarUsageFormat::gauge));
        f.set(MenuBarKeys::gaugeShape, rawValue(MenuBarGaugeShape::bar));
        f.set(MenuBarKeys::gaugeTint, QStringLiteral("utilization"));
        // At value 100 the bar is full; at ratio 1, points are pixels, so (15, 9) lies inside the
        // bar and must be the utilisation red for that panel.
        f.usage.value = 100;
        f.launch();
        // The full bar, 30 × 5 points in the middle of 18.
        const QImage image = f.item()->images.last();
        QCOMPARE(image.pixelColor(15, 9).name(), red.name());
    }
};

QTEST_MAIN(TestMenuBarController)
#include "tst_MenuBarController.moc"
