// End to end: `rizovo --virtual-keypad` with bindings in its settings file, under a private Xvfb with a
// focused receiver window, a stand-in xdg-open on PATH and a user shortcut script; and the deck actions with
// text on the X clipboard, a stand-in desktop portal that chooses a folder, with and without the Claude
// desktop app's entry.

#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "X11Receiver.h"
#include "XvfbServer.h"
#include "bindings/KeyBindingsCodec.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

namespace {

// Writes a `/bin/sh` script and makes it readable, writable and executable by its owner only. A
// failing QVERIFY in this void helper returns from the helper and marks the test failed, but the
// calling test function keeps running.
void writeExecutable(const QString& path, const QByteArray& body)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("#!/bin/sh\n" + body + "\n");
    file.close();
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

// Returns the file's non-empty lines. A missing file gives an empty list, so a polling check can
// begin before anything is logged. Dropping empty strings removes the piece after the final
// newline: "a\nb\n" gives {"a", "b"}.
QStringList lines(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QStringList result = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    result.removeAll(QString());
    return result;
}

// Builds an INI file with the bindings as a quoted string. Backslashes are doubled before quotes
// are escaped, so the backslash added for a quote is not doubled again: a"b\c becomes a\"b\\c.
// `extra` goes in before the bindings key and must end with its own newline.
QByteArray settingsFile(const KeyBindings& bindings, const QByteArray& extra = {})
{
    return "[General]\napp.openWindowAtLaunch=false\n" + extra + "KeyBindingStore.bindings=\"" +
           encodeBindings(bindings).replace('\\', "\\\\").replace('"', "\\\"") + "\"\n";
}

// Percent-encodes the UTF-8 bytes of the text, leaving only unreserved characters as they are. A
// space becomes %20, "&" becomes %26 and "/" becomes %2F. This keeps the expected query values
// free of characters that would split or end them.
QString encoded(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// `noApp` writes no desktop entry. `app` writes one that handles the claude: scheme.
// `appWebPreferred` writes the entry and also sets preferWebChat=true.
enum class DeckSetup { noApp, app, appWebPreferred };

// What each deck action opens, worked out from the rules of the deck (not from the runner): the web address,
// and the desktop app's deep link when it has one.
struct DeckExpectation
{
    // The deck action whose opened address this row predicts.
    RuraAction action;
    QString web;
    QString deepLink; // empty: always the web address
};

// Lists the predicted addresses for the fixed deck actions, then for the clipboard actions. The
// order does not matter, because the caller sorts both the predictions and the log before
// comparing. The folder and config folder come in from the caller so that their encoded forms
// match the real paths.
QList<DeckExpectation> deckExpectations(const QString& clipboard, const QString& folder, const QString& configFolder)
{
    QList<DeckExpectation> rows{
        {RuraAction::usageWeb, "https://claude.ai/settings/usage", {}},
        {RuraAction::statusPage, "https://status.claude.com", {}},
        {RuraAction::newChat, "https://claude.ai/new", "claude://claude.ai/new"},
        {RuraAction::openClaudeWeb, "https://claude.ai", {}},
        {RuraAction::recents, "https://claude.ai/recents", "claude://claude.ai/chat"},
        {RuraAction::projects, "https://claude.ai/projects", "claude://claude.ai/project"},
        {RuraAction::artifacts, "https://claude.ai/artifacts", "claude://claude.ai/epitaxy/apps"},
        {RuraAction::design, "https://claude.ai/design", {}},
        {RuraAction::openClaudeCode, "https://claude.ai/code", "claude://code/new?source=desktop_action"},
        {RuraAction::continueClaudeCode, "https://claude.ai/code",
         "claude://code/continue?session=last&source=desktop_action"},
        {RuraAction::claudeCodeInFolder, "https://claude.ai/code",
         "claude://code/new?folder=" + encoded(folder) + "&source=desktop_action"},
        {RuraAction::claudeCodeWeb, "https://claude.ai/code", {}},
        {RuraAction::openClaudeConfigFolder, QUrl::fromLocalFile(configFolder).toString(QUrl::FullyEncoded), {}},
        {RuraAction::openConsole, "https://platform.claude.com", {}},
        {RuraAction::openDocs, "https://docs.claude.com", {}},
    };
    // Prompt prefixes for the clipboard actions. An empty prefix means the clipboard text is sent
    // alone.
    const QList<std::pair<RuraAction, QString>> prompts{
        {RuraAction::askClipboard, {}},
        {RuraAction::summarizeClipboard,
         "다음 내용을 요약해줘.\n- 핵심 주장과 결론을 먼저 한두 문장으로\n- 이어서 중요한 "
         "세부 내용을 불릿 3~5개로\n- 원문에 없는 내용은 추가하지 마"},
        {RuraAction::translateClipboard,
         "다음 텍스트를 번역해줘. 한국어면 영어로, 다른 언어면 한국어로.\n- 직역 대신 의미가 그대로 전달되는 "
         "자연스러운 문장으로\n- 전문 용어는 번역 뒤 괄호에 원어를 병기\n- 번역문만 출력하고 다른 설명은 붙이지 마"},
        {RuraAction::explainCodeClipboard,
         "다음 코드를 설명해줘.\n- 먼저 이 코드가 전체적으로 무슨 일을 하는지 한 문단으로\n- 핵심 로직을 흐름 "
         "순서대로 단계별로\n- 버그 가능성이나 개선할 점이 있으면 마지막에 따로 정리"},
        {RuraAction::proofreadClipboard,
         "다음 글에서 이상한 부분을 찾아 고쳐줘.\n- 맞춤법·띄어쓰기 오류\n- 어색한 어순과 문장 구조\n- 문맥에 맞지 "
         "않는 단어\n원래 어조와 의미는 유지해. 고친 글 전체를 먼저 보여주고, 무엇을 왜 고쳤는지 목록으로 "
         "알려줘."},
    };
    for (const auto& [action, prompt] : prompts) {
        // A prefix is joined to the clipboard by a blank line before encoding. For askClipboard
        // with "안녕하세요 & a/b 😀", q is only that text encoded, with its spaces as %20, "&" as %26
        // and "/" as %2F.
        const QString q = encoded(prompt.isEmpty() ? clipboard : prompt + "\n\n" + clipboard);
        // The web address and the deep link carry the same encoded q, so only the scheme and host
        // differ.
        rows.append({action, "https://claude.ai/new?q=" + q, "claude://claude.ai/new?q=" + q});
    }
    return rows;
}

} // namespace

class TestVirtualKeypadActions : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Types text, sends a shortcut, opens two links and runs a script through the real program. It
    // then checks each effect outside the program: key events at the focused receiver, lines in
    // the xdg-open log, and a line in the script log.
    void keyPressesRunTheirActions()
    {
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP(qPrintable(xvfb.error()));
        X11Receiver receiver;
        // The receiver window takes the focus, so typed keys and the shortcut land there and can
        // be read back afterwards.
        QVERIFY2(receiver.start(xvfb.display()), qPrintable(receiver.error()));

        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        const QString data = home.filePath(QStringLiteral("data"));
        const QString bin = home.filePath(QStringLiteral("bin"));
        // The test expects binding 5's script, named without a path, to be found in this folder
        // under XDG_DATA_HOME.
        const QString scripts = data + QStringLiteral("/Rizovo/shortcuts");
        QVERIFY(QDir().mkpath(config + QStringLiteral("/Rizovo")));
        QVERIFY(QDir().mkpath(scripts));
        QVERIFY(QDir().mkpath(bin));
        const QString openLog = home.filePath(QStringLiteral("xdg-open.log"));
        const QString scriptLog = home.filePath(QStringLiteral("script.log"));
        // Appends each argument on its own line, so every opened address becomes one line for
        // `lines()` to read.
        writeExecutable(bin + QStringLiteral("/xdg-open"), "printf '%s\\n' \"$@\" >> '" + openLog.toUtf8() + "'");
        // The script name has a space and non-ASCII characters, which checks that lookup and
        // launch keep the name whole.
        writeExecutable(scripts + QStringLiteral("/백업 스크립트"), "echo ran >> '" + scriptLog.toUtf8() + "'");

        const QString text = QStringLiteral("안녕하세요, Rizovo! 😀 타자 확인");
        KeyBindings bindings;
        // The check further down expects a Return key press after this text.
        bindings.insert(1, KeyAction::macro(MacroAction::typeText(text, true)));
        // The check further down accepts this shortcut as a 4 or $ key press with exactly Shift
        // and Meta held.
        bindings.insert(2, KeyAction::shortcut({21, 0x120000, QStringLiteral("⇧⌘4")}));
        bindings.insert(3, KeyAction::link(LinkAction::openURL(QStringLiteral("  example.com/path "))));
        // A blank address; nothing may reach the xdg-open log for it.
        bindings.insert(4, KeyAction::macro(MacroAction::openURL(QStringLiteral(" \n "))));
        bindings.insert(5, KeyAction::link(LinkAction::runScript(QStringLiteral("백업 스크립트"))));
        QFile settings(config + QStringLiteral("/Rizovo/Rizovo.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The same escaping as `settingsFile`, written out in place here.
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
        // `bin` comes first, so the logging xdg-open is found before any system one.
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        rizovo.setProcessEnvironment(environment);
        // The program's stderr goes to the test's stderr, so its diagnostics appear in the test
        // output.
        rizovo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(rizovo.waitForStarted(testTimeout(10000)));
        // Each line is one key number. Closing the channel ends the input, after which the program
        // is expected to finish its actions and exit with code 0.
        rizovo.write("1\n2\n3\n4\n5\n");
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(60000)), "rizovo did not finish its actions and quit");
        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rizovo.exitCode(), 0);

        // Waits for one more character than the text's length, then compares only the leading part
        // against the text.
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
            // Either key symbol is accepted for the 4 key. `sawShortcut` takes the value of
            // `sawReturn`, so it is true only if a Return press came earlier in the event list.
            if ((key == Qt::Key_Dollar || key == Qt::Key_4) && mods == int(Qt::ShiftModifier | Qt::MetaModifier))
                sawShortcut = sawReturn; // after the text and its Return
        }
        QVERIFY2(sawReturn, "Return never arrived");
        QVERIFY2(sawShortcut, "the shortcut did not arrive with Shift and Super after the text");

        // The web link opens once with https:// added; the blank one opens nothing.
        QTRY_COMPARE_WITH_TIMEOUT(lines(openLog), QStringList{QStringLiteral("https://example.com/path")},
                                  testTimeout());
        // Exactly one line: the script ran once.
        QCOMPARE(lines(scriptLog), QStringList{QStringLiteral("ran")});
    }

    // Every deck action through the real program: each opens exactly its address with the stand-in xdg-open,
    // with and without the desktop app's entry (which registers the claude: scheme) and with the web preferred.
    // The restart launches the app from its entry, or opens the web host without one. The clipboard is the X
    // clipboard (held by xclip), and the folder comes from a stand-in desktop portal on a private session bus.
    void deckActionsOpenTheirAddresses_data()
    {
        QTest::addColumn<DeckSetup>("setup");
        QTest::newRow("no desktop app") << DeckSetup::noApp;
        QTest::newRow("desktop app") << DeckSetup::app;
        QTest::newRow("desktop app, web preferred") << DeckSetup::appWebPreferred;
    }
    void deckActionsOpenTheirAddresses()
    {
        QFETCH(DeckSetup, setup);
        // xclip holds the X clipboard, so the test is skipped without it.
        if (QStandardPaths::findExecutable(QStringLiteral("xclip")).isEmpty())
            QSKIP("xclip is not installed");
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP(qPrintable(xvfb.error()));
        // The folder chooser runs on this private bus, which the program reaches through
        // DBUS_SESSION_BUS_ADDRESS below.
        PrivateSystemBus bus;
        if (!bus.isRunning())
            QSKIP("dbus-daemon is not available");

        QTemporaryDir home;
        const QString config = home.filePath(QStringLiteral("config"));
        const QString data = home.filePath(QStringLiteral("data"));
        const QString bin = home.filePath(QStringLiteral("bin"));
        // The space, the "&" and the non-ASCII characters check how these paths are encoded in
        // file URLs and in the folder query.
        const QString claudeConfig = home.filePath(QStringLiteral("claude 설정"));
        const QString folder = home.filePath(QStringLiteral("내 프로젝트 & co"));
        for (const QString& dir :
             {config + QStringLiteral("/Rizovo"), data + QStringLiteral("/applications"), bin, claudeConfig, folder})
            QVERIFY(QDir().mkpath(dir));
        const QString openLog = home.filePath(QStringLiteral("xdg-open.log"));
        const QString launchLog = home.filePath(QStringLiteral("launch.log"));
        writeExecutable(bin + QStringLiteral("/xdg-open"), "printf '%s\\n' \"$@\" >> '" + openLog.toUtf8() + "'");
        writeExecutable(bin + QStringLiteral("/claude-standin"), "echo launched >> '" + launchLog.toUtf8() + "'");
        // Only the app setups write this entry. Its MimeType makes the launcher the claude:
        // handler, and its Exec line logs "launched".
        if (setup != DeckSetup::noApp) {
            QFile entry(data + QStringLiteral("/applications/claude-desktop.desktop"));
            QVERIFY(entry.open(QIODevice::WriteOnly));
            entry.write("[Desktop Entry]\nType=Application\nName=Claude\nExec=" + bin.toUtf8() +
                        "/claude-standin %u\nMimeType=x-scheme-handler/claude;\n");
        }

        // The folder the portal chooses, and the clipboard's text: Korean, spaces, "&", "/" and an emoji.
        HarnessProcess portal(QStringLiteral("mock_portal.py"), QStringLiteral("org.freedesktop.portal.Desktop"),
                              bus.connect());
        // The portal is given the folder as a fully encoded file URL. The check at the end expects
        // exactly one recorded call to it.
        QVERIFY(portal.start({QStringLiteral("--uri"), QUrl::fromLocalFile(folder).toString(QUrl::FullyEncoded)}));
        const QString clipboard = QStringLiteral("안녕하세요 & a/b 😀");
        QProcess xclip;
        QProcessEnvironment xEnvironment = QProcessEnvironment::systemEnvironment();
        xEnvironment.insert(QStringLiteral("DISPLAY"), xvfb.display());
        xclip.setProcessEnvironment(xEnvironment);
        // `-quiet` keeps xclip in the foreground, and `-loops 0` keeps it serving requests until
        // it is killed after the run.
        xclip.start(QStringLiteral("xclip"),
                    {QStringLiteral("-quiet"), QStringLiteral("-selection"), QStringLiteral("clipboard"),
                     QStringLiteral("-loops"), QStringLiteral("0")});
        QVERIFY(xclip.waitForStarted(testTimeout()));
        xclip.write(clipboard.toUtf8());
        xclip.closeWriteChannel();
        // Reads the clipboard back through a separate xclip. Polling this until it matches means
        // the program never starts before xclip owns the text.
        const auto clipboardHeld = [&] {
            QProcess read;
            read.setProcessEnvironment(xEnvironment);
            read.start(QStringLiteral("xclip"),
                       {QStringLiteral("-o"), QStringLiteral("-selection"), QStringLiteral("clipboard")});
            return read.waitForFinished(testTimeout()) && QString::fromUtf8(read.readAllStandardOutput()) == clipboard;
        };
        QTRY_VERIFY_WITH_TIMEOUT(clipboardHeld(), testTimeout());

        // Positions 1 to 22 hold the deck's actions in catalogue order.
        KeyBindings bindings;
        QByteArray keys;
        int position = 0;
        // Binds the actions to positions 1, 2, … in `allCases()` order and builds one key line per
        // position.
        for (const RuraAction action : RuraAction::allCases()) {
            bindings.insert(++position, KeyAction::rura(action));
            keys += QByteArray::number(position) + '\n';
        }
        QFile settings(config + QStringLiteral("/Rizovo/Rizovo.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // preferWebChat is set only for the web-preferred row.
        settings.write(settingsFile(bindings, setup == DeckSetup::appWebPreferred ? "preferWebChat=true\n" : ""));
        settings.close();

        QProcess rizovo;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("DISPLAY"), xvfb.display());
        // xcb rather than offscreen, so that Qt's clipboard reads the X clipboard held by xclip.
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")); // the X clipboard
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), bus.address());
        environment.insert(QStringLiteral("HOME"), home.path());
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        environment.insert(QStringLiteral("XDG_DATA_HOME"), data);
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.path());
        // openClaudeConfigFolder is expected to open this directory as a file URL.
        environment.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), claudeConfig);
        environment.insert(QStringLiteral("PATH"), bin + QStringLiteral(":/usr/bin:/bin"));
        rizovo.setProcessEnvironment(environment);
        rizovo.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(rizovo.waitForStarted(testTimeout(10000)));
        rizovo.write(keys);
        rizovo.closeWriteChannel();
        QVERIFY2(rizovo.waitForFinished(testTimeout(60000)), "rizovo did not finish its actions and quit");
        QCOMPARE(rizovo.exitCode(), 0);
        // xclip only stops when killed, since it serves requests without limit.
        xclip.kill();
        xclip.waitForFinished(testTimeout());

        QStringList expected;
        for (const DeckExpectation& row : deckExpectations(clipboard, folder, claudeConfig))
            expected << (setup == DeckSetup::app && !row.deepLink.isEmpty() ? row.deepLink : row.web);
        QStringList launched;
        if (setup == DeckSetup::noApp)
            expected << QStringLiteral("https://claude.ai"); // the restart without the app
        else
            launched << QStringLiteral("launched"); // the restart launches the app from its entry
        // Both lists are sorted, because the order in which the log lines arrive is not fixed.
        expected.sort();
        // xdg-open runs detached: wait until every address has arrived, then compare them all.
        QTRY_COMPARE_WITH_TIMEOUT(lines(openLog).size(), expected.size(), testTimeout());
        QStringList opened = lines(openLog);
        opened.sort();
        QCOMPARE(opened, expected);
        // For `noApp` the expected list is empty: nothing may have been launched.
        QTRY_COMPARE_WITH_TIMEOUT(lines(launchLog), launched, testTimeout());
        QCOMPARE(portal.control(QStringLiteral("Calls")).arguments().value(0).toStringList().size(), 1);
    }
};

// Runs the tests under a QCoreApplication. The test process opens no windows of its own; only its
// child processes use the displays.
QTEST_GUILESS_MAIN(TestVirtualKeypadActions)
#include "tst_VirtualKeypadActions.moc"
