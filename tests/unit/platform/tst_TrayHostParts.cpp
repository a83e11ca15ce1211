/*
 * Tests the side-effect-free helpers behind the Linux tray hosts, each fed small hand-made inputs
 * and compared with exact results. The panel colour logic takes a TrayPanelFacts value and either
 * names a text colour or gives none. kdeglobals text is parsed separately into the background fact
 * it uses. Images go to the StatusNotifierItem byte layout and back. DBusMenuExporter is driven as
 * a host would drive it: entries are set, then the layout and properties are read, and events are
 * sent by id. Entry ids run one above the entry index given to the activation callback, and id 0
 * is the root.
 */
#include "platform/linux/tray/DBusMenuExporter.h"
#include "platform/linux/tray/StatusNotifierTypes.h"
#include "platform/linux/tray/TrayPanelColor.h"

#include <QSignalSpy>
#include <QTest>

// The pure parts of the tray hosts: which panel colour the session tells, the StatusNotifierItem image and
// tooltip formats, and the exported menu as a host reads and clicks it.

using OptionalColor = std::optional<QColor>;
using OptionalBool = std::optional<bool>;
// addColumn and QFETCH only take registered metatypes, so the optional aliases must be declared
// before they can be columns.
Q_DECLARE_METATYPE(OptionalColor)
Q_DECLARE_METATYPE(OptionalBool)

class TestTrayHostParts : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // A colour override that parses wins; otherwise the desktop name decides which of the other
    // facts count.
    void panelTextColour_data()
    {
        QTest::addColumn<QString>("override");
        QTest::addColumn<QString>("desktop");
        QTest::addColumn<OptionalBool>("prefersDark");
        QTest::addColumn<OptionalColor>("kdeBackground");
        QTest::addColumn<OptionalColor>("expected");
        const OptionalColor white = QColor(Qt::white);
        const OptionalColor black = QColor(Qt::black);
        const OptionalColor unknown;
        const OptionalBool noPreference;
        // The override is read as a colour name, so "#ffcc00" becomes that colour even on a
        // desktop that would otherwise give nothing.
        QTest::newRow("override") << "#ffcc00"
                                  << "sway" << noPreference << unknown << OptionalColor(QColor(0xffcc00));
        QTest::newRow("override that names no colour") << "nonsense"
                                                       << "sway" << noPreference << unknown << unknown;
        // The GNOME top bar gets white text even when the portal says the user prefers light.
        QTest::newRow("GNOME: dark top bar") << ""
                                             << "GNOME" << OptionalBool(false) << unknown << white;
        // The desktop string is a colon-separated list, and "ubuntu:GNOME" counts as GNOME.
        QTest::newRow("Ubuntu") << ""
                                << "ubuntu:GNOME" << noPreference << unknown << white;
        // GNOME listed after a Classic session gives no colour, so a GNOME entry alone does not
        // decide.
        QTest::newRow("GNOME Classic") << ""
                                       << "GNOME-Classic:GNOME" << noPreference << unknown << unknown;
        QTest::newRow("KDE, dark scheme") << ""
                                          << "KDE" << OptionalBool(true) << unknown << white;
        // The portal preference outranks the kdeglobals background: a preference for light with a
        // near-black background still gives black text.
        QTest::newRow("KDE, light scheme")
            << ""
            << "KDE" << OptionalBool(false) << OptionalColor(QColor(20, 20, 20)) << black;
        // With no preference, the background's lightness decides: 239,240,241 gives black text and
        // 32,35,38 gives white.
        QTest::newRow("KDE, kdeglobals light")
            << ""
            << "KDE" << noPreference << OptionalColor(QColor(239, 240, 241)) << black;
        QTest::newRow("KDE, kdeglobals dark") << ""
                                              << "KDE" << noPreference << OptionalColor(QColor(32, 35, 38)) << white;
        QTest::newRow("KDE, nothing known") << ""
                                            << "KDE" << noPreference << unknown << unknown;
        // The portal's preference says nothing about these panels.
        QTest::newRow("sway") << ""
                              << "sway" << OptionalBool(false) << unknown << unknown;
        QTest::newRow("XFCE") << ""
                              << "XFCE" << OptionalBool(true) << unknown << unknown;
        QTest::newRow("no desktop") << ""
                                    << "" << noPreference << unknown << unknown;
    }

    void panelTextColour()
    {
        QFETCH(QString, override);
        QFETCH(QString, desktop);
        QFETCH(OptionalBool, prefersDark);
        QFETCH(OptionalColor, kdeBackground);
        QFETCH(OptionalColor, expected);
        // The aggregate fields are set in the order override, desktop, prefersDark, kdeBackground.
        const TrayPanelFacts facts{override, desktop, prefersDark, kdeBackground};
        QCOMPARE(trayPanelTextColor(facts), expected);
    }

    void kdeglobalsWindowColour_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<OptionalColor>("expected");
        // Only BackgroundNormal under [Colors:Window] counts; the same key under [Colors:View],
        // and BackgroundAlternate, are both skipped.
        QTest::newRow("window group") << "[General]\nColorScheme=BreezeDark\n\n[Colors:View]\nBackgroundNormal=1,2,3\n"
                                         "[Colors:Window]\nBackgroundAlternate=9,9,9\nBackgroundNormal=32,35,38\n"
                                      << OptionalColor(QColor(32, 35, 38));
        QTest::newRow("absent") << "[Colors:View]\nBackgroundNormal=1,2,3\n" << OptionalColor();
        // A component outside 0–255 rejects the whole colour instead of clamping it.
        QTest::newRow("out of range") << "[Colors:Window]\nBackgroundNormal=300,0,0\n" << OptionalColor();
        // All three components must be present.
        QTest::newRow("too few parts") << "[Colors:Window]\nBackgroundNormal=30,40\n" << OptionalColor();
    }

    void kdeglobalsWindowColour()
    {
        QFETCH(QString, text);
        QFETCH(OptionalColor, expected);
        QCOMPARE(kdeglobalsWindowBackground(text), expected);
    }

    // ARGB32 in network byte order, not premultiplied, and back.
    void pixmapBytes()
    {
        // The image is built unpremultiplied, then given to sniPixmap premultiplied, so the
        // expected bytes show sniPixmap undoing the premultiplication: red at alpha 0x80 comes
        // back as ff, not halved.
        QImage image(2, 1, QImage::Format_ARGB32);
        image.setPixel(0, 0, qRgba(0xff, 0x00, 0x00, 0x80));
        image.setPixel(1, 0, qRgba(0x01, 0x02, 0x03, 0xff));
        const SniPixmap pixmap = sniPixmap(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
        QCOMPARE(pixmap.width, 2);
        QCOMPARE(pixmap.height, 1);
        // Each pixel is A, R, G, B, most significant byte first: 80 ff 00 00, then ff 01 02 03.
        QCOMPARE(pixmap.pixels, QByteArray::fromHex("80ff0000ff010203"));
        QCOMPARE(imageFromSniPixmap(pixmap), image);
        // A 3×3 image needs 36 bytes; 4 bytes give a null image instead of a read past the data.
        QVERIFY(imageFromSniPixmap(SniPixmap{3, 3, QByteArray(4, '\0')}).isNull());
    }

    void toolTipTextIsEscapedForMarkup()
    {
        // Only &, < and > are escaped; the newline and the non-ASCII text pass through unchanged.
        QCOMPARE(sniMarkupText(QStringLiteral("a & b <i>x</i>\n다음 줄")),
                 QStringLiteral("a &amp; b &lt;i&gt;x&lt;/i&gt;\n다음 줄"));
    }

    // The layout as a host reads it: the root with one child per entry, the separator typed as one.
    void menuLayout()
    {
        QObject object;
        QList<int> activated;
        DBusMenuExporter menu(&object, [&activated](int index) { activated.append(index); });
        // {{}, true} is a separator entry with an empty label; the other three are plain labels.
        menu.setEntries(
            {{QStringLiteral("Rizovo 열기")}, {QStringLiteral("사용량 보기")}, {{}, true}, {QStringLiteral("종료")}});
        DBusMenuLayoutItem layout;
        // A depth of -1 returns the root with every child, and an empty name list returns all
        // properties.
        menu.GetLayout(0, -1, {}, layout);
        QCOMPARE(layout.id, 0);
        QCOMPARE(layout.properties.value(QStringLiteral("children-display")).toString(), QStringLiteral("submenu"));
        QCOMPARE(layout.children.size(), 4);
        QStringList labels;
        for (const DBusMenuLayoutItem& child : std::as_const(layout.children))
            labels << child.properties.value(QStringLiteral("label")).toString();
        QCOMPARE(labels, QStringList({"Rizovo 열기", "사용량 보기", "", "종료"}));
        QCOMPARE(layout.children.at(2).properties.value(QStringLiteral("type")).toString(),
                 QStringLiteral("separator"));

        DBusMenuLayoutItem alone;
        // A depth of 0 returns the root without children.
        menu.GetLayout(0, 0, {}, alone);
        QVERIFY(alone.children.isEmpty());
        // Id 4 is the fourth entry; id 9 matches nothing and is left out without an error, and
        // only the requested label property is returned.
        const DBusMenuItemPropertiesList chosen = menu.GetGroupProperties({4, 9}, {QStringLiteral("label")});
        QCOMPARE(chosen.size(), 1);
        QCOMPARE(chosen.first().id, 4);
        QCOMPARE(chosen.first().properties, QVariantMap({{QStringLiteral("label"), QStringLiteral("종료")}}));
        // Id 1 is the first entry, so the ids run one above the entry index.
        QCOMPARE(menu.GetProperty(1, QStringLiteral("label")).variant().toString(), QStringLiteral("Rizovo 열기"));
    }

    // Only "clicked" runs an entry; unknown ids and separators run nothing.
    void menuEvents()
    {
        QObject object;
        QList<int> activated;
        DBusMenuExporter menu(&object, [&activated](int index) { activated.append(index); });
        menu.setEntries({{QStringLiteral("Rizovo 열기")}, {{}, true}, {QStringLiteral("종료")}});
        menu.Event(1, QStringLiteral("hovered"), QDBusVariant(0), 0);
        // Id 3 is entry index 2, so this click records 2, while the separator (id 2), unknown id 7
        // and the hover record nothing.
        menu.Event(3, QStringLiteral("clicked"), QDBusVariant(0), 0);
        menu.Event(2, QStringLiteral("clicked"), QDBusVariant(0), 0);
        menu.Event(7, QStringLiteral("clicked"), QDBusVariant(0), 0);
        QCOMPARE(activated, QList<int>{2});
        // EventGroup returns the ids it could not run: the root, id 0, is reported, and id 1 still
        // activates index 0.
        const QList<int> errors = menu.EventGroup(
            {{1, QStringLiteral("clicked"), QDBusVariant(0), 0}, {0, QStringLiteral("clicked"), QDBusVariant(0), 0}});
        QCOMPARE(errors, QList<int>{0});
        QCOMPARE(activated, QList<int>({2, 0}));
        QList<int> idErrors;
        // Nothing needs updating, so the result is empty; the unknown id 5 goes into idErrors.
        QVERIFY(menu.AboutToShowGroup({1, 5}, idErrors).isEmpty());
        QCOMPARE(idErrors, QList<int>{5});
    }

    void layoutUpdatedOnlyOnChange()
    {
        QObject object;
        // Passing nullptr as the callback is enough here because no event is sent.
        DBusMenuExporter menu(&object, nullptr);
        QSignalSpy updated(&menu, &DBusMenuExporter::LayoutUpdated);
        menu.setEntries({{QStringLiteral("Rizovo 열기")}});
        // The first setEntries emits LayoutUpdated with the current revision and parent 0.
        QCOMPARE(updated.size(), 1);
        const uint revision = menu.revision();
        QCOMPARE(updated.last().at(0).toUInt(), revision);
        QCOMPARE(updated.last().at(1).toInt(), 0);
        // Setting identical entries emits nothing.
        menu.setEntries({{QStringLiteral("Rizovo 열기")}});
        QCOMPARE(updated.size(), 1);
        // Different entries emit again, and the revision grows.
        menu.setEntries({{QStringLiteral("Rizovo 열기")}, {QStringLiteral("종료")}});
        QCOMPARE(updated.size(), 2);
        QVERIFY(menu.revision() > revision);
    }
};

QTEST_GUILESS_MAIN(TestTrayHostParts)
#include "tst_TrayHostParts.moc"
