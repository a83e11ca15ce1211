// Recording shortcuts on a real X server (a private Xvfb): keys typed with XTest into the keyboard grab, on
// several layouts, and the injector sending the recorded code back as the same key.

#include "TestTimeouts.h"
#include "X11Receiver.h"
#include "XvfbServer.h"
#include "platform/ModifierFlags.h"
#include "platform/linux/x11/X11KeyInjector.h"
#include "platform/linux/x11/X11KeyboardCapture.h"
#include "platform/linux/x11/X11Keymap.h"
#include "screens/ShortcutRecorder.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

namespace {

using ModifierFlags::command, ModifierFlags::control, ModifierFlags::option, ModifierFlags::shift;

// The XKB names of the modifier keys the rows hold.
const QHash<QString, QByteArray> kModifierKeys{
    {QStringLiteral("shift"), "LFSH"},
    {QStringLiteral("control"), "LCTL"},
    {QStringLiteral("alt"), "LALT"},
    {QStringLiteral("super"), "LWIN"},
};

} // namespace

// Registers the step kind as a metatype so a QTest data column can hold it and QFETCH can read it
// back.
Q_DECLARE_METATYPE(RecorderStep::Kind)

class TestX11KeyboardCapture : public QObject
{
    Q_OBJECT

private:
    // The private X server every test row runs on; its display string is what each capture,
    // injector and receiver connects to.
    XvfbServer m_xvfb;
    // The test's own client connection, used for group locks, XTest typing and keymap reads;
    // opened in initTestCase and closed in cleanupTestCase.
    Display* m_display = nullptr;
    // A mapped window of the test's own, handed to grabWindowId in every row.
    Window m_window = 0;

    // Loads the layout with the setxkbmap tool on the private server, then locks the XKB group, so
    // with "us,ru" and group 1 the second group is the active one. Returns false only when
    // setxkbmap exits non-zero; the group lock itself is not checked.
    bool setLayout(const QString& layout, int group)
    {
        if (QProcess::execute(QStringLiteral("setxkbmap"),
                              {QStringLiteral("-display"), m_xvfb.display(), QStringLiteral("-layout"), layout}) != 0)
            return false;
        XkbLockGroup(m_display, XkbUseCoreKbd, unsigned(group));
        // The sync makes the server apply the lock before any key is typed.
        XSync(m_display, False);
        return true;
    }
    // Reads the keymap on every call, so it follows the layout just loaded; an XKB name the keymap
    // lacks gives keycode 0.
    quint32 keycodeNamed(const QByteArray& name) { return X11Keymap::read(m_display).keycodeNamed(name).value_or(0); }
    // Presses `held` in order, taps `key`, and lets go of `held` in reverse.
    void type(const QStringList& held, const QByteArray& key)
    {
        // Keycodes are collected first so the release loop below can walk the same list backwards.
        QList<quint32> down;
        for (const QString& modifier : held)
            down.append(keycodeNamed(kModifierKeys.value(modifier)));
        for (const quint32 keycode : std::as_const(down))
            XTestFakeKeyEvent(m_display, keycode, True, 0);
        const quint32 keycode = keycodeNamed(key);
        XTestFakeKeyEvent(m_display, keycode, True, 0);
        XTestFakeKeyEvent(m_display, keycode, False, 0);
        for (auto it = down.crbegin(); it != down.crend(); ++it)
            XTestFakeKeyEvent(m_display, *it, False, 0);
        // XTest events are only queued on the client side; the sync hands them to the server
        // before the caller starts waiting.
        XSync(m_display, False);
    }
    // The last key the grab reported after typing `key` with `held`.
    std::optional<CapturedKey> capture(X11KeyboardCapture& capture, const QStringList& held, const QByteArray& key)
    {
        // The spy is attached before typing so no press signal is missed.
        QSignalSpy presses(&capture, &KeyboardCapture::keyPressed);
        type(held, key);
        // One keyPressed per held modifier plus one for the tapped key: shift and super with 4
        // waits for three signals.
        const qsizetype expected = held.size() + 1;
        // A timeout gives nullopt, which the rows report as "the grab reported no key".
        if (!QTest::qWaitFor([&] { return presses.size() >= expected; }, testTimeout(5000)))
            return std::nullopt;
        // Only the first argument of the last signal is used, the report that follows every held
        // modifier.
        return presses.last().first().value<CapturedKey>();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Every row loads a layout with setxkbmap, so without it the whole case is skipped rather
        // than failed.
        if (QStandardPaths::findExecutable(QStringLiteral("setxkbmap")).isEmpty())
            QSKIP("setxkbmap (x11-xkb-utils) is not installed");
        // Skips, with the server's own error text, when the private X server cannot be started.
        if (!m_xvfb.start())
            QSKIP(qPrintable(m_xvfb.error()));
        m_display = XOpenDisplay(m_xvfb.display().toLocal8Bit().constData());
        QVERIFY(m_display);
        // The window the grab is for: a plain mapped window of this test's own.
        m_window = XCreateSimpleWindow(m_display, DefaultRootWindow(m_display), 0, 0, 200, 100, 0, 0, 0);
        // Mapping and syncing make the window exist on the server before any row asks to grab it.
        XMapWindow(m_display, m_window);
        XSync(m_display, False);
    }
    void cleanupTestCase()
    {
        // Only when the display opened: the server is left on the US layout, first group, before
        // the connection closes.
        if (m_display) {
            setLayout(QStringLiteral("us"), 0);
            XCloseDisplay(m_display);
        }
    }

    void recordsKeysAsTheyAreSentBack_data()
    {
        // Each row gives the layout and group to load, the held modifiers (names from
        // kModifierKeys), the key tapped, the step RecorderStep::after must return and, for Record
        // rows only, the stored key code, modifier flags and display text.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("group");
        QTest::addColumn<QStringList>("held");
        QTest::addColumn<QByteArray>("key"); // XKB name of the key typed
        QTest::addColumn<RecorderStep::Kind>("step");
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("display");

        using K = RecorderStep::Kind;
        const QString us = QStringLiteral("us");
        // Super is expected as the command flag and alt as option, as the rows below also show.
        QTest::newRow("shift-super-4") << us << 0 << QStringList{"shift", "super"} << QByteArray("AE04") << K::Record
                                       << 21 << (shift | command) << QStringLiteral("⇧⌘4");
        QTest::newRow("control-alt-super-return")
            << us << 0 << QStringList{"control", "alt", "super"} << QByteArray("RTRN") << K::Record << 36
            << (control | option | command) << QStringLiteral("⌃⌥⌘↩");
        QTest::newRow("control-shift-k") << us << 0 << QStringList{"control", "shift"} << QByteArray("AC08")
                                         << K::Record << 40 << (control | shift) << QStringLiteral("⌃⇧K");
        QTest::newRow("super-alone-then-l") << us << 0 << QStringList{"super"} << QByteArray("AC09") << K::Record << 37
                                            << command << QStringLiteral("⌘L");
        QTest::newRow("alt-tab") << us << 0 << QStringList{"alt"} << QByteArray("TAB") << K::Record << 48 << option
                                 << QStringLiteral("⌥⇥");
        // Escape alone cancels; the key columns of a Cancel row are never compared.
        QTest::newRow("escape cancels") << us << 0 << QStringList{} << QByteArray("ESC") << K::Cancel << 0 << quint64(0)
                                        << QString();
        // With a modifier held, Escape is no longer the cancel key and is recorded like any other.
        QTest::newRow("shift-escape is recorded")
            << us << 0 << QStringList{"shift"} << QByteArray("ESC") << K::Record << 53 << shift << QStringLiteral("⇧⎋");
        QTest::newRow("print screen") << us << 0 << QStringList{} << QByteArray("PRSC") << K::Record << 105
                                      << quint64(0) << QStringLiteral("PrtSc");
        // A key with neither a name nor characters is shown by a text carrying its code, here 72.
        QTest::newRow("a key without name or characters") << us << 0 << QStringList{} << QByteArray("VOL+") << K::Record
                                                          << 72 << quint64(0) << QStringLiteral("키(72)");
        QTest::newRow("keypad 1 without num lock")
            << us << 0 << QStringList{} << QByteArray("KP1") << K::Record << 83 << quint64(0) << QStringLiteral("1");
        // A lone modifier or Caps Lock still makes the grab report one press, but the recorder
        // keeps waiting instead of storing it.
        QTest::newRow("shift alone records nothing")
            << us << 0 << QStringList{} << QByteArray("LFSH") << K::KeepListening << 0 << quint64(0) << QString();
        QTest::newRow("caps lock records nothing")
            << us << 0 << QStringList{} << QByteArray("CAPS") << K::KeepListening << 0 << quint64(0) << QString();
        // QWERTZ: the key labelled Z (where US has Y) records Z.
        QTest::newRow("de: the key labelled Z")
            << QStringLiteral("de") << 0 << QStringList{"control"} << QByteArray("AD06") << K::Record << 6 << control
            << QStringLiteral("⌃Z");
        // On de, the US place of Z records Y, as its label says.
        QTest::newRow("de: the key labelled Y") << QStringLiteral("de") << 0 << QStringList{} << QByteArray("AB01")
                                                << K::Record << 16 << quint64(0) << QStringLiteral("Y");
        // ß would be recorded by its US place (the minus key), which de sends as its own minus key elsewhere:
        // no stored code presses it, so it records nothing rather than a shortcut that sends another key.
        QTest::newRow("de: sharp s records nothing")
            << QStringLiteral("de") << 0 << QStringList{"control"} << QByteArray("AE11") << K::KeepListening << 0
            << quint64(0) << QString();
        // Russian group active: the key of Я records the Latin letter of the first group.
        QTest::newRow("us,ru: control-ya records Z")
            << QStringLiteral("us,ru") << 1 << QStringList{"control"} << QByteArray("AB01") << K::Record << 6 << control
            << QStringLiteral("⌃Z");
    }

    void recordsKeysAsTheyAreSentBack()
    {
        QFETCH(QString, layout);
        QFETCH(int, group);
        QFETCH(QStringList, held);
        QFETCH(QByteArray, key);
        QFETCH(RecorderStep::Kind, step);
        QFETCH(int, keyCode);
        QFETCH(quint64, modifiers);
        QFETCH(QString, display);

        // The layout is loaded before the capture exists, so the capture starts on the layout of
        // the row.
        QVERIFY(setLayout(layout, group));
        // The capture opens its own connection to the same private display.
        X11KeyboardCapture capture(m_xvfb.display().toLocal8Bit());
        QVERIFY(capture.grabWindowId(m_window));
        const std::optional<CapturedKey> captured = this->capture(capture, held, key);
        QVERIFY2(captured, "the grab reported no key");
        // RecorderStep::after turns the one captured key into the step the recorder screen would
        // take.
        const RecorderStep result = RecorderStep::after(*captured);
        QCOMPARE(result.kind, step);
        // Key fields are compared only for Record rows; the other kinds carry no key.
        if (step == RecorderStep::Kind::Record) {
            QCOMPARE(result.key.keyCode, quint16(keyCode));
            QCOMPARE(result.key.modifiers, modifiers);
            QCOMPARE(result.key.display, display);
        }
        // The grab is released before the capture goes out of scope.
        capture.release();
    }

    // The injector presses the very key that was recorded, on the layout that is active when it sends.
    void injectorSendsTheRecordedKey_data()
    {
        // Each row names the layout and group active while recording and sending, the key typed,
        // and the Qt key the receiver must report.
        QTest::addColumn<QString>("layout");
        QTest::addColumn<int>("group");
        QTest::addColumn<QByteArray>("key");
        QTest::addColumn<int>("qtKey"); // what the receiver sees
        QTest::newRow("us: z") << QStringLiteral("us") << 0 << QByteArray("AB01") << int(Qt::Key_Z);
        QTest::newRow("de: the key labelled Z") << QStringLiteral("de") << 0 << QByteArray("AD06") << int(Qt::Key_Z);
        QTest::newRow("us,ru: the key of Я") << QStringLiteral("us,ru") << 1 << QByteArray("AB01") << int(Qt::Key_Z);
        QTest::newRow("us: print screen") << QStringLiteral("us") << 0 << QByteArray("PRSC") << int(Qt::Key_Print);
    }

    void injectorSendsTheRecordedKey()
    {
        QFETCH(QString, layout);
        QFETCH(int, group);
        QFETCH(QByteArray, key);
        QFETCH(int, qtKey);

        QVERIFY(setLayout(layout, group));
        X11KeyboardCapture capture(m_xvfb.display().toLocal8Bit());
        QVERIFY(capture.grabWindowId(m_window));
        // Every key here is recorded with Control held, and the grab is released before the
        // receiver starts.
        const std::optional<CapturedKey> captured = this->capture(capture, {QStringLiteral("control")}, key);
        capture.release();
        QVERIFY(captured);
        // Only a plain key report carries a key code the injector can send back.
        QCOMPARE(captured->kind, CapturedKey::Kind::Key);

        // A separate client that records the events it receives, read back below as JSON.
        X11Receiver receiver;
        QVERIFY2(receiver.start(m_xvfb.display()), qPrintable(receiver.error()));
        XkbLockGroup(m_display, XkbUseCoreKbd, unsigned(group)); // a new client may have reset nothing; be sure
        XSync(m_display, False);
        X11KeyInjector injector(m_xvfb.display().toLocal8Bit());
        // A press then a release of the recorded code with the recorded modifiers.
        injector.postKey(captured->keyCode, captured->modifiers, true);
        injector.postKey(captured->keyCode, captured->modifiers, false);
        // Waits until the injector has sent all it queued before the receiver's events are read.
        QTRY_VERIFY_WITH_TIMEOUT(!injector.isBusy(), testTimeout(10000));

        // The physical keycode typed while recording, read on the layout still active.
        const quint32 recordedKeycode = keycodeNamed(key);
        // The loop keeps the last press that is not Control, the key the injector sent back.
        const QJsonObject dump = receiver.waitForEvents(4, testTimeout(5000));
        QJsonObject press;
        for (const QJsonValue& event : dump.value(QStringLiteral("events")).toArray()) {
            const QJsonObject e = event.toObject();
            if (e.value(QStringLiteral("type")).toString() == QLatin1String("press") &&
                e.value(QStringLiteral("key")).toInt() != Qt::Key_Control)
                press = e;
        }
        // On failure the whole event dump is printed to show what did arrive.
        QVERIFY2(!press.isEmpty(), qPrintable(QJsonDocument(dump).toJson()));
        // The scan code must be the very keycode typed while recording: on de, the AD06 key, not
        // the AB01 key that US labels Z.
        QCOMPARE(quint32(press.value(QStringLiteral("scan")).toInteger()), recordedKeycode);
        QCOMPARE(press.value(QStringLiteral("key")).toInt(), qtKey);
        // Control, recorded with the key, must still be held when the key arrives.
        QVERIFY(Qt::KeyboardModifiers(press.value(QStringLiteral("mods")).toInt()) & Qt::ControlModifier);
    }
};

QTEST_GUILESS_MAIN(TestX11KeyboardCapture)
#include "tst_X11KeyboardCapture.moc"
