// The XTest injector against a real X server (a private Xvfb) and a Qt receiver window.

#include "TestTimeouts.h"
#include "X11Receiver.h"
#include "XvfbServer.h"
#include "platform/ModifierFlags.h"
#include "platform/linux/x11/X11KeyInjector.h"

#include <QJsonArray>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <memory>

#include <unistd.h>

namespace {

using ModifierFlags::command, ModifierFlags::control, ModifierFlags::option, ModifierFlags::shift;

// 1000 code points: Hangul syllables (more distinct ones than there are spare keycodes), ASCII with capitals
// and doubled letters, and an emoji outside the Basic Multilingual Plane.
QString mixedText()
{
    QRandomGenerator random(20261212);
    QString text;
    int codePoints = 0;
    while (codePoints < 1000) {
        const quint32 pick = random.bounded(10);
        char32_t c;
        if (pick < 5)
            c = char32_t(0xAC00 + random.bounded(400) * 7);
        else if (pick < 8)
            c = char32_t(" aAbBlLzZ09.,!?-'\"/"[random.bounded(19)]);
        else if (pick < 9)
            c = U'😀';
        else
            c = codePoints > 0 ? char32_t(text.toUcs4().last()) : U'a'; // a repeated character
        text += QString::fromUcs4(&c, 1);
        ++codePoints;
    }
    return text;
}

QList<QString> chunks(const QString& text)
{
    QList<QString> result;
    for (qsizetype i = 0; i < text.size();) {
        qsizetype n = std::min<qsizetype>(16, text.size() - i);
        if (n == 16 && text.at(i + n - 1).isHighSurrogate())
            --n;
        result.append(text.mid(i, n));
        i += n;
    }
    return result;
}

} // namespace

class TestX11KeyInjector : public QObject
{
    Q_OBJECT

private:
    XvfbServer m_xvfb;
    X11Receiver m_receiver;
    Display* m_display = nullptr;

    std::unique_ptr<X11KeyInjector> makeInjector()
    {
        return std::make_unique<X11KeyInjector>(m_xvfb.display().toLocal8Bit());
    }
    static void waitIdle(KeyInjector& injector) { QTRY_VERIFY_WITH_TIMEOUT(!injector.isBusy(), testTimeout(20000)); }
    int keycodeOf(KeySym keysym) { return XKeysymToKeycode(m_display, keysym); }
    QStringList sparesStillBound()
    {
        QStringList bound;
        int minKeycode = 0, maxKeycode = 0, per = 0;
        XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
        KeySym* syms = XGetKeyboardMapping(m_display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &per);
        for (int k = minKeycode; k <= maxKeycode; ++k) {
            const KeySym first = syms[(k - minKeycode) * per];
            if (first >= 0x01000100 && first <= 0x0110ffff) // Unicode keysyms, as typing binds them
                bound << QString::number(k);
        }
        XFree(syms);
        return bound;
    }
    // Every key of the XKB map: its types, groups, width and keysyms, one line per keycode.
    QStringList keymapSnapshot()
    {
        QStringList keys;
        XkbDescPtr xkb = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
        if (!xkb)
            return keys;
        for (int k = xkb->min_key_code; k <= xkb->max_key_code; ++k) {
            const XkbSymMapRec& entry = xkb->map->key_sym_map[k];
            QString line = QStringLiteral("%1: %2 %3 %4 %5 g%6 w%7:")
                               .arg(k)
                               .arg(entry.kt_index[0])
                               .arg(entry.kt_index[1])
                               .arg(entry.kt_index[2])
                               .arg(entry.kt_index[3])
                               .arg(entry.group_info)
                               .arg(entry.width);
            for (int i = 0; i < XkbKeyNumSyms(xkb, k); ++i)
                line += QLatin1Char(' ') + QString::number(XkbKeySymsPtr(xkb, k)[i], 16);
            keys << line;
        }
        XkbFreeKeyboard(xkb, 0, True);
        return keys;
    }
    // What the user holds or has locked: Caps Lock, and Shift held down.
    void setUserState(bool capsLock, bool shiftHeld)
    {
        XkbLockModifiers(m_display, XkbUseCoreKbd, LockMask, capsLock ? LockMask : 0);
        XTestFakeKeyEvent(m_display, keycodeOf(XK_Shift_L), shiftHeld, 0);
        XSync(m_display, False);
    }
    bool capsLocked()
    {
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return state.locked_mods & LockMask;
    }
    bool shiftDown()
    {
        char keys[32] = {};
        XQueryKeymap(m_display, keys);
        const int keycode = keycodeOf(XK_Shift_L);
        XkbStateRec state{};
        XkbGetState(m_display, XkbUseCoreKbd, &state);
        return (keys[keycode / 8] & (1 << (keycode % 8))) && (state.base_mods & ShiftMask);
    }
    // A pid that no process has now: one of a child that has exited.
    static qint64 deadPid()
    {
        QProcess child;
        child.start(QStringLiteral("true"), {});
        if (!child.waitForStarted(testTimeout(5000)))
            return 0;
        const qint64 pid = child.processId();
        child.waitForFinished(testTimeout(5000));
        return pid;
    }
    bool sparesPropertyPresent()
    {
        Atom type = None;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        XGetWindowProperty(m_display, DefaultRootWindow(m_display),
                           XInternAtom(m_display, "_RIZOVO_SPARE_KEYCODES", False), 0, 2, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data);
        if (data)
            XFree(data);
        return type != None;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (!m_xvfb.start())
            QSKIP(qPrintable(m_xvfb.error()));
        QVERIFY2(m_receiver.start(m_xvfb.display()), qPrintable(m_receiver.error()));
        m_display = XOpenDisplay(m_xvfb.display().toLocal8Bit().constData());
        QVERIFY(m_display);
    }
    void cleanupTestCase()
    {
        if (m_display)
            XCloseDisplay(m_display);
    }
    void init()
    {
        XSetInputFocus(m_display, m_receiver.windowId(), RevertToParent, CurrentTime);
        XSync(m_display, False);
        m_receiver.clear();
    }

    void trustNeedsADisplay()
    {
        X11KeyInjector nowhere(":999");
        QCOMPARE(nowhere.availability(), KeySendingAvailability::missing(KeySendingCause::NoDisplay));
        QVERIFY(makeInjector()->availability().available);
    }

    void shortcutArrivesWithItsModifiers_data()
    {
        QTest::addColumn<quint16>("macKeyCode");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<int>("keysym");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<bool>("userHolds"); // Caps Lock on and Shift held by the user meanwhile
        QTest::newRow("shift+super+4") << quint16(21) << (shift | command) << int(XK_4)
                                       << int(Qt::ShiftModifier | Qt::MetaModifier) << false;
        QTest::newRow("control+alt+return") << quint16(36) << (control | option) << int(XK_Return)
                                            << int(Qt::ControlModifier | Qt::AltModifier) << false;
        QTest::newRow("caps lock bit is not a key")
            << quint16(12) << (control | 0x10000ULL) << int(XK_q) << int(Qt::ControlModifier) << false;
        QTest::newRow("plain escape") << quint16(53) << quint64(0) << int(XK_Escape) << 0 << false;
        QTest::newRow("control+q under caps lock and shift")
            << quint16(12) << control << int(XK_q) << int(Qt::ControlModifier) << true;
        QTest::newRow("right shift alone") << quint16(60) << quint64(0) << int(XK_Shift_R) << 0 << false;
    }
    void shortcutArrivesWithItsModifiers()
    {
        QFETCH(quint16, macKeyCode);
        QFETCH(quint64, flags);
        QFETCH(int, keysym);
        QFETCH(int, modifiers);
        QFETCH(bool, userHolds);
        auto injector = makeInjector();
        setUserState(userHolds, userHolds);
        injector->postKey(macKeyCode, flags, true);
        injector->postKey(macKeyCode, flags, false);
        injector->postKey(0, 0, true); // a plain "a" afterwards: the modifiers must be up again
        injector->postKey(0, 0, false);
        waitIdle(*injector);
        const QJsonArray events =
            m_receiver.waitForText(1, testTimeout(5000)).value(QStringLiteral("events")).toArray();
        QJsonObject mainPress, plainPress;
        for (const QJsonValue& value : events) {
            const QJsonObject event = value.toObject();
            if (event.value(QStringLiteral("type")).toString() != QStringLiteral("press"))
                continue;
            if (event.value(QStringLiteral("scan")).toInt() == keycodeOf(KeySym(keysym)))
                mainPress = event;
            if (event.value(QStringLiteral("scan")).toInt() == keycodeOf(XK_a))
                plainPress = event;
        }
        const bool capsAfter = capsLocked(), shiftAfter = shiftDown();
        setUserState(false, false);
        QVERIFY2(!mainPress.isEmpty(), "the main key never arrived");
        // A modifier key pressed alone carries its own modifier bit on release only; its press has none.
        if (keysym != XK_Shift_R)
            QCOMPARE(mainPress.value(QStringLiteral("mods")).toInt() & ~int(Qt::KeypadModifier), modifiers);
        QCOMPARE(plainPress.value(QStringLiteral("mods")).toInt(), 0);
        QCOMPARE(m_receiver.dump().value(QStringLiteral("text")).toString().right(1), QStringLiteral("a"));
        QCOMPARE(capsAfter, userHolds);
        QCOMPARE(shiftAfter, userHolds);
    }

    void textExactUnderUserModifiers_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("shiftHeld");
        QTest::newRow("caps lock and shift, mixed") << QStringLiteral("한글 ASCII aBc xyz! 😀 끝") << true;
        QTest::newRow("caps lock, 1000 characters") << mixedText() << false;
    }
    void textExactUnderUserModifiers()
    {
        QFETCH(QString, text);
        QFETCH(bool, shiftHeld);
        setUserState(true, shiftHeld);
        auto injector = makeInjector();
        for (const QString& chunk : chunks(text))
            injector->postText(chunk);
        waitIdle(*injector);
        const QString received =
            m_receiver.waitForText(text.size(), testTimeout(10000)).value(QStringLiteral("text")).toString();
        const bool capsAfter = capsLocked(), shiftAfter = shiftDown();
        setUserState(false, false);
        QCOMPARE(received, text);
        QVERIFY2(capsAfter, "Caps Lock was not locked again");
        QCOMPARE(shiftAfter, shiftHeld);
    }

    void queueDropsThe65thJob()
    {
        auto injector = makeInjector();
        QSignalSpy dropped(injector.get(), &KeyInjector::jobsDropped);
        for (int i = 0; i < 32; ++i) { // 64 jobs: 32 taps of B
            injector->postKey(11, 0, true);
            injector->postKey(11, 0, false);
        }
        injector->postText(QStringLiteral("x"));
        QCOMPARE(dropped.count(), 1);
        waitIdle(*injector);
        injector->postText(QStringLiteral("y")); // room again once the queue ran out
        waitIdle(*injector);
        QCOMPARE(m_receiver.waitForText(33, testTimeout(5000)).value(QStringLiteral("text")).toString(),
                 QString(32, QLatin1Char('b')) + QStringLiteral("y"));
        QCOMPARE(dropped.count(), 1);
    }

    void fnAloneIsDropped()
    {
        auto injector = makeInjector();
        QSignalSpy dropped(injector.get(), &KeyInjector::jobsDropped);
        injector->postKey(63, 0, true);
        injector->postKey(63, 0, false);
        injector->postText(QStringLiteral("k")); // sentinel: the fn key sent nothing before it
        waitIdle(*injector);
        QCOMPARE(dropped.count(), 1);
        const QJsonObject received = m_receiver.waitForText(1, testTimeout(5000));
        QCOMPARE(received.value(QStringLiteral("text")).toString(), QStringLiteral("k"));
        QCOMPARE(received.value(QStringLiteral("events")).toArray().size(), 2);
    }

    void focusChangeStopsTheText()
    {
        X11Receiver other;
        QVERIFY2(other.start(m_xvfb.display()), qPrintable(other.error()));
        XSetInputFocus(m_display, m_receiver.windowId(), RevertToParent, CurrentTime);
        XSync(m_display, False);

        // Many distinct Hangul syllables: many batches, each waiting for the receiver's answer.
        QString text;
        for (int i = 0; i < 300; ++i)
            text += QChar(0xAC00 + i * 3);
        auto injector = makeInjector();
        injector->setPingPatience(testTimeout(60000));
        QSignalSpy dropped(injector.get(), &KeyInjector::jobsDropped);
        // The receiver answers nothing until the focus has moved: typing waits after its first batch.
        m_receiver.suspend();
        for (const QString& chunk : chunks(text))
            injector->postText(chunk);
        injector->postKey(36, 0, true); // the Return of the same action goes too
        injector->postKey(36, 0, false);
        QTRY_VERIFY_WITH_TIMEOUT(sparesPropertyPresent(), testTimeout(10000));
        XSetInputFocus(m_display, other.windowId(), RevertToParent, CurrentTime);
        XSync(m_display, False);
        m_receiver.resume();
        waitIdle(*injector);
        QCOMPARE(dropped.count(), 1);

        // A sentinel typed now goes to the window that has the focus: nothing of the text came before it.
        injector->postText(QStringLiteral("z"));
        waitIdle(*injector);
        const QJsonObject second = other.waitForText(1, testTimeout(5000));
        QCOMPARE(second.value(QStringLiteral("text")).toString(), QStringLiteral("z"));
        const QString first = m_receiver.dump().value(QStringLiteral("text")).toString();
        QVERIFY(!first.isEmpty());
        QVERIFY(first.size() < text.size());
        QVERIFY(text.startsWith(first));
        QCOMPARE(sparesStillBound(), QStringList());
    }

    void textArrivesExactlyThenReturn()
    {
        const QString text = mixedText();
        const QStringList keymapBefore = keymapSnapshot();
        auto injector = makeInjector();
        QSignalSpy idle(injector.get(), &KeyInjector::idle);
        for (const QString& chunk : chunks(text))
            injector->postText(chunk);
        injector->postKey(36, 0, true);
        injector->postKey(36, 0, false);
        // A shortcut pressed during the text waits for the text and its Return.
        injector->postKey(11, shift, true);
        injector->postKey(11, shift, false);
        QVERIFY(injector->isBusy());
        waitIdle(*injector);
        QCOMPARE(idle.count(), 1);

        const QJsonObject received = m_receiver.waitForText(text.size() + 1, testTimeout(10000));
        QCOMPARE(received.value(QStringLiteral("text")).toString(), text + QStringLiteral("B"));
        const QJsonArray events = received.value(QStringLiteral("events")).toArray();
        QStringList presses;
        for (const QJsonValue& value : events) {
            const QJsonObject event = value.toObject();
            QVERIFY2(!event.value(QStringLiteral("repeat")).toBool(), "a tap was taken for auto-repeat");
            if (event.value(QStringLiteral("type")).toString() == QStringLiteral("press"))
                presses << QString::number(event.value(QStringLiteral("key")).toInt());
        }
        const qsizetype returnAt = presses.lastIndexOf(QString::number(Qt::Key_Return));
        QVERIFY(returnAt > 0);
        QCOMPARE(presses.lastIndexOf(QString::number(Qt::Key_B)), returnAt + 2); // after Return: Shift, then B
        // The spare keycodes are free again once the queue ran out, and no other key was touched.
        QCOMPARE(sparesStillBound(), QStringList());
        QCOMPARE(keymapSnapshot(), keymapBefore);
        QVERIFY(!sparesPropertyPresent());
    }

    void destructionDrainsBeforeRestoring()
    {
        const QString text = QStringLiteral("끝까지 입력하고 나서 되돌려요 ✓ 🎉");
        {
            auto injector = makeInjector();
            for (const QString& chunk : chunks(text))
                injector->postText(chunk);
        }
        QCOMPARE(m_receiver.waitForText(text.size(), testTimeout(5000)).value(QStringLiteral("text")).toString(), text);
        QCOMPARE(sparesStillBound(), QStringList());
    }

    void leftoversOfACrashedRunAreCleared_data()
    {
        QTest::addColumn<bool>("ownerAlive");
        QTest::addColumn<bool>("stillOurKeysym");
        QTest::addColumn<bool>("cleared");
        QTest::newRow("dead run, our keysym") << false << true << true;
        QTest::newRow("dead run, rebound since") << false << false << false;
        QTest::newRow("run still alive") << true << true << false;
    }
    void leftoversOfACrashedRunAreCleared()
    {
        QFETCH(bool, ownerAlive);
        QFETCH(bool, stillOurKeysym);
        QFETCH(bool, cleared);
        {
            auto probe = makeInjector();
            QVERIFY(probe->spareKeycodeCount() > 8);
        }
        // What a run that died mid-text leaves behind: a keysym on a spare keycode and the record of it.
        int minKeycode = 0, maxKeycode = 0;
        XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
        const long ours = 0x0100AC00;
        const KeySym now[2] = {KeySym(stillOurKeysym ? ours : ours + 1), KeySym(stillOurKeysym ? ours : ours + 1)};
        XChangeKeyboardMapping(m_display, maxKeycode, 2, const_cast<KeySym*>(now), 1);
        const qint64 pid = ownerAlive ? m_receiver.processId() : deadPid();
        QVERIFY(pid > 0);
        const long record[3] = {long(pid), maxKeycode, ours};
        const Atom property = XInternAtom(m_display, "_RIZOVO_SPARE_KEYCODES", False);
        XChangeProperty(m_display, DefaultRootWindow(m_display), property, XA_CARDINAL, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(record), 3);
        XSync(m_display, False);
        QCOMPARE(sparesStillBound(), QStringList{QString::number(maxKeycode)});

        // Cleared when the injector is made, before anything is typed.
        auto injector = makeInjector();
        XSync(m_display, False);
        const QStringList bound = sparesStillBound();
        const bool recordLeft = sparesPropertyPresent();
        const KeySym none[2] = {NoSymbol, NoSymbol};
        XChangeKeyboardMapping(m_display, maxKeycode, 2, const_cast<KeySym*>(none), 1);
        XDeleteProperty(m_display, DefaultRootWindow(m_display), property);
        XSync(m_display, False);
        QCOMPARE(bound, cleared ? QStringList() : QStringList{QString::number(maxKeycode)});
        QCOMPARE(recordLeft, ownerAlive);
    }

    // Runs last: it changes the layout of the shared server.
    void twoGroupLayoutStaysIntact()
    {
        // Binding the spare keycodes rewrites the keys between them as the server holds them; with a second
        // layout group those keys carry two groups that must come back unchanged.
        const QString setxkbmap = QStandardPaths::findExecutable(QStringLiteral("setxkbmap"));
        if (setxkbmap.isEmpty())
            QSKIP("setxkbmap is not installed");
        QProcess layout;
        layout.start(setxkbmap, {QStringLiteral("-display"), m_xvfb.display(), QStringLiteral("-layout"),
                                 QStringLiteral("us,ru")});
        QVERIFY(layout.waitForFinished(testTimeout(10000)));
        QCOMPARE(layout.exitCode(), 0);
        XSync(m_display, False);
        const QStringList keymapBefore = keymapSnapshot();
        QVERIFY(keymapBefore.join(QLatin1Char('\n')).contains(QStringLiteral(" g2 "))); // two groups

        const QString text = QStringLiteral("두 배열 Привет abc 😀 끝");
        auto injector = makeInjector();
        for (const QString& chunk : chunks(text))
            injector->postText(chunk);
        waitIdle(*injector);
        QCOMPARE(m_receiver.waitForText(text.size(), testTimeout(10000)).value(QStringLiteral("text")).toString(),
                 text);
        QCOMPARE(keymapSnapshot(), keymapBefore);
    }
};

QTEST_GUILESS_MAIN(TestX11KeyInjector)
#include "tst_X11KeyInjector.moc"
