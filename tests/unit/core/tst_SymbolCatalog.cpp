/*
 * Checks the symbol catalog end to end: every listed name needs an icon file on disk and must
 * render to a tinted image, and every tab symbol must resolve. The icon licence must also be
 * present in the source tree, and the image provider must parse ids, fall back to black and bound
 * the requested size. tintedPixels is the shared measure for rendered output. It counts opaque
 * pixels and returns -1 as soon as any opaque pixel is off the tint, so one stray colour fails the
 * "drew something" checks.
 */
#include "core/SymbolCatalog.h"
#include "core/SymbolImageProvider.h"
#include "screens/AppTab.h"

#include <QFile>
#include <QTest>

namespace {
// Counts the pixels drawn, and checks they carry the tint.
int tintedPixels(const QImage& image, const QColor& tint)
{
    int count = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            // Pixels with alpha below 200 are treated as edge or background and are neither
            // counted nor colour-checked.
            if (c.alpha() < 200)
                continue;
            // Each channel may differ from the tint by up to 8. For example, with tint (200,30,90)
            // a pixel of (195,35,90) passes, but one opaque pixel with red 180 makes the whole
            // image return -1.
            if (qAbs(c.red() - tint.red()) > 8 || qAbs(c.green() - tint.green()) > 8 ||
                qAbs(c.blue() - tint.blue()) > 8)
                return -1;
            ++count;
        }
    }
    return count;
}
} // namespace

class TestSymbolCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void everySymbolHasAnIcon()
    {
        const QStringList names = SymbolCatalog::names();
        // This sets a lower bound on the catalog size. The set comparison after it rejects
        // duplicate names, because a QSet drops repeats.
        QVERIFY(names.size() >= 60);
        QCOMPARE(QSet<QString>(names.begin(), names.end()).size(), names.size());
        // An unusual colour, so a symbol drawn in a default black or white fails tintedPixels
        // instead of passing by accident.
        const QColor tint(200, 30, 90);
        for (const QString& name : names) {
            QVERIFY2(QFile::exists(SymbolCatalog::iconPath(name)), qPrintable(name));
            const QImage image = SymbolCatalog::render(name, tint, QSize(48, 48));
            QVERIFY2(!image.isNull(), qPrintable(name));
            const int drawn = tintedPixels(image, tint);
            // More than 20 tinted pixels at 48x48 means the symbol really drew. A -1 from an
            // off-tint pixel also fails here and shows up in the message.
            QVERIFY2(drawn > 20, qPrintable(QStringLiteral("%1 drew %2 tinted pixels").arg(name).arg(drawn)));
        }
    }

    void tabSymbolsAreKnown()
    {
        for (const AppTab& tab : AppTab::allCases())
            QVERIFY2(SymbolCatalog::find(tab.symbol()), qPrintable(tab.symbol()));
    }

    void licenceIsShipped()
    {
        // The source directory comes from an environment variable, so the test depends on the
        // runner setting it. The licence is read from disk, not from compiled-in resources.
        QFile licence(QStringLiteral("%1/resources/icons/LICENSE").arg(qEnvironmentVariable("RIZOVO_SOURCE_DIR")));
        QVERIFY(licence.open(QIODevice::ReadOnly));
        QVERIFY(licence.readAll().contains("ISC License"));
    }

    void filledSymbolsFillTheirShape()
    {
        const QColor tint(Qt::black);
        const int outline = tintedPixels(SymbolCatalog::render(QStringLiteral("star"), tint, QSize(48, 48)), tint);
        const int filled = tintedPixels(SymbolCatalog::render(QStringLiteral("star.fill"), tint, QSize(48, 48)), tint);
        // The filled star must cover more than twice the pixels of the outline; for example, an
        // outline of 150 pixels needs more than 300 filled.
        QVERIFY2(filled > outline * 2, qPrintable(QStringLiteral("%1 vs %2").arg(filled).arg(outline)));
    }

    void unknownNames()
    {
        QVERIFY(!SymbolCatalog::find(QStringLiteral("no.such.symbol")));
        // render gives a null image for an unknown name. The provider below still answers with an
        // image of the requested size that holds no red pixels.
        QVERIFY(SymbolCatalog::render(QStringLiteral("no.such.symbol"), Qt::black, QSize(24, 24)).isNull());
        SymbolImageProvider provider;
        QSize size;
        const QImage image =
            provider.requestImage(QStringLiteral("no.such.symbol?color=%23ff0000"), &size, QSize(16, 16));
        QCOMPARE(size, QSize(16, 16));
        QCOMPARE(tintedPixels(image, Qt::red), 0);
    }

    void providerIds_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QColor>("color");
        QTest::newRow("encoded hash") << "hand.tap?color=%23ff8000"
                                      << "hand.tap" << QColor(255, 128, 0);
        QTest::newRow("bare hex") << "gearshape?color=00ff00"
                                  << "gearshape" << QColor(0, 255, 0);
        // Eight hex digits are read as #AARRGGBB, so the alpha of 0x80 (128) comes first, followed
        // by white.
        QTest::newRow("with alpha") << "bolt?color=%2380ffffff"
                                    << "bolt" << QColor(255, 255, 255, 128);
        QTest::newRow("no colour") << "link"
                                   << "link" << QColor(Qt::black);
        // A colour that cannot be parsed falls back to black, the same as giving no colour at all.
        QTest::newRow("bad colour") << "link?color=nonsense"
                                    << "link" << QColor(Qt::black);
    }

    void providerIds()
    {
        QFETCH(QString, id);
        // parseId splits the id into the symbol name and its colour. QTEST then compares each part
        // with the data column of the same name.
        const auto [name, color] = SymbolImageProvider::parseId(id);
        QTEST(name, "name");
        QTEST(color, "color");
    }

    void providerBoundsTheSize()
    {
        SymbolImageProvider provider;
        QSize size;
        provider.requestImage(QStringLiteral("link"), &size, QSize(100000, 100000));
        // A huge request is clamped to 1024 on each side.
        QCOMPARE(size, QSize(1024, 1024));
        provider.requestImage(QStringLiteral("link"), &size, QSize());
        // An empty requested size gets the 24x24 default.
        QCOMPARE(size, QSize(24, 24));
    }
};

QTEST_MAIN(TestSymbolCatalog)
#include "tst_SymbolCatalog.moc"
