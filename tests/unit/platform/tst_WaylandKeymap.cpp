// The keymaps the Wayland virtual keyboard carries, compiled by libxkbcommon as a compositor would, and the
// plan that splits a text over them.

#include "platform/linux/wayland/WaylandKeyTable.h"
#include "platform/linux/wayland/WaylandKeymap.h"
#include "platform/linux/x11/X11KeyTable.h"

#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>

namespace {

// Keymap compiles keymap text the way a compositor would and keeps a key state to press keys
// against. Members are destroyed in reverse order, so the state goes before the keymap and the
// keymap before the context. If compilation fails, keymap and state stay null, which is why every
// test checks state first.
struct Keymap
{
    std::unique_ptr<xkb_context, decltype(&xkb_context_unref)> context{xkb_context_new(XKB_CONTEXT_NO_FLAGS),
                                                                       &xkb_context_unref};
    std::unique_ptr<xkb_keymap, decltype(&xkb_keymap_unref)> keymap{nullptr, &xkb_keymap_unref};
    std::unique_ptr<xkb_state, decltype(&xkb_state_unref)> state{nullptr, &xkb_state_unref};

    explicit Keymap(const QByteArray& text)
    {
        keymap.reset(xkb_keymap_new_from_string(context.get(), text.constData(), XKB_KEYMAP_FORMAT_TEXT_V1,
                                                XKB_KEYMAP_COMPILE_NO_FLAGS));
        if (keymap)
            state.reset(xkb_state_new(keymap.get()));
    }
    // XKB keycodes are evdev codes plus 8, so the test adds the offset here rather than in every
    // caller.
    xkb_keysym_t keysym(quint32 evdevCode) const { return xkb_state_key_get_one_sym(state.get(), evdevCode + 8); }
    void press(quint32 evdevCode, bool down)
    {
        xkb_state_update_key(state.get(), evdevCode + 8, down ? XKB_KEY_DOWN : XKB_KEY_UP);
    }
    // Effective modifiers include depressed, latched and locked ones, so a held key shows up here.
    bool active(const char* modifier) const
    {
        return xkb_state_mod_name_is_active(state.get(), modifier, XKB_STATE_MODS_EFFECTIVE) > 0;
    }
};

// Only Mac key codes that have both an evdev code and a keysym are kept; the rest, such as 63, are
// skipped.
QList<WaylandKeymapKey> shortcutKeys()
{
    QList<WaylandKeymapKey> keys;
    for (quint16 mac = 0; mac < 128; ++mac) {
        const auto code = evdevCodeForMacKeyCode(mac);
        const auto keysym = keysymForMacKeyCode(mac);
        if (code && keysym)
            keys.append(WaylandKeymapKey{*code, *keysym});
    }
    return keys;
}

} // namespace

class TestWaylandKeymap : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textKeymapTypesEachCharacter_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("ASCII") << QStringLiteral("Hello, World! 09");
        QTest::newRow("Hangul") << QStringLiteral("가나다라마");
        QTest::newRow("emoji") << QStringLiteral("😀🎹");
        QTest::newRow("accents") << QStringLiteral("éÉüßĳ");
        QTest::newRow("line break and tab") << QStringLiteral("a\tb\nc");
    }

    void textKeymapTypesEachCharacter()
    {
        QFETCH(QString, text);
        // Each of these texts fits in one batch at the default capacity, so there is exactly one
        // keymap to compile.
        const QList<WaylandTypingBatch> batches = planWaylandTyping(keysymsForText(text));
        QCOMPARE(batches.size(), 1);
        Keymap keymap(waylandKeymapText(batches.first().keymap));
        QVERIFY(keymap.state);
        QList<quint32> typed;
        // Each tap is replayed through the compiled keymap with no modifiers held, so matching
        // keysyms show that every character sits on its own key at the base level.
        for (const quint32 code : batches.first().taps)
            typed.append(keymap.keysym(code));
        QCOMPARE(typed, keysymsForText(text));
    }

    void shortcutModifiersSetTheirModifier_data()
    {
        QTest::addColumn<quint32>("code");
        QTest::addColumn<QString>("modifier");
        QTest::newRow("shift") << EvdevModifierKeys::shift << QStringLiteral(XKB_MOD_NAME_SHIFT);
        QTest::newRow("control") << EvdevModifierKeys::control << QStringLiteral(XKB_MOD_NAME_CTRL);
        QTest::newRow("alt") << EvdevModifierKeys::alt << QStringLiteral(XKB_MOD_NAME_ALT);
        QTest::newRow("super") << EvdevModifierKeys::super << QStringLiteral(XKB_MOD_NAME_LOGO);
    }

    // The keymap used here is the full shortcut set, the same one the shortcut tests read back.
    void shortcutModifiersSetTheirModifier()
    {
        QFETCH(quint32, code);
        QFETCH(QString, modifier);
        Keymap keymap(waylandKeymapText(shortcutKeys()));
        QVERIFY(keymap.state);
        const QByteArray name = modifier.toLatin1();
        QVERIFY(!keymap.active(name));
        keymap.press(code, true);
        QVERIFY(keymap.active(name));
        // Only this one.
        for (const char* other : {XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CTRL, XKB_MOD_NAME_ALT, XKB_MOD_NAME_LOGO})
            QCOMPARE(keymap.active(other), qstrcmp(other, name) == 0);
        keymap.press(code, false);
        QVERIFY(!keymap.active(name));
        // Shift changes nothing on our one-level keys.
        keymap.press(EvdevModifierKeys::shift, true);
        QCOMPARE(keymap.keysym(*evdevCodeForMacKeyCode(12)), xkb_keysym_t(XKB_KEY_q));
    }

    void shortcutKeysSitAtTheirUsPositions()
    {
        Keymap keymap(waylandKeymapText(shortcutKeys()));
        QVERIFY(keymap.state);
        for (const WaylandKeymapKey& key : shortcutKeys())
            QCOMPARE(keymap.keysym(key.evdevCode), xkb_keysym_t(key.keysym));
        // Mac code 12 must land on q and 36 on Return, as on a US layout.
        QCOMPARE(keymap.keysym(*evdevCodeForMacKeyCode(12)), xkb_keysym_t(XKB_KEY_q));
        QCOMPARE(keymap.keysym(*evdevCodeForMacKeyCode(36)), xkb_keysym_t(XKB_KEY_Return));
        QVERIFY(!evdevCodeForMacKeyCode(63)); // fn has no key
    }

    // capacity caps the distinct keys in one batch's keymap, while taps count every character,
    // repeats included.
    void planSplitsOnCapacity_data()
    {
        QTest::addColumn<QList<quint32>>("keysyms");
        QTest::addColumn<int>("capacity");
        QTest::addColumn<QList<int>>("tapsPerBatch");
        QTest::addColumn<QList<int>>("keysPerBatch");
        QTest::newRow("empty") << QList<quint32>{} << 3 << QList<int>{} << QList<int>{};
        // Repeated keysyms reuse one key, so four taps need only two keys.
        QTest::newRow("repeats share a key") << QList<quint32>{1, 1, 2, 1} << 3 << QList<int>{4} << QList<int>{2};
        QTest::newRow("exactly full") << QList<quint32>{1, 2, 3, 3} << 3 << QList<int>{4} << QList<int>{3};
        // The fourth distinct keysym opens a new batch. The trailing 1 then needs its own key
        // again, because a batch's keymap holds only its own keys: 3+2 taps on 3+2 keys.
        QTest::newRow("one more starts a batch")
            << QList<quint32>{1, 2, 3, 4, 1} << 3 << QList<int>{3, 2} << QList<int>{3, 2};
        // Zero keysyms are dropped, leaving only 5 to type.
        QTest::newRow("zero keysyms left out") << QList<quint32>{0, 5, 0} << 3 << QList<int>{1} << QList<int>{1};
    }

    void planSplitsOnCapacity()
    {
        QFETCH(QList<quint32>, keysyms);
        QFETCH(int, capacity);
        QFETCH(QList<int>, tapsPerBatch);
        QFETCH(QList<int>, keysPerBatch);
        const QList<WaylandTypingBatch> batches = planWaylandTyping(keysyms, capacity);
        QList<int> taps, keys;
        QList<quint32> replayed;
        for (const WaylandTypingBatch& batch : batches) {
            taps.append(int(batch.taps.size()));
            keys.append(int(batch.keymap.size()));
            for (const quint32 code : batch.taps) {
                // Every tap must name a key in its own batch's keymap, within
                // 1..kWaylandMaxEvdevCode.
                const auto key = std::find_if(batch.keymap.cbegin(), batch.keymap.cend(),
                                              [code](const WaylandKeymapKey& k) { return k.evdevCode == code; });
                QVERIFY(key != batch.keymap.cend());
                QVERIFY(code >= 1 && code <= kWaylandMaxEvdevCode);
                replayed.append(key->keysym);
            }
        }
        QCOMPARE(taps, tapsPerBatch);
        QCOMPARE(keys, keysPerBatch);
        // Replaying the batches in order must give back the input with its zeros removed.
        keysyms.removeAll(0);
        QCOMPARE(replayed, keysyms);
    }
};

QTEST_GUILESS_MAIN(TestWaylandKeymap)
#include "tst_WaylandKeymap.moc"
