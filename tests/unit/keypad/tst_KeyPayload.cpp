/*
 * Checks parseKeyPayload, which turns the bytes a keypad sends into a qint64 key number or
 * nothing. The rows fix the accepted form: ASCII decimal digits with at most one leading sign,
 * inside the qint64 range. Surrounding white space is allowed, including CR, LF, tab and the
 * Unicode spaces U+00A0, U+3000 and U+2028. Anything else gives an empty optional, including inner
 * spaces, invalid UTF-8 and non-ASCII digits.
 */
#include "keypad/KeyPayload.h"

#include <QTest>

#include <optional>

using Raw = std::optional<qint64>;

class TestKeyPayload : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parse_data()
    {
        QTest::addColumn<QByteArray>("payload");
        QTest::addColumn<Raw>("expected");

        QTest::newRow("digit") << QByteArray("5") << Raw(5);
        QTest::newRow("trailing line feed") << QByteArray("5\n") << Raw(5);
        QTest::newRow("surrounding spaces") << QByteArray(" 5 ") << Raw(5);
        QTest::newRow("plus sign") << QByteArray("+5") << Raw(5);
        QTest::newRow("minus one") << QByteArray("-1") << Raw(-1);
        QTest::newRow("zero") << QByteArray("0") << Raw(0);
        // Minus zero reads as plain zero.
        QTest::newRow("minus zero") << QByteArray("-0") << Raw(0);
        // Leading zeros are read as decimal, not octal.
        QTest::newRow("leading zeros") << QByteArray("007") << Raw(7);
        QTest::newRow("tabs and CR LF") << QByteArray("\t\r\n 12 \r\n") << Raw(12);
        // No bound below the qint64 limit is applied: 40 is accepted.
        QTest::newRow("above 16") << QByteArray("40") << Raw(40);
        QTest::newRow("no-break spaces") << QByteArray("\u00a03\u00a0") << Raw(3);
        QTest::newRow("ideographic space") << QByteArray("\u30009") << Raw(9);
        QTest::newRow("line separator") << QByteArray("9\u2028") << Raw(9);
        // The limits are exact: both qint64 ends parse, and one beyond either end fails.
        QTest::newRow("largest") << QByteArray("9223372036854775807") << Raw(std::numeric_limits<qint64>::max());
        QTest::newRow("smallest") << QByteArray("-9223372036854775808") << Raw(std::numeric_limits<qint64>::min());

        QTest::newRow("empty") << QByteArray("") << Raw();
        QTest::newRow("spaces and line breaks only") << QByteArray(" \n\r\t ") << Raw();
        QTest::newRow("digit then letter") << QByteArray("5x") << Raw();
        QTest::newRow("fraction") << QByteArray("1.5") << Raw();
        QTest::newRow("hexadecimal") << QByteArray("0x05") << Raw();
        QTest::newRow("exponent") << QByteArray("1e3") << Raw();
        QTest::newRow("binary byte 5") << QByteArray("\x05") << Raw();
        QTest::newRow("sign only") << QByteArray("+") << Raw();
        QTest::newRow("two signs") << QByteArray("+-5") << Raw();
        QTest::newRow("space after sign") << QByteArray("- 5") << Raw();
        QTest::newRow("inner space") << QByteArray("5 5") << Raw();
        QTest::newRow("one above largest") << QByteArray("9223372036854775808") << Raw();
        QTest::newRow("one below smallest") << QByteArray("-9223372036854775809") << Raw();
        QTest::newRow("twenty digits") << QByteArray("99999999999999999999") << Raw();
        // The explicit length keeps the trailing NUL in the payload, where it makes the parse
        // fail.
        QTest::newRow("embedded NUL") << QByteArray("5\0", 2) << Raw();
        QTest::newRow("invalid UTF-8 byte") << QByteArray("5\xff") << Raw();
        QTest::newRow("truncated sequence") << QByteArray("5\xc3") << Raw();
        // Bytes that are not well-formed UTF-8 fail, even where a lenient decoder could read a
        // digit from them.
        QTest::newRow("overlong digit") << QByteArray("\xc0\xb5") << Raw();
        QTest::newRow("encoded surrogate") << QByteArray("5\xed\xa0\x80") << Raw();
        // U+FEFF is not treated as a space, so a leading byte-order mark fails.
        QTest::newRow("byte-order mark") << QByteArray("\ufeff5") << Raw();
        // Only ASCII digits count.
        QTest::newRow("fullwidth digit") << QByteArray("\uff15") << Raw();
        QTest::newRow("Arabic-Indic digit") << QByteArray("\u0665") << Raw();
    }

    void parse()
    {
        QFETCH(QByteArray, payload);
        QFETCH(Raw, expected);
        QCOMPARE(parseKeyPayload(payload), expected);
    }
};

QTEST_GUILESS_MAIN(TestKeyPayload)
#include "tst_KeyPayload.moc"
