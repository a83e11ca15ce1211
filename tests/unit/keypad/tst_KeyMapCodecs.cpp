/*
 * Checks the two stored codecs the keypad uses: a key mapping written as a JSON object whose names
 * are decimal integers, and device records written as a JSON array of objects. Each _data function
 * fills columns that its same-named test reads with QFETCH. Rows with a value must decode to it
 * and survive a decode(encode(x)) round trip, while rows without one must fail as a whole. A
 * separate group pins the string escaping of stored records to QJsonDocument's and contrasts it
 * with StrictJson::quoted, and the last group checks how DeviceRecord::displayName falls back to
 * the original name.
 */
#include "core/StrictJson.h"
#include "keypad/DeviceRecord.h"
#include "keypad/KeyMapping.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using Mapping = QMap<qint64, qint64>;
using OptionalMapping = std::optional<Mapping>;

namespace {

const QUuid keypadId(QStringLiteral("8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9"));
const QUuid otherId(QStringLiteral("11111111-2222-4333-8444-555555555555"));

// Converts a stored lastSeen in seconds to a time after storedTimeEpoch(), by whole milliseconds:
// 786297600.25 becomes 786297600250 ms after that epoch, and -3 becomes 3000 ms before it.
QDateTime stored(double seconds)
{
    return storedTimeEpoch().addMSecs(qint64(seconds * 1000.0));
}

} // namespace

class TestKeyMapCodecs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void decodeKeyMapping_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<OptionalMapping>("expected");

        QTest::newRow("example") << QByteArray(R"({"12":1,"3":2})") << OptionalMapping(Mapping{{12, 1}, {3, 2}});
        // Names are compared as numbers, so the text order of "3" and "12" and the spacing do not
        // matter.
        QTest::newRow("white space, any order")
            << QByteArray(" {\n \"3\" : 2 ,\n\"12\":1 } ") << OptionalMapping(Mapping{{12, 1}, {3, 2}});
        QTest::newRow("empty") << QByteArray("{}") << OptionalMapping(Mapping{});
        QTest::newRow("negative and zero")
            << QByteArray(R"({"-4":0,"0":16})") << OptionalMapping(Mapping{{-4, 0}, {0, 16}});
        // Names and values must cover the whole qint64 range exactly; 9007199254740993 cannot be
        // held exactly by a double, so reading it through a double would change it.
        QTest::newRow("64-bit extremes exact")
            << QByteArray(R"({"9223372036854775807":9007199254740993,"-9223372036854775808":-9223372036854775808})")
            << OptionalMapping(Mapping{{std::numeric_limits<qint64>::max(), 9007199254740993LL},
                                       {std::numeric_limits<qint64>::min(), std::numeric_limits<qint64>::min()}});
        // A value written with a zero fraction is accepted as an integer; a real fraction is
        // rejected further down.
        QTest::newRow("integral written as fraction") << QByteArray(R"({"5":2.0})") << OptionalMapping(Mapping{{5, 2}});

        // Failing rows expect an empty optional: the decoder rejects bad input rather than
        // repairing it.
        QTest::newRow("not JSON") << QByteArray("12=1") << OptionalMapping();
        QTest::newRow("array") << QByteArray("[1,2]") << OptionalMapping();
        QTest::newRow("trailing garbage") << QByteArray(R"({"1":1}x)") << OptionalMapping();
        // A name must be a plain decimal integer within qint64: words, fractions, spaces, the
        // empty string and 2^63 all fail.
        QTest::newRow("name not a number") << QByteArray(R"({"one":1})") << OptionalMapping();
        QTest::newRow("name with fraction") << QByteArray(R"({"1.5":1})") << OptionalMapping();
        QTest::newRow("name with space") << QByteArray(R"({" 12":1})") << OptionalMapping();
        QTest::newRow("empty name") << QByteArray(R"({"":1})") << OptionalMapping();
        QTest::newRow("name out of range") << QByteArray(R"({"9223372036854775808":1})") << OptionalMapping();
        QTest::newRow("value as string") << QByteArray(R"({"12":"1"})") << OptionalMapping();
        QTest::newRow("value null") << QByteArray(R"({"12":null})") << OptionalMapping();
        QTest::newRow("value fraction") << QByteArray(R"({"12":1.5})") << OptionalMapping();
        // Values must be integral and fit qint64, so 1e300 and one above the largest qint64 both
        // fail.
        QTest::newRow("value huge") << QByteArray(R"({"12":1e300})") << OptionalMapping();
        QTest::newRow("value just out of range") << QByteArray(R"({"12":9223372036854775808})") << OptionalMapping();
        // One bad entry makes the whole decode fail; no partial map is returned.
        QTest::newRow("one bad entry spoils all") << QByteArray(R"({"3":2,"x":1})") << OptionalMapping();
    }

    void decodeKeyMapping()
    {
        QFETCH(QByteArray, stored);
        QFETCH(OptionalMapping, expected);
        const OptionalMapping decoded = ::decodeKeyMapping(stored);
        QCOMPARE(decoded, expected);
        // Every accepted row must also come back unchanged after being encoded and decoded again.
        if (decoded)
            QCOMPARE(::decodeKeyMapping(::encodeKeyMapping(*decoded)), decoded);
    }

    void encodeKeyMapping()
    {
        QCOMPARE(::encodeKeyMapping({}), QByteArray("{}"));
        const QByteArray expected = R"({"-1":4,"3":2,"12":1})";
        // Keys are written in ascending numeric order, -1 then 3 then 12, not in text order, which
        // would put "12" before "3".
        QCOMPARE(::encodeKeyMapping({{12, 1}, {3, 2}, {-1, 4}}), expected);
    }

    void decodeDeviceRecords_data()
    {
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QList<DeviceRecord>>("expected");

        // One base record; named differs from it only by its custom name.
        const DeviceRecord plain{keypadId, QStringLiteral("VER32-Iviziz"), std::nullopt, stored(786297600.25)};
        DeviceRecord named = plain;
        named.customName = QStringLiteral("내 키패드");

        QTest::newRow("empty") << QByteArray("[]") << true << QList<DeviceRecord>{};
        QTest::newRow("without customName")
            << QByteArray(R"([{"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz",)"
                          R"("lastSeen":786297600.25}])")
            << true << QList<DeviceRecord>{plain};
        // A null customName reads as absent, the id is matched case-insensitively, and member
        // order is free.
        QTest::newRow("customName null, lower-case id, other order")
            << QByteArray(R"([ {"lastSeen":786297600.25, "customName":null, "originalName":"VER32-Iviziz",)"
                          R"( "id":"8a0b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"} ])")
            << true << QList<DeviceRecord>{plain};
        // A negative lastSeen is accepted and maps to a time before the stored epoch.
        QTest::newRow("with customName, two records")
            << QByteArray(R"([{"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz",)"
                          R"("customName":"내 키패드","lastSeen":786297600.25},)"
                          R"({"id":"11111111-2222-4333-8444-555555555555","originalName":"Pad","lastSeen":-3}])")
            << true
            << QList<DeviceRecord>{named, DeviceRecord{otherId, QStringLiteral("Pad"), std::nullopt, stored(-3)}};

        const QByteArray id = R"("id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9")";
        const QByteArray name = R"("originalName":"VER32-Iviziz")";
        const QByteArray seen = R"("lastSeen":1)";
        const auto one = [](const QByteArray& members) { return "[{" + members + "}]"; };
        QTest::newRow("not JSON") << QByteArray("[{") << false << QList<DeviceRecord>{};
        // Stripping the first and last characters leaves a single object with valid members and no
        // surrounding array.
        QTest::newRow("object, not array")
            << one(id + "," + name + "," + seen).mid(1).chopped(1) << false << QList<DeviceRecord>{};
        QTest::newRow("element not an object") << QByteArray("[1]") << false << QList<DeviceRecord>{};
        QTest::newRow("id missing") << one(name + "," + seen) << false << QList<DeviceRecord>{};
        QTest::newRow("id a number") << one(R"("id":5,)" + name + "," + seen) << false << QList<DeviceRecord>{};
        // The id must be the bare hyphenated UUID: braces or missing hyphens fail.
        QTest::newRow("id in braces") << one(R"("id":"{8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9}",)" + name + "," + seen)
                                      << false << QList<DeviceRecord>{};
        QTest::newRow("id without hyphens")
            << one(R"("id":"8A0B2C3D4E5F40718293A4B5C6D7E8F9",)" + name + "," + seen) << false << QList<DeviceRecord>{};
        QTest::newRow("originalName missing") << one(id + "," + seen) << false << QList<DeviceRecord>{};
        // originalName is required and must be a string; customName may be absent or null, but not
        // a number.
        QTest::newRow("originalName null")
            << one(id + R"(,"originalName":null,)" + seen) << false << QList<DeviceRecord>{};
        QTest::newRow("customName a number")
            << one(id + "," + name + R"(,"customName":5,)" + seen) << false << QList<DeviceRecord>{};
        QTest::newRow("lastSeen missing") << one(id + "," + name) << false << QList<DeviceRecord>{};
        QTest::newRow("lastSeen a string")
            << one(id + "," + name + R"(,"lastSeen":"2024-01-01")") << false << QList<DeviceRecord>{};
        // lastSeen must be present and a number, and 1e300 fails.
        QTest::newRow("lastSeen huge") << one(id + "," + name + R"(,"lastSeen":1e300)") << false
                                       << QList<DeviceRecord>{};
        // The second record lacks an id, and that alone fails the whole list.
        QTest::newRow("one bad record spoils all")
            << QByteArray("[{" + id + "," + name + "," + seen + "},{" + name + "," + seen + "}]") << false
            << QList<DeviceRecord>{};
    }

    void decodeDeviceRecords()
    {
        QFETCH(QByteArray, stored);
        QFETCH(bool, valid);
        QFETCH(QList<DeviceRecord>, expected);
        const auto decoded = ::decodeDeviceRecords(stored);
        QCOMPARE(decoded.has_value(), valid);
        if (!decoded)
            return;
        QCOMPARE(*decoded, expected);
        // The round trip must reproduce the decoded list, so encoding writes back every field that
        // decoding reads.
        QCOMPARE(::decodeDeviceRecords(::encodeDeviceRecords(*decoded)), decoded);
    }

    void encodeDeviceRecords()
    {
        // The source id is lower-case to show that the encoder writes upper-case ids whatever the
        // source form.
        const QUuid lowerCaseSource(QStringLiteral("8a0b2c3d-4e5f-4071-8293-a4b5c6d7e8f9"));
        const QList<DeviceRecord> records{
            {lowerCaseSource, QStringLiteral("VER32-Iviziz"), std::nullopt, stored(786297600.25)},
            {otherId, QStringLiteral("Pad \"A\""), QStringLiteral("내 키패드"), stored(786297601)},
        };
        // Expected bytes have members in the order id, originalName, customName, lastSeen.
        // customName is left out when absent, the quotes in the name are escaped, Hangul is
        // written as raw UTF-8, and a whole-second lastSeen is written without a fraction.
        const QByteArray expected = R"([{"id":"8A0B2C3D-4E5F-4071-8293-A4B5C6D7E8F9","originalName":"VER32-Iviziz",)"
                                    R"("lastSeen":786297600.25},{"id":"11111111-2222-4333-8444-555555555555",)"
                                    "\"originalName\":\"Pad \\\"A\\\"\","
                                    R"("customName":"내 키패드","lastSeen":786297601}])";
        QCOMPARE(::encodeDeviceRecords(records), expected);
        // An empty list encodes as an empty array.
        QCOMPARE(::encodeDeviceRecords({}), QByteArray("[]"));
    }

    // The stored device records escape strings as QJsonDocument does. The project's other JSON writer,
    // StrictJson::quoted, agrees on every valid string but not on unpaired surrogates, which can reach a record
    // (a name typed in QML, whose strings may hold them, or a stored "\ud800" read back), so the records keep
    // QJsonDocument's escaping and their stored bytes stay as they were.
    void stringEscaping_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QByteArray>("jsonDocument");
        QTest::addColumn<QByteArray>("strictQuoted");

        // Adds a row where both writers produce the same bytes.
        const auto same = [](const char* name, const QString& text, const QByteArray& bytes) {
            QTest::newRow(name) << text << bytes << bytes;
        };
        same("plain", QStringLiteral("VER32-Iviziz"), "\"VER32-Iviziz\"");
        same("empty", QString(), "\"\"");
        same("quote and backslash", QStringLiteral("a\"b\\c"), "\"a\\\"b\\\\c\"");
        // Neither writer escapes a slash, even after "<".
        same("slash", QStringLiteral("a/b</"), "\"a/b</\"");
        same("short escapes", QStringLiteral("\b\f\n\r\t"), "\"\\b\\f\\n\\r\\t\"");
        same("NUL", QString(QChar(0)), "\"\\u0000\"");
        same("other controls", QStringLiteral("\x01\x1f\x0b"), "\"\\u0001\\u001f\\u000b\"");
        // DEL and every valid non-ASCII character are written as raw UTF-8, not escaped, including
        // U+2028, U+2029, U+FEFF and U+FFFF.
        same("DEL", QStringLiteral("\x7f"), "\"\x7f\"");
        same("Latin-1", QStringLiteral("é\u00a0"), "\"\xc3\xa9\xc2\xa0\"");
        same("Hangul", QStringLiteral("책상"), "\"\xec\xb1\x85\xec\x83\x81\"");
        same("emoji", QStringLiteral("\U0001F600"), "\"\xf0\x9f\x98\x80\"");
        same("line and paragraph separators", QStringLiteral("\u2028\u2029"), "\"\xe2\x80\xa8\xe2\x80\xa9\"");
        same("byte order mark", QStringLiteral("\ufeff"), "\"\xef\xbb\xbf\"");
        same("noncharacter", QStringLiteral("\uffff"), "\"\xef\xbf\xbf\"");

        // Unpaired surrogates: QJsonDocument writes an escape, StrictJson::quoted writes U+FFFD.
        QTest::newRow("lone high surrogate")
            << QString(QChar(0xD800)) << QByteArray("\"\\ud800\"") << QByteArray("\"\xef\xbf\xbd\"");
        QTest::newRow("lone low surrogate")
            << QString(QChar(0xDC00)) << QByteArray("\"\\udc00\"") << QByteArray("\"\xef\xbf\xbd\"");
        QTest::newRow("high surrogate before a letter") << (QString(QChar(0xDBFF)) + u'a') << QByteArray("\"\\udbffa\"")
                                                        << QByteArray("\"\xef\xbf\xbd"
                                                                      "a\"");
        QTest::newRow("surrogates in the wrong order")
            << (QString(QChar(0xDC00)) + QChar(0xD800)) << QByteArray("\"\\udc00\\ud800\"")
            << QByteArray("\"\xef\xbf\xbd\xef\xbf\xbd\"");
    }

    void stringEscaping()
    {
        QFETCH(QString, text);
        QFETCH(QByteArray, jsonDocument);
        QFETCH(QByteArray, strictQuoted);
        // QJsonDocument writes only arrays and objects, so the text is wrapped in a one-element
        // array and the brackets are cut off to leave the quoted string alone.
        const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
        QCOMPARE(array.mid(1, array.size() - 2), jsonDocument);
        QCOMPARE(StrictJson::quoted(text), strictQuoted);

        // A record stores the name exactly so.
        const DeviceRecord record{keypadId, text, text, stored(0)};
        const QByteArray encoded = ::encodeDeviceRecords({record});
        QVERIFY2(encoded.contains(",\"originalName\":" + jsonDocument + ",\"customName\":" + jsonDocument + ","),
                 encoded);
        // It reads back unchanged, unpaired surrogates included; only U+FEFF is dropped by Qt's JSON reader.
        QString readBack = text;
        readBack.remove(QChar(0xFEFF));
        QCOMPARE(::decodeDeviceRecords(encoded)->first().originalName, readBack);
    }

    void displayName_data()
    {
        QTest::addColumn<std::optional<QString>>("customName");
        QTest::addColumn<QString>("expected");
        QTest::newRow("none") << std::optional<QString>() << QStringLiteral("VER32-Iviziz");
        // displayName falls back to originalName when the custom name is absent, empty, or only
        // spaces, tabs or U+3000; otherwise it returns the custom name untrimmed.
        QTest::newRow("empty") << std::optional<QString>(QString()) << QStringLiteral("VER32-Iviziz");
        QTest::newRow("spaces only") << std::optional<QString>(QStringLiteral("   ")) << QStringLiteral("VER32-Iviziz");
        QTest::newRow("tab and ideographic space")
            << std::optional<QString>(QStringLiteral("\t\u3000")) << QStringLiteral("VER32-Iviziz");
        QTest::newRow("untrimmed name kept")
            << std::optional<QString>(QStringLiteral(" 책상 ")) << QStringLiteral(" 책상 ");
        // A name of just a line break is kept, so line breaks do not count as blank here, although
        // tabs do.
        QTest::newRow("a line break counts") << std::optional<QString>(QStringLiteral("\n")) << QStringLiteral("\n");
    }

    void displayName()
    {
        QFETCH(std::optional<QString>, customName);
        QFETCH(QString, expected);
        const DeviceRecord record{keypadId, QStringLiteral("VER32-Iviziz"), customName, stored(0)};
        QCOMPARE(record.displayName(), expected);
    }
};

QTEST_GUILESS_MAIN(TestKeyMapCodecs)
#include "tst_KeyMapCodecs.moc"
