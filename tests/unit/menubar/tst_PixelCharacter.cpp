/*
 * Checks makeCharacterImage, which draws a small pixel-art figure into a StatusImage, by comparing
 * its output pixel by pixel against bitmaps built from the reference rows kNormal and kBlink. The
 * usage value picks the pose when reacting is on: below 60 the figure stands, from 60 it adds a
 * sweat drop at 80 % alpha, and from 85 it adds a sword, widening it from 12 to 16 columns. The
 * tint picks the colour, and monochrome yields a template image drawn in the panel's text colour.
 * Further cases cover device-pixel-ratio scaling, blinking, and snapping fractional sizes to whole
 * device pixels.
 */
#include "menubar/PixelCharacter.h"

#include "usage/UsageColors.h"

#include <QTest>

#include <optional>

using OptionalValue = std::optional<double>;
// The metatype declarations let std::optional<double> and the tint enum serve as QTest data
// columns read back with QFETCH.
Q_DECLARE_METATYPE(OptionalValue)
Q_DECLARE_METATYPE(MenuBarCharacterTint)

namespace {

// The figure as the artist drew it; the tests build the expected bitmaps from these rows.
const QStringList kNormal = {"......########s.", "......#.####.#..", "...w############", "..w.############",
                             ".w....########..", "w.....########..", "......#.#..#.#..", "......#.#..#.#.."};
// This differs from kNormal only in rows 0 and 1: the eye holes in row 1 are filled, and the sweat
// drop moves from row 0 to row 1.
const QStringList kBlink = {"......########..", "......########s.", "...w############", "..w.############",
                            ".w....########..", "w.....########..", "......#.#..#.#..", "......#.#..#.#.."};

// The exact bitmap: every sprite pixel a solid block of pixel × ratio device pixels.
QImage expectedImage(const QStringList& rows, const QString& drawn, int firstColumn, int columns, int block,
                     const QColor& color)
{
    // Format_ARGB32 is not premultiplied, so setPixelColor stores the reduced sweat alpha exactly
    // as given.
    QImage image(columns * block, 8 * block, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int r = 0; r < 8; ++r) {
        // firstColumn is 4 for the 12-wide figure, which drops the four sword columns, and 0 for
        // the 16-wide one.
        for (int c = firstColumn; c < firstColumn + columns; ++c) {
            const QChar ch = rows[r][c];
            // Characters missing from drawn stay transparent. For example, drawn "#" paints
            // neither the drop nor the sword.
            if (!drawn.contains(ch))
                continue;
            QColor fill = color;
            // The sweat drop uses 80 % of the colour's alpha, so opaque white becomes 0.8 × 255 =
            // 204, the value checked further down.
            if (ch == QLatin1Char('s'))
                fill.setAlphaF(0.8f * color.alphaF());
            for (int y = r * block; y < (r + 1) * block; ++y)
                for (int x = (c - firstColumn) * block; x < (c - firstColumn + 1) * block; ++x)
                    image.setPixelColor(x, y, fill);
        }
    }
    return image;
}

QString firstDifference(const QImage& actual, const QImage& expected)
{
    if (actual.size() != expected.size())
        return QStringLiteral("size %1×%2, expected %3×%4")
            .arg(actual.width())
            .arg(actual.height())
            .arg(expected.width())
            .arg(expected.height());
    for (int y = 0; y < actual.height(); ++y) {
        for (int x = 0; x < actual.width(); ++x) {
            const QColor a = actual.pixelColor(x, y);
            const QColor e = expected.pixelColor(x, y);
            // Two fully transparent pixels count as equal whatever their colour, and otherwise
            // each channel may differ by 1 to absorb float rounding of values such as the 0.8
            // alpha.
            const bool same = (a.alpha() == 0 && e.alpha() == 0) ||
                              (qAbs(a.red() - e.red()) <= 1 && qAbs(a.green() - e.green()) <= 1 &&
                               qAbs(a.blue() - e.blue()) <= 1 && qAbs(a.alpha() - e.alpha()) <= 1);
            if (!same)
                return QStringLiteral("pixel (%1,%2) is %3, expected %4")
                    .arg(x)
                    .arg(y)
                    .arg(a.name(QColor::HexArgb), e.name(QColor::HexArgb));
        }
    }
    // An empty string means the images match, which drawsExactFigure relies on.
    return {};
}

const QColor kOriginal = QColor::fromRgbF(0.839f, 0.557f, 0.435f);

} // namespace

class TestPixelCharacter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void drawsExactFigure_data()
    {
        QTest::addColumn<OptionalValue>("value");
        QTest::addColumn<MenuBarCharacterTint>("tint");
        QTest::addColumn<bool>("reacts");
        QTest::addColumn<bool>("blink");
        QTest::addColumn<double>("pixel");
        QTest::addColumn<double>("ratio");
        QTest::addColumn<bool>("isTemplate");
        QTest::addColumn<QColor>("color");
        QTest::addColumn<QString>("drawn");
        QTest::addColumn<int>("columns");

        const auto utilization = MenuBarCharacterTint::utilization;
        const auto original = MenuBarCharacterTint::original;
        // With no value and the utilization tint there is no usage colour to use, so the result is
        // a black template in the standing pose.
        QTest::newRow("no value, utilization tint: black template, standing")
            << OptionalValue() << utilization << true << false << 2.0 << 1.0 << true << QColor(Qt::black) << "#" << 12;
        // 59.9 and 60 sit on either side of the sweat threshold.
        QTest::newRow("59.9 stands") << OptionalValue(59.9) << original << true << false << 2.0 << 1.0 << false
                                     << kOriginal << "#" << 12;
        QTest::newRow("60 sweats at 80 %")
            << OptionalValue(60) << original << true << false << 2.0 << 1.0 << false << kOriginal << "#s" << 12;
        // 84.99 is still below the sword threshold and is expected in the same colour that
        // UsageColors gives for 60.
        QTest::newRow("84.99 still sweats") << OptionalValue(84.99) << utilization << true << false << 2.0 << 1.0
                                            << false << UsageColors::forValue(60, false) << "#s" << 12;
        QTest::newRow("85 draws the sword, 16 wide") << OptionalValue(85) << utilization << true << false << 2.0 << 1.0
                                                     << false << UsageColors::forValue(85, false) << "#w" << 16;
        // With reacting off, 95 keeps the standing pose, but the utilization tint still follows
        // the value.
        QTest::newRow("95 without reacting: standing but red")
            << OptionalValue(95) << utilization << false << false << 2.0 << 1.0 << false
            << UsageColors::forValue(85, false) << "#" << 12;
        // Values are clamped to the range 0 to 100 before the pose and colour are chosen, so 120
        // behaves like 100 and -5 like 0.
        QTest::newRow("120 counts as 100") << OptionalValue(120) << utilization << true << false << 2.0 << 1.0 << false
                                           << UsageColors::forValue(85, false) << "#w" << 16;
        QTest::newRow("-5 counts as 0") << OptionalValue(-5) << utilization << true << false << 2.0 << 1.0 << false
                                        << UsageColors::forValue(0, false) << "#" << 12;
        QTest::newRow("white") << OptionalValue(10) << MenuBarCharacterTint::white << true << false << 2.0 << 1.0
                               << false << QColor(Qt::white) << "#" << 12;
        QTest::newRow("monochrome is a template") << OptionalValue(10) << MenuBarCharacterTint::monochrome << true
                                                  << false << 2.0 << 1.0 << true << QColor(Qt::black) << "#" << 12;
        QTest::newRow("blink, sweating") << OptionalValue(70) << original << true << true << 2.0 << 1.0 << false
                                         << kOriginal << "#s" << 12;
        QTest::newRow("blink, sword") << OptionalValue(90) << original << true << true << 2.0 << 1.0 << false
                                      << kOriginal << "#w" << 16;
        // At ratio 2 each sprite pixel becomes a block of 4 device pixels, while the logical size
        // stays pixel × columns.
        QTest::newRow("pixel 2 at 2x") << OptionalValue(70) << original << true << false << 2.0 << 2.0 << false
                                       << kOriginal << "#s" << 12;
        // A block of 1.5 × 2 = 3 device pixels, which is a whole number even though the point size
        // is fractional.
        QTest::newRow("pixel 1.5 at 2x") << OptionalValue(90) << original << true << false << 1.5 << 2.0 << false
                                         << kOriginal << "#w" << 16;
        QTest::newRow("pixel 3 at 1x") << OptionalValue(90) << original << true << true << 3.0 << 1.0 << false
                                       << kOriginal << "#w" << 16;
    }

    void drawsExactFigure()
    {
        QFETCH(OptionalValue, value);
        QFETCH(MenuBarCharacterTint, tint);
        QFETCH(bool, reacts);
        QFETCH(bool, blink);
        QFETCH(double, pixel);
        QFETCH(double, ratio);
        QFETCH(bool, isTemplate);
        QFETCH(QColor, color);
        QFETCH(QString, drawn);
        QFETCH(int, columns);

        // The arguments are, in order: pixel size, value, tint, reacts, blink and device pixel
        // ratio.
        const StatusImage result = makeCharacterImage(pixel, value, tint, reacts, blink, ratio);
        QCOMPARE(result.isTemplate, isTemplate);
        QCOMPARE(result.size, QSizeF(pixel * columns, pixel * 8));
        QCOMPARE(result.image.devicePixelRatio(), ratio);
        // The size is truncated to whole device pixels. For example, pixel 1.3 at 1x gives blocks
        // of 1.
        const int block = int(pixel * ratio);
        const QImage expected =
            expectedImage(blink ? kBlink : kNormal, drawn, columns == 16 ? 0 : 4, columns, block, color);
        const QString difference = firstDifference(result.image, expected);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void sweatDropIsEightyPercentAndMovesWhenBlinking()
    {
        // Column 14: row 0 with the eyes open, row 1 while blinking (the eyes are filled then).
        const QImage open = makeCharacterImage(1, 70, MenuBarCharacterTint::white, true, false, 1).image;
        // At pixel 1 and 1x, value 70 gives the 12-wide crop starting at sprite column 4, so
        // sprite column 14 is image x 10, and the eyes at columns 7 and 12 are x 3 and x 8.
        const QImage closed = makeCharacterImage(1, 70, MenuBarCharacterTint::white, true, true, 1).image;
        QCOMPARE(open.pixelColor(10, 0).alpha(), 204);
        QCOMPARE(open.pixelColor(10, 1).alpha(), 0);
        QCOMPARE(closed.pixelColor(10, 0).alpha(), 0);
        QCOMPARE(closed.pixelColor(10, 1).alpha(), 204);
        // Eyes: holes at columns 7 and 12 of row 1 open, filled when blinking.
        QCOMPARE(open.pixelColor(3, 1).alpha(), 0);
        QCOMPARE(open.pixelColor(8, 1).alpha(), 0);
        QCOMPARE(closed.pixelColor(3, 1).alpha(), 255);
        QCOMPARE(closed.pixelColor(8, 1).alpha(), 255);
    }

    void templateDrawsInPanelTextColour()
    {
        // The final argument is the panel's text colour, and a template image is drawn in it
        // rather than in black.
        const StatusImage result =
            makeCharacterImage(2, std::nullopt, MenuBarCharacterTint::monochrome, true, false, 1, Qt::white);
        QVERIFY(result.isTemplate);
        // At pixel 2 the 12-wide crop maps image x 0 to sprite column 4 and x 4 to column 6.
        QCOMPARE(result.image.pixelColor(0, 0).alpha(), 0);         // column 4 is empty in row 0
        QCOMPARE(result.image.pixelColor(4, 0), QColor(Qt::white)); // column 6 of row 0 is body
    }

    void utilisationTintTakesThePanelsColour_data()
    {
        QTest::addColumn<QColor>("panelText");
        QTest::addColumn<QColor>("red");
        QTest::newRow("light panel") << QColor(Qt::black) << UsageColors::forValue(90, false);
        // White panel text marks a dark panel, for which the expected red is
        // UsageColors::red(true) rather than the light-panel colour.
        QTest::newRow("dark panel") << QColor(Qt::white) << UsageColors::red(true);
    }

    void utilisationTintTakesThePanelsColour()
    {
        QFETCH(QColor, panelText);
        QFETCH(QColor, red);
        // Value 90 gives the 16-wide sword pose, so at pixel 2 image x 12 is sprite column 6, a
        // body cell.
        const StatusImage result =
            makeCharacterImage(2, 90, MenuBarCharacterTint::utilization, true, false, 1, panelText);
        QVERIFY(!result.isTemplate);
        QCOMPARE(result.image.pixelColor(12, 0), red); // column 6 of row 0 is body; the sword crop starts at 0
    }

    void snapsFractionalPixelsToTheDeviceGrid()
    {
        // 1.3 points per sprite pixel at 1x: every edge falls on a whole device pixel, so no pixel is partly
        // covered (no antialiasing grey), and the body stays fully opaque.
        const QImage image = makeCharacterImage(1.3, 10, MenuBarCharacterTint::white, true, false, 1).image;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const int a = image.pixelColor(x, y).alpha();
                QVERIFY2(a == 0 || a == 255, qPrintable(QStringLiteral("alpha %1 at %2,%3").arg(a).arg(x).arg(y)));
            }
    }
};

// Unlike the settings test, this uses QTEST_MAIN, which creates a GUI-capable application object
// rather than only a core one.
QTEST_MAIN(TestPixelCharacter)
#include "tst_PixelCharacter.moc"
