#include "FakeMenuBarUsage.h"
#include "FakeStatusBar.h"
#include "TestSettings.h"
#include "menubar/MenuBarController.h"
#include "menubar/TrayClickRule.h"
#include "menubar/TrayPopover.h"
#include "platform/WakeMonitor.h"

#include <QTest>

namespace {

// A popover that only remembers whether it is shown and where it was asked to go.
class FakePopover final : public TrayPopover
{
public:
    bool isPopoverShown() const override { return shown; }
    void showPopover(const QRect& iconGeometry, const QPoint&) override
    {
        shown = true;
        lastIcon = iconGeometry;
        ++opened;
    }
    void closePopover() override { shown = false; }
    /// A press outside: the popover closes and says why.
    void pressOutside()
    {
        shown = false;
        Q_EMIT closedByOutsidePress();
    }

    bool shown = false;
    int opened = 0;
    QRect lastIcon;
};

struct Fixture
{
    Fixture()
    {
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        defaults->setValue(QStringLiteral("menuBar.showIcon"), true);
        controller.setMonotonicClock([this] { return now; });
        controller.setPopover(&popover);
        controller.installStatusItem();
    }
    FakeStatusBar::Item* item() const { return statusBar.item(); }

    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    FakeMenuBarUsage usage;
    FakeStatusBar statusBar;
    WakeMonitor wake;
    MenuBarController controller{*defaults, usage, statusBar, wake};
    FakePopover popover;
    qint64 now = 10'000;
};

} // namespace

class TestTrayPopoverClicks : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each step: "c" a click, "d" a double-click report, "o" a press outside closing the popover, "+N" time
    // passing; the popover's state after every step.
    void clickSequences_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("shownAfterEach");
        QTest::newRow("click opens, click closes") << QStringList{"c", "+500", "c"} << "1.0";
        QTest::newRow("press outside closes") << QStringList{"c", "+500", "o"} << "1.0";
        // The press on the icon closes the open popover as a press outside; its click must not reopen it.
        QTest::newRow("icon click while open (outside first)") << QStringList{"c", "+500", "o", "+40", "c"} << "1.0.0";
        QTest::newRow("click at 300 ms after the outside close")
            << QStringList{"c", "+500", "o", "+300", "c"} << "1.0.0";
        QTest::newRow("click at 301 ms opens again") << QStringList{"c", "+500", "o", "+301", "c"} << "1.0.1";
        // A double click while closed ends open, whether the desktop reports its second press as a click
        // (Qt 6 on XEmbed) or not.
        QTest::newRow("double click from closed, second click reported")
            << QStringList{"c", "+120", "o", "+5", "c", "+5", "d"} << "1.0.0.1";
        QTest::newRow("double click from closed, no second click")
            << QStringList{"c", "+120", "o", "+5", "d"} << "1.0.1";
        // A double click while open ends closed and never flashes open.
        QTest::newRow("double click from open")
            << QStringList{"c", "+900", "o", "+5", "c", "+120", "c", "+5", "d"} << "1.0.0.0.0";
        QTest::newRow("late double-click report changes nothing")
            << QStringList{"c", "+120", "o", "+5", "c", "+1200", "d"} << "1.0.0.0";
    }

    void clickSequences()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, shownAfterEach);
        Fixture f;
        QString seen;
        for (const QString& step : steps) {
            if (step == QLatin1String("c"))
                f.item()->click();
            else if (step == QLatin1String("d"))
                Q_EMIT f.item()->doubleClicked();
            else if (step == QLatin1String("o"))
                f.popover.pressOutside();
            else if (step.startsWith(QLatin1Char('+')))
                f.now += step.mid(1).toLongLong();
            seen += step.startsWith(QLatin1Char('+')) ? QStringLiteral(".") : (f.popover.shown ? "1" : "0");
        }
        QCOMPARE(seen, shownAfterEach);
    }

    void everyOpeningLoadsWithoutInteraction()
    {
        Fixture f;
        f.item()->iconGeometry = QRect(1250, 770, 24, 24);
        f.item()->click();
        QCOMPARE(f.usage.loads, QList<bool>{false});
        QCOMPARE(f.popover.lastIcon, QRect(1250, 770, 24, 24));
        f.item()->click(); // closing loads nothing
        f.now += 1000;
        f.item()->click();
        QCOMPARE(f.usage.loads, (QList<bool>{false, false}));
    }

    void removingTheIconClosesThePopover()
    {
        Fixture f;
        f.item()->click();
        QVERIFY(f.popover.shown);
        f.controller.removeStatusItem();
        QVERIFY(!f.popover.shown);
    }

    void withoutPopoverTheClickHandlerRuns()
    {
        Fixture f;
        f.controller.setPopover(nullptr);
        int handled = 0;
        f.controller.setClickHandler([&handled] { ++handled; });
        f.item()->click();
        QCOMPARE(handled, 1);
        QCOMPARE(f.popover.opened, 0);
    }
};

QTEST_GUILESS_MAIN(TestTrayPopoverClicks)
#include "tst_TrayPopoverClicks.moc"
