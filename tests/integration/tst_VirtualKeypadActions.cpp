// End to end: `rizovo --virtual-keypad` with bindings in its settings file, under a private Xvfb with a
// focused receiver window, a stand-in xdg-open on PATH and a user shortcut script.

#include "TestTimeouts.h"
#include "X11Receiver.h"
#include "XvfbServer.h"
#include "bindings/KeyBindingsCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

void writeExecutable(const QString& path, const QByteArray& body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    result.removeAll(QString());
    return result;
}

} // namespace

class TestVirtualKeypadActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void keyPressesRunTheirActions()
    {
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP(qPrintable(xvfb.error()));
        X11Receiver receiver;
        QVERIFY2(receiver.start(xvfb.display()), qPrintable(receiver.error()));

        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        const QString data = home.filePath(QStringLiteral("data"));
        const QString bin = home.filePath(QStringLiteral("bin"));
        const QString scripts = data + QStringLiteral("/Rizovo/shortcuts");
        QVERIFY(QDir().mkpath(config + QStringLiteral("/Rizovo")));
        QVERIFY(QDir().mkpath(scripts));
        QVERIFY(QDir().mkpath(bin));
        const QString openLog = home.filePath(QStringLiteral("xdg-open.log"));
        const QString scriptLog = home.filePath(QStringLiteral("script.log"));
        writeExecutable(bin + QStringLiteral("/xdg-open"), "printf '%s\\n' \"$@\" >> '" + openLog.toUtf8() + "'");
        writeExecutable(scripts + QStringLiteral("/백업 스크립트"), "echo ran >> '" + scriptLog.toUtf8() + "'");

        const QString text = QStringLiteral("안녕하세요, Rizovo! 😀 타자 확인");
        KeyBindings bindings;
        bindings.insert(1, KeyAction::macro(MacroAction::typeText(text, true)));
        bindings.insert(2, KeyAction::shortcut({21, 0x120000, QStringLiteral("⇧⌘4")}));
        bindings.insert(3, KeyAction::link(LinkAction::openURL(QStringLiteral("  example.com/path "))));
        bindings.insert(4, KeyAction::macro(MacroAction::openURL(QStringLiteral(" \n "))));
        bindings.insert(5, KeyAction::link(LinkAction::runShortcut(QStringLiteral("백업 스크립트"))));
        QFile settings(config + QStringLiteral("/Rizovo/Rizovo.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        settings.write("[General]\napp.openWindowAtLaunch=false\nKeyBindingStore.bindings=\"" +
                       encodeBindings(bindings).replace('\\', "\\\\").replace('"', "\\\"") + "\"\n");
        settings.close();

        QProcess rizovo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xvfb.display());
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen")); // Rizovo shows nothing
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path()); // its own instance lock
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        rizovo.setProcessEnvironment(environment);
        rizovo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(rizovo.waitForStarted(testTimeout(10000)));
        rizovo.write("1\n2\n3\n4\n5\n");
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(60000)), "rizovo did not finish its actions and quit");
        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rizovo.exitCode(), 0);

        const QJsonObject received = receiver.waitForText(text.size() + 1, testTimeout(10000));
        QCOMPARE(received.value(QStringLiteral("text")).toString().left(text.size()), text);
        bool sawReturn = false, sawShortcut = false;
        for (const QJsonValue& value : received.value(QStringLiteral("events")).toArray()) {
            const QJsonObject event = value.toObject();
            if (event.value(QStringLiteral("type")).toString() != QStringLiteral("press"))
                continue;
            const int key = event.value(QStringLiteral("key")).toInt();
            const int mods = event.value(QStringLiteral("mods")).toInt();
            if (key == Qt::Key_Return)
                sawReturn = true;
            if ((key == Qt::Key_Dollar || key == Qt::Key_4) && mods == int(Qt::ShiftModifier | Qt::MetaModifier))
                sawShortcut = sawReturn; // after the text and its Return
        }
        QVERIFY2(sawReturn, "Return never arrived");
        QVERIFY2(sawShortcut, "the shortcut did not arrive with Shift and Super after the text");

        // The web link opens once with https:// added; the blank one opens nothing.
        QTRY_COMPARE_WITH_TIMEOUT(lines(openLog), QStringList{QStringLiteral("https://example.com/path")},
                                  testTimeout());
        QCOMPARE(lines(scriptLog), QStringList{QStringLiteral("ran")});
    }
};

QTEST_GUILESS_MAIN(TestVirtualKeypadActions)
#include "tst_VirtualKeypadActions.moc"
