/*
 * Table-driven checks of the usage panel's pure rules: where the panel opens, how it resizes
 * around its centre, percent texts and colour tones, which buttons each failure reason gets, and
 * where the tray popover goes relative to its icon. Each test feeds fixed rectangles and values to
 * a free function and compares the result with numbers worked out by hand. No window or
 * application object is involved.
 */
#include "screens/panel/PopoverPlacement.h"
#include "screens/panel/UsagePanelRules.h"

#include <QTest>

using namespace UsagePanelRules;
using Edge = PopoverPlacement::Edge;

// QTest::addColumn and QFETCH carry only types registered with the meta-type system, so these four
// types need it.
Q_DECLARE_METATYPE(std::optional<QRect>)
Q_DECLARE_METATYPE(BucketTone)
Q_DECLARE_METATYPE(UsageViewModel::Failure)
Q_DECLARE_METATYPE(Edge)

class TestUsagePanelRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void panelOrigin_data()
    {
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QPoint>("origin");
        // Centre (640, 400 - 96 = 304): the panel's centre sits 12 % of the visible height above the middle.
        QTest::newRow("1280×800 at 0,0") << QRect(0, 0, 1280, 800) << QSize(358, 200) << QPoint(461, 204);
        // A visible area below a 32-pixel top panel on a second screen: its own centre counts.
        QTest::newRow("offset screen") << QRect(1920, 32, 1000, 1000) << QSize(330, 400) << QPoint(2255, 212);
    }

    // Second row traced: the centre is (1920 + 500, 32 + 500 - 120) = (2420, 412), and subtracting
    // half of 330×400 gives (2255, 212).
    void panelOrigin()
    {
        QFETCH(QRect, visible);
        QFETCH(QSize, size);
        QFETCH(QPoint, origin);
        QCOMPARE(UsagePanelRules::panelOrigin(visible, size), origin);
    }

    void resizeAroundCentre_data()
    {
        QTest::addColumn<QRect>("current");
        QTest::addColumn<QSize>("fitting");
        QTest::addColumn<QRect>("visible");
        QTest::addColumn<std::optional<QRect>>("expected");
        const QRect screen(0, 0, 1280, 800);
        // Traced: the centre y of 200..299 is 250, so a height of 200 starts at 150 and keeps the
        // same centre; x and width are unchanged.
        QTest::newRow("grows around its centre")
            << QRect(400, 200, 300, 100) << QSize(300, 200) << screen << std::optional(QRect(400, 150, 300, 200));
        QTest::newRow("same size: nothing")
            << QRect(400, 200, 300, 100) << QSize(300, 100) << screen << std::optional<QRect>();
        // An unchanged or empty fitted size gives no rectangle, which leaves the window as it is.
        QTest::newRow("empty content: nothing")
            << QRect(400, 200, 300, 100) << QSize(300, 0) << screen << std::optional<QRect>();
        // Content taller than the screen: limited to the visible height and kept on it.
        QTest::newRow("taller than the screen") << QRect(400, 200, 300, 100) << QSize(300, 2000)
                                                << QRect(0, 0, 1280, 600) << std::optional(QRect(400, 0, 300, 600));
        // Traced: the centre y 740 with a height of 300 would start at 590 and end past 799, so
        // the frame moves up to 800 - 300 = 500 and its bottom sits on the screen's edge.
        QTest::newRow("would cross the bottom")
            << QRect(400, 700, 300, 80) << QSize(300, 300) << screen << std::optional(QRect(400, 500, 300, 300));
    }

    void resizeAroundCentre()
    {
        QFETCH(QRect, current);
        QFETCH(QSize, fitting);
        QFETCH(QRect, visible);
        QFETCH(std::optional<QRect>, expected);
        // limitedSize caps the fitted size to the visible size first, turning the 2000 height into
        // 600, and resizedAroundCentre then keeps the result on the visible area, which is why
        // that row starts at 0.
        QCOMPARE(resizedAroundCentre(current, limitedSize(fitting, visible.size()), visible), expected);
    }

    void percentAndTone_data()
    {
        QTest::addColumn<double>("utilization");
        QTest::addColumn<QString>("text");
        QTest::addColumn<BucketTone>("tone");
        // The text truncates toward zero (84.6 gives 84%, 0.9 gives 0%), and the tone uses the
        // unrounded value: below 60 is ink, 60 up to below 85 is orange, and 85 and above is red.
        QTest::newRow("84.6 truncates, orange") << 84.6 << "84%" << BucketTone::orange;
        QTest::newRow("59.99 is ink") << 59.99 << "59%" << BucketTone::ink;
        QTest::newRow("60 is orange") << 60.0 << "60%" << BucketTone::orange;
        QTest::newRow("84.99 is orange") << 84.99 << "84%" << BucketTone::orange;
        QTest::newRow("85 is red") << 85.0 << "85%" << BucketTone::red;
        QTest::newRow("0") << 0.0 << "0%" << BucketTone::ink;
        QTest::newRow("100") << 100.0 << "100%" << BucketTone::red;
        QTest::newRow("0.9 is not rounded up") << 0.9 << "0%" << BucketTone::ink;
    }

    void percentAndTone()
    {
        QFETCH(double, utilization);
        QFETCH(QString, text);
        QFETCH(BucketTone, tone);
        QCOMPARE(percentText(utilization), text);
        QCOMPARE(bucketTone(utilization), tone);
    }

    void failureButtonsByReason_data()
    {
        QTest::addColumn<UsageViewModel::Failure>("reason");
        QTest::addColumn<QStringList>("titles");
        QTest::addColumn<QList<int>>("actions");
        QTest::addColumn<int>("prominentCount");
        using F = UsageViewModel::Failure;
        const int reload = int(ContentAction::reloadWithInteraction);
        const int web = int(ContentAction::openUsageWebPage);
        const int renew = int(ContentAction::renewWithClaudeCode);
        QTest::newRow("general") << F::general << QStringList{"다시 시도", "웹에서 확인"} << QList<int>{reload, web}
                                 << 0;
        QTest::newRow("token expired") << F::tokenExpired
                                       << QStringList{"Claude Code로 갱신", "다시 시도", "웹에서 확인"}
                                       << QList<int>{renew, reload, web} << 1;
        // The keychain remedy's title differs from "다시 시도", yet its action is also a reload, so
        // titles and actions are compared separately.
        QTest::newRow("keychain approval")
            << F::keychainApproval << QStringList{"키체인 접근 허용", "다시 시도", "웹에서 확인"}
            << QList<int>{reload, reload, web} << 1;
    }

    void failureButtonsByReason()
    {
        QFETCH(UsageViewModel::Failure, reason);
        QFETCH(QStringList, titles);
        QFETCH(QList<int>, actions);
        QFETCH(int, prominentCount);
        const QList<FailureButton> buttons = failureButtons(reason);
        QStringList gotTitles;
        QList<int> gotActions;
        int prominent = 0;
        // The loop flattens each button into its title, its action as int and a running count of
        // prominent buttons, so each part can be compared with its column.
        for (const FailureButton& b : buttons) {
            gotTitles << b.title;
            gotActions << int(b.action);
            prominent += b.prominent ? 1 : 0;
        }
        QCOMPARE(gotTitles, titles);
        QCOMPARE(gotActions, actions);
        QCOMPARE(prominent, prominentCount);
        // Only the reason's own remedy, which comes first, is prominent.
        if (prominentCount)
            QVERIFY(buttons.first().prominent);
    }

    void popoverPlacement_data()
    {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<Edge>("edge");
        QTest::addColumn<QRect>("frame");
        const QRect screen(0, 0, 1280, 800);
        // No window manager: nothing reserved, the icon's nearness to an edge decides.
        QTest::newRow("icon at the bottom right corner: above it, kept on screen")
            << QRect(1257, 773, 22, 26) << QPoint() << screen << Edge::bottom << QRect(970, 507, 310, 260);
        // Traced: the icon spans x 600..623 with its centre at 611, so the 310-wide frame starts
        // at 611 - 155 = 456; it starts at y 30, six pixels below the icon's last row at 23.
        QTest::newRow("icon at the top: below it")
            << QRect(600, 0, 24, 24) << QPoint() << screen << Edge::top << QRect(456, 30, 310, 260);
        // The same six-pixel gap to the side: x 28 + 6 = 34, and y 281 = 411 - 130 centres the 260
        // height on the icon.
        QTest::newRow("icon in a left panel: right of it")
            << QRect(4, 400, 24, 24) << QPoint() << screen << Edge::left << QRect(34, 281, 310, 260);
        QTest::newRow("icon in a right panel: left of it")
            << QRect(1252, 300, 24, 24) << QPoint() << screen << Edge::right << QRect(936, 181, 310, 260);
        // A bottom panel that reserves its strip: the popover stays above the strip even near the corner.
        QTest::newRow("reserved bottom strip") << QRect(1250, 772, 24, 24) << QPoint() << QRect(0, 0, 1280, 768)
                                               << Edge::bottom << QRect(970, 506, 310, 260);
        // No geometry from the tray host: the pointer at the click stands in for the icon.
        QTest::newRow("no geometry, top panel")
            << QRect() << QPoint(900, 10) << QRect(0, 28, 1280, 772) << Edge::top << QRect(745, 28, 310, 260);
        // Centring on x 100 would start at -55, so the frame is pushed to 0; y 524 leaves six
        // pixels above the pointer at 790 (790 - 6 - 260).
        QTest::newRow("no geometry, bottom panel")
            << QRect() << QPoint(100, 790) << screen << Edge::bottom << QRect(0, 524, 310, 260);
    }

    void popoverPlacement()
    {
        QFETCH(QRect, icon);
        QFETCH(QPoint, pointer);
        QFETCH(QRect, available);
        QFETCH(Edge, edge);
        QFETCH(QRect, frame);
        const QRect screen(0, 0, 1280, 800);
        // The same anchor feeds both the edge decision and the frame, so a test row fails if
        // either step disagrees with the other.
        const QRect anchor = PopoverPlacement::anchor(icon, pointer);
        QCOMPARE(PopoverPlacement::trayEdge(anchor, screen, available), edge);
        const QRect placed = PopoverPlacement::frame(QSize(310, 260), anchor, screen, available);
        QCOMPARE(placed, frame);
        QVERIFY(available.contains(placed));
        // Both rules must hold on every row: the frame lies inside the usable area and never
        // covers the icon.
        QVERIFY(!placed.intersects(anchor));
    }

    void popoverLargerThanTheScreenStaysOnIt()
    {
        const QRect screen(0, 0, 800, 300);
        const QRect placed = PopoverPlacement::frame(QSize(310, 500), QRect(780, 280, 16, 16), screen, screen);
        // The 500 height is cut to the screen's 300 and starts at 0; x 490 = 800 - 310 puts the
        // frame against the right edge.
        QCOMPARE(placed, QRect(490, 0, 310, 300));
    }
};

// No application object is created because every check calls a plain function.
QTEST_APPLESS_MAIN(TestUsagePanelRules)
#include "tst_UsagePanelRules.moc"
