/*
 * Tests KeyBindingStore against a temporary INI settings file: each test writes or opens the file
 * through TestSettings, builds a store over the opened settings, and checks the store's bindings,
 * the bytes it writes back and the calls it makes on a FakeActionRunner. Stored bindings are a
 * JSON object keyed by position, with each case's payload under "_0". The tests cover reading
 * values stored in other forms, leaving undecodable values in place, reloading in a second store,
 * the runsActions flag, how each action kind is routed to the runner, position bounds, and a
 * runner that goes away.
 */
#include "FakeActionRunner.h"
#include "TestSettings.h"
#include "bindings/KeyBindingStore.h"
#include "bindings/KeyBindingsCodec.h"

#include <QSignalSpy>
#include <QTest>

namespace {

const QString bindingsKey = QLatin1String(KeyBindingStore::bindingsKey);
const QString runsKey = QLatin1String(KeyBindingStore::runsActionsKey);
// The exact bytes the store writes for exampleBindings(), with no white space; tests compare
// stored data to it byte for byte.
const QByteArray example =
    "{\"3\":{\"rura\":{\"_0\":\"newChat\"}},\"7\":{\"link\":{\"_0\":{\"system\":{\"_0\":\"muteToggle\"}}}}}";

// A quoted INI value as someone would write it by hand: '\' and '"' escaped, line feeds as "\n".
QByteArray iniQuoted(QByteArray text)
{
    // Backslashes are doubled first, so the backslashes added for quotes and line feeds are not
    // doubled again; a"b becomes "a\"b".
    text.replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n");
    return '"' + text + '"';
}

QByteArray iniFile(const QByteArray& bindingsValue)
{
    // The key is written literally, so reading it back through bindingsKey relies on that constant
    // naming the same entry.
    return "[General]\nKeyBindingStore.bindings=" + bindingsValue + "\n";
}

KeyBindings exampleBindings()
{
    // The in-memory counterpart of example: position 3 holds a rura action and position 7 a system
    // link.
    return {{3, KeyAction(RuraAction(RuraAction::newChat))},
            {7, KeyAction(LinkAction::system(SystemAction::muteToggle))}};
}

} // namespace

// Each slot builds its own TestSettings and store, so no state carries over between rows.
class TestKeyBindingStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void loadsAndRewritesInEncoderForm_data();
    void loadsAndRewritesInEncoderForm();
    void undecodableDataStaysUntilNextChange_data();
    void undecodableDataStaysUntilNextChange();
    void bindingsSurviveARestart();
    void setAndClearWriteAtOnce();
    void runsActionsReadsTrueUnlessStored_data();
    void runsActionsReadsTrueUnlessStored();
    void callsIntoTheRunner_data();
    void callsIntoTheRunner();
    void positions_data();
    void positions();
    void runnerIsHeldWeakly();
};

void TestKeyBindingStore::loadsAndRewritesInEncoderForm_data()
{
    QTest::addColumn<QByteArray>("stored");
    const QByteArray spaced = "{ \"7\" : { \"link\" : { \"_0\" : { \"system\" : { \"_0\" : \"muteToggle\" } } } },\n"
                              "\t\"3\" : {\"rura\": {\"_0\": \"newChat\"}} }";
    // Three stored forms that must all decode to exampleBindings(): wrapped data with keys
    // reordered and spaced, a bare string, and the exact encoder bytes.
    QTest::newRow("data, other order and white space") << iniQuoted("@ByteArray(" + spaced + ")");
    QTest::newRow("plain string") << iniQuoted(spaced);
    QTest::newRow("encoder form") << iniQuoted("@ByteArray(" + example + ")");
}

void TestKeyBindingStore::loadsAndRewritesInEncoderForm()
{
    QFETCH(QByteArray, stored);
    TestSettings settings;
    settings.writeFile(iniFile(stored));
    auto defaults = settings.open();
    FakeActionRunner runner;
    KeyBindingStore store(*defaults, &runner);
    QCOMPARE(store.bindings(), exampleBindings());

    auto reader = settings.open();
    // Loading alone rewrites the value, so it now reads back as byte data equal to example, even
    // for rows stored in another form.
    QCOMPARE(reader->value(bindingsKey).typeId(), QMetaType::QByteArray);
    QCOMPARE(reader->dataValue(bindingsKey), example);
}

void TestKeyBindingStore::undecodableDataStaysUntilNextChange_data()
{
    QTest::addColumn<QByteArray>("stored");
    // A single entry with an unknown raw value rejects the whole object, not just that entry, so
    // position 3 is not loaded either.
    QTest::newRow("one unknown deck raw value")
        << iniQuoted("@ByteArray({\"3\":{\"rura\":{\"_0\":\"newChat\"}},\"5\":{\"rura\":{\"_0\":\"oldChat\"}}})");
    QTest::newRow("not JSON") << iniQuoted("@ByteArray({\"3\":)");
    QTest::newRow("enumeration with two cases") << iniQuoted("{\"3\":{\"rura\":{\"_0\":\"newChat\"},\"macro\":{}}}");
    QTest::newRow("position not an integer") << iniQuoted("@ByteArray({\"three\":{\"rura\":{\"_0\":\"newChat\"}}})");
    // These last two rows are unquoted and are not JSON objects at all.
    QTest::newRow("a number") << QByteArray("42");
    QTest::newRow("empty") << QByteArray("");
}

void TestKeyBindingStore::undecodableDataStaysUntilNextChange()
{
    QFETCH(QByteArray, stored);
    TestSettings settings;
    const QByteArray file = iniFile(stored);
    settings.writeFile(file);
    auto defaults = settings.open();
    const QVariant before = defaults->value(bindingsKey);
    FakeActionRunner runner;
    KeyBindingStore store(*defaults, &runner);
    QVERIFY(store.bindings().isEmpty());
    // The file is byte-identical after loading: an undecodable value is neither rewritten nor
    // removed.
    QCOMPARE(settings.readFile(), file);

    // Another setting is written: the whole file is rewritten, the stored bindings keep their value.
    store.setRunsActions(false);
    QCOMPARE(settings.open()->value(bindingsKey), before);
    // Position 3 was mapped in the first row, but nothing decoded, so dispatch finds no binding.
    store.dispatch(3);
    QVERIFY(runner.calls().isEmpty());

    // The first real change replaces the undecodable value wholesale, leaving only the new
    // binding.
    store.set(KeyAction(RuraAction(RuraAction::recents)), 5);
    QCOMPARE(settings.open()->dataValue(bindingsKey), QByteArray("{\"5\":{\"rura\":{\"_0\":\"recents\"}}}"));
}

void TestKeyBindingStore::bindingsSurviveARestart()
{
    TestSettings settings;
    // Non-ASCII text, an emoji, a line feed, a quote, a backslash and parentheses check that INI
    // escaping round-trips.
    const KeyBindings bindings{
        {1, KeyAction(ShortcutKey{21, 0x120000, "⇧⌘4"})},
        {2, KeyAction(MacroAction::typeText("안녕하세요 👋\n\"따옴표\" \\ 끝", true))},
        {16, KeyAction(LinkAction::openFile("/home/사용자/메모 (1).txt"))},
    };
    {
        auto defaults = settings.open();
        // A null runner is enough for storing and loading bindings.
        KeyBindingStore store(*defaults, nullptr);
        // The inner scope destroys this store and its settings before the file is opened again.
        store.setBindings(bindings);
    }
    auto defaults = settings.open();
    KeyBindingStore store(*defaults, nullptr);
    QCOMPARE(store.bindings(), bindings);
}

void TestKeyBindingStore::setAndClearWriteAtOnce()
{
    TestSettings settings;
    auto defaults = settings.open();
    KeyBindingStore store(*defaults, nullptr);
    QVERIFY(!defaults->hasObject(bindingsKey)); // nothing stored, nothing written at start
    QSignalSpy changed(&store, &KeyBindingStore::bindingsChanged);
    const auto stored = [&] { return settings.open()->dataValue(bindingsKey); };

    store.set(KeyAction(LinkAction::system(SystemAction::muteToggle)), 7);
    store.set(KeyAction(RuraAction(RuraAction::newChat)), 3);
    // Position 7 was set before 3, yet the bytes equal example, so the written order does not
    // follow insertion order.
    QCOMPARE(stored(), example);
    QCOMPARE(store.action(3), std::optional<KeyAction>(KeyAction(RuraAction(RuraAction::newChat))));
    QCOMPARE(store.symbolAt(7), QStringLiteral("speaker.slash"));
    QCOMPARE(store.titleAt(7), QStringLiteral("음소거 켜기/끄기"));

    // Passing nullopt removes the binding and writes at once.
    store.set(std::nullopt, 3);
    QCOMPARE(stored(), QByteArray("{\"7\":{\"link\":{\"_0\":{\"system\":{\"_0\":\"muteToggle\"}}}}}"));
    QVERIFY(!store.action(3));
    QVERIFY(!store.hasAction(3) && store.titleAt(3).isEmpty() && store.symbolAt(3).isEmpty());

    store.clearAll();
    QCOMPARE(stored(), QByteArray("{}"));
    // Four announcements: two sets, one removal and clearAll.
    QCOMPARE(changed.count(), 4);
    store.clear(9); // nothing to remove: no announcement
    QCOMPARE(changed.count(), 4);
}

void TestKeyBindingStore::runsActionsReadsTrueUnlessStored_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("expected");
    // A missing key reads as true.
    QTest::newRow("nothing stored") << QByteArray("[General]\n") << true;
    QTest::newRow("stored false") << QByteArray("[General]\nKeyBindingStore.runsActions=false\n") << false;
    QTest::newRow("stored true") << QByteArray("[General]\nKeyBindingStore.runsActions=true\n") << true;
}

void TestKeyBindingStore::runsActionsReadsTrueUnlessStored()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, expected);
    TestSettings settings;
    settings.writeFile(file);
    auto defaults = settings.open();
    KeyBindingStore store(*defaults, nullptr);
    QCOMPARE(store.runsActions(), expected);

    QSignalSpy changed(&store, &KeyBindingStore::runsActionsChanged);
    store.setRunsActions(!expected);
    QCOMPARE(changed.count(), 1);
    auto reader = settings.open();
    // boolValue falls back to expected, so this check shows the opposite value was actually
    // written rather than defaulted.
    QVERIFY(reader->hasObject(runsKey));
    QCOMPARE(reader->boolValue(runsKey, expected), !expected);
}

void TestKeyBindingStore::callsIntoTheRunner_data()
{
    QTest::addColumn<KeyAction>("action");
    QTest::addColumn<QString>("call");
    QTest::newRow("shortcut without its display")
        << KeyAction(ShortcutKey{12, 0x140000, "⌃⌘Q"}) << "postKeystroke 12 1310720";
    QTest::newRow("shortcut with high bits")
        << KeyAction(ShortcutKey{65535, 18446744073709551615ull, "x"}) << "postKeystroke 65535 18446744073709551615";
    QTest::newRow("rura") << KeyAction(RuraAction(RuraAction::summarizeClipboard)) << "runRura summarizeClipboard";
    QTest::newRow("macro typeText") << KeyAction(MacroAction::typeText("안녕", true)) << "runMacro typeText 안녕 true";
    QTest::newRow("macro openURL") << KeyAction(MacroAction::openURL("claude.ai")) << "runMacro openURL claude.ai";
    QTest::newRow("macro openApp") << KeyAction(MacroAction::openApp("/a.desktop")) << "runMacro openApp /a.desktop";
    QTest::newRow("link openApp") << KeyAction(LinkAction::openApp("/b.desktop")) << "runLink openApp /b.desktop";
    QTest::newRow("link openURL") << KeyAction(LinkAction::openURL("x.y")) << "runLink openURL x.y";
    QTest::newRow("link openFile") << KeyAction(LinkAction::openFile("/f")) << "runLink openFile /f";
    // The runScript case reaches the runner as runShortcut.
    QTest::newRow("link runShortcut") << KeyAction(LinkAction::runScript("s")) << "runLink runShortcut s";
    QTest::newRow("link system") << KeyAction(LinkAction::system(SystemAction::lockScreen))
                                 << "runLink system lockScreen";
}

void TestKeyBindingStore::callsIntoTheRunner()
{
    QFETCH(KeyAction, action);
    QFETCH(QString, call);
    TestSettings settings;
    auto defaults = settings.open();
    FakeActionRunner runner;
    KeyBindingStore store(*defaults, &runner);
    store.set(action, 1);
    store.dispatch(1);
    // Exactly one call is expected per dispatch.
    QCOMPARE(runner.calls(), QStringList{call});
}

void TestKeyBindingStore::positions_data()
{
    QTest::addColumn<qint64>("position");
    QTest::addColumn<bool>("runs");
    QTest::newRow("bound") << qint64(5) << true;
    QTest::newRow("unbound") << qint64(6) << false;
    QTest::newRow("zero") << qint64(0) << false;
    QTest::newRow("seventeen") << qint64(17) << false;
    QTest::newRow("negative bound") << qint64(-3) << true;
    QTest::newRow("largest int bound") << qint64(2147483647) << true;
    // An unmapped raw number beyond int must not wrap onto position 5 or -3.
    QTest::newRow("2^32 + 5") << (qint64(1) << 32) + 5 << false;
    // -4294967299 has the same low 32 bits as -3.
    QTest::newRow("-2^32 - 3") << -(qint64(1) << 32) - 3 << false;
    // 9223372036854775807 has all low 32 bits set, which would read as -1, an unbound position.
    QTest::newRow("largest raw") << std::numeric_limits<qint64>::max() << false;
}

void TestKeyBindingStore::positions()
{
    QFETCH(qint64, position);
    QFETCH(bool, runs);
    TestSettings settings;
    auto defaults = settings.open();
    FakeActionRunner runner;
    KeyBindingStore store(*defaults, &runner);
    const KeyAction action(RuraAction(RuraAction::recents));
    // Positions set directly may be negative or as large as INT_MAX.
    store.setBindings({{5, action}, {-3, action}, {2147483647, action}});
    store.dispatch(position);
    QCOMPARE(runner.calls().size(), runs ? 1 : 0);
}

void TestKeyBindingStore::runnerIsHeldWeakly()
{
    TestSettings settings;
    auto defaults = settings.open();
    auto runner = std::make_unique<FakeActionRunner>();
    // The store gets a plain pointer, and the unique_ptr keeps ownership.
    KeyBindingStore store(*defaults, runner.get());
    store.set(KeyAction(RuraAction(RuraAction::newChat)), 1);
    store.dispatch(1);
    QCOMPARE(runner->calls(), QStringList{"runRura newChat"});
    runner.reset(); // the runner goes first: dispatching runs nothing and does not crash
    // The runner is gone, so calls can't be inspected; returning without a crash is the pass
    // condition.
    store.dispatch(1);
}

// Runs the slots without creating a GUI application.
QTEST_GUILESS_MAIN(TestKeyBindingStore)
#include "tst_KeyBindingStore.moc"
