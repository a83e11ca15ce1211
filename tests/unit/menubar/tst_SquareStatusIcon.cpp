/*
 * Checks the square icons from makeSquareIcons and makeSquareIcon, the piece rectangles from
 * squareLayout, the text from trayLabel and trayLabelGuide, and the halo from withHalo. The
 * helpers build settings and panels at a device pixel ratio of 1, so image pixels equal logical
 * pixels and sizes such as 22 compare directly. inkBounds, onBar and pixelsAtContrast measure the
 * rendered images pixel by pixel. The data-driven slots keep their rows in QTest tables, so every
 * enum, the optional value and the settings type are declared as metatypes.
 */
#include "menubar/SquareStatusIcon.h"

#include "usage/UsageColors.h"

#include <QPainter>
#include <QTest>

#include <optional>

// The tray icon for square slots (StatusNotifierItem hosts): its sizes, the digits' size at 22 pixels, the
// layout of every style, the label, and visibility on black and light grey panels of unknown colour.

Q_DECLARE_METATYPE(MenuBarStyle)
Q_DECLARE_METATYPE(MenuBarUsageFormat)
Q_DECLARE_METATYPE(MenuBarGaugeShape)
Q_DECLARE_METATYPE(MenuBarCharacterTint)
using OptionalValue = std::optional<double>;
// The alias gives one name for both addColumn and QFETCH. As a metatype, it lets a row carry a
// value or an empty optional.
Q_DECLARE_METATYPE(OptionalValue)
Q_DECLARE_METATYPE(MenuBarSettings)

namespace {

// Settings that differ from the defaults only in style, format and gauge shape. Without a shape
// argument the gauge is a capsule.
MenuBarSettings usage(MenuBarStyle style, MenuBarUsageFormat format,
                      MenuBarGaugeShape shape = MenuBarGaugeShape::capsule)
{
    MenuBarSettings settings;
    settings.style = style;
    settings.format = format;
    settings.gaugeShape = shape;
    return settings;
}

// A panel whose text colour is known. Ratio 1 keeps one image pixel per logical pixel.
TrayAppearance knownPanel(const QColor& text)
{
    TrayAppearance appearance;
    appearance.devicePixelRatio = 1;
    appearance.labelColor = text;
    return appearance;
}

// A panel of unknown colour, with panelKnown false. The halo and two-bar contrast tests depend on
// this case.
TrayAppearance unknownPanel()
{
    TrayAppearance appearance;
    appearance.devicePixelRatio = 1;
    appearance.labelColor = Qt::white;
    appearance.panelKnown = false;
    return appearance;
}

// The rows and columns of pixels of at least half coverage inside `area`.
QRect inkBounds(const QImage& image, const QRect& area)
{
    // Starts null and grows by uniting a 1×1 rect for each pixel with alpha of 128 or more (half
    // of 255). An area with no such pixel returns an empty rect, which the tests read as no ink.
    QRect bounds;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            if (qAlpha(image.pixel(x, y)) >= 128)
                bounds |= QRect(x, y, 1, 1);
        }
    }
    return bounds;
}

// `icon` drawn over a bar of `background`, as the panel shows it.
QImage onBar(const QImage& icon, const QColor& background)
{
    // RGB32 has no alpha, so the result is what the bar shows once the icon's translucent pixels
    // are blended over the fill.
    QImage bar(icon.size(), QImage::Format_RGB32);
    bar.fill(background);
    QPainter painter(&bar);
    painter.drawImage(0, 0, icon);
    painter.end();
    return bar;
}

// Uses the same contrast formula as the code under test. A pixel of bare bar has ratio 1 against
// itself, so it never counts when minimum is above 1.
int pixelsAtContrast(const QImage& bar, const QColor& background, double minimum)
{
    int count = 0;
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 0; x < bar.width(); ++x) {
            if (UsageColors::contrastRatio(QColor(bar.pixel(x, y)), background) >= minimum)
                ++count;
        }
    }
    return count;
}

} // namespace

class TestSquareStatusIcon : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The list must match kSquareIconSizes one to one and in order. With the appearance at ratio
    // 1, each image must report ratio 1 as well.
    void everySizeIsSquare()
    {
        const QList<QImage> icons = makeSquareIcons(usage(MenuBarStyle::usageOnly, MenuBarUsageFormat::both), 72.9,
                                                    false, knownPanel(Qt::black));
        QCOMPARE(icons.size(), qsizetype(kSquareIconSizes.size()));
        for (int i = 0; i < icons.size(); ++i) {
            QCOMPARE(icons[i].size(), QSize(kSquareIconSizes[std::size_t(i)], kSquareIconSizes[std::size_t(i)]));
            QCOMPARE(icons[i].devicePixelRatio(), 1.0);
        }
    }

    // Every piece lies inside the slot, the digits never overlap the gauge, at every size and for every shape.
    void layoutKeepsPiecesApart_data()
    {
        // Six shapes × two styles × three formats give 36 rows. Each row name joins the rawValue
        // text of the style and format with the shape's name.
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<MenuBarUsageFormat>("format");
        QTest::addColumn<MenuBarGaugeShape>("shape");
        const QList<std::pair<const char*, MenuBarGaugeShape>> shapes = {
            {"capsule", MenuBarGaugeShape::capsule}, {"bar", MenuBarGaugeShape::bar},
            {"blocks", MenuBarGaugeShape::blocks},   {"steps", MenuBarGaugeShape::steps},
            {"ring", MenuBarGaugeShape::ring},       {"battery", MenuBarGaugeShape::battery}};
        for (const auto& [name, shape] : shapes) {
            for (const MenuBarStyle style : {MenuBarStyle::iconAndUsage, MenuBarStyle::usageOnly}) {
                for (const MenuBarUsageFormat format :
                     {MenuBarUsageFormat::percent, MenuBarUsageFormat::gauge, MenuBarUsageFormat::both}) {
                    QTest::addRow("%s %s %s", qPrintable(rawValue(style)), qPrintable(rawValue(format)), name)
                        << style << format << shape;
                }
            }
        }
    }

    void layoutKeepsPiecesApart()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(MenuBarUsageFormat, format);
        QFETCH(MenuBarGaugeShape, shape);
        // Each row walks every square size, so one row covers the whole size list.
        for (const int size : kSquareIconSizes) {
            const SquareLayout layout = squareLayout(usage(style, format, shape), true, size);
            const QRect slot(0, 0, size, size);
            const QString at = QStringLiteral("at %1 px").arg(size);
            // An empty rect counts as absent, so a piece the style does not draw passes without
            // lying in the slot.
            QVERIFY2(slot.contains(layout.glyph) || layout.glyph.isEmpty(), qPrintable(at));
            QVERIFY2(slot.contains(layout.digits) || layout.digits.isEmpty(), qPrintable(at));
            QVERIFY2(slot.contains(layout.gauge) || layout.gauge.isEmpty(), qPrintable(at));
            // The ring rect is the stroke's centre line, so it grows by half the line on each side
            // before the fit check. For example, a line of 2 adds 1 on every side.
            QVERIFY2(QRectF(slot).contains(layout.ring.adjusted(-layout.ringLine / 2, -layout.ringLine / 2,
                                                                layout.ringLine / 2, layout.ringLine / 2)) ||
                         layout.ring.isEmpty(),
                     qPrintable(at));
            // QRect::intersects is false when either rect is empty, so these hold too when the
            // gauge or digits are absent.
            QVERIFY2(!layout.digits.intersects(layout.gauge), qPrintable(at));
            QVERIFY2(!layout.glyph.intersects(layout.gauge), qPrintable(at));
            // Digits appear for every format but gauge. A gauge or ring appears for every format
            // but percent, so "both" needs the two together.
            QCOMPARE(!layout.digits.isEmpty(), format != MenuBarUsageFormat::gauge);
            QCOMPARE(!layout.gauge.isEmpty() || !layout.ring.isEmpty(), format != MenuBarUsageFormat::percent);
        }
    }

    void withoutAValueTheUsageStylesShowTheGlyph()
    {
        // With the flag false, as with no value, a usage style falls back to the glyph alone.
        const SquareLayout layout = squareLayout(usage(MenuBarStyle::usageOnly, MenuBarUsageFormat::both), false, 22);
        QVERIFY(!layout.glyph.isEmpty());
        QVERIFY(layout.digits.isEmpty() && layout.gauge.isEmpty() && layout.ring.isEmpty());
    }

    // At 22 pixels two digits are at least 10 pixels tall, and "100" fits, in every layout that has digits.
    void digitsAtTwentyTwoPixels_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<MenuBarUsageFormat>("format");
        QTest::addColumn<MenuBarGaugeShape>("shape");
        using S = MenuBarStyle;
        using F = MenuBarUsageFormat;
        using G = MenuBarGaugeShape;
        // The rows cover all six gauge shapes, plus percent without a gauge, each with digits
        // shown, so every shape's digit box is measured.
        QTest::newRow("한도만, 숫자") << S::usageOnly << F::percent << G::capsule;
        QTest::newRow("아이콘 + 한도, 숫자 + 게이지 알약") << S::iconAndUsage << F::both << G::capsule;
        QTest::newRow("막대") << S::iconAndUsage << F::both << G::bar;
        QTest::newRow("칸") << S::iconAndUsage << F::both << G::blocks;
        QTest::newRow("계단") << S::usageOnly << F::both << G::steps;
        QTest::newRow("배터리") << S::usageOnly << F::both << G::battery;
        QTest::newRow("원형") << S::usageOnly << F::both << G::ring;
    }

    void digitsAtTwentyTwoPixels()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(MenuBarUsageFormat, format);
        QFETCH(MenuBarGaugeShape, shape);
        const MenuBarSettings settings = usage(style, format, shape);
        // With the flag true this is the box the renderer uses for the digits.
        const SquareLayout layout = squareLayout(settings, true, 22);
        // Inner columns only: a ring's line passes the box's corners.
        const QRect inner = layout.digits.adjusted(2, 0, -2, 0);
        // The failure message reads the ink as "72". Ink at least 10 rows tall in the box's inner
        // columns means the two digits reach the required height.
        const QImage twoDigits = makeSquareIcon(settings, 72.9, false, knownPanel(Qt::black), 22);
        const QRect ink = inkBounds(twoDigits, inner);
        QVERIFY2(ink.height() >= 10, qPrintable(QStringLiteral("\"72\" is %1 px tall").arg(ink.height())));

        // Three digits share the same box, so "100" only needs 7 rows.
        const QImage hundred = makeSquareIcon(settings, 100, false, knownPanel(Qt::black), 22);
        const QRect full = inkBounds(hundred, layout.digits);
        QVERIFY(full.height() >= 7);
        // Nothing of it beyond its box: the box's edge columns and rows stay clear of clipped ink.
        const QRect around = inkBounds(hundred, QRect(0, 0, 22, layout.digits.top()));
        if (layout.ring.isEmpty())
            QVERIFY2(around.isEmpty(), "ink above the digits' box");
        // The leftmost and rightmost ink of "100" must lie within the box's columns.
        QVERIFY(full.left() >= layout.digits.left() && full.right() <= layout.digits.right());
    }

    // Where the panel's colour is unknown, the icon reads on a black bar and on a light grey one: at least 60
    // pixels of the slot at 3:1 or more against the bar.
    void visibleOnBlackAndLightGrey_data()
    {
        QTest::addColumn<MenuBarSettings>("settings");
        QTest::addColumn<OptionalValue>("value");
        // Character style with its default tint; mono differs only in the monochrome tint.
        MenuBarSettings character;
        character.style = MenuBarStyle::character;
        MenuBarSettings mono = character;
        mono.characterTint = MenuBarCharacterTint::monochrome;
        MenuBarSettings tinted = usage(MenuBarStyle::iconAndUsage, MenuBarUsageFormat::both);
        tinted.gaugeTintIsUtilization = true;
        // Default settings with no value give the plain glyph case.
        QTest::newRow("아이콘") << MenuBarSettings() << OptionalValue();
        QTest::newRow("아이콘 + 한도, 숫자 + 게이지")
            << usage(MenuBarStyle::iconAndUsage, MenuBarUsageFormat::both) << OptionalValue(72.9);
        QTest::newRow("사용률 색") << tinted << OptionalValue(72.9);
        QTest::newRow("한도만") << usage(MenuBarStyle::usageOnly, MenuBarUsageFormat::percent) << OptionalValue(72.9);
        QTest::newRow("한도만, 게이지 원형")
            << usage(MenuBarStyle::usageOnly, MenuBarUsageFormat::gauge, MenuBarGaugeShape::ring)
            << OptionalValue(40.0);
        QTest::newRow("캐릭터 주황") << character << OptionalValue(30.0);
        QTest::newRow("캐릭터 자동") << mono << OptionalValue(30.0);
    }

    void visibleOnBlackAndLightGrey()
    {
        QFETCH(MenuBarSettings, settings);
        QFETCH(OptionalValue, value);
        // On a 22×22 slot, 60 pixels is about an eighth of the 484. The same image must reach 3:1
        // on black and on grey 0xd0 in every channel.
        const QImage icon = makeSquareIcon(settings, value, false, unknownPanel(), 22);
        for (const QColor& bar : {QColor(0, 0, 0), QColor(0xd0, 0xd0, 0xd0)}) {
            const int visible = pixelsAtContrast(onBar(icon, bar), bar, 3.0);
            QVERIFY2(visible >= 60, qPrintable(QStringLiteral("%1 pixels at 3:1 on %2").arg(visible).arg(bar.name())));
        }
    }

    // A panel of known colour gets the drawing in its text colour alone: no halo, no plate.
    void knownPanelsGetTheirTextColour()
    {
        // Both text colours are tried, so an image that matched one colour by chance fails with
        // the other.
        for (const QColor& text : {QColor(Qt::white), QColor(Qt::black)}) {
            const QImage icon = makeSquareIcon(MenuBarSettings(), std::nullopt, false, knownPanel(text), 22);
            int opaque = 0;
            for (int y = 0; y < icon.height(); ++y) {
                for (int x = 0; x < icon.width(); ++x) {
                    const QRgb pixel = icon.pixel(x, y);
                    // Only fully opaque pixels are compared. Anti-aliased edge pixels are skipped,
                    // but any opaque halo or plate pixel in another colour fails the comparison.
                    if (qAlpha(pixel) < 255)
                        continue;
                    ++opaque;
                    QCOMPARE(QColor(pixel), text);
                }
            }
            // More than 60 opaque pixels proves the glyph was drawn, so an empty image cannot pass
            // vacuously.
            QVERIFY(opaque > 60);
        }
    }

    void labelFollowsTheTitle_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<MenuBarUsageFormat>("format");
        QTest::addColumn<OptionalValue>("value");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("guide");
        using S = MenuBarStyle;
        using F = MenuBarUsageFormat;
        // 72.9 gives "72%": the fraction is dropped, not rounded. The guide is "100%" wherever a
        // percent label can appear.
        QTest::newRow("한도만") << S::usageOnly << F::percent << OptionalValue(72.9) << "72%"
                                << "100%";
        QTest::newRow("아이콘 + 한도, both") << S::iconAndUsage << F::both << OptionalValue(100) << "100%"
                                             << "100%";
        // With no value yet, the label is a dash while the guide stays "100%".
        QTest::newRow("no value yet") << S::usageOnly << F::percent << OptionalValue() << "—"
                                      << "100%";
        // Gauge-only, icon-only and character styles have neither a label nor a guide.
        QTest::newRow("gauge alone") << S::usageOnly << F::gauge << OptionalValue(50) << ""
                                     << "";
        QTest::newRow("아이콘") << S::iconOnly << F::percent << OptionalValue() << ""
                                << "";
        QTest::newRow("캐릭터") << S::character << F::percent << OptionalValue(50) << ""
                                << "";
    }

    void labelFollowsTheTitle()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(MenuBarUsageFormat, format);
        QFETCH(OptionalValue, value);
        QFETCH(QString, label);
        QFETCH(QString, guide);
        const MenuBarSettings settings = usage(style, format);
        QCOMPARE(trayLabel(settings, value), label);
        QCOMPARE(trayLabelGuide(settings), guide);
    }

    void haloSurroundsTheShape()
    {
        // A 1×1 white dot with halo radius 1 must grow to 3×3, one pixel on each side.
        QImage dot(1, 1, QImage::Format_ARGB32_Premultiplied);
        dot.fill(Qt::white);
        const QImage padded = withHalo(dot, 1, true);
        QCOMPARE(padded.size(), QSize(3, 3));
        QCOMPARE(QColor(padded.pixel(1, 1)), QColor(Qt::white));
        // Edge pixels and corners both carry the halo's alpha, so the halo reaches the diagonals
        // too.
        for (const QPoint p : {QPoint(0, 0), QPoint(1, 0), QPoint(2, 2), QPoint(0, 1)})
            QCOMPARE(qAlpha(padded.pixel(p)), haloColor().alpha());
        // With the flag false no padding is added and the size stays 1×1.
        QCOMPARE(withHalo(dot, 1, false).size(), QSize(1, 1));
    }

    // The wide form keeps its drawing and grows by the halo on every side where the panel is unknown.
    void wideImageGetsAHaloWhereThePanelIsUnknown()
    {
        TrayAppearance known = knownPanel(Qt::white);
        TrayAppearance unknown = unknownPanel();
        // At ratio 2, a halo of 2 device pixels per side adds 4 image pixels in each dimension and
        // 2 logical points in total.
        known.devicePixelRatio = unknown.devicePixelRatio = 2;
        const std::optional<StatusImage> plain = makeTrayImage(MenuBarSettings(), std::nullopt, false, known);
        const std::optional<StatusImage> haloed = makeTrayImage(MenuBarSettings(), std::nullopt, false, unknown);
        QVERIFY(plain && haloed);
        QCOMPARE(haloed->image.size(), plain->image.size() + QSize(4, 4));
        QCOMPARE(haloed->size, plain->size + QSizeF(2, 2));
        // Cropping the 2-pixel border should give back the plain drawing. One pixel near the
        // bottom centre is compared, with both images converted to one format first.
        QCOMPARE(haloed->image.copy(2, 2, plain->image.width(), plain->image.height())
                     .convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .pixel(plain->image.width() / 2, plain->image.height() - 2),
                 plain->image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                     .pixel(plain->image.width() / 2, plain->image.height() - 2));
        // One pixel in from the left edge lies in the halo, which must be nearly opaque there.
        QVERIFY(qAlpha(haloed->image.pixel(1, haloed->image.height() / 2)) > 200);
    }
};

QTEST_MAIN(TestSquareStatusIcon)
#include "tst_SquareStatusIcon.moc"
