// Recording a shortcut: what a captured key does to a recording (with its display), and the recorder's life
// over a stand-in keyboard grab: start, capture into the store, Escape, clicks, deactivation and idle time.

#include "FakeKeyboardCapture.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "bindings/KeyBindingStore.h"
#include "bindings/ShortcutDisplay.h"
#include "platform/ModifierFlags.h"
#include "screens/ShortcutRecorder.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

using ModifierFlags::command, ModifierFlags::control, ModifierFlags::option, ModifierFlags::shift;
// Passed as an extra modifier bit, which the rows expect to be dropped from recordings and ignored
// for Escape.
constexpr quint64 capsLock = 0x10000;

// Builds an ordinary key capture; text and label default to empty.
CapturedKey key(quint16 code, quint64 modifiers, const QString& text = {}, const QString& label = {})
{
    return {CapturedKey::Kind::Key, code, modifiers, text, label};
}

} // namespace

// Registers the step enum so that it can serve as the type of a data column.
Q_DECLARE_METATYPE(RecorderStep::Kind)

class TestShortcutRecorder : public QObject
{
    Q_OBJECT

private:
    TestSettings m_settings;
    // Recreated in init for each test, together with the store, capture, recorder and window
    // below.
    std::unique_ptr<UserDefaults> m_defaults;
    std::unique_ptr<KeyBindingStore> m_store;
    std::unique_ptr<FakeKeyboardCapture> m_capture;
    std::unique_ptr<ShortcutRecorder> m_recorder;
    std::unique_ptr<QQuickWindow> m_window;
    // Counts calls of the recorder's beep callback; reset in init.
    int m_beeps = 0;

    // Toggling a position starts recording there, and the check fails the test at once if it did
    // not.
    void startRecording(int position)
    {
        m_recorder->toggle(position, m_window->contentItem());
        QCOMPARE(m_recorder->recordingPosition(), position);
    }

private Q_SLOTS:
    void init()
    {
        m_defaults = m_settings.open();
        m_store = std::make_unique<KeyBindingStore>(*m_defaults, nullptr);
        // Cleared so that each test begins with no bindings, whatever the settings already hold.
        m_store->clearAll();
        m_capture = std::make_unique<FakeKeyboardCapture>();
        m_beeps = 0;
        // The recorder gets the capture, the store it writes into and a beep callback.
        m_recorder = std::make_unique<ShortcutRecorder>(m_capture.get(), *m_store, [this] { ++m_beeps; });
        m_window = std::make_unique<QQuickWindow>();
        m_window->resize(300, 200);
        // The window must be shown and become active, because the click, deactivation and hide
        // cases act on it.
        m_window->show();
        m_window->requestActivate();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get(), testTimeout(5000)));
    }
    void cleanup()
    {
        // The recorder is destroyed first, before the window whose content item it was given.
        m_recorder.reset();
        m_window.reset();
    }

    void stepAfterAKey_data()
    {
        // Each row gives a capture and the expected step; for Record rows only, it also gives the
        // stored modifiers and the display text.
        QTest::addColumn<CapturedKey>("captured");
        QTest::addColumn<RecorderStep::Kind>("step");
        QTest::addColumn<quint64>("modifiers");
        QTest::addColumn<QString>("display");
        using K = RecorderStep::Kind;
        QTest::newRow("shift-command-4") << key(21, shift | command, "4") << K::Record << (shift | command)
                                         << QStringLiteral("⇧⌘4");
        // Whatever order the flags come in, the display shows control, option, shift and command
        // in that order.
        QTest::newRow("symbols in their order") << key(36, command | shift | option | control) << K::Record
                                                << (control | option | shift | command) << QStringLiteral("⌃⌥⇧⌘↩");
        QTest::newRow("escape alone cancels") << key(53, 0) << K::Cancel << quint64(0) << QString();
        // Caps lock beside Escape still cancels.
        QTest::newRow("caps lock does not make escape a shortcut")
            << key(53, capsLock) << K::Cancel << quint64(0) << QString();
        QTest::newRow("shift-escape is recorded") << key(53, shift) << K::Record << shift << QStringLiteral("⇧⎋");
        // The caps lock bit is dropped from the modifiers, leaving only control.
        QTest::newRow("caps lock is never recorded")
            << key(0, capsLock | control, "a") << K::Record << control << QStringLiteral("⌃A");
        QTest::newRow("characters in upper case") << key(41, 0, "ö") << K::Record << quint64(0) << QStringLiteral("Ö");
        // A name from the key table wins over the typed character, so a space shows as Space.
        QTest::newRow("table before characters")
            << key(49, option, " ") << K::Record << option << QStringLiteral("⌥Space");
        QTest::newRow("a PC key's label before the table")
            << key(105, 0, {}, "PrtSc") << K::Record << quint64(0) << QStringLiteral("PrtSc");
        QTest::newRow("F20") << key(90, 0) << K::Record << quint64(0) << QStringLiteral("F20");
        // With no label, no table name and no characters, the display falls back to a text holding
        // the key code, here 72.
        QTest::newRow("no name and no characters")
            << key(72, command) << K::Record << command << QStringLiteral("⌘키(72)");
        // Modifier-only and unknown captures keep listening without recording anything.
        QTest::newRow("a modifier alone") << CapturedKey{CapturedKey::Kind::Modifier, 0, shift, {}, {}}
                                          << K::KeepListening << quint64(0) << QString();
        QTest::newRow("an unknown key") << CapturedKey{CapturedKey::Kind::Unknown, 0, control, {}, {}}
                                        << K::KeepListening << quint64(0) << QString();
    }
    void stepAfterAKey()
    {
        QFETCH(CapturedKey, captured);
        QFETCH(RecorderStep::Kind, step);
        QFETCH(quint64, modifiers);
        QFETCH(QString, display);
        // RecorderStep::after decides the step from the capture alone, with no recorder involved.
        const RecorderStep result = RecorderStep::after(captured);
        QCOMPARE(result.kind, step);
        // Key details matter only for Record, and the key code is carried over unchanged.
        if (step == RecorderStep::Kind::Record) {
            QCOMPARE(result.key.keyCode, captured.keyCode);
            QCOMPARE(result.key.modifiers, modifiers);
            QCOMPARE(result.key.display, display);
        }
    }

    void capturedKeyIsStoredAndEndsTheRecording()
    {
        // A macro already bound at position 3 must be replaced by the recorded shortcut.
        m_store->set(KeyAction(MacroAction::typeText(QStringLiteral("안녕"), false)), 3);
        startRecording(3);
        QVERIFY(m_capture->isGrabbed());
        // A modifier alone does not end the recording.
        m_capture->press({CapturedKey::Kind::Modifier, 0, control, {}, {}});
        QCOMPARE(m_recorder->recordingPosition(), 3);
        // A real key ends the recording and releases the grab.
        m_capture->press(key(40, control | shift, "k"));
        QCOMPARE(m_recorder->recordingPosition(), 0);
        QVERIFY(!m_capture->isGrabbed());
        // The macro is replaced, and the stored document holds the shortcut.
        const std::optional<KeyAction> stored = m_store->action(3);
        QVERIFY(stored && stored->shortcutKey());
        QCOMPARE(*stored->shortcutKey(), (ShortcutKey{40, control | shift, QStringLiteral("⌃⇧K")}));
        // The stored document maps position "3" to a shortcut object whose "_0" entry holds the
        // key code, the modifiers as a number and the display text.
        const QJsonObject document =
            QJsonDocument::fromJson(m_defaults->value(QString::fromLatin1(KeyBindingStore::bindingsKey)).toByteArray())
                .object();
        const QJsonObject expected{
            {"shortcut",
             QJsonObject{{"_0", QJsonObject{{"keyCode", 40}, {"modifiers", 0x60000}, {"display", "⌃⇧K"}}}}}};
        QCOMPARE(document.value("3").toObject(), expected);
    }

    void escapeAndUnknownKeysChangeNothing()
    {
        m_store->set(KeyAction(ShortcutKey{12, command, QStringLiteral("⌘Q")}), 5);
        startRecording(5);
        // An unknown key beeps once and keeps the recording at position 5.
        m_capture->press({CapturedKey::Kind::Unknown, 0, 0, {}, {}});
        QCOMPARE(m_beeps, 1);
        QCOMPARE(m_recorder->recordingPosition(), 5);
        // Escape ends the recording and leaves the earlier ⌘Q binding as it was.
        m_capture->press(key(53, 0));
        QCOMPARE(m_recorder->recordingPosition(), 0);
        QCOMPARE(m_store->action(5), std::optional<KeyAction>(KeyAction(ShortcutKey{12, command, "⌘Q"})));
    }

    // Without a grab (Wayland) the window's own key events are read, and none reaches its controls.
    void withoutAGrabTheWindowsKeysAreRead()
    {
        // With grabbing off, the capture translates the window's key events through the table set
        // here.
        m_capture->setGrabs(false);
        m_capture->setTranslation(Qt::Key_K, key(40, 0, "k"));
        // Every translated event reports command, which is why the stored display is ⌘K even
        // though the click sends the Meta modifier.
        m_capture->setModifiersOfEvents(command);
        startRecording(7);
        QTest::keyClick(m_window.get(), Qt::Key_Shift); // unknown to the table: keeps listening
        QCOMPARE(m_recorder->recordingPosition(), 7);
        QTest::keyClick(m_window.get(), Qt::Key_K, Qt::MetaModifier);
        QCOMPARE(m_recorder->recordingPosition(), 0);
        QCOMPARE(m_store->action(7)->shortcutKey()->display, QStringLiteral("⌘K"));
    }

    void endsWithoutAChange_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("its button again") << QStringLiteral("toggle");
        QTest::newRow("a click outside the window") << QStringLiteral("outside");
        QTest::newRow("a click in the window") << QStringLiteral("inside");
        QTest::newRow("the window losing activation") << QStringLiteral("deactivate");
        QTest::newRow("the window hidden") << QStringLiteral("hide");
        QTest::newRow("ten seconds without a key") << QStringLiteral("idle");
    }
    void endsWithoutAChange()
    {
        QFETCH(QString, how);
        // Only the idle row keeps the 50 ms timeout. The others restore the recorder's default, so
        // no timeout ends them early.
        m_recorder->setIdleTimeout(50);
        if (how != QLatin1String("idle"))
            m_recorder->setIdleTimeout(ShortcutRecorder::idleTimeoutMsecs);
        startRecording(2);
        QSignalSpy ended(m_recorder.get(), &ShortcutRecorder::recordingPositionChanged);
        if (how == QLatin1String("toggle")) {
            m_recorder->toggle(2, m_window->contentItem());
        } else if (how == QLatin1String("outside")) {
            m_capture->clickOutside();
        } else if (how == QLatin1String("inside")) {
            QTest::mousePress(m_window.get(), Qt::LeftButton, {}, QPoint(10, 10));
            // The release makes the click on the listening button: it must not start the recording again.
            m_recorder->toggle(2, m_window->contentItem());
            QTest::mouseRelease(m_window.get(), Qt::LeftButton, {}, QPoint(10, 10));
        } else if (how == QLatin1String("deactivate")) {
            // A second window taking activation deactivates the test window.
            QQuickWindow other;
            other.show();
            other.requestActivate();
            QVERIFY(QTest::qWaitForWindowActive(&other, testTimeout(5000)));
        } else if (how == QLatin1String("hide")) {
            m_window->hide();
        }
        // Polled because focus changes, hiding and the idle timer act asynchronously. Each way
        // must end at position 0, with the grab released and nothing stored at position 2.
        QTRY_COMPARE_WITH_TIMEOUT(m_recorder->recordingPosition(), 0, testTimeout(5000));
        QVERIFY(!m_capture->isGrabbed());
        QVERIFY(!m_store->action(2));
        // A later press on any button starts a recording again.
        QTRY_VERIFY_WITH_TIMEOUT((m_recorder->toggle(4, m_window->contentItem()), m_recorder->recordingPosition() == 4),
                                 testTimeout(5000));
    }

    void anotherButtonTakesOverTheRecording()
    {
        // Starting at 9 while 1 is recording moves the recording, so the key then lands only at 9.
        startRecording(1);
        startRecording(9);
        m_capture->press(key(0, command, "a"));
        QVERIFY(!m_store->action(1));
        QCOMPARE(m_store->action(9)->shortcutKey()->display, QStringLiteral("⌘A"));
    }

    void clearRemovesOnlyAShortcut()
    {
        m_store->set(KeyAction(ShortcutKey{12, command, QStringLiteral("⌘Q")}), 1);
        m_store->set(KeyAction(MacroAction::typeText(QStringLiteral("hi"), true)), 2);
        startRecording(1);
        // Clearing the position being recorded ends the recording and removes its shortcut.
        m_recorder->clear(1);
        QCOMPARE(m_recorder->recordingPosition(), 0);
        QVERIFY(!m_store->action(1));
        // Clearing a position that holds a macro leaves the macro in place.
        m_recorder->clear(2);
        QVERIFY(m_store->action(2) && m_store->action(2)->macroAction());
    }
};

// QTEST_MAIN builds a GUI application, which the QQuickWindow needs.
QTEST_MAIN(TestShortcutRecorder)
#include "tst_ShortcutRecorder.moc"
