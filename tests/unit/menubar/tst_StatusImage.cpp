/*
 * Checks the wide status image and its texts: makeStatusImage draws the icon and gauge,
 * makeTrayImage adds the title inside the image, and makeTitle and tooltipLines give the text.
 * UsageColors gives the band colours and the contrast rules. The expected geometry is built here
 * in logical points, such as the keypad's rectangles, gauge tracks and ring bands, and is checked
 * through PixelChecks helpers. These helpers return an empty string on success and a message on
 * failure, which CHECK_PIXELS turns into a QVERIFY2. Many slots reuse ratios_data, so each check
 * runs at 1x and 2x, where a rectangle in points covers twice as many device pixels per side.
 */
#include "menubar/StatusImage.h"

#include "PixelChecks.h"
#include "usage/UsageColors.h"

#include <QTest>

#include <optional>

using OptionalValue = std::optional<double>;
Q_DECLARE_METATYPE(OptionalValue)
Q_DECLARE_METATYPE(MenuBarStyle)
Q_DECLARE_METATYPE(MenuBarUsageFormat)
Q_DECLARE_METATYPE(MenuBarGaugeShape)
Q_DECLARE_METATYPE(UsageColors::Band)

namespace {

// Copies the colour with a new alpha. The tests use it for the track at 0.3 and the battery
// outline at 0.55.
QColor alpha(QColor c, double a)
{
    c.setAlphaF(float(a));
    return c;
}

// The rectangles of the keypad glyph of size s at (x, y): six keys and the bar.
QList<QRectF> glyphRects(double s, QPointF at = {})
{
    // The gap g is 0.081 of the size and each key takes a third of what remains. For s = 16, g ≈
    // 1.296 and k ≈ 4.469, so the second row ends at 2k + g ≈ 10.23. The bar starts at s − k ≈
    // 11.53, which leaves exactly one gap g above it.
    const double g = 0.081 * s;
    const double k = (s - 2 * g) / 3;
    QList<QRectF> rects;
    for (int row = 0; row < 2; ++row)
        for (int col = 0; col < 3; ++col)
            rects << QRectF(col * (k + g), row * (k + g), k, k).translated(at);
    rects << QRectF(0, s - k, s, k).translated(at);
    return rects;
}

// Usage-only with the gauge format, so the image holds only the gauge. The tint follows
// utilization unless the caller turns it off.
MenuBarSettings usageSettings(MenuBarGaugeShape shape, bool utilizationTint = true)
{
    MenuBarSettings settings;
    settings.style = MenuBarStyle::usageOnly;
    settings.format = MenuBarUsageFormat::gauge;
    settings.gaugeShape = shape;
    settings.gaugeTintIsUtilization = utilizationTint;
    return settings;
}

// A label colour of black stands for a light panel and white for a dark one, as the threshold
// tests read it.
TrayAppearance appearanceAt(qreal ratio, QColor label = Qt::black)
{
    TrayAppearance appearance;
    appearance.devicePixelRatio = ratio;
    appearance.labelColor = label;
    return appearance;
}

// The do/while(false) makes the macro one statement, so it works under the unbraced ifs below.
// QVERIFY2 leaves the slot at the first failing check.
#define CHECK_PIXELS(expr)                                                                                             \
    do {                                                                                                               \
        const QString failure = (expr);                                                                                \
        QVERIFY2(failure.isEmpty(), qPrintable(failure));                                                              \
    } while (false)

} // namespace

class TestStatusImage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Slots whose _data calls this share its two rows and run once at each ratio.
    void ratios_data()
    {
        QTest::addColumn<qreal>("ratio");
        QTest::newRow("1x") << qreal(1);
        QTest::newRow("2x") << qreal(2);
    }

    void defaultSettingsShowOnlyTheGlyph_data() { ratios_data(); }
    void defaultSettingsShowOnlyTheGlyph()
    {
        QFETCH(qreal, ratio);
        const MenuBarSettings settings;
        // Default settings give a 16-point template image, whose device size scales with the
        // ratio.
        const auto image = makeTrayImage(settings, std::nullopt, false, appearanceAt(ratio));
        QVERIFY(image);
        QVERIFY(image->isTemplate);
        QCOMPARE(image->size, QSizeF(16, 16));
        QCOMPARE(image->image.size(), QSize(int(16 * ratio), int(16 * ratio)));
        const QList<QRectF> rects = glyphRects(16);
        for (const QRectF& r : rects)
            CHECK_PIXELS(PixelChecks::filled(image->image, r, 0.081 * 16, Qt::black));
        // Gaps between the keys and around the glyph stay empty.
        CHECK_PIXELS(PixelChecks::emptyOutside(image->image, rects));
        QVERIFY(makeTitle(settings, std::nullopt).isEmpty());
        // With no value and no failure, the title is empty and the tooltip is one line.
        QCOMPARE(tooltipLines(settings, std::nullopt, std::nullopt), QStringList{"Rizovo"});
    }

    void templateDrawsInLabelColour()
    {
        const auto image = makeStatusImage(MenuBarSettings(), std::nullopt, false, appearanceAt(1, Qt::white));
        QVERIFY(image && image->isTemplate);
        // A template is drawn in the label colour, here white. Only the bar, the glyph's largest
        // piece, is sampled.
        CHECK_PIXELS(PixelChecks::filled(image->image, glyphRects(16).last(), 1.3, Qt::white));
    }

    void missingSymbolFallsBackToGlyph()
    {
        MenuBarSettings settings;
        settings.iconKind = MenuBarIconKind::star;
        TrayAppearance appearance = appearanceAt(1);
        // A provider that returns a null image makes the star fall back to the keypad glyph at 16
        // points.
        appearance.symbolImage = [](const QString&, const QSize&) { return QImage(); };
        const auto image = makeStatusImage(settings, std::nullopt, false, appearance);
        QCOMPARE(image->size, QSizeF(16, 16));
        CHECK_PIXELS(PixelChecks::emptyOutside(image->image, glyphRects(16)));

        // A symbol that exists is drawn 0.95 × s, in the ink, as a template.
        QString asked;
        // This provider records the name it is asked for and returns a red image of the requested
        // size.
        appearance.symbolImage = [&asked](const QString& name, const QSize& px) {
            asked = name;
            QImage img(px, QImage::Format_ARGB32_Premultiplied);
            img.fill(Qt::red);
            return img;
        };
        appearance.labelColor = Qt::white;
        const auto symbol = makeStatusImage(settings, std::nullopt, false, appearance);
        QCOMPARE(asked, QStringLiteral("star.fill"));
        QVERIFY(symbol->isTemplate);
        QCOMPARE(symbol->size, QSizeF(15.2, 15.2));
        // Although the provider drew red, every pixel comes out white. The symbol supplies only
        // the shape, coloured in the label colour; 15.2 is 0.95 × 16.
        CHECK_PIXELS(PixelChecks::filled(symbol->image, QRectF(0, 0, 15.2, 15.2), 0, Qt::white));
    }

    void usageOnlyWithoutDataFallsBackToIcon()
    {
        MenuBarSettings settings;
        settings.style = MenuBarStyle::usageOnly;
        settings.format = MenuBarUsageFormat::percent;
        const auto status = makeStatusImage(settings, std::nullopt, false, appearanceAt(1));
        QCOMPARE(status->size, QSizeF(16, 16));
        // With no data, the title is a dash after a space and carries no colour of its own.
        const StatusTitle title = makeTitle(settings, std::nullopt);
        QCOMPARE(title.text, QStringLiteral(" —"));
        QVERIFY(!title.color);
        QCOMPARE(tooltipLines(settings, std::nullopt, std::nullopt),
                 (QStringList{"Rizovo", QStringLiteral("한도를 불러오는 중…")}));
        // With data the icon goes and only the text remains in the tray image.
        const auto withValue = makeStatusImage(settings, 40, false, appearanceAt(1));
        // With a value, usage-only has no icon, so makeStatusImage returns nothing. makeTrayImage
        // still returns an image wider than 10 points that holds the text.
        QVERIFY(!withValue);
        const auto tray = makeTrayImage(settings, 40, false, appearanceAt(1));
        QVERIFY(tray && tray->size.width() > 10);
    }

    void iconGaugeAndTitleInOrange_data() { ratios_data(); }
    void iconGaugeAndTitleInOrange()
    {
        QFETCH(qreal, ratio);
        MenuBarSettings settings;
        settings.style = MenuBarStyle::iconAndUsage;
        settings.format = MenuBarUsageFormat::both;
        settings.gaugeTintIsUtilization = true;
        const auto image = makeStatusImage(settings, 72.9, false, appearanceAt(ratio));
        QVERIFY(image);
        // The gauge is coloured, so the image cannot be a template.
        QVERIFY(!image->isTemplate);
        // The 16-point glyph, a 4-point gap and the 30-point gauge give 50 points, 18 high.
        QCOMPARE(image->size, QSizeF(16 + 4 + 30, 18));

        // Icon at the left, centred in 18 points; the capsule after a 4-point gap.
        QList<QRectF> drawn = glyphRects(16, {0, 1});
        // The 5-point track is centred, since (18 − 5) / 2 = 6.5. Its fill covers 72.9% of 30, or
        // 21.87 points.
        const QRectF track(20, 6.5, 30, 5);
        const QRectF fill(20, 6.5, 30 * 0.729, 5);
        drawn << track;
        CHECK_PIXELS(PixelChecks::emptyOutside(image->image, drawn));
        CHECK_PIXELS(PixelChecks::filled(image->image, glyphRects(16, {0, 1}).last(), 1.3, Qt::black));
        // 72.9 lies in the same 60–85 band as 60, so the colour for 60 is the colour expected
        // here.
        CHECK_PIXELS(PixelChecks::filled(image->image, fill, 2.5, UsageColors::forValue(60, false)));
        CHECK_PIXELS(PixelChecks::filled(image->image, QRectF(fill.right(), 6.5, track.right() - fill.right(), 5), 2.5,
                                         alpha(Qt::black, 0.3)));

        const StatusTitle title = makeTitle(settings, 72.9);
        // The title keeps a leading space and drops the fraction of 72.9.
        QCOMPARE(title.text, QStringLiteral(" 72%"));
        QCOMPARE(title.color, std::optional<QColor>(UsageColors::forValue(60, false)));
        QCOMPARE(title.font.weight(), QFont::Medium);
        QCOMPARE(title.font.pixelSize(), 12);

        // The tray shows the title inside the image, to the right of the gauge, in orange.
        const auto tray = makeTrayImage(settings, 72.9, false, appearanceAt(ratio));
        // The 50-point drawing plus at least 12 points of title.
        QVERIFY(tray->size.width() > 50 + 12);
        int orangeRight = 0;
        // Scanning starts at point 51, in device pixels, past the gauge that ends at 50.
        for (int y = 0; y < tray->image.height(); ++y)
            for (int x = int(51 * ratio); x < tray->image.width(); ++x)
                if (tray->image.pixelColor(x, y) == UsageColors::forValue(60, false))
                    ++orangeRight;
        QVERIFY(orangeRight > 0);
    }

    void thresholds_data()
    {
        QTest::addColumn<double>("value");
        QTest::addColumn<UsageColors::Band>("band");
        QTest::addColumn<QString>("mood");
        const UsageColors::Band relaxed = UsageColors::Band::relaxed;
        const UsageColors::Band warning = UsageColors::Band::warning;
        const UsageColors::Band critical = UsageColors::Band::critical;
        // Each boundary, 60 and 85, is tested on both sides.
        QTest::newRow("59.99 green") << 59.99 << relaxed << QStringLiteral("아직 여유로워요");
        QTest::newRow("60 orange") << 60.0 << warning << QStringLiteral("슬슬 아껴 쓸 때예요");
        QTest::newRow("84.99 orange") << 84.99 << warning << QStringLiteral("슬슬 아껴 쓸 때예요");
        QTest::newRow("85 red") << 85.0 << critical << QStringLiteral("한도랑 싸우는 중이에요");
    }

    void thresholds()
    {
        QFETCH(double, value);
        QFETCH(UsageColors::Band, band);
        QFETCH(QString, mood);
        QCOMPARE(UsageColors::bandFor(value), band);
        MenuBarSettings settings = usageSettings(MenuBarGaugeShape::bar);
        settings.format = MenuBarUsageFormat::both;
        // Black text: a light panel; white text: a dark one. Gauge and title take that panel's colour.
        for (const bool dark : {false, true}) {
            const QColor color = UsageColors::forBand(band, dark);
            const auto image = makeStatusImage(settings, value, false, appearanceAt(1, dark ? Qt::white : Qt::black));
            // The point (10, 9) lies in the bar's fill even at 59.99, whose fill reaches about 18
            // of 30 points.
            QCOMPARE(PixelChecks::colorAt(image->image, {10, 9}).name(), color.name());
            QCOMPARE(makeTitle(settings, value, dark).color, std::optional<QColor>(color));
        }

        MenuBarSettings character;
        character.style = MenuBarStyle::character;
        // The percentage in the tooltip is the value cut to an integer. Character style then adds
        // the mood line for the band.
        const QString percent = QStringLiteral("Claude 사용량 %1%").arg(int(value));
        QCOMPARE(tooltipLines(character, value, std::nullopt), (QStringList{"Rizovo", percent, mood}));
    }

    // The colour chosen for each band on each panel, and its contrast against that panel: the dark panel takes
    // the dark system colours (lightened where they would fall below 3:1); a light panel keeps the system colours.
    void colourPerBandAndPanel_data()
    {
        QTest::addColumn<UsageColors::Band>("band");
        QTest::addColumn<bool>("dark");
        QTest::addColumn<QColor>("expected");
        using B = UsageColors::Band;
        QTest::newRow("green, light panel") << B::relaxed << false << QColor(52, 199, 89);
        QTest::newRow("orange, light panel") << B::warning << false << QColor(255, 149, 0);
        QTest::newRow("red, light panel") << B::critical << false << QColor(255, 59, 48);
        QTest::newRow("green, dark panel") << B::relaxed << true << QColor(48, 209, 88);
        QTest::newRow("orange, dark panel") << B::warning << true << QColor(255, 159, 10);
        QTest::newRow("red, dark panel") << B::critical << true << QColor(255, 69, 58);
    }

    void colourPerBandAndPanel()
    {
        QFETCH(UsageColors::Band, band);
        QFETCH(bool, dark);
        QFETCH(QColor, expected);
        const QColor chosen = UsageColors::forBand(band, dark);
        QCOMPARE(chosen.name(), expected.name());
        // Readable on a dark panel; light panels keep the system colours the rest of the desktop uses.
        if (dark) {
            // Only the dark panel's colours must reach 3:1 against its background.
            const double contrast = UsageColors::contrastRatio(chosen, UsageColors::panelBackground(dark));
            QVERIFY2(contrast >= 3.0, qPrintable(QStringLiteral("contrast %1").arg(contrast)));
        }
        // The dark variant is the one chosen for a dark panel, and only there.
        QCOMPARE(UsageColors::isDarkPanel(dark ? Qt::white : Qt::black), dark);
    }

    void contrastFloor_data()
    {
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QColor>("background");
        // Rows cover darkening, lightening twice, and a colour that is already readable.
        QTest::newRow("yellow on white darkens") << QColor(255, 230, 0) << QColor(Qt::white);
        QTest::newRow("navy on black lightens") << QColor(0, 0, 128) << QColor(Qt::black);
        QTest::newRow("grey on dark panel lightens") << QColor(90, 90, 90) << UsageColors::panelBackground(true);
        QTest::newRow("already readable stays") << QColor(0, 0, 0) << QColor(Qt::white);
    }

    void contrastFloor()
    {
        QFETCH(QColor, color);
        QFETCH(QColor, background);
        const QColor readable = UsageColors::readableOn(color, background);
        QVERIFY(UsageColors::contrastRatio(readable, background) >= 3.0);
        // A colour that already reaches 3:1 must come back unchanged.
        if (UsageColors::contrastRatio(color, background) >= 3.0)
            QCOMPARE(readable, color);
        // WCAG's extremes: black on white is 21:1, a colour on itself 1:1.
        QCOMPARE(qRound(UsageColors::contrastRatio(Qt::black, Qt::white) * 100), 2100);
        QCOMPARE(UsageColors::contrastRatio(color, color), 1.0);
    }

    // A dark panel: the monochrome parts in white, the gauge and the title in the dark-appearance orange.
    void darkPanelPixels()
    {
        MenuBarSettings settings;
        settings.style = MenuBarStyle::iconAndUsage;
        settings.format = MenuBarUsageFormat::both;
        settings.gaugeTintIsUtilization = true;
        const QColor orange = UsageColors::orange(true);
        // Ratio 2 with white text, a dark panel.
        const auto image = makeStatusImage(settings, 72.9, false, appearanceAt(2, Qt::white));
        QVERIFY(image);
        const QRectF track(20, 6.5, 30, 5);
        const QRectF fill(20, 6.5, 30 * 0.729, 5);
        CHECK_PIXELS(PixelChecks::filled(image->image, glyphRects(16, {0, 1}).last(), 1.3, Qt::white));
        CHECK_PIXELS(PixelChecks::filled(image->image, fill, 2.5, orange));
        CHECK_PIXELS(PixelChecks::filled(image->image, QRectF(fill.right(), 6.5, track.right() - fill.right(), 5), 2.5,
                                         alpha(Qt::white, 0.3)));

        const auto tray = makeTrayImage(settings, 72.9, false, appearanceAt(2, Qt::white));
        int orangeTitle = 0;
        int lightOrangeTitle = 0;
        for (int y = 0; y < tray->image.height(); ++y) {
            // From device pixel 102, point 51, to the right edge.
            for (int x = 51 * 2; x < tray->image.width(); ++x) {
                orangeTitle += tray->image.pixelColor(x, y) == orange;
                lightOrangeTitle += tray->image.pixelColor(x, y) == UsageColors::forValue(72.9, false);
            }
        }
        QVERIFY(orangeTitle > 0);
        // No pixel keeps the light-panel orange, so the title was recoloured for the dark panel.
        QCOMPARE(lightOrangeTitle, 0);
    }

    void monochromeGaugeIsTemplateInInk()
    {
        // With the utilization tint off, the gauge is a monochrome template. At 100 it fills the
        // whole 30 × 5 track in the label colour.
        const auto image =
            makeStatusImage(usageSettings(MenuBarGaugeShape::capsule, false), 100, false, appearanceAt(1, Qt::white));
        QVERIFY(image->isTemplate);
        CHECK_PIXELS(PixelChecks::filled(image->image, QRectF(0, 6.5, 30, 5), 2.5, Qt::white));
    }

    void blocksAtHalf_data() { ratios_data(); }
    void blocksAtHalf()
    {
        QFETCH(qreal, ratio);
        const auto image = makeStatusImage(usageSettings(MenuBarGaugeShape::blocks), 50, false, appearanceAt(ratio));
        QCOMPARE(image->size, QSizeF(30, 18));
        // Five segments with four 1.5-point gaps fill 30 points, so each segment is (30 − 6) / 5 =
        // 4.8.
        const double s = (30 - 6) / 5.0;
        const QColor track = alpha(Qt::black, 0.3);
        QList<QRectF> drawn;
        for (int i = 0; i < 5; ++i) {
            const QRectF segment((s + 1.5) * i, 6.5, s, 5);
            drawn << segment;
            // 50% of five segments is 2.5: two full segments, half of the third, and the last two
            // left as track.
            const double filled = i < 2 ? s : (i == 2 ? s / 2 : 0);
            if (filled > 0)
                CHECK_PIXELS(PixelChecks::filled(image->image, QRectF(segment.x(), 6.5, filled, 5), 1,
                                                 UsageColors::forValue(0, false)));
            if (filled < s)
                CHECK_PIXELS(
                    PixelChecks::filled(image->image, QRectF(segment.x() + filled, 6.5, s - filled, 5), 1, track));
        }
        CHECK_PIXELS(PixelChecks::emptyOutside(image->image, drawn));
    }

    void stepsRiseFromOneBaseline()
    {
        const auto image = makeStatusImage(usageSettings(MenuBarGaugeShape::steps), 100, false, appearanceAt(2));
        const double s = (30 - 6) / 5.0;
        const double H = 11; // 2.2 × 5
        QList<QRectF> drawn;
        for (int i = 0; i < 5; ++i) {
            // Heights run 2.2, 4.4, … 11. Every step's bottom sits at 9 + 5.5 = 14.5, so they rise
            // from one line.
            const double h = H * (i + 1) / 5;
            const QRectF segment((s + 1.5) * i, 9 + H / 2 - h, s, h);
            drawn << segment;
            CHECK_PIXELS(PixelChecks::filled(image->image, segment, 1, UsageColors::forValue(85, false)));
        }
        CHECK_PIXELS(PixelChecks::emptyOutside(image->image, drawn));
    }

    void thicknessIsCapped_data() { ratios_data(); }
    void thicknessIsCapped()
    {
        QFETCH(qreal, ratio);
        MenuBarSettings settings = usageSettings(MenuBarGaugeShape::bar);
        // A thickness of 20 is drawn as 16, from y 1 to 17, centred in the 18-point height.
        settings.barThickness = 20;
        const auto image = makeStatusImage(settings, 100, false, appearanceAt(ratio));
        const QRectF drawnAs16(0, 1, 30, 16);
        CHECK_PIXELS(PixelChecks::filled(image->image, drawnAs16, 1, UsageColors::forValue(85, false)));
        CHECK_PIXELS(PixelChecks::emptyOutside(image->image, {drawnAs16}));
    }

    void batteryBody_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("body");
        QTest::addColumn<qreal>("ratio");
        // The body height stays between 8 and 16; a width of 30 gives 12.6.
        QTest::newRow("width 10: lower bound 8") << 10.0 << 8.0 << qreal(1);
        QTest::newRow("width 10 at 2x") << 10.0 << 8.0 << qreal(2);
        QTest::newRow("width 30: 12.6") << 30.0 << 12.6 << qreal(2);
        QTest::newRow("width 60: upper bound 16") << 60.0 << 16.0 << qreal(1);
        QTest::newRow("width 60 at 2x") << 60.0 << 16.0 << qreal(2);
    }

    void batteryBody()
    {
        QFETCH(double, width);
        QFETCH(double, body);
        QFETCH(qreal, ratio);
        MenuBarSettings settings = usageSettings(MenuBarGaugeShape::battery);
        settings.gaugeWidth = width;
        const auto image = makeStatusImage(settings, 100, false, appearanceAt(ratio));
        // The image is 3 points wider than the gauge; the terminal lies from x = width to width +
        // 2.
        QCOMPARE(image->size, QSizeF(width + 3, 18));
        // The body is centred vertically; for a width of 30, y = (18 − 12.6) / 2 = 2.7.
        const double y = (18 - body) / 2;
        // Level inside the body, and the stroked outline band (half a point either side of the path).
        CHECK_PIXELS(PixelChecks::filled(image->image, QRectF(2, y + 1.5, width - 4, body - 3), 1.2,
                                         UsageColors::forValue(85, false)));
        if (ratio == 2) // at 1x the one-point line straddles two device rows
            CHECK_PIXELS(
                PixelChecks::filled(image->image, QRectF(width / 2 - 1, y - 0.5, 2, 1), 0, alpha(Qt::black, 0.55)));
        // The terminal spans from 0.3 to 0.7 of the body's height, so it is centred on the body.
        const QRectF terminal(width, y + 0.3 * body, 2, 0.4 * body);
        if (ratio == 2) // a 2 × 3.2 rounded terminal holds no whole device pixel at 1x
            CHECK_PIXELS(PixelChecks::filled(image->image, terminal, 1, alpha(Qt::black, 0.55)));
        // The outline reaches half a point past the body, from y − 0.5 to y + body + 0.5.
        CHECK_PIXELS(PixelChecks::emptyOutside(image->image, {QRectF(0, y - 0.5, width, body + 1), terminal}));
    }

    void ringDiameterIsCapped_data() { ratios_data(); }
    void ringDiameterIsCapped()
    {
        QFETCH(qreal, ratio);
        MenuBarSettings settings = usageSettings(MenuBarGaugeShape::ring);
        settings.ringDiameter = 30;
        const auto image = makeStatusImage(settings, 100, false, appearanceAt(ratio));
        // A diameter of 30 is capped, and the image stays 18 points square.
        QCOMPARE(image->size, QSizeF(18, 18));
        // Drawn as 17: radius 7.25 with a 2.5 line, so the band is 6 to 8.5 from the centre.
        const auto corners = [](const QRectF& px) {
            return QList<QPointF>{px.topLeft(), px.topRight(), px.bottomLeft(), px.bottomRight()};
        };
        const auto distance = [](const QPointF& p) { return std::hypot(p.x() - 9, p.y() - 9); };
        const auto inBand = [&](const QRectF& px) {
            for (const QPointF& p : corners(px))
                // A hair inside the band: the circle is drawn from curve segments.
                if (distance(p) < 6.05 || distance(p) > 8.45)
                    return false;
            return true;
        };
        // A pixel counts as inside the band only if all four of its corners lie within the band.
        CHECK_PIXELS(PixelChecks::filledWhere(image->image, inBand, UsageColors::forValue(85, false)));
        for (int y = 0; y < image->image.height(); ++y)
            for (int x = 0; x < image->image.width(); ++x) {
                const QRectF px = PixelChecks::pixelRect(x, y, ratio);
                // The point of the pixel closest to the centre (9, 9), found by clamping the
                // centre into the pixel.
                const QPointF nearest(std::clamp(9.0, px.left(), px.right()), std::clamp(9.0, px.top(), px.bottom()));
                double farthest = 0;
                for (const QPointF& p : corners(px))
                    farthest = std::max(farthest, distance(p));
                // Pixels wholly beyond the outer edge or wholly inside the hole must stay
                // transparent.
                if (distance(nearest) >= 8.5 || farthest <= 6)
                    QCOMPARE(image->image.pixelColor(x, y).alpha(), 0);
            }
    }

    void ringFillsClockwiseFromTheTop()
    {
        const auto image = makeStatusImage(usageSettings(MenuBarGaugeShape::ring), 25, false, appearanceAt(2));
        // With the default size, the line's centre radius is (13 − 2.5) / 2 = 5.25.
        const double r = (13 - 2.5) / 2;
        // A quarter: the arc runs from 12 o'clock to 3 o'clock; the left half is only the track.
        const auto at = [&](double x, double y) { return PixelChecks::colorAt(image->image, {x, y}); };
        // 0.7071 is cos 45°, so this point lies inside the filled quarter. 25 shares its band
        // colour with 0.
        QVERIFY(PixelChecks::sameColor(at(9 + r * 0.7071, 9 - r * 0.7071), UsageColors::forValue(0, false)));
        // The left edge and the bottom lie past a quarter turn, so they show only the 30% track.
        QVERIFY(PixelChecks::sameColor(at(9 - r, 9), alpha(Qt::black, 0.3)));
        QVERIFY(PixelChecks::sameColor(at(9, 9 + r), alpha(Qt::black, 0.3)));
    }

    void zeroValueDrawsOnlyTheTrack_data()
    {
        QTest::addColumn<MenuBarGaugeShape>("shape");
        QTest::newRow("capsule") << MenuBarGaugeShape::capsule;
        QTest::newRow("blocks") << MenuBarGaugeShape::blocks;
        QTest::newRow("ring") << MenuBarGaugeShape::ring;
        QTest::newRow("battery") << MenuBarGaugeShape::battery;
    }

    void zeroValueDrawsOnlyTheTrack()
    {
        QFETCH(MenuBarGaugeShape, shape);
        const auto image = makeStatusImage(usageSettings(shape), 0, false, appearanceAt(2));
        for (int y = 0; y < image->image.height(); ++y)
            for (int x = 0; x < image->image.width(); ++x)
                QVERIFY(image->image.pixelColor(x, y).alpha() <= 141); // at most the outline's 0.55
    }

    void tooltip_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<bool>("reacts");
        QTest::addColumn<OptionalValue>("value");
        QTest::addColumn<QString>("failure");
        QTest::addColumn<QStringList>("lines");
        // Icon-only ignores the value. A failure replaces the value line with a line that holds
        // the failure text. A character without reactions shows no mood line.
        QTest::newRow("icon only reads no value")
            << MenuBarStyle::iconOnly << true << OptionalValue(50) << QString() << QStringList{"Rizovo"};
        QTest::newRow("usage with value") << MenuBarStyle::iconAndUsage << true << OptionalValue(72.9) << QString()
                                          << QStringList{"Rizovo", QStringLiteral("Claude 사용량 72%")};
        QTest::newRow("failure") << MenuBarStyle::usageOnly << true << OptionalValue() << QStringLiteral("오프라인")
                                 << QStringList{"Rizovo", QStringLiteral("한도를 못 읽었어요 — 오프라인")};
        QTest::newRow("character without reacting: no mood line")
            << MenuBarStyle::character << false << OptionalValue(90) << QString() << QStringList{"Rizovo"};
        QTest::newRow("character reacting, loading") << MenuBarStyle::character << true << OptionalValue() << QString()
                                                     << QStringList{"Rizovo", QStringLiteral("한도를 불러오는 중…")};
        QTest::newRow("100 %") << MenuBarStyle::character << true << OptionalValue(100) << QString()
                               << QStringList{"Rizovo", QStringLiteral("Claude 사용량 100%"),
                                              QStringLiteral("한도랑 싸우는 중이에요")};
    }

    void tooltip()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(bool, reacts);
        QFETCH(OptionalValue, value);
        QFETCH(QString, failure);
        QFETCH(QStringList, lines);
        MenuBarSettings settings;
        settings.style = style;
        settings.characterReacts = reacts;
        // An empty failure column stands for no failure.
        const auto failureText = failure.isEmpty() ? std::nullopt : std::optional<QString>(failure);
        QCOMPARE(tooltipLines(settings, value, failureText), lines);
    }

    void title_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<MenuBarUsageFormat>("format");
        QTest::addColumn<OptionalValue>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("icon only") << MenuBarStyle::iconOnly << MenuBarUsageFormat::percent << OptionalValue(3.0)
                                   << QString();
        QTest::newRow("gauge format has no text")
            << MenuBarStyle::iconAndUsage << MenuBarUsageFormat::gauge << OptionalValue(3.0) << QString();
        QTest::newRow("character has no text")
            << MenuBarStyle::character << MenuBarUsageFormat::both << OptionalValue(3.0) << QString();
        // 99.99 shows as " 99%": cut, not rounded to 100.
        QTest::newRow("truncates") << MenuBarStyle::usageOnly << MenuBarUsageFormat::both << OptionalValue(99.99)
                                   << QStringLiteral(" 99%");
        QTest::newRow("no value") << MenuBarStyle::iconAndUsage << MenuBarUsageFormat::percent << OptionalValue()
                                  << QStringLiteral(" —");
    }

    void title()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(MenuBarUsageFormat, format);
        QFETCH(OptionalValue, value);
        QFETCH(QString, text);
        MenuBarSettings settings;
        settings.style = style;
        settings.format = format;
        // Only the title's text is compared here; its colour and font are checked elsewhere.
        QCOMPARE(makeTitle(settings, value).text, text);
    }
};

QTEST_MAIN(TestStatusImage)
#include "tst_StatusImage.moc"
