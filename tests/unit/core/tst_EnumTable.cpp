// The enum table template: raw names both ways, declaration order, and the checks a table must pass.

#include "core/EnumTable.h"

#include <QTest>

namespace {

// Three cases, so the data rows can cover the first, a middle and the last case.
enum class Fruit { apple, banana, cherry };

struct FruitRow
{
    Fruit value;
    // This is the name that fromRaw matches, and only as an exact whole string: the unknown-name
    // rows show that case, spacing, prefixes and longer words all miss.
    const char* raw;
    const char* title;
};

// The table is built at compile time, so size() and all() below can be used in static_assert and
// constexpr.
constexpr auto kFruits = makeEnumTable<FruitRow>({
    {Fruit::apple, "apple", "사과"},
    {Fruit::banana, "banana", "바나나"},
    {Fruit::cherry, "cherry", "체리"},
});

} // namespace

// Registers Fruit with Qt's meta-type system, so QTest::addColumn<Fruit> and QFETCH can carry it
// in data rows.
Q_DECLARE_METATYPE(Fruit)

class TestEnumTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void rawNamesRoundTrip_data()
    {
        QTest::addColumn<Fruit>("value");
        QTest::addColumn<QString>("raw");
        QTest::newRow("first") << Fruit::apple << "apple";
        QTest::newRow("middle") << Fruit::banana << "banana";
        QTest::newRow("last") << Fruit::cherry << "cherry";
    }
    void rawNamesRoundTrip()
    {
        QFETCH(Fruit, value);
        QFETCH(QString, raw);
        QCOMPARE(kFruits.rawName(value), raw);
        // fromRaw returns a std::optional, so a hit is compared in wrapped form; a miss is
        // std::nullopt.
        QCOMPARE(kFruits.fromRaw(raw), std::optional<Fruit>(value));
        // row(value) must return the row whose value field is that very case, not just any row.
        QCOMPARE(kFruits.row(value).value, value);
    }

    void unknownRawNamesAreNone_data()
    {
        QTest::addColumn<QString>("raw");
        // A null QString. No case has an empty raw name, so it must miss.
        QTest::newRow("empty") << QString();
        QTest::newRow("other case") << "Apple";
        QTest::newRow("trailing space") << "apple ";
        QTest::newRow("prefix") << "app";
        QTest::newRow("longer") << "apples";
        // Titles are not searched; only raw names resolve.
        QTest::newRow("title instead of raw name") << "사과";
    }
    void unknownRawNamesAreNone()
    {
        QFETCH(QString, raw);
        QCOMPARE(kFruits.fromRaw(raw), std::nullopt);
    }

    void allListsTheCasesInDeclarationOrder()
    {
        // size() is constexpr, so the count is checked at compile time.
        static_assert(kFruits.size() == 3);
        constexpr auto all = kFruits.all();
        QCOMPARE(std::vector<Fruit>(all.begin(), all.end()),
                 (std::vector<Fruit>{Fruit::apple, Fruit::banana, Fruit::cherry}));
        // Titles are stored as UTF-8 bytes, which is why they go through fromUtf8 before being
        // compared with a QString literal.
        QCOMPARE(QString::fromUtf8(kFruits.row(Fruit::cherry).title), QStringLiteral("체리"));
    }

    void aNumberOutsideTheEnumerationReadsAsTheFirstCase()
    {
        // The value 7 lies past the last case (cherry is 2). The test expects rawName to fall back
        // to the first row rather than fail.
        QCOMPARE(kFruits.rawName(static_cast<Fruit>(7)), QStringLiteral("apple"));
    }

    // makeEnumTable refuses these at compile time; the checks themselves are tested on tables built directly.
    void checksFindMisorderedAndRepeatedRows()
    {
        QVERIFY(kFruits.listsCasesInOrder());
        QVERIFY(kFruits.hasDistinctRawNames());
        // These tables are constructed directly, skipping makeEnumTable's compile-time refusal, so
        // the checks themselves can return false at run time.
        constexpr EnumTable<FruitRow, 2> swapped(
            std::array<FruitRow, 2>{{{Fruit::banana, "banana", ""}, {Fruit::apple, "apple", ""}}});
        QVERIFY(!swapped.listsCasesInOrder());
        // The values still ascend, but banana is skipped. Ascending values alone are not enough to
        // pass listsCasesInOrder.
        constexpr EnumTable<FruitRow, 2> missing(
            std::array<FruitRow, 2>{{{Fruit::apple, "apple", ""}, {Fruit::cherry, "cherry", ""}}});
        QVERIFY(!missing.listsCasesInOrder());
        constexpr EnumTable<FruitRow, 2> repeated(
            std::array<FruitRow, 2>{{{Fruit::apple, "apple", ""}, {Fruit::banana, "apple", ""}}});
        QVERIFY(!repeated.hasDistinctRawNames());
        // A raw name that is a prefix of another still counts as distinct, so the comparison is on
        // whole strings.
        constexpr EnumTable<FruitRow, 2> prefixOnly(
            std::array<FruitRow, 2>{{{Fruit::apple, "app", ""}, {Fruit::banana, "apple", ""}}});
        QVERIFY(prefixOnly.hasDistinctRawNames());
        // A single empty raw name fails the distinctness check even though nothing else could
        // clash with it, so empty raw names are refused on their own.
        constexpr EnumTable<FruitRow, 1> blank(std::array<FruitRow, 1>{{{Fruit::apple, "", ""}}});
        QVERIFY(!blank.hasDistinctRawNames());
    }
};

QTEST_GUILESS_MAIN(TestEnumTable)
#include "tst_EnumTable.moc"
