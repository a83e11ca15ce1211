/*
 * Unit tests for Palette's colour tables and its choice of dark mode, for parsing the desktop
 * portal's colour-scheme value, and for UiFont's choice of font family. StubMonitor is a
 * ColorSchemeMonitor whose preference the test sets directly, so Palette can be watched reacting
 * to it. Colours are compared as opaque greys by their red fraction, within a tolerance of 0.003.
 */
#include "platform/linux/portal/PortalColorSchemeMonitor.h"
#include "screens/Palette.h"
#include "screens/UiFont.h"

#include <QDBusVariant>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>

namespace {
// The preference is a plain field. set() emits prefersDarkChanged even when the value has not
// changed, leaving it to Palette to ignore repeats.
class StubMonitor : public ColorSchemeMonitor
{
public:
    std::optional<bool> prefersDark() const override { return value; }
    void set(std::optional<bool> v)
    {
        value = v;
        Q_EMIT prefersDarkChanged();
    }
    std::optional<bool> value;
};

// Builds an opaque grey with all three channels at level, given on a 0 to 1 scale.
QColor grey(double level)
{
    return QColor::fromRgbF(float(level), float(level), float(level));
}
} // namespace

class TestPalette : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void colours_data()
    {
        QTest::addColumn<bool>("dark");
        QTest::addColumn<double>("sidebar");
        QTest::addColumn<double>("windowBackground");
        QTest::addColumn<double>("surface");
        QTest::addColumn<double>("ink");
        QTest::addColumn<double>("onInk");
        // Expected grey levels per role for each theme; in both themes onInk sits at the opposite
        // end of the scale from ink.
        QTest::newRow("dark") << true << 0.15 << 0.105 << 0.165 << 0.95 << 0.08;
        QTest::newRow("light") << false << 0.86 << 0.965 << 1.0 << 0.11 << 1.0;
    }

    void colours()
    {
        QFETCH(bool, dark);
        const Palette::Colors c = Palette::colorsFor(dark);
        // Two colours count as the same grey when their red fractions differ by less than 0.003,
        // a's three channels are equal and both are fully opaque; b is always an even grey built
        // by grey().
        const auto same = [](const QColor& a, const QColor& b) {
            return qAbs(a.redF() - b.redF()) < 0.003 && a.red() == a.green() && a.green() == a.blue() &&
                   a.alpha() == 255 && b.alpha() == 255;
        };
        QFETCH(double, sidebar);
        QFETCH(double, windowBackground);
        QFETCH(double, surface);
        QFETCH(double, ink);
        QFETCH(double, onInk);
        QVERIFY(same(c.sidebar, grey(sidebar)));
        QVERIFY(same(c.windowBackground, grey(windowBackground)));
        QVERIFY(same(c.surface, grey(surface)));
        QVERIFY(same(c.ink, grey(ink)));
        QVERIFY(same(c.onInk, grey(onInk)));
    }

    void resolveDark_data()
    {
        QTest::addColumn<QVariant>("desktop");
        QTest::addColumn<QColor>("window");
        QTest::addColumn<bool>("dark");
        // An explicit desktop preference wins over the window colour; only when there is none does
        // the window's lightness decide.
        QTest::newRow("desktop dark beats light palette") << QVariant(true) << QColor(Qt::white) << true;
        QTest::newRow("desktop light beats dark palette") << QVariant(false) << QColor(30, 30, 30) << false;
        QTest::newRow("no preference, dark palette") << QVariant() << QColor(30, 30, 30) << true;
        QTest::newRow("no preference, light palette") << QVariant() << QColor(239, 239, 239) << false;
    }

    void resolveDark()
    {
        QFETCH(QVariant, desktop);
        QFETCH(QColor, window);
        const std::optional<bool> preference = desktop.isValid() ? std::optional<bool>(desktop.toBool()) : std::nullopt;
        QTEST(Palette::resolveDark(preference, window), "dark");
    }

    void followsTheDesktop()
    {
        StubMonitor monitor;
        monitor.value = false;
        Palette palette(&monitor);
        QVERIFY(!palette.isDark());
        QSignalSpy spy(&palette, &Palette::changed);
        // One change gives exactly one changed signal and switches the colours; setting the same
        // value again must not emit a signal.
        monitor.set(true);
        QCOMPARE(spy.count(), 1);
        QVERIFY(palette.isDark());
        QCOMPARE(palette.surface(), Palette::colorsFor(true).surface);
        monitor.set(true);
        QCOMPARE(spy.count(), 1);
    }

    void pillColours_data()
    {
        QTest::addColumn<bool>("prominent");
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<QString>("expected");
        // When prominent and destructive are both set, prominent takes precedence.
        QTest::newRow("plain") << false << false << "primary";
        QTest::newRow("destructive") << false << true << "red";
        QTest::newRow("prominent") << true << false << "ink";
        QTest::newRow("prominent wins over destructive") << true << true << "ink";
    }

    void pillColours()
    {
        QFETCH(bool, prominent);
        QFETCH(bool, destructive);
        QFETCH(QString, expected);
        // Both themes are checked, because the pill takes its colours from the given theme's
        // table.
        for (const bool dark : {false, true}) {
            const Palette::Colors c = Palette::colorsFor(dark);
            const Palette::PillColors pill = Palette::pillColors(c, prominent, destructive);
            if (expected == QLatin1String("ink")) {
                QCOMPARE(pill.text, c.onInk);
                QCOMPARE(pill.background, c.ink);
            } else {
                // Plain and destructive pills use the base colour for the text and a tint of it
                // for the background: the same RGB, with alpha at 7% or 10% of the base's.
                const QColor base = expected == QLatin1String("red") ? c.red : c.primary;
                const double opacity = expected == QLatin1String("red") ? 0.10 : 0.07;
                QCOMPARE(pill.text, base);
                QCOMPARE(pill.background.rgb(), base.rgb());
                QVERIFY(qAbs(pill.background.alphaF() - base.alphaF() * opacity) < 0.01);
            }
        }
    }

    void portalValues_data()
    {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QVariant>("expected");
        // Portal value 1 gives dark, 2 light and 0 no preference. A doubly wrapped value is
        // unwrapped first, and any other type or number gives no preference.
        QTest::newRow("dark") << QVariant::fromValue(QDBusVariant(uint(1))) << QVariant(true);
        QTest::newRow("light") << QVariant::fromValue(QDBusVariant(uint(2))) << QVariant(false);
        QTest::newRow("no preference") << QVariant::fromValue(QDBusVariant(uint(0))) << QVariant();
        QTest::newRow("wrapped twice (Read)")
            << QVariant::fromValue(QDBusVariant(QVariant::fromValue(QDBusVariant(uint(1))))) << QVariant(true);
        QTest::newRow("unexpected type") << QVariant::fromValue(QDBusVariant(QStringLiteral("dark"))) << QVariant();
        QTest::newRow("unknown number") << QVariant::fromValue(QDBusVariant(uint(7))) << QVariant();
    }

    void portalValues()
    {
        QFETCH(QVariant, value);
        QFETCH(QVariant, expected);
        const std::optional<bool> result = PortalColorSchemeMonitor::fromPortalValue(value);
        // Whether a value is present must match the row before the boolean itself is compared.
        QCOMPARE(result.has_value(), expected.isValid());
        if (result)
            QCOMPARE(*result, expected.toBool());
    }

    void portalWithoutBusStaysUnknown()
    {
        // The tests run with the session bus disabled: nothing blocks and no preference appears.
        PortalColorSchemeMonitor monitor;
        QVERIFY(!monitor.prefersDark().has_value());
    }

    void fontFamily_data()
    {
        QTest::addColumn<QString>("system");
        QTest::addColumn<bool>("hasHangul");
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<QString>("expected");
        // The system face is kept when it covers Hangul. Otherwise an installed fallback is taken
        // in a fixed order of preference, and the system face stays when no fallback is installed.
        QTest::newRow("system face has Hangul")
            << "Noto Sans CJK KR" << true << QStringList{"NanumGothic"} << "Noto Sans CJK KR";
        QTest::newRow("Latin face, both Nanum faces installed")
            << "DejaVu Sans" << false << QStringList{"DejaVu Sans", "NanumGothic", "NanumSquare"} << "NanumSquare";
        QTest::newRow("Latin face, only NanumGothic installed")
            << "DejaVu Sans" << false << QStringList{"DejaVu Sans", "NanumGothic"} << "NanumGothic";
        QTest::newRow("Latin face, nothing better")
            << "DejaVu Sans" << false << QStringList{"DejaVu Sans"} << "DejaVu Sans";
    }

    void fontFamily()
    {
        QFETCH(QString, system);
        QFETCH(bool, hasHangul);
        QFETCH(QStringList, installed);
        // QTEST compares the chosen family with the current row's expected column.
        QTEST(UiFont::chooseFamily(system, hasHangul, installed), "expected");
    }
};

QTEST_MAIN(TestPalette)
#include "tst_Palette.moc"
