// End to end on Wayland: `rizovo --virtual-keypad` with a text and a shortcut binding, on a headless sway with a
// focused receiver window on Qt's Wayland platform; Rizovo chooses the virtual keyboard by itself.
//
// The user's own keyboard exists before the receiver starts, as on any desktop: the seat of a compositor
// without keyboards gives a window its keyboard only when Rizovo's appears, and keys sent meanwhile are lost.

#include "HeadlessSway.h"
#include "TestTimeouts.h"
#include "WaylandUserKeyboard.h"
#include "X11Receiver.h"
#include "bindings/KeyBindingsCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestWaylandVirtualKeypad : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void textAndShortcutBindingsArriveExactly()
    {
        HeadlessSway sway;
        QVERIFY2(sway.start(), qPrintable(sway.error()));
        WaylandUserKeyboard userKeyboard;
        QVERIFY(userKeyboard.open(sway.socket().toLocal8Bit(), "us"));
        X11Receiver receiver;
        QVERIFY2(receiver.start(sway.clientEnvironment()), qPrintable(receiver.error()));

        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        QVERIFY(QDir().mkpath(config + QStringLiteral("/Rizovo")));
        const QString text = QStringLiteral("Wayland 안녕하세요 😀 café");
        KeyBindings bindings;
        bindings.insert(1, KeyAction::macro(MacroAction::typeText(text, true)));
        bindings.insert(2, KeyAction::shortcut({21, 0x120000, QStringLiteral("⇧⌘4")}));
        QFile settings(config + QStringLiteral("/Rizovo/Rizovo.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\napp.openWindowAtLaunch=false\nKeyBindingStore.bindings=\"" +
                       encodeBindings(bindings).replace('\\', "\\\\").replace('"', "\\\"") + "\"\n");
        settings.close();

        QProcess rizovo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("DISPLAY"));
        environment.insert(QStringLiteral("WAYLAND_DISPLAY"), sway.socket());
        environment.insert(QStringLiteral("XDG_SESSION_TYPE"), QStringLiteral("wayland"));
        environment.remove(QStringLiteral("RIZOVO_KEY_BACKEND"));
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // Rizovo shows nothing
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path()); // its own instance lock
        rizovo.setProcessEnvironment(environment);
        rizovo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(rizovo.waitForStarted(testTimeout(10000)));
        rizovo.write("1\n2\n");
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(60000)), "rizovo did not finish its actions and quit");
        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rizovo.exitCode(), 0);

        const QJsonObject received = receiver.waitForText(text.size(), testTimeout(10000));
        // The receiver also counts the shortcut's "4" as text: it comes after the text.
        QCOMPARE(received.value(QStringLiteral("text")).toString().left(text.size()), text);
        QStringList pressed; // after the text: Return, then Shift and Super around 4 with exactly those modifiers
        for (const QJsonValue& value : received.value(QStringLiteral("events")).toArray()) {
            const QJsonObject event = value.toObject();
            const int key = event.value(QStringLiteral("key")).toInt();
            if (event.value(QStringLiteral("type")).toString() != QStringLiteral("press"))
                continue;
            if (key == Qt::Key_Return)
                pressed << QStringLiteral("Return");
            else if (key == Qt::Key_4)
                pressed << QStringLiteral("4 mods=%1").arg(event.value(QStringLiteral("mods")).toInt(), 0, 16);
        }
        QCOMPARE(pressed,
                 (QStringList{QStringLiteral("Return"),
                              QStringLiteral("4 mods=%1").arg(int(Qt::ShiftModifier | Qt::MetaModifier), 0, 16)}));
    }
};

QTEST_GUILESS_MAIN(TestWaylandVirtualKeypad)
#include "tst_WaylandVirtualKeypad.moc"
