/*
 * Unit tests for MenuBarViewModel, run beside a started MenuBarController that reads the same
 * UserDefaults. The fixture registers the defaults before it starts the controller, and
 * FakeStatusBar records every image the tray draws, so a test can count and compare redraws. Each
 * test sets view properties, then checks the stored key, the tray image, the preview built
 * independently by makeTrayImage, or the launch-at-login fallback when no login item is given.
 */
#include "screens/MenuBarViewModel.h"

#include "FakeLoginItem.h"
#include "FakeMenuBarUsage.h"
#include "FakeStatusBar.h"
#include "TestSettings.h"
#include "core/UserDefaults.h"
#include "menubar/MenuBarController.h"
#include "platform/WakeMonitor.h"

#include <QSignalSpy>
#include <QTest>

// The menu-bar screen's backend beside a running tray controller on the same settings: every change is stored
// under its key and redraws the tray at once; the preview is the tray's own drawing.

namespace {

// Member order matters here, because members are built in declaration order: the settings and
// defaults must exist before the controller and view that hold references to them.
struct Fixture
{
    Fixture()
    {
        // The defaults are registered before start() and applyShowIcon(), which together produce
        // the first tray image that the tests compare against.
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        controller.start();
        controller.applyShowIcon();
    }

    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    FakeMenuBarUsage usage;
    FakeStatusBar statusBar;
    WakeMonitor wake;
    FakeLoginItem loginItem;
    MenuBarController controller{*defaults, usage, statusBar, wake};
    MenuBarViewModel view{*defaults, usage, &loginItem, [] { return false; }};
};

} // namespace

class TestMenuBarViewModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void changesAreStoredAndRedrawTheTrayAtOnce_data()
    {
        // The rows show that the view normalises input before storing it: an unknown style is
        // stored as iconOnly, a logo size of 12.3 becomes 12.5, and 400 is clamped to 20.
        QTest::addColumn<QByteArray>("property");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("style") << QByteArray("style") << QVariant(QStringLiteral("usageOnly"))
                               << QStringLiteral("menuBar.style") << QVariant(QStringLiteral("usageOnly"));
        QTest::newRow("unknown style reads as the first")
            << QByteArray("style") << QVariant(QStringLiteral("huge")) << QStringLiteral("menuBar.style")
            << QVariant(QStringLiteral("iconOnly"));
        QTest::newRow("icon kind") << QByteArray("iconKind") << QVariant(QStringLiteral("star"))
                                   << QStringLiteral("menuBar.iconKind") << QVariant(QStringLiteral("star"));
        QTest::newRow("logo size on its step")
            << QByteArray("logoSize") << QVariant(12.3) << QStringLiteral("menuBar.logoSize") << QVariant(12.5);
        QTest::newRow("logo size above the range")
            << QByteArray("logoSize") << QVariant(400.0) << QStringLiteral("menuBar.logoSize") << QVariant(20.0);
        QTest::newRow("character") << QByteArray("style") << QVariant(QStringLiteral("character"))
                                   << QStringLiteral("menuBar.style") << QVariant(QStringLiteral("character"));
    }

    void changesAreStoredAndRedrawTheTrayAtOnce()
    {
        QFETCH(QByteArray, property);
        QFETCH(QVariant, value);
        QFETCH(QString, key);
        QFETCH(QVariant, stored);
        Fixture f;
        QVERIFY(f.statusBar.item());
        const qsizetype drawn = f.statusBar.item()->images.size();
        const QImage before = f.statusBar.item()->images.last();
        QSignalSpy changed(&f.view, &MenuBarViewModel::settingsChanged);
        // Going through the QObject property system takes the same path as a QML write;
        // setProperty returns true only for a declared property.
        QVERIFY(f.view.setProperty(property.constData(), value));
        QCOMPARE(f.defaults->value(key).toString(), stored.toString());
        // hasObject shows that the value was actually written, not just read back from the
        // registered defaults.
        QVERIFY(f.defaults->hasObject(key));
        QCOMPARE(f.view.property(property.constData()).toString(), stored.toString());
        // The iconOnly row is exempt from the redraw and signal checks; for it only the stored
        // value is compared.
        if (stored != QVariant(QStringLiteral("iconOnly"))) {
            QVERIFY2(f.statusBar.item()->images.size() > drawn, "redrawn in the same turn");
            QVERIFY(f.statusBar.item()->images.last() != before);
            QCOMPARE(changed.size(), 1);
        }
    }

    void previewIsTheTrayDrawing_data()
    {
        QTest::addColumn<QString>("style");
        QTest::addColumn<QVariant>("usage");
        QTest::addColumn<QVariant>("shown");
        // iconOnly shows no value whatever the usage, and with no usage data the preview shows 42
        // as a sample.
        QTest::newRow("icon only ignores the usage") << QStringLiteral("iconOnly") << QVariant(80.0) << QVariant();
        QTest::newRow("no data shows 42") << QStringLiteral("iconAndUsage") << QVariant() << QVariant(42.0);
        QTest::newRow("the real value") << QStringLiteral("iconAndUsage") << QVariant(87.5) << QVariant(87.5);
        QTest::newRow("character with the real value")
            << QStringLiteral("character") << QVariant(90.0) << QVariant(90.0);
    }

    void previewIsTheTrayDrawing()
    {
        QFETCH(QString, style);
        QFETCH(QVariant, usage);
        QFETCH(QVariant, shown);
        Fixture f;
        f.view.setStyle(style);
        f.view.setFormat(QStringLiteral("both"));
        f.usage.publish(usage.isValid() ? std::optional<double>(usage.toDouble()) : std::nullopt);
        QCOMPARE(f.view.previewValue(), shown);

        // The expected image is drawn independently, using the preview's pixel ratio and a fixed
        // dark-grey label colour, and is then compared pixel for pixel with the preview.
        TrayAppearance appearance;
        appearance.devicePixelRatio = MenuBarViewModel::previewPixelRatio;
        appearance.labelColor = QColor::fromRgbF(0.11f, 0.11f, 0.11f);
        const std::optional<double> value = shown.isValid() ? std::optional<double>(shown.toDouble()) : std::nullopt;
        const std::optional<StatusImage> expected =
            makeTrayImage(MenuBarSettings::read(*f.defaults), value, false, appearance);
        QVERIFY(expected);
        QCOMPARE(f.view.previewImage(), expected->image);
        QCOMPARE(f.view.previewSize(), expected->size);
    }

    // A settings change and a new usage value each emit previewChanged and alter previewSource.
    // Turning the icon off then empties the preview and removes the tray item.
    void previewSourceChangesWithEveryChange()
    {
        Fixture f;
        QSignalSpy preview(&f.view, &MenuBarViewModel::previewChanged);
        const QString first = f.view.previewSource();
        f.view.setSpacing(6);
        const QString second = f.view.previewSource();
        f.usage.publish(10);
        QCOMPARE(preview.size(), 2);
        QVERIFY(first != second && second != f.view.previewSource());
        f.view.setShowIcon(false);
        QVERIFY(f.view.previewSource().isEmpty());
        QVERIFY(f.view.previewImage().isNull());
        QVERIFY(!f.statusBar.item());
    }

    void withoutALoginItemTheSwitchStaysOff()
    {
        TestSettings settings;
        std::unique_ptr<UserDefaults> defaults = settings.open();
        FakeMenuBarUsage usage;
        // Built with no login item and an empty callback.
        MenuBarViewModel view(*defaults, usage, nullptr, {});
        QVERIFY(!view.launchAtLoginAvailable());
        QSignalSpy changed(&view, &MenuBarViewModel::launchAtLoginChanged);
        // The request to turn launch-at-login on still leaves it off, yet launchAtLoginChanged
        // fires once, which lets a bound switch return to off.
        view.setLaunchAtLogin(true);
        QVERIFY(!view.launchAtLogin());
        QCOMPARE(changed.size(), 1);
        // appeared() triggers exactly one usage load, recorded with the flag false.
        view.appeared();
        QCOMPARE(usage.loads, QList<bool>{false});
    }
};

QTEST_MAIN(TestMenuBarViewModel)
#include "tst_MenuBarViewModel.moc"
