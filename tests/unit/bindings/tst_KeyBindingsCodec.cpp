/*
 * Tests encodeBindings and decodeBindings, which convert between KeyBindings (integer positions
 * mapped to KeyAction values) and JSON bytes. Data-driven rows pair each action shape with its
 * exact encoded text, and check that encoding matches byte for byte and that decoding gives the
 * value back. Further rows list other spellings the decoder accepts, and malformed inputs it must
 * reject with a given error message prefix. A decode result carries an optional bindings value, an
 * error text and an errorPath. A mutation sweep checks that anything that decodes re-encodes to a
 * document that decodes to the same value.
 */
#include "bindings/KeyBindingsCodec.h"

#include <QTest>

namespace {

// Two positions, one plain case and one nested link/system case; the encoder must reproduce this
// exactly, so it fixes the compact form and the member order the encoder writes.
const QByteArray example = R"({"3":{"rura":{"_0":"newChat"}},"7":{"link":{"_0":{"system":{"_0":"muteToggle"}}}}})";

// Wraps the JSON of one action as the document binding it to position 1.
QByteArray at1(const QByteArray& actionJson)
{
    // For example, an action JSON of {"rura":{"_0":"newChat"}} becomes
    // {"1":{"rura":{"_0":"newChat"}}}.
    return R"({"1":)" + actionJson + "}";
}

// The value counterpart of at1: a map holding just position 1.
KeyBindings one(const KeyAction& action)
{
    return {{1, action}};
}

} // namespace

class TestKeyBindingsCodec : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Decodes the example, compares it with the expected map, then re-encodes it and requires the
    // original bytes.
    void exampleDocumentRoundTrips();

    // Every case in the encoder's exact form; decoding that form gives the value back.
    void everyShape_data();
    void everyShape();

    // Positions are sorted as integers, not as strings: -2, 3, 16 rather than the text order "-2",
    // "16", "3"; an empty map gives "{}".
    void encoderOrdersPositionsAscending();

    // Text from a UI can hold an unpaired surrogate; written as U+FFFD it still reads back, so one odd text
    // never makes the whole stored document unreadable.
    void unpairedSurrogateIsWrittenReadably();

    // Other spellings of the same document: member order, white space, escapes, integer-keyed names, members
    // the decoder does not read.
    void acceptedSpellings_data();
    void acceptedSpellings();

    // Each error of the strict reading fails the whole document, even next to a valid binding.
    void strictErrors_data();
    void strictErrors();

    // errorPath joins member names with '/' from the top level down to where decoding failed.
    void errorNamesWhereItFailed();

    // Whatever bytes decode must encode to a document that decodes to the same value (what the fuzzer
    // checks at length); here every single-byte change of a document with every shape.
    void mutationsKeepTheRoundTrip();
};

void TestKeyBindingsCodec::exampleDocumentRoundTrips()
{
    const BindingsDecodeResult decoded = decodeBindings(example);
    // QVERIFY2 prints the decoder's error text if the bindings are absent.
    QVERIFY2(decoded.bindings, qPrintable(decoded.error));
    const KeyBindings expected{{3, KeyAction(RuraAction(RuraAction::newChat))},
                               {7, KeyAction(LinkAction::system(SystemAction::muteToggle))}};
    QCOMPARE(*decoded.bindings, expected);
    // A byte comparison, so no white space may be added and the member order must stay as written.
    QCOMPARE(encodeBindings(*decoded.bindings), example);
}

void TestKeyBindingsCodec::everyShape_data()
{
    QTest::addColumn<KeyAction>("action");
    QTest::addColumn<QByteArray>("json");
    QTest::newRow("shortcut") << KeyAction(ShortcutKey{12, 0x140000, "⌃⌘Q"})
                              << QByteArray(
                                     R"({"shortcut":{"_0":{"keyCode":12,"modifiers":1310720,"display":"⌃⌘Q"}}})");
    // keyCode 65535 and modifiers 2^64 − 1 are the largest values strictErrors shows the decoder
    // accepting; an empty display string is still written.
    QTest::newRow("shortcut at the limits")
        << KeyAction(ShortcutKey{65535, 18446744073709551615ull, ""})
        << QByteArray(R"({"shortcut":{"_0":{"keyCode":65535,"modifiers":18446744073709551615,"display":""}}})");
    QTest::newRow("rura") << KeyAction(RuraAction(RuraAction::openDocs)) << QByteArray(R"({"rura":{"_0":"openDocs"}})");
    QTest::newRow("macro typeText")
        << KeyAction(MacroAction::typeText("안녕\n\"hi\"\\\t", true))
        << QByteArray("{\"macro\":{\"_0\":{\"typeText\":{\"_0\":\"안녕\\n\\\"hi\\\"\\\\\\t\",\"pressReturn\":true}}}}");
    QTest::newRow("macro typeText control characters")
        << KeyAction(MacroAction::typeText(QString(QChar(0)) + QChar(0x1f) + "👍🏽", false))
        << QByteArray("{\"macro\":{\"_0\":{\"typeText\":{\"_0\":\"\\u0000\\u001f👍🏽\",\"pressReturn\":false}}}}");
    // The slashes and the space in the URL are written unescaped.
    QTest::newRow("macro openURL") << KeyAction(MacroAction::openURL("https://claude.ai/new?q=a b"))
                                   << QByteArray(
                                          R"({"macro":{"_0":{"openURL":{"_0":"https://claude.ai/new?q=a b"}}}})");
    // openApp labels its value "path" rather than "_0", both under macro and under link.
    QTest::newRow("macro openApp")
        << KeyAction(MacroAction::openApp("/usr/share/applications/firefox.desktop"))
        << QByteArray(R"({"macro":{"_0":{"openApp":{"path":"/usr/share/applications/firefox.desktop"}}}})");
    QTest::newRow("link openApp") << KeyAction(LinkAction::openApp("/a/b.desktop"))
                                  << QByteArray(R"({"link":{"_0":{"openApp":{"path":"/a/b.desktop"}}}})");
    QTest::newRow("link openURL") << KeyAction(LinkAction::openURL("example.com"))
                                  << QByteArray(R"({"link":{"_0":{"openURL":{"_0":"example.com"}}}})");
    QTest::newRow("link openFile") << KeyAction(LinkAction::openFile("/home/u/메모.txt"))
                                   << QByteArray(R"({"link":{"_0":{"openFile":{"path":"/home/u/메모.txt"}}}})");
    // runScript is written under the case name runShortcut, with the label "name".
    QTest::newRow("link runShortcut") << KeyAction(LinkAction::runScript("Rizovo 방해금지 켜기"))
                                      << QByteArray(
                                             R"({"link":{"_0":{"runShortcut":{"name":"Rizovo 방해금지 켜기"}}}})");
    QTest::newRow("link system") << KeyAction(LinkAction::system(SystemAction::screenshot))
                                 << QByteArray(R"({"link":{"_0":{"system":{"_0":"screenshot"}}}})");
}

void TestKeyBindingsCodec::everyShape()
{
    QFETCH(KeyAction, action);
    QFETCH(QByteArray, json);
    // Encoding is checked against the row's text, and decoding starts from that same text, so both
    // directions are pinned to one spelling.
    QCOMPARE(encodeBindings(one(action)), at1(json));
    const BindingsDecodeResult decoded = decodeBindings(at1(json));
    QVERIFY2(decoded.bindings, qPrintable(decoded.error));
    QCOMPARE(*decoded.bindings, one(action));
}

void TestKeyBindingsCodec::encoderOrdersPositionsAscending()
{
    const KeyAction a(RuraAction(RuraAction::newChat));
    // The positions are given out of order and include a negative one, to show the sort.
    QCOMPARE(
        encodeBindings({{16, a}, {-2, a}, {3, a}}),
        QByteArray(R"({"-2":{"rura":{"_0":"newChat"}},"3":{"rura":{"_0":"newChat"}},"16":{"rura":{"_0":"newChat"}}})"));
    QCOMPARE(encodeBindings({}), QByteArray("{}"));
}

void TestKeyBindingsCodec::unpairedSurrogateIsWrittenReadably()
{
    // 0xD800 is followed by 'b' rather than a low surrogate, and 0xDC00 has no high surrogate
    // before it, so both are unpaired.
    const QString text = QStringLiteral("a") + QChar(0xD800) + QStringLiteral("b") + QChar(0xDC00);
    const QByteArray json = encodeBindings(one(MacroAction::typeText(text, false)));
    const BindingsDecodeResult decoded = decodeBindings(json);
    QVERIFY2(decoded.bindings, qPrintable(decoded.error));
    // Each unpaired unit becomes one U+FFFD, so "a", 0xD800, "b", 0xDC00 reads back as a U+FFFD b
    // U+FFFD.
    QCOMPARE(decoded.bindings->value(1).macroAction()->text(), QStringLiteral("a\uFFFDb\uFFFD"));
}

void TestKeyBindingsCodec::acceptedSpellings_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<KeyBindings>("expected");
    const KeyAction newChat(RuraAction(RuraAction::newChat));
    // Leading space, CR LF, tabs, spaces around colons and commas, and position 7 before 3 all
    // decode to the same sorted map.
    QTest::newRow("white space and order")
        << QByteArray(" {\r\n\t\"7\" : { \"link\" : { \"_0\" : { \"system\" : { \"_0\" : \"muteToggle\" } } } } ,\n"
                      "  \"3\":{\"rura\":{\"_0\":\"newChat\"}} }\n")
        << KeyBindings{{3, newChat}, {7, KeyAction(LinkAction::system(SystemAction::muteToggle))}};
    QTest::newRow("field order") << at1(R"({"macro":{"_0":{"typeText":{"pressReturn":false,"_0":"x"}}}})")
                                 << one(MacroAction::typeText("x", false));
    QTest::newRow("shortcut field order")
        << at1(R"({"shortcut":{"_0":{"display":"A","modifiers":0,"keyCode":0}}})") << one(ShortcutKey{0, 0, "A"});
    QTest::newRow("escapes") << at1("{\"link\":{\"_0\":{\"openURL\":{\"_0\":\"https:\\/\\/\\uD55C\\ud83d\\ude00\"}}}}")
                             << one(LinkAction::openURL(QStringLiteral("https://한😀")));
    // -0 reads as 0 in the unsigned fields, while -1 is rejected in strictErrors.
    QTest::newRow("minus zero") << at1(R"({"shortcut":{"_0":{"keyCode":-0,"modifiers":-0,"display":""}}})")
                                << one(ShortcutKey{0, 0, ""});
    // Unknown members are skipped whatever their JSON value, including arrays and null.
    QTest::newRow("extra members ignored") << at1(R"({"rura":{"_0":"newChat","note":[1,{"x":null}]}})") << one(newChat);
    // Position names are read as decimal integers, allowing a plus sign and leading zeros, so "+5"
    // is 5 and "007" is 7.
    QTest::newRow("plus sign") << QByteArray(R"({"+5":{"rura":{"_0":"newChat"}}})") << KeyBindings{{5, newChat}};
    QTest::newRow("leading zeros") << QByteArray(R"({"007":{"rura":{"_0":"newChat"}}})") << KeyBindings{{7, newChat}};
    // Both ends of the 32-bit int range are accepted; the minimum is written as -2147483647 - 1
    // because the literal 2147483648 does not fit in an int.
    QTest::newRow("int limits")
        << QByteArray(R"({"2147483647":{"rura":{"_0":"newChat"}},"-2147483648":{"rura":{"_0":"newChat"}}})")
        << KeyBindings{{2147483647, newChat}, {-2147483647 - 1, newChat}};
    QTest::newRow("empty") << QByteArray("{}") << KeyBindings{};
}

void TestKeyBindingsCodec::acceptedSpellings()
{
    QFETCH(QByteArray, json);
    QFETCH(KeyBindings, expected);
    const BindingsDecodeResult decoded = decodeBindings(json);
    QVERIFY2(decoded.bindings, qPrintable(decoded.error));
    QCOMPARE(*decoded.bindings, expected);
}

void TestKeyBindingsCodec::strictErrors_data()
{
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<QString>("error");
    // One shared message covers any object that must hold exactly one case member but holds none,
    // two, or the same name twice.
    const QString keys = QLatin1String(invalidNumberOfKeysError);
    const QString notJson = QStringLiteral("The data is not valid JSON");
    const QByteArray good = R"("2":{"rura":{"_0":"newChat"}},)";
    // Each document puts a valid binding at position 2 before the faulty one at 1, so a row passes
    // only if one error fails everything.
    const auto doc = [&](const QByteArray& action) { return "{" + good + R"("1":)" + action + "}"; };

    QTest::newRow("no members") << doc("{}") << keys;
    QTest::newRow("two cases") << doc(R"({"rura":{"_0":"newChat"},"macro":{}})") << keys;
    // A repeated case name counts as two members, not one.
    QTest::newRow("repeated case") << doc(R"({"rura":{"_0":"newChat"},"rura":{"_0":"newChat"}})") << keys;
    QTest::newRow("empty link") << doc(R"({"link":{"_0":{}}})") << keys;
    QTest::newRow("macro with two cases")
        << doc(R"({"macro":{"_0":{"openURL":{"_0":"a"},"openApp":{"path":"b"}}}})") << keys;
    QTest::newRow("unknown case") << doc(R"({"hotkey":{"_0":1}})") << "Unknown case \"hotkey\" of KeyAction.";
    QTest::newRow("unknown link case") << doc(R"({"link":{"_0":{"openWeb":{"_0":"x"}}}})")
                                       << "Unknown case \"openWeb\" of LinkAction.";
    QTest::newRow("unknown macro case") << doc(R"({"macro":{"_0":{"type":{"_0":"x"}}}})")
                                        << "Unknown case \"type\" of MacroAction.";
    // Case names and raw values are matched case-sensitively, so "Rura" and "newchat" are unknown.
    QTest::newRow("case name in capitals")
        << doc(R"({"Rura":{"_0":"newChat"}})") << "Unknown case \"Rura\" of KeyAction.";
    QTest::newRow("unknown deck raw value")
        << doc(R"({"rura":{"_0":"newchat"}})") << "Unknown raw value \"newchat\" of RuraAction.";
    QTest::newRow("unknown system raw value")
        << doc(R"({"link":{"_0":{"system":{"_0":"reboot"}}}})") << "Unknown raw value \"reboot\" of SystemAction.";
    QTest::newRow("missing _0") << doc(R"({"rura":{}})") << "Missing member \"_0\".";
    QTest::newRow("missing pressReturn") << doc(R"({"macro":{"_0":{"typeText":{"_0":"x"}}}})")
                                         << "Missing member \"pressReturn\".";
    QTest::newRow("missing display") << doc(R"({"shortcut":{"_0":{"keyCode":1,"modifiers":0}}})")
                                     << "Missing member \"display\".";
    // "_0" does not stand in for the "path" label that openApp requires.
    QTest::newRow("label instead of _0") << doc(R"({"link":{"_0":{"openApp":{"_0":"/a"}}}})")
                                         << "Missing member \"path\".";
    QTest::newRow("repeated _0") << doc(R"({"rura":{"_0":"newChat","_0":"recents"}})")
                                 << "Member \"_0\" appears more than once.";
    QTest::newRow("raw value not a string") << doc(R"({"rura":{"_0":3}})") << "\"_0\" must be a string.";
    QTest::newRow("null text") << doc(R"({"macro":{"_0":{"openURL":{"_0":null}}}})") << "\"_0\" must be a string.";
    QTest::newRow("path array") << doc(R"({"link":{"_0":{"openFile":{"path":["/a"]}}}})")
                                << "\"path\" must be a string.";
    // pressReturn must be the JSON literal true or false; the string "true" and the number 1 both
    // fail.
    QTest::newRow("Boolean as text") << doc(R"({"macro":{"_0":{"typeText":{"_0":"x","pressReturn":"true"}}}})")
                                     << "\"pressReturn\" must be true or false.";
    QTest::newRow("Boolean as number") << doc(R"({"macro":{"_0":{"typeText":{"_0":"x","pressReturn":1}}}})")
                                       << "\"pressReturn\" must be true or false.";
    QTest::newRow("values not an object")
        << doc(R"({"rura":"newChat"})") << "The values of \"rura\" must be a JSON object.";
    QTest::newRow("action not an object") << doc(R"("newChat")") << "A key action must be a JSON object.";
    QTest::newRow("macro not an object") << doc(R"({"macro":{"_0":"typeText"}})") << "A macro must be a JSON object.";
    const QString keyCode = QStringLiteral("\"keyCode\" must be an integer from 0 to 65535.");
    const QString modifiers = QStringLiteral("\"modifiers\" must be an integer from 0 to 18446744073709551615.");
    // Splices keyCode and modifiers into a shortcut verbatim, so any JSON token can be tried in
    // those places.
    const auto key = [&](const QByteArray& k, const QByteArray& m) {
        return doc(R"({"shortcut":{"_0":{"keyCode":)" + k + R"(,"modifiers":)" + m + R"(,"display":""}}})");
    };
    QTest::newRow("keyCode too large") << key("65536", "0") << keyCode;
    QTest::newRow("keyCode negative") << key("-1", "0") << keyCode;
    QTest::newRow("keyCode as text") << key(R"("12")", "0") << keyCode;
    // 1.0 and 1e1 fail although their values are integral, so an integer field must be written as
    // plain digits.
    QTest::newRow("keyCode with fraction") << key("1.0", "0") << keyCode;
    QTest::newRow("keyCode with exponent") << key("1e1", "0") << keyCode;
    // A 401-digit number must give the range message rather than a parse error.
    QTest::newRow("keyCode huge") << key("1" + QByteArray(400, '0'), "0") << keyCode;
    QTest::newRow("modifiers 2^64") << key("0", "18446744073709551616") << modifiers;
    QTest::newRow("modifiers negative") << key("0", "-1") << modifiers;
    // null gives the same range message as a negative value or one that is too large.
    QTest::newRow("modifiers null") << key("0", "null") << modifiers;
    QTest::newRow("shortcut not an object")
        << doc(R"({"shortcut":{"_0":[12,0,""]}})") << "A shortcut key must be a JSON object.";
    // Builds a document whose only member has the given name and a valid action.
    const auto named = [](const QByteArray& name) { return "{\"" + name + R"(":{"rura":{"_0":"newChat"}}})"; };
    QTest::newRow("name word") << named("x") << "Member name \"x\" is not an integer position.";
    QTest::newRow("name empty") << named("") << "Member name \"\" is not an integer position.";
    QTest::newRow("name sign only") << named("-") << "Member name \"-\" is not an integer position.";
    QTest::newRow("name space before") << named(" 1") << "Member name \" 1\" is not an integer position.";
    QTest::newRow("name space after") << named("1 ") << "Member name \"1 \" is not an integer position.";
    QTest::newRow("name fraction") << named("1.0") << "Member name \"1.0\" is not an integer position.";
    QTest::newRow("name hex") << named("0x1") << "Member name \"0x1\" is not an integer position.";
    // Names outside the 32-bit int range are rejected instead of wrapping round.
    QTest::newRow("name above int") << named("2147483648") << "Member name \"2147483648\" is not an integer position.";
    QTest::newRow("name below int") << named("-2147483649")
                                    << "Member name \"-2147483649\" is not an integer position.";
    QTest::newRow("name full-width digit") << named("１") << "Member name \"１\" is not an integer position.";
    // good.chopped(1) drops the trailing comma so that the second copy closes the object, giving
    // the name "2" twice.
    QTest::newRow("same position twice") << QByteArray("{" + good + good.chopped(1) + "}")
                                         << "Position 2 appears more than once.";
    // mid(1) drops the opening brace of named's document; "2" and "02" are different texts that
    // both read as position 2, so duplicates are found after parsing.
    QTest::newRow("same position spelt twice")
        << QByteArray("{" + good + named("02").mid(1)) << "Position 2 appears more than once.";
    QTest::newRow("top-level array") << QByteArray("[]") << "The bindings document must be a JSON object.";
    QTest::newRow("top-level null") << QByteArray("null") << "The bindings document must be a JSON object.";
    // Every syntax failure shares this prefix.
    QTest::newRow("empty data") << QByteArray() << notJson;
    QTest::newRow("trailing comma") << QByteArray("{" + good + "}") << notJson;
    QTest::newRow("two documents") << QByteArray("{}{}") << notJson;
    QTest::newRow("NaN") << key("NaN", "0") << notJson;
    QTest::newRow("single quotes") << QByteArray("{'1':{}}") << notJson;
    QTest::newRow("unterminated") << example.chopped(1) << notJson;
    // The decoder rejects escapes of unpaired surrogates; the encoder writes U+FFFD instead, so
    // its own output never holds them.
    QTest::newRow("unpaired surrogate escape")
        << doc("{\"macro\":{\"_0\":{\"openURL\":{\"_0\":\"\\ud800x\"}}}}") << notJson;
    QTest::newRow("lone low surrogate escape")
        << doc("{\"macro\":{\"_0\":{\"openURL\":{\"_0\":\"\\udc00\"}}}}") << notJson;
    QTest::newRow("invalid UTF-8") << doc("{\"macro\":{\"_0\":{\"openURL\":{\"_0\":\"\xC3\x28\"}}}}") << notJson;
    QTest::newRow("encoded surrogate") << doc("{\"macro\":{\"_0\":{\"openURL\":{\"_0\":\"\xED\xA0\x80\"}}}}")
                                       << notJson;
    QTest::newRow("overlong UTF-8") << doc("{\"macro\":{\"_0\":{\"openURL\":{\"_0\":\"\xC0\xAF\"}}}}") << notJson;
    QTest::newRow("raw line feed in string") << doc("{\"macro\":{\"_0\":{\"openURL\":{\"_0\":\"a\nb\"}}}}") << notJson;
    // 100000 unclosed arrays and 20000 nested object openings must both end in the not-JSON error.
    QTest::newRow("deep nesting") << QByteArray(R"({"1":)" + QByteArray(100000, '[')) << notJson;
    QTest::newRow("deep objects") << QByteArray(R"({"1":)").repeated(20000) << notJson;
}

void TestKeyBindingsCodec::strictErrors()
{
    QFETCH(QByteArray, json);
    QFETCH(QString, error);
    const BindingsDecodeResult decoded = decodeBindings(json);
    QVERIFY(!decoded.bindings);
    // The expected text need only be a prefix; the decoder may append more detail.
    QVERIFY2(decoded.error.startsWith(error), qPrintable(decoded.error));
}

void TestKeyBindingsCodec::errorNamesWhereItFailed()
{
    const BindingsDecodeResult decoded = decodeBindings(R"({"7":{"link":{"_0":{"system":{"_0":"nope"}}}}})");
    // The path runs through position 7, case link, its "_0" and case system, and stops there
    // without the final "_0" that holds the bad raw value.
    QCOMPARE(decoded.errorPath, QStringLiteral("7/link/_0/system"));
}

void TestKeyBindingsCodec::mutationsKeepTheRoundTrip()
{
    // One binding per shape at positions 1 to 10, so every case's spelling is open to mutation.
    const KeyBindings all{
        {1, KeyAction(ShortcutKey{12, 0x140000, "⌃⌘Q"})},
        {2, KeyAction(RuraAction(RuraAction::newChat))},
        {3, KeyAction(MacroAction::typeText("가\n😀", true))},
        {4, KeyAction(MacroAction::openURL("u"))},
        {5, KeyAction(MacroAction::openApp("/a"))},
        {6, KeyAction(LinkAction::openFile("/f"))},
        {7, KeyAction(LinkAction::runScript("s"))},
        {8, KeyAction(LinkAction::system(SystemAction::volumeUp))},
        {9, KeyAction(LinkAction::openApp("/b"))},
        {10, KeyAction(LinkAction::openURL("v"))},
    };
    const QByteArray base = encodeBindings(all);
    // JSON structure characters, digits, a sign, 'u' for escapes, a space, NUL and the bytes 0x80
    // and 0xFF, which are never valid alone in UTF-8.
    const char replacements[] = {'\0', '"', '\\', '{', '}', ':', ',', '0', '9', '-', 'u', '\x80', '\xFF', ' '};
    int decodedCount = 0;
    for (qsizetype i = 0; i < base.size(); ++i) {
        for (char r : replacements) {
            QByteArray mutated = base;
            // Each try changes exactly one byte; a replacement equal to the byte already there
            // leaves base unchanged.
            mutated[i] = r;
            const BindingsDecodeResult first = decodeBindings(mutated);
            // Mutations that fail to decode are skipped; only documents that decode must
            // round-trip.
            if (!first.bindings)
                continue;
            ++decodedCount;
            // A mutation can change the value, for example a different digit, so the second decode
            // is compared with the first, not with all.
            const BindingsDecodeResult second = decodeBindings(encodeBindings(*first.bindings));
            QVERIFY2(second.bindings, mutated.constData());
            QVERIFY2(*second.bindings == *first.bindings, mutated.constData());
        }
    }
    // Guards against a sweep that passes only because nothing decoded.
    QVERIFY(decodedCount > 0);
}

QTEST_GUILESS_MAIN(TestKeyBindingsCodec)
#include "tst_KeyBindingsCodec.moc"
