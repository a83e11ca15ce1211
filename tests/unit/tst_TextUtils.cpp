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
};

void TestTextUtils::graphemes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("count");
    QTest::addColumn<QString>("firstTwo");
    QTest::newRow("empty") << QString() << 0 << QString();
    QTest::newRow("ascii") << QStringLiteral("abc") << 3 << QStringLiteral("ab");
    QTest::newRow("Hangul syllables") << QStringLiteral("한국어") << 3 << QStringLiteral("한국");
    QTest::newRow("conjoining jamo") << QStringLiteral("\u1112\u1161\u11AB\u1100\u1173\u11AF") << 2
                                     << QStringLiteral("\u1112\u1161\u11AB\u1100\u1173\u11AF");
    QTest::newRow("emoji with skin tone")
        << QStringLiteral("👍🏽👍🏽👍🏽") << 3 << QStringLiteral("👍🏽👍🏽");
    QTest::newRow("flags") << QStringLiteral("🇰🇷🇺🇸🇯🇵") << 3 << QStringLiteral("🇰🇷🇺🇸");
    QTest::newRow("combining accent") << QStringLiteral("e\u0301e\u0301x") << 3 << QStringLiteral("e\u0301e\u0301");
    QTest::newRow("CRLF is one") << QStringLiteral("\r\n\r\n") << 2 << QStringLiteral("\r\n\r\n");
}

void TestTextUtils::graphemes()
{
    QFETCH(QString, text);
    QFETCH(int, count);
    QFETCH(QString, firstTwo);
    QCOMPARE(TextUtils::graphemeCount(text), count);
    QCOMPARE(TextUtils::graphemePrefix(text, 2), firstTwo);
    QCOMPARE(TextUtils::graphemePrefix(text, count + 5), text);
    QCOMPARE(TextUtils::graphemePrefix(text, 0), QString());
    QCOMPARE(TextUtils::truncatedWithEllipsis(text, count), text);
    if (count > 2)
        QCOMPARE(TextUtils::truncatedWithEllipsis(text, 2), firstTwo + QStringLiteral("…"));
}

void TestTextUtils::percentEncoding_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("encoded");
    QTest::newRow("unreserved kept") << QStringLiteral("AZaz09-._~") << QStringLiteral("AZaz09-._~");
    QTest::newRow("delimiters encoded") << QStringLiteral("a b&c=d?e/f+g#%")
                                        << QStringLiteral("a%20b%26c%3Dd%3Fe%2Ff%2Bg%23%25");
    QTest::newRow("line break") << QStringLiteral("a\nb") << QStringLiteral("a%0Ab");
    QTest::newRow("Hangul as UTF-8") << QStringLiteral("요약") << QStringLiteral("%EC%9A%94%EC%95%BD");
    QTest::newRow("emoji as UTF-8") << QStringLiteral("😀") << QStringLiteral("%F0%9F%98%80");
}

void TestTextUtils::percentEncoding()
{
    QFETCH(QString, text);
    QFETCH(QString, encoded);
    QCOMPARE(TextUtils::percentEncoded(text), encoded);
}

QTEST_GUILESS_MAIN(TestTextUtils)
#include "tst_TextUtils.moc"
