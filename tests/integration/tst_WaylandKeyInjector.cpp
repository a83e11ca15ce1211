// The virtual-keyboard injector against a real compositor (a headless sway) and a Qt receiver window on
// Qt's Wayland platform.

#include "HeadlessSway.h"
#include "TestTimeouts.h"
#include "WaylandUserKeyboard.h"
#include "X11Receiver.h"
#include "platform/ModifierFlags.h"
#include "platform/linux/wayland/WaylandKeyInjector.h"
#include "platform/linux/wayland/WaylandLayoutKeysyms.h"

#include <QJsonArray>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTest>

#include <xkbcommon/xkbcommon-keysyms.h>

#include <linux/input-event-codes.h>

#include <memory>

namespace {

using ModifierFlags::command, ModifierFlags::control, ModifierFlags::option, ModifierFlags::shift;

// `count` code points: Hangul syllables (more distinct ones than one keymap holds), ASCII with capitals and
// doubled letters, emoji outside the Basic Multilingual Plane and accented letters.
QString mixedText(int count, quint32 seed)
{
    QRandomGenerator random(seed);
    QString text;
    for (int i = 0; i < count; ++i) {
        const quint32 pick = random.bounded(12);
        char32_t c;
        if (pick < 5)
            c = char32_t(0xAC00 + random.bounded(400) * 7);
        else if (pick < 8)
            c = char32_t(" aAbBlLzZ09.,!?-'\"/"[random.bounded(19)]);
        else if (pick < 9)
            c = U"😀🎹👍"[random.bounded(3)];
        else if (pick < 11)
            c = U"éÉàüñçøßĳő"[random.bounded(10)];
        else
            c = i > 0 ? char32_t(text.toUcs4().last()) : U'a'; // a repeated character
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

} // namespace

class TestWaylandKeyInjector : public QObject
{
    Q_OBJECT

private:
    HeadlessSway m_sway;
    X11Receiver m_receiver;
    // As in the application, one injector for the whole run, made before the receiver starts. Headless sway
    // has no keyboard of its own: the seat gets its keyboard from ours.
    std::unique_ptr<WaylandKeyInjector> m_injector;

    static QList<QString> chunks(const QString& text)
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

    QString typeAndRead(WaylandKeyInjector& injector, const QString& text)
    {
        m_receiver.clear();
        for (const QString& chunk : chunks(text))
            injector.postText(chunk);
        if (!injector.drain(testTimeout(20000)))
            return QStringLiteral("<queue did not run out>");
        return m_receiver.waitForText(text.size(), testTimeout(20000)).value(QStringLiteral("text")).toString();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(m_sway.start(), qPrintable(m_sway.error()));
        m_injector = std::make_unique<WaylandKeyInjector>(m_sway.socket().toLocal8Bit());
        QVERIFY2(m_injector->hasVirtualKeyboard(), "no virtual keyboard on sway");
        QVERIFY2(m_receiver.start(m_sway.clientEnvironment()), qPrintable(m_receiver.error()));
    }

    void cleanupTestCase() { m_injector.reset(); }

    void firstTextOfTheRunArrivesWhole()
    {
        // The first key of a new virtual keyboard is where other tools lose a character.
        QCOMPARE(typeAndRead(*m_injector, QStringLiteral("Xy")), QStringLiteral("Xy"));
    }

    void lastTextBeforeClosingArrives()
    {
        // A compositor drops the requests it has not read when the connection closes: an injector that goes
        // away right after typing (Rizovo quitting after a --virtual-keypad run) must not lose the last keys.
        const QString text = QStringLiteral("bye 안녕");
        for (int round = 0; round < 5; ++round) {
            m_receiver.clear();
            {
                WaylandKeyInjector closing(m_sway.socket().toLocal8Bit());
                QVERIFY(closing.hasVirtualKeyboard());
                closing.postText(text);
            }
            QCOMPARE(m_receiver.waitForText(text.size(), testTimeout(10000)).value(QStringLiteral("text")).toString(),
                     text);
        }
    }

    void availability()
    {
        QVERIFY(m_injector->availability().available);
        QCOMPARE(m_injector->availability().backend, WaylandKeyInjector::backendName());

        WaylandKeyInjector nowhere(QByteArrayLiteral("/nonexistent/wayland-socket"));
        QVERIFY(!nowhere.hasVirtualKeyboard());
        QCOMPARE(nowhere.availability(), KeySendingAvailability::missing(KeySendingCause::NoDisplay));
    }

    void textArrivesExactly_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("1000 mixed characters") << mixedText(1000, 20261213);
        QTest::newRow("first character alone") << QStringLiteral("X");
        QTest::newRow("Hangul first") << QStringLiteral("한글 먼저");
        QTest::newRow("emoji and accents") << QStringLiteral("😀 café ÉŐ ß 🎹");
        QTest::newRow("repeated letters") << QStringLiteral("aaaa   bbbb");
        QString distinct; // more distinct characters than one keymap holds: the keymap is swapped mid-text
        for (int i = 0; i < 400; ++i)
            distinct += QChar(char16_t(0xAC00 + i * 3));
        QTest::newRow("400 distinct syllables") << distinct;
    }

    void textArrivesExactly()
    {
        QFETCH(QString, text);
        QCOMPARE(typeAndRead(*m_injector, text), text);
    }

    void shortcutCarriesExactlyItsModifiers_data()
    {
        QTest::addColumn<int>("keyCode");
        QTest::addColumn<quint64>("flags");
        QTest::addColumn<int>("qtKey");
        QTest::addColumn<int>("qtModifiers");
        QTest::newRow("command-Q") << 12 << command << int(Qt::Key_Q) << int(Qt::MetaModifier);
        QTest::newRow("shift-command-4") << 21 << (shift | command) << int(Qt::Key_4)
                                         << int(Qt::ShiftModifier | Qt::MetaModifier);
        QTest::newRow("control-option-T")
            << 17 << (control | option) << int(Qt::Key_T) << int(Qt::ControlModifier | Qt::AltModifier);
        QTest::newRow("caps-lock bit dropped, control-C")
            << 8 << (control | 0x10000) << int(Qt::Key_C) << int(Qt::ControlModifier);
        QTest::newRow("plain F5") << 96 << quint64(0) << int(Qt::Key_F5) << 0;
        QTest::newRow("Return") << 36 << quint64(0) << int(Qt::Key_Return) << 0;
    }

    void shortcutCarriesExactlyItsModifiers()
    {
        QFETCH(int, keyCode);
        QFETCH(quint64, flags);
        QFETCH(int, qtKey);
        QFETCH(int, qtModifiers);
        WaylandKeyInjector* injector = m_injector.get();
        m_receiver.clear();
        // The runner passes only the four modifier bits; the injector must not add or keep any other.
        injector->postKey(quint16(keyCode), ModifierFlags::keystrokeFlags(flags), true);
        injector->postKey(quint16(keyCode), ModifierFlags::keystrokeFlags(flags), false);
        QVERIFY(injector->drain(testTimeout()));
        const int modifierKeys = std::popcount(ModifierFlags::keystrokeFlags(flags));
        const QJsonArray events =
            m_receiver.waitForEvents(2 + 2 * modifierKeys, testTimeout()).value(QStringLiteral("events")).toArray();
        int presses = 0;
        for (const auto& value : events) {
            const QJsonObject event = value.toObject();
            if (event.value(QStringLiteral("key")).toInt() != qtKey)
                continue;
            const QString type = event.value(QStringLiteral("type")).toString();
            presses += type == QLatin1String("press");
            if (type == QLatin1String("press"))
                QCOMPARE(event.value(QStringLiteral("mods")).toInt() & ~int(Qt::KeypadModifier), qtModifiers);
        }
        QCOMPARE(presses, 1);
        // Every key that went down came up again: the last event leaves no modifier held.
        QVERIFY(!events.isEmpty());
        QCOMPARE(events.last().toObject().value(QStringLiteral("type")).toString(), QStringLiteral("release"));
        QCOMPARE(events.size(), 2 + 2 * modifierKeys);
    }

    void userLayoutUnchangedAfterwards()
    {
        WaylandUserKeyboard user;
        QVERIFY(user.open(m_sway.socket().toLocal8Bit(), "de"));
        for (int round = 0; round < 2; ++round) {
            m_receiver.clear();
            // On a German layout the key right of T types z, the key right of P types ü.
            user.tap(KEY_Y);
            user.tap(KEY_LEFTBRACE);
            QCOMPARE(m_receiver.waitForText(2, testTimeout()).value(QStringLiteral("text")).toString(),
                     QStringLiteral("zü"));
            // What the portal backend asks about the layout: the user's German keys, and no Hangul.
            const auto layout = waylandLayoutKeysyms(m_sway.socket().toLocal8Bit());
            QVERIFY(layout);
            QVERIFY(layout->contains(XKB_KEY_udiaeresis) && layout->contains(XKB_KEY_Z) &&
                    layout->contains(XKB_KEY_at));
            QVERIFY(!layout->contains(0x0100AC00));
            QCOMPARE(typeAndRead(*m_injector, QStringLiteral("yz😀")), QStringLiteral("yz😀"));
        }
    }

    void queueRunsInOrder()
    {
        WaylandKeyInjector* injector = m_injector.get();
        m_receiver.clear();
        QSignalSpy idle(injector, &KeyInjector::idle);
        injector->postText(QStringLiteral("ab"));
        injector->postKey(36, 0, true);
        injector->postKey(36, 0, false);
        injector->postText(QStringLiteral("가"));
        QVERIFY(injector->isBusy());
        QVERIFY(idle.wait(testTimeout()));
        QVERIFY(!injector->isBusy());
        const QJsonArray events = m_receiver.waitForEvents(8, testTimeout()).value(QStringLiteral("events")).toArray();
        QStringList pressed;
        for (const auto& value : events) {
            const QJsonObject event = value.toObject();
            if (event.value(QStringLiteral("type")).toString() == QLatin1String("press"))
                pressed << (event.value(QStringLiteral("key")).toInt() == Qt::Key_Return
                                ? QStringLiteral("⏎")
                                : event.value(QStringLiteral("text")).toString());
        }
        QCOMPARE(pressed, QStringList({"a", "b", "⏎", "가"}));
    }
};

QTEST_GUILESS_MAIN(TestWaylandKeyInjector)
#include "tst_WaylandKeyInjector.moc"
