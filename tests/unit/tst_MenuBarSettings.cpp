/*
 * Checks reading MenuBarSettings from a settings store. Reading gives the same result with or
 * without registered defaults, and registering defaults writes nothing to the file. Values that
 * cannot be parsed read as defaults. The tests also cover the rule that decides whether usage is
 * shown, and the enum helpers that turn cases into raw values and titles.
 */
#include "TestSettings.h"
#include "menubar/MenuBarSettings.h"

#include <QTest>

class TestMenuBarSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // An empty store reads as a default-constructed struct, and registering defaults changes
    // neither the values read nor the file on disk.
    void readsDefaultsWithOrWithoutRegistration()
    {
        TestSettings settings;
        auto defaults = settings.open();
        QCOMPARE(MenuBarSettings::read(*defaults), MenuBarSettings{});
        QCOMPARE(MenuBarSettings::showIcon(*defaults), true);
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        QCOMPARE(MenuBarSettings::read(*defaults), MenuBarSettings{});
        QCOMPARE(MenuBarSettings::showIcon(*defaults), true);
        // One registered default per key: the 18 keys written in readsStoredValues.
        QCOMPARE(MenuBarSettings::registeredDefaults().size(), 18);
        QVERIFY(settings.readFile().isEmpty());
    }

    // Every key is set to a non-default value; enum values are stored by their raw case names.
    void readsStoredValues()
    {
        TestSettings settings;
        settings.writeFile("[General]\n"
                           "menuBar.showIcon=false\n"
                           "menuBar.style=character\n"
                           "menuBar.bucket=highest\n"
                           "menuBar.spacing=7.5\n"
                           "menuBar.iconKind=moon\n"
                           "menuBar.logoSize=20\n"
                           "menuBar.format=both\n"
                           "menuBar.gaugeShape=battery\n"
                           "menuBar.gaugeTint=utilization\n"
                           "menuBar.gaugeWidth=44\n"
                           "menuBar.barThickness=20\n"
                           "menuBar.ringDiameter=30\n"
                           "menuBar.ringLine=3\n"
                           "menuBar.textSize=14\n"
                           "menuBar.characterTint=white\n"
                           "menuBar.characterPixel=3\n"
                           "menuBar.characterReacts=false\n"
                           "menuBar.characterAnimates=false\n");
        auto defaults = settings.open();
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        const MenuBarSettings s = MenuBarSettings::read(*defaults);
        // showIcon is read by its own function and is not part of the struct returned by read.
        QCOMPARE(MenuBarSettings::showIcon(*defaults), false);
        QCOMPARE(s.style, MenuBarStyle::character);
        QCOMPARE(s.bucket, MenuBarUsageBucket::highest);
        QCOMPARE(s.spacing, 7.5);
        QCOMPARE(s.iconKind, MenuBarIconKind::moon);
        QCOMPARE(s.logoSize, 20.0);
        QCOMPARE(s.format, MenuBarUsageFormat::both);
        QCOMPARE(s.gaugeShape, MenuBarGaugeShape::battery);
        // The stored gaugeTint raw value becomes a bool in the struct rather than an enum.
        QCOMPARE(s.gaugeTintIsUtilization, true);
        QCOMPARE(s.gaugeWidth, 44.0);
        QCOMPARE(s.barThickness, 20.0);
        QCOMPARE(s.ringDiameter, 30.0);
        QCOMPARE(s.ringLine, 3.0);
        QCOMPARE(s.textSize, 14.0);
        QCOMPARE(s.characterTint, MenuBarCharacterTint::white);
        QCOMPARE(s.characterPixel, 3.0);
        QCOMPARE(s.characterReacts, false);
        QCOMPARE(s.characterAnimates, false);
    }

    // Rows cover case-mismatched enum names such as "IconOnly", which count as unknown; empty
    // values; wrong types, including a byte array and a list; and nan and inf, which are rejected.
    void unreadableValuesReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::newRow("unknown enum names") << QByteArray("menuBar.style=IconOnly\nmenuBar.gaugeShape=hexagon\n"
                                                          "menuBar.gaugeTint=Utilization\n");
        QTest::newRow("empty values") << QByteArray("menuBar.style=\nmenuBar.spacing=\nmenuBar.characterReacts=\n");
        QTest::newRow("wrong types") << QByteArray("menuBar.spacing=wide\nmenuBar.textSize=@ByteArray(\\x1)\n"
                                                   "menuBar.characterAnimates=maybe\nmenuBar.bucket=1, 2\n");
        QTest::newRow("non-finite numbers") << QByteArray("menuBar.gaugeWidth=nan\nmenuBar.logoSize=inf\n");
    }

    void unreadableValuesReadAsDefaults()
    {
        QFETCH(QByteArray, file);
        TestSettings settings;
        // Each row holds only keys, so the section header is added here.
        settings.writeFile("[General]\n" + file);
        auto defaults = settings.open();
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        QCOMPARE(MenuBarSettings::read(*defaults), MenuBarSettings{});
        // Without registration the same fallbacks hold.
        QCOMPARE(MenuBarSettings::read(*settings.open()), MenuBarSettings{});
    }

    // Usage shows for every style except iconOnly. For the character style it shows only when the
    // character reacts or is tinted by utilization. The iconOnly row sets both of those and still
    // expects false.
    void showsUsage_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<bool>("reacts");
        QTest::addColumn<MenuBarCharacterTint>("tint");
        QTest::addColumn<bool>("expected");
        using S = MenuBarStyle;
        using T = MenuBarCharacterTint;
        QTest::newRow("icon only") << S::iconOnly << true << T::utilization << false;
        QTest::newRow("icon and usage") << S::iconAndUsage << false << T::original << true;
        QTest::newRow("usage only") << S::usageOnly << false << T::original << true;
        QTest::newRow("character reacting") << S::character << true << T::original << true;
        QTest::newRow("character tinted by usage") << S::character << false << T::utilization << true;
        QTest::newRow("character neither") << S::character << false << T::white << false;
        QTest::newRow("character monochrome") << S::character << false << T::monochrome << false;
    }

    void showsUsage()
    {
        QFETCH(MenuBarStyle, style);
        QFETCH(bool, reacts);
        QFETCH(MenuBarCharacterTint, tint);
        QFETCH(bool, expected);
        // The free function and the struct's member must agree on every row.
        QCOMPARE(menuBarShowsUsage(style, reacts, tint), expected);
        MenuBarSettings s;
        s.style = style;
        s.characterReacts = reacts;
        s.characterTint = tint;
        QCOMPARE(s.showsUsage(), expected);
    }

    void rawValuesAndTitles()
    {
        // Raw values are the case names and round-trip; titles are the settings screen's labels.
        QCOMPARE(rawValue(MenuBarStyle::iconAndUsage), QStringLiteral("iconAndUsage"));
        QCOMPARE(rawValue(MenuBarUsageBucket::sevenDay), QStringLiteral("sevenDay"));
        // Titles are compared exactly against the labels shown on the settings screen.
        QCOMPARE(title(MenuBarCharacterTint::monochrome), QStringLiteral("자동(메뉴 막대 색)"));
        QCOMPARE(title(MenuBarUsageFormat::both), QStringLiteral("숫자 + 게이지"));
        // Six gauge shapes; for each enum, every case must survive a raw value round-trip.
        QCOMPARE(allCases<MenuBarGaugeShape>().size(), 6);
        for (auto c : allCases<MenuBarGaugeShape>())
            QCOMPARE(fromRawValue<MenuBarGaugeShape>(rawValue(c)), c);
        for (auto c : allCases<MenuBarStyle>())
            QCOMPARE(fromRawValue<MenuBarStyle>(rawValue(c)), c);
        for (auto c : allCases<MenuBarCharacterTint>())
            QCOMPARE(fromRawValue<MenuBarCharacterTint>(rawValue(c)), c);
    }
};

QTEST_GUILESS_MAIN(TestMenuBarSettings)
#include "tst_MenuBarSettings.moc"
