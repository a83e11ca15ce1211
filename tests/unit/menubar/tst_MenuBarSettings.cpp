/*
 * Tests MenuBarSettings against real settings files built by TestSettings. Each test writes an INI
 * body under [General], opens it, usually registers MenuBarSettings::registeredDefaults(), and
 * compares MenuBarSettings::read with an expected struct. The cases cover the built-in defaults,
 * stored values, values that cannot be read and so fall back, clamping of sizes, and the
 * showsUsage rule. The last tests check the settings-screen titles and that every enum round-trips
 * through allCases, rawValue, fromRawValue and title.
 */
#include "TestSettings.h"
#include "menubar/MenuBarSettings.h"

#include <QTest>

class TestMenuBarSettings : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void readsDefaultsWithOrWithoutRegistration()
    {
        // Nothing is written to the file, so every menuBar key is absent and read must produce the
        // same struct as default construction.
        TestSettings settings;
        auto defaults = settings.open();
        QCOMPARE(MenuBarSettings::read(*defaults), MenuBarSettings{});
        QCOMPARE(MenuBarSettings::showIcon(*defaults), true);
        // Registering defaults must not change what read returns, and the check on the file below
        // shows that it writes nothing to disk either.
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        QCOMPARE(MenuBarSettings::read(*defaults), MenuBarSettings{});
        QCOMPARE(MenuBarSettings::showIcon(*defaults), true);
        // Eighteen entries, the same eighteen keys written in readsStoredValues, so a new key must
        // be added to both places.
        QCOMPARE(MenuBarSettings::registeredDefaults().size(), 18);
        QVERIFY(settings.readFile().isEmpty());
    }

    void readsStoredValues()
    {
        TestSettings settings;
        // One line for each of the eighteen registered keys, under the menuBar. prefix, so a
        // single read covers every field.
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
        // showIcon is read through its own accessor rather than as a field of the struct, so it is
        // checked separately.
        QCOMPARE(MenuBarSettings::showIcon(*defaults), false);
        QCOMPARE(s.style, MenuBarStyle::character);
        QCOMPARE(s.bucket, MenuBarUsageBucket::highest);
        QCOMPARE(s.spacing, 7.5);
        QCOMPARE(s.iconKind, MenuBarIconKind::moon);
        QCOMPARE(s.logoSize, 20.0);
        QCOMPARE(s.format, MenuBarUsageFormat::both);
        QCOMPARE(s.gaugeShape, MenuBarGaugeShape::battery);
        // The key stores the raw enum name "utilization", but the struct keeps it only as this
        // bool.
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

    void unreadableValuesReadAsDefaults_data()
    {
        QTest::addColumn<QByteArray>("file");
        // The names differ from real cases only in case, for example IconOnly against iconOnly,
        // yet they still fall back, because raw-name matching is case-sensitive.
        QTest::newRow("unknown enum names") << QByteArray("menuBar.style=IconOnly\nmenuBar.gaugeShape=hexagon\n"
                                                          "menuBar.gaugeTint=Utilization\n");
        QTest::newRow("empty values") << QByteArray("menuBar.style=\nmenuBar.spacing=\nmenuBar.characterReacts=\n");
        // In QSettings' INI format, @ByteArray(...) reads back as a byte array and "1, 2" as a
        // string list, so neither is a plain number or a name.
        QTest::newRow("wrong types") << QByteArray("menuBar.spacing=wide\nmenuBar.textSize=@ByteArray(\\x1)\n"
                                                   "menuBar.characterAnimates=maybe\nmenuBar.bucket=1, 2\n");
        // nan and inf parse as doubles but must still be rejected, so a finite check is needed on
        // top of a successful conversion.
        QTest::newRow("non-finite numbers") << QByteArray("menuBar.gaugeWidth=nan\nmenuBar.logoSize=inf\n");
    }

    void unreadableValuesReadAsDefaults()
    {
        QFETCH(QByteArray, file);
        TestSettings settings;
        // A const char* plus a QByteArray yields a QByteArray, so the section header is prefixed
        // to each data row's body.
        settings.writeFile("[General]\n" + file);
        auto defaults = settings.open();
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        // The whole struct is compared, so one bad key must not disturb the others, which then
        // also read as defaults.
        QCOMPARE(MenuBarSettings::read(*defaults), MenuBarSettings{});
        // Without registration the same fallbacks hold.
        QCOMPARE(MenuBarSettings::read(*settings.open()), MenuBarSettings{});
    }

    // A hand-edited size cannot make huge images: it is kept within twice its slider's maximum (and not below 0);
    // values the sliders can set, and those up to the bound, read as stored.
    void sizesAreBounded_data()
    {
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<double>("expected");
        // 1e9 is clamped to 24, twice the spacing slider's maximum per the comment above, and a
        // stored 24 sits exactly on the bound and is kept.
        QTest::newRow("spacing huge") << QByteArray("spacing") << QByteArray("1e9") << 24.0;
        QTest::newRow("spacing at the bound") << QByteArray("spacing") << QByteArray("24") << 24.0;
        // The lower clamp is 0, so -5 reads as 0.0 and not as the default.
        QTest::newRow("spacing negative") << QByteArray("spacing") << QByteArray("-5") << 0.0;
        QTest::newRow("logoSize huge") << QByteArray("logoSize") << QByteArray("100000") << 40.0;
        QTest::newRow("textSize huge") << QByteArray("textSize") << QByteArray("500") << 32.0;
        QTest::newRow("ringDiameter huge") << QByteArray("ringDiameter") << QByteArray("1000") << 34.0;
        QTest::newRow("ringLine huge") << QByteArray("ringLine") << QByteArray("1000") << 12.0;
        QTest::newRow("gaugeWidth huge") << QByteArray("gaugeWidth") << QByteArray("99999999") << 140.0;
        QTest::newRow("gaugeWidth just inside") << QByteArray("gaugeWidth") << QByteArray("139.5") << 139.5;
        QTest::newRow("barThickness huge") << QByteArray("barThickness") << QByteArray("1e300") << 28.0;
        // 20 is beyond what the slider can set but below the bound of 28, so it reads as stored.
        QTest::newRow("barThickness above the slider") << QByteArray("barThickness") << QByteArray("20") << 20.0;
        // 64 clamps to 5.2, which shows the bound need not be a whole number.
        QTest::newRow("characterPixel huge") << QByteArray("characterPixel") << QByteArray("64") << 5.2;
        QTest::newRow("characterPixel in range") << QByteArray("characterPixel") << QByteArray("0.8") << 0.8;
    }

    void sizesAreBounded()
    {
        QFETCH(QByteArray, key);
        QFETCH(QByteArray, stored);
        QFETCH(double, expected);
        TestSettings settings;
        settings.writeFile("[General]\nmenuBar." + key + "=" + stored + "\n");
        auto defaults = settings.open();
        defaults->registerDefaults(MenuBarSettings::registeredDefaults());
        const MenuBarSettings s = MenuBarSettings::read(*defaults);
        // Maps each key name to its field so that one data-driven test covers every size. The
        // contains check matters because QHash::value returns 0.0 for a missing key, which would
        // silently satisfy the negative-spacing row.
        const QHash<QByteArray, double> sizes = {
            {"spacing", s.spacing},           {"logoSize", s.logoSize},
            {"textSize", s.textSize},         {"ringDiameter", s.ringDiameter},
            {"ringLine", s.ringLine},         {"gaugeWidth", s.gaugeWidth},
            {"barThickness", s.barThickness}, {"characterPixel", s.characterPixel},
        };
        QVERIFY(sizes.contains(key));
        QCOMPARE(sizes.value(key), expected);
    }

    void showsUsage_data()
    {
        QTest::addColumn<MenuBarStyle>("style");
        QTest::addColumn<bool>("reacts");
        QTest::addColumn<MenuBarCharacterTint>("tint");
        QTest::addColumn<bool>("expected");
        using S = MenuBarStyle;
        using T = MenuBarCharacterTint;
        // The rule these rows pin down: iconAndUsage and usageOnly always show usage, and iconOnly
        // never does. character shows usage only when it reacts or its tint is utilization, so
        // character, false and white gives false.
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
        // The free function and the member showsUsage are both checked against the same
        // expectation, so they must stay in agreement.
        QCOMPARE(menuBarShowsUsage(style, reacts, tint), expected);
        MenuBarSettings s;
        s.style = style;
        s.characterReacts = reacts;
        s.characterTint = tint;
        QCOMPARE(s.showsUsage(), expected);
    }

    void titlesOfTheSettingsScreen()
    {
        // These strings are the exact labels on the settings screen, so any change to a title must
        // be reflected here.
        QCOMPARE(title(MenuBarStyle::iconAndUsage), QStringLiteral("아이콘 + 한도"));
        QCOMPARE(title(MenuBarIconKind::logo), QStringLiteral("Rizovo"));
        QCOMPARE(title(MenuBarCharacterTint::monochrome), QStringLiteral("자동(트레이 색)"));
        QCOMPARE(title(MenuBarUsageFormat::both), QStringLiteral("숫자 + 게이지"));
        QCOMPARE(title(MenuBarGaugeShape::battery), QStringLiteral("배터리"));
        QCOMPARE(title(MenuBarGaugeTint::utilization), QStringLiteral("사용률 색"));
        QCOMPARE(title(MenuBarUsageBucket::sevenDay), QStringLiteral("주간 · 전체"));
    }

    // The stored raw values are the case names in declaration order; each reads back as its case, anything else
    // as the first case; no two cases share a title (the segmented rows would be ambiguous).
    void everyEnumRoundTrips()
    {
        // Each list must follow the order that allCases returns, because raws is compared against
        // it element by element.
        checkEnum<MenuBarStyle>({"iconOnly", "iconAndUsage", "usageOnly", "character"});
        checkEnum<MenuBarIconKind>({"logo", "keyboard", "star", "moon"});
        checkEnum<MenuBarUsageFormat>({"percent", "gauge", "both"});
        checkEnum<MenuBarGaugeShape>({"capsule", "bar", "blocks", "steps", "ring", "battery"});
        checkEnum<MenuBarGaugeTint>({"monochrome", "utilization"});
        checkEnum<MenuBarCharacterTint>({"original", "white", "monochrome", "utilization"});
        checkEnum<MenuBarUsageBucket>({"fiveHour", "sevenDay", "highest"});
    }

private:
    template <typename E> static void checkEnum(const QStringList& rawNames)
    {
        const QList<E> cases = allCases<E>();
        QStringList raws, titles;
        for (E c : cases) {
            raws << rawValue(c);
            titles << title(c);
            // Every case must read back as itself from its own raw value.
            QCOMPARE(fromRawValue<E>(rawValue(c)), c);
        }
        QCOMPARE(raws, rawNames);
        // Removing duplicates and then comparing the count with the number of cases shows that all
        // titles are distinct.
        titles.removeDuplicates();
        QCOMPARE(titles.size(), cases.size());
        // An empty raw value falls back to the first case.
        QCOMPARE(fromRawValue<E>(QString()), cases.first());
        // An upper-cased valid name is not accepted. For example, "CHARACTER" reads as iconOnly,
        // the first MenuBarStyle case.
        QCOMPARE(fromRawValue<E>(rawNames.last().toUpper()), cases.first());
    }
};

// QTEST_GUILESS_MAIN runs the tests under a core application object with no GUI.
QTEST_GUILESS_MAIN(TestMenuBarSettings)
#include "tst_MenuBarSettings.moc"
