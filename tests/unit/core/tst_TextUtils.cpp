/*
 * Tests the text helpers on Unicode edge cases: grapheme counting and prefixes, truncation with an
 * ellipsis or a given suffix, and percent encoding in a lenient and a strict form. Each check is a
 * data-driven pair: the _data slot lays out named rows, and the matching slot fetches the columns
 * and compares. Many rows use characters that span several UTF-16 units (surrogate pairs,
 * combining marks, conjoining jamo, regional-indicator flags, CRLF), so a helper that counted
 * QChars would fail them. The slots are declared in the class and defined after it.
 */
#include "core/TextUtils.h"

#include <QTest>

class TestTextUtils : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void graphemes_data();
    void graphemes();
    void percentEncoding_data();
    void percentEncoding();
    void truncatedKeepsWholeCharacters_data();
    void truncatedKeepsWholeCharacters();
    void strictEncodingRefusesUnpairedSurrogates_data();
    void strictEncodingRefusesUnpairedSurrogates();
};

void TestTextUtils::graphemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstTwo");
    QTest::newRow("empty") << QString() << 0 << QString();
    QTest::newRow("ascii") << QStringLiteral("abc") << 3 << QStringLiteral("ab");
    QTest::newRow("Hangul syllables") << QStringLiteral("한국어") << 3 << QStringLiteral("한국");
    // Two syllables, each spelled as three conjoining jamo: six code units make two graphemes, so
    // firstTwo is the whole string.
    QTest::newRow("conjoining jamo") << QStringLiteral("\u1112\u1161\u11AB\u1100\u1173\u11AF") << 2
                                     << QStringLiteral("\u1112\u1161\u11AB\u1100\u1173\u11AF");
    // Each thumb with its skin-tone modifier is one grapheme made of four UTF-16 units.
    QTest::newRow("emoji with skin tone")
        << QStringLiteral("👍🏽👍🏽👍🏽") << 3 << QStringLiteral("👍🏽👍🏽");
    // Each flag is a pair of regional indicators, four code units, counted as one grapheme.
    QTest::newRow("flags") << QStringLiteral("🇰🇷🇺🇸🇯🇵") << 3 << QStringLiteral("🇰🇷🇺🇸");
    QTest::newRow("combining accent") << QStringLiteral("e\u0301e\u0301x") << 3 << QStringLiteral("e\u0301e\u0301");
    // CR followed by LF is a single grapheme, so two line breaks count as 2 and firstTwo keeps all
    // four units.
    QTest::newRow("CRLF is one") << QStringLiteral("\r\n\r\n") << 2 << QStringLiteral("\r\n\r\n");
}

void TestTextUtils::graphemes()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, firstTwo);
    QCOMPARE(TextUtils::graphemeCount(text), count);
    QCOMPARE(TextUtils::graphemePrefix(text, 2), firstTwo);
    // Asking for more graphemes than the text has returns the whole text instead of failing.
    QCOMPARE(TextUtils::graphemePrefix(text, count + 5), text);
    QCOMPARE(TextUtils::graphemePrefix(text, 0), QString());
    // A limit equal to the count adds no ellipsis; only text that is actually cut gets one.
    QCOMPARE(TextUtils::truncatedWithEllipsis(text, count), text);
    // With 2 kept, "abc" becomes "ab…". Rows with two or fewer graphemes have nothing to cut and
    // skip this check.
    if (count > 2)
        QCOMPARE(TextUtils::truncatedWithEllipsis(text, 2), firstTwo + QStringLiteral("…"));
}

void TestTextUtils::percentEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    // Letters, digits and -._~ pass through untouched.
    QTest::newRow("unreserved kept") << QStringLiteral("AZaz09-._~") << QStringLiteral("AZaz09-._~");
    QTest::newRow("delimiters encoded") << QStringLiteral("a b&c=d?e/f+g#%")
                                        << QStringLiteral("a%20b%26c%3Dd%3Fe%2Ff%2Bg%23%25");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a%0Ab");
    // Non-ASCII text is encoded as its UTF-8 bytes, three bytes per Hangul syllable here.
    QTest::newRow("Hangul as UTF-8") << QStringLiteral("요약") << QStringLiteral("%EC%9A%94%EC%95%BD");
    QTest::newRow("emoji as UTF-8") << QStringLiteral("😀") << QStringLiteral("%F0%9F%98%80");
}

void TestTextUtils::percentEncoding()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(TextUtils::percentEncoded(text), encoded);
}

namespace {

// Builds test text by repeating one grapheme n times; n = 0 gives an empty string.
QString times(const QString& unit, int n)
{
    return unit.repeated(n);
}

} // namespace

// Long clipboard texts are cut at a character count; a character may be many UTF-16 units (an emoji with a
// skin tone, a family joined by ZWJ, a Hangul syllable written as three conjoining jamo), and a cut inside
// one would leave half a character behind.
void TestTextUtils::truncatedKeepsWholeCharacters_data()
{
    QTest::addColumn<QString>("unit");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("limit");
    QTest::addColumn<int>("kept"); // -1: unchanged, no suffix
    QTest::newRow("6000 ascii kept whole") << QStringLiteral("a") << 6000 << 6000 << -1;
    // One character over the limit: 6000 are kept and the suffix is appended.
    QTest::newRow("6001 ascii cut") << QStringLiteral("a") << 6001 << 6000 << 6000;
    QTest::newRow("6000 emoji with skin tone kept") << QStringLiteral("👍🏽") << 6000 << 6000 << -1;
    QTest::newRow("6001 emoji with skin tone cut") << QStringLiteral("👍🏽") << 6001 << 6000 << 6000;
    // A family is several code points joined by zero-width joiners, so a cut made by code units or
    // code points would split it.
    QTest::newRow("6001 ZWJ families cut") << QStringLiteral("👨‍👩‍👧") << 6001 << 6000 << 6000;
    QTest::newRow("6000 jamo syllables kept") << QStringLiteral("\u1112\u1161\u11AB") << 6000 << 6000 << -1;
    QTest::newRow("6001 jamo syllables cut") << QStringLiteral("\u1112\u1161\u11AB") << 6001 << 6000 << 6000;
    // Zero repetitions: empty input comes back unchanged, with no suffix.
    QTest::newRow("empty") << QStringLiteral("a") << 0 << 6000 << -1;
}

void TestTextUtils::truncatedKeepsWholeCharacters()
{
    QFETCH(QString, unit);
    QFETCH(int, units);
    QFETCH(int, limit);
    QFETCH(int, kept);
    // The suffix starts with a newline, so the notice sits on its own line after the kept text.
    const QString suffix = QStringLiteral("\n…(이하 생략)");
    const QString text = times(unit, units);
    const QString result = TextUtils::truncated(text, limit, suffix);
    if (kept < 0) {
        QCOMPARE(result, text);
        return;
    }
    QCOMPARE(result, times(unit, kept) + suffix);
    // The result's grapheme count must equal kept plus the suffix's own count, which ties the cut
    // to whole characters.
    QCOMPARE(TextUtils::graphemeCount(result), kept + TextUtils::graphemeCount(suffix));
}

void TestTextUtils::strictEncodingRefusesUnpairedSurrogates_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<QString>>("encoded");
    // A valid surrogate pair becomes one four-byte UTF-8 sequence, so strict encoding succeeds.
    QTest::newRow("pair kept") << QStringLiteral("a😀") << std::optional<QString>(QStringLiteral("a%F0%9F%98%80"));
    // Apart from surrogates, strict encoding gives the same output as the lenient one: '/', '&'
    // and spaces are escaped.
    QTest::newRow("spaces, Korean, & and /")
        << QStringLiteral("내 폴더/a&b c")
        << std::optional<QString>(QStringLiteral("%EB%82%B4%20%ED%8F%B4%EB%8D%94%2Fa%26b%20c"));
    // An unpaired surrogate has no UTF-8 form, so strict encoding returns an empty optional
    // instead of a substitute character.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral("a") << std::optional<QString>();
    QTest::newRow("lone low surrogate at the end") << QStringLiteral("a") + QChar(0xDE00) << std::optional<QString>();
    // Both halves are present but in the wrong order, which still counts as unpaired.
    QTest::newRow("low before high") << QString(QChar(0xDE00)) + QChar(0xD83D) << std::optional<QString>();
}

void TestTextUtils::strictEncodingRefusesUnpairedSurrogates()
{
    QFETCH(QString, text);
    QFETCH(std::optional<QString>, encoded);
    QCOMPARE(TextUtils::strictPercentEncoded(text), encoded);
}

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_TextUtils.moc"
