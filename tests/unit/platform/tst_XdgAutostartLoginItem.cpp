/*
 * Checks XdgAutostartLoginItem in throw-away folders: registering writes an autostart desktop
 * entry, status reads it back, and unregistering removes it. Exec is the bare program name only
 * when the given PATH resolves to this very program first; otherwise it is the absolute path,
 * quoted and escaped. Every written entry is read back through DesktopEntry, and its command line
 * must equal the program path exactly. When desktop-file-validate is installed, each entry must
 * also pass it with no output. Entries switched off with Hidden or X-GNOME-Autostart-enabled count
 * as not registered.
 */
#include "platform/linux/xdg/DesktopEntry.h"
#include "platform/linux/xdg/XdgAutostartLoginItem.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

// The autostart entry in a throw-away folder: written, read back, removed; Exec for the program on PATH and
// elsewhere, quoted so that a launcher gets the same path back; entries switched off by the user.

namespace {

// Creates the parent folders first. Returns false when the file cannot be opened, otherwise
// whether owner-only read, write and execute permission could be set.
bool makeExecutable(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write("#!/bin/sh\n");
    file.close();
    return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// Succeeds only when the whole buffer is written. Parent folders are not created, so the folder
// must already exist.
bool writeFile(const QString& path, const QByteArray& contents)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(contents) == contents.size();
}

// desktop-file-validate's complaints about the file; empty when it passes.
QString validate(const QString& path)
{
    QProcess tool;
    // Standard error is merged into the output, so complaints printed on either stream end up in
    // the returned text.
    tool.setProcessChannelMode(QProcess::MergedChannels);
    tool.start(QStringLiteral("desktop-file-validate"), {path});
    // A 30-second limit keeps a hung tool from stalling the run. The message returned then fails
    // the caller's comparison with an empty string.
    if (!tool.waitForFinished(30000))
        return QStringLiteral("desktop-file-validate did not finish");
    const QString output = QString::fromUtf8(tool.readAll()).trimmed();
    if (tool.exitStatus() != QProcess::NormalExit || tool.exitCode() != 0)
        return output.isEmpty() ? QStringLiteral("exit status %1").arg(tool.exitCode()) : output;
    // Even after a successful exit, any warnings the tool printed make the result non-empty and
    // fail the check.
    return output;
}

} // namespace

class TestXdgAutostartLoginItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // m_root must exist because every row of execNamesTheProgramOnPath builds its programs
        // under it. Whether the validator is installed is looked up once for all tests.
        QVERIFY(m_root.isValid());
        m_hasValidator = !QStandardPaths::findExecutable(QStringLiteral("desktop-file-validate")).isEmpty();
    }

    void writtenValidReadBackAndRemoved()
    {
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString dir = config.filePath(QStringLiteral("autostart")); // not there yet
        const QString program = config.filePath(QStringLiteral("bin/rizovo"));
        QVERIFY(makeExecutable(program));
        XdgAutostartLoginItem item(dir, program, QStringLiteral("/nonexistent"));
        // The entry's file name is fixed and does not depend on the program's path.
        QCOMPARE(item.entryPath(), dir + QStringLiteral("/com.rizovo.Rizovo.desktop"));
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);

        QVERIFY(item.registerItem());
        QCOMPARE(item.status(), LoginItem::Status::Enabled);
        const DesktopEntry entry = DesktopEntry::read(item.entryPath());
        // The parsed command line is exactly the absolute program, so Exec round-trips through a
        // reader of the file.
        QCOMPARE(entry.commandLine(), QStringList{program});
        QCOMPARE(entry.name, QStringLiteral("Rizovo"));
        // The installed application's icon, so session settings show the autostart item with it.
        QCOMPARE(entry.icon, QStringLiteral("com.rizovo.Rizovo"));
        if (m_hasValidator)
            QCOMPARE(validate(item.entryPath()), QString());

        QVERIFY(item.unregisterItem());
        QVERIFY(!QFile::exists(item.entryPath()));
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
        QVERIFY2(item.unregisterItem(), "removing an entry that is not there succeeds");
        // The skip comes last, so every other check in this test runs before it reports that
        // validation was left out.
        if (!m_hasValidator)
            QSKIP("desktop-file-utils is not installed: the entry was not validated");
    }

    // `rizovo` alone only when a login session's PATH finds this very program first.
    void execNamesTheProgramOnPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("byName");
        // '@' stands for the test root with a trailing slash. A missing folder ahead of bin is
        // passed over.
        QTest::newRow("first on PATH") << QStringLiteral("/nonexistent:@bin") << true;
        // A symbolic link on PATH that resolves to the program counts as this program.
        QTest::newRow("a link to it on PATH") << QStringLiteral("@links") << true;
        // other/rizovo comes earlier on PATH, so a bare name would launch a different program.
        QTest::newRow("another rizovo first") << QStringLiteral("@other:@bin") << false;
        QTest::newRow("not on PATH") << QStringLiteral("/usr/bin:/bin") << false;
        QTest::newRow("only through a relative folder") << QStringLiteral("bin") << false;
        QTest::newRow("empty PATH") << QString() << false;
    }

    void execNamesTheProgramOnPath()
    {
        QFETCH(QString, path);
        QFETCH(bool, byName);
        const QString root = m_root.path();
        const QString program = root + QStringLiteral("/bin/rizovo");
        QVERIFY(makeExecutable(program));
        // These files are recreated in the shared m_root for each row. The link's result is not
        // checked, so a link left by an earlier row is reused.
        QVERIFY(makeExecutable(root + QStringLiteral("/other/rizovo")));
        QDir().mkpath(root + QStringLiteral("/links"));
        QFile::link(program, root + QStringLiteral("/links/rizovo"));
        path.replace(QLatin1Char('@'), root + QLatin1Char('/'));
        // A relative folder is looked up from the current one, which a login session does not share.
        const QString previous = QDir::currentPath();
        // With the current folder set to root, the relative bin in PATH would really find the
        // program if relative folders were followed. It is restored straight away for later rows.
        QDir::setCurrent(root);
        const std::optional<QString> exec = XdgAutostartLoginItem::execValue(program, path);
        QDir::setCurrent(previous);
        // Exec always has a value here, since the program path is absolute and has no control
        // characters.
        QVERIFY(exec);
        QCOMPARE(*exec, byName ? QStringLiteral("rizovo") : program);
    }

    // Paths with reserved characters come back unchanged from a launcher's reading of the entry, and the
    // entry stays valid.
    void oddPathsAreQuoted_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("exec");
        // In the expected column, '@' is the temporary root with a slash, and the C++ escapes hide
        // one layer. For the double quote the file holds two backslashes before it: the
        // desktop-entry string escape turns them into one, which Exec quoting then uses to escape
        // the quote.
        QTest::newRow("space") << QStringLiteral("my apps/rizovo") << QStringLiteral("\"@my apps/rizovo\"");
        QTest::newRow("double quote") << QStringLiteral("a\"b/rizovo") << QStringLiteral("\"@a\\\\\"b/rizovo\"");
        QTest::newRow("dollar and backtick")
            << QStringLiteral("$(x)`y`/rizovo") << QStringLiteral("\"@\\\\$(x)\\\\`y\\\\`/rizovo\"");
        QTest::newRow("backslash") << QStringLiteral("a\\b/rizovo") << QStringLiteral("\"@a\\\\\\\\b/rizovo\"");
        // A single quote and a semicolon need only the surrounding double quotes, with no
        // backslashes.
        QTest::newRow("single quote and semicolon")
            << QStringLiteral("it's;rm/rizovo") << QStringLiteral("\"@it's;rm/rizovo\"");
        QTest::newRow("hangul, no quotes needed")
            << QStringLiteral("프로그램/rizovo") << QStringLiteral("@프로그램/rizovo");
        // The line feed is written as the two characters backslash and n, so Hidden=true stays
        // inside the value and cannot start a line of its own.
        QTest::newRow("line feed") << QStringLiteral("a\nHidden=true/rizovo")
                                   << QStringLiteral("\"@a\\nHidden=true/rizovo\"");
    }

    void oddPathsAreQuoted()
    {
        QFETCH(QString, name);
        QFETCH(QString, exec);
        QTemporaryDir config;
        QVERIFY(config.isValid());
        const QString program = config.filePath(name);
        exec.replace(QLatin1Char('@'), config.path() + QLatin1Char('/'));
        // An empty PATH never allows the bare name, so the expected value is always the full
        // quoted path.
        QCOMPARE(XdgAutostartLoginItem::execValue(program, {}), exec);

        XdgAutostartLoginItem item(config.filePath(QStringLiteral("autostart")), program, {});
        QVERIFY(item.registerItem());
        // Reading back undoes both escape layers and must give the original path, control
        // characters aside.
        QCOMPARE(DesktopEntry::read(item.entryPath()).commandLine(), QStringList{program});
        QCOMPARE(item.status(), LoginItem::Status::Enabled);
        if (m_hasValidator)
            QCOMPARE(validate(item.entryPath()), QString());
    }

    void percentIsDoubled()
    {
        // A lone % would start a field code; %% is a literal one, inside quotes too.
        QCOMPARE(XdgAutostartLoginItem::quoteExecArgument(QStringLiteral("/opt/100%/rizovo")),
                 QStringLiteral("/opt/100%%/rizovo"));
        // The space forces quotes, and the percent sign stays doubled inside them.
        QCOMPARE(XdgAutostartLoginItem::quoteExecArgument(QStringLiteral("/opt/100% x/rizovo")),
                 QStringLiteral("\"/opt/100%% x/rizovo\""));
        QTemporaryDir config;
        XdgAutostartLoginItem item(config.filePath(QStringLiteral("autostart")),
                                   config.filePath(QStringLiteral("100%/rizovo")), {});
        QVERIFY(item.registerItem());
        QCOMPARE(DesktopEntry::read(item.entryPath()).commandLine(),
                 QStringList{config.filePath(QStringLiteral("100%/rizovo"))});
        if (m_hasValidator)
            QCOMPARE(validate(item.entryPath()), QString());
    }

    void pathsNoEntryCanCarryAreRefused()
    {
        QTemporaryDir config;
        // The three refused cases are a path containing the control character U+0001, a bare name
        // and a relative path. In each case registering must fail without leaving an entry file
        // behind.
        for (const QString& program : {config.filePath(QStringLiteral("a\x01b/rizovo")), QStringLiteral("rizovo"),
                                       QStringLiteral("relative/rizovo")}) {
            QVERIFY2(!XdgAutostartLoginItem::execValue(program, {}), qPrintable(program));
            XdgAutostartLoginItem item(config.filePath(QStringLiteral("autostart")), program, {});
            QVERIFY(!item.registerItem());
            QVERIFY(!QFile::exists(item.entryPath()));
        }
    }

    void statusFollowsTheEntry_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("enabled");
        const QByteArray head = "[Desktop Entry]\nType=Application\nName=Rizovo\nExec=rizovo\n";
        QTest::newRow("plain") << head << true;
        QTest::newRow("hidden") << head + "Hidden=true\n" << false;
        // Spaces around the equals sign are tolerated when reading the key.
        QTest::newRow("hidden, spaces around =") << head + "Hidden = true\n" << false;
        QTest::newRow("not hidden") << head + "Hidden=false\n" << true;
        QTest::newRow("switched off in GNOME") << head + "X-GNOME-Autostart-enabled=false\n" << false;
        QTest::newRow("switched on in GNOME") << head + "X-GNOME-Autostart-enabled=true\n" << true;
        // Hidden counts only inside the [Desktop Entry] group; in an action group it changes
        // nothing.
        QTest::newRow("hidden in another group") << head + "[Desktop Action x]\nHidden=true\n" << true;
        // Hidden[ko] is a distinct localised key and does not switch the entry off.
        QTest::newRow("localised key is another key") << head + "Hidden[ko]=true\n" << true;
    }

    void statusFollowsTheEntry()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, enabled);
        QTemporaryDir config;
        // The autostart folder is the temporary root itself, so writeFile can create entryPath
        // without making folders.
        XdgAutostartLoginItem item(config.path(), QStringLiteral("/usr/bin/rizovo"), {});
        QVERIFY(writeFile(item.entryPath(), text));
        QCOMPARE(item.status(), enabled ? LoginItem::Status::Enabled : LoginItem::Status::NotRegistered);
        // Turning it on again replaces an entry the user switched off.
        QVERIFY(item.registerItem());
        QCOMPARE(item.status(), LoginItem::Status::Enabled);
    }

    void failuresAreReportedAndTheStatusStaysTrue()
    {
        QTemporaryDir config;
        // The autostart "folder" is a file: nothing can be written under it.
        const QString notADir = config.filePath(QStringLiteral("autostart"));
        // A plain file named autostart stands where the folder should be, so neither the folder
        // nor the entry can be created.
        QVERIFY(writeFile(notADir, "x"));
        XdgAutostartLoginItem blocked(notADir, QStringLiteral("/usr/bin/rizovo"), {});
        QVERIFY(!blocked.registerItem());
        QCOMPARE(blocked.status(), LoginItem::Status::NotRegistered);

        // A folder where the entry should be is no entry and cannot be removed as one.
        XdgAutostartLoginItem item(config.filePath(QStringLiteral("other")), QStringLiteral("/usr/bin/rizovo"), {});
        // entryPath is made a folder. status must not treat it as an entry, and both writing over
        // it and removing it must fail.
        QVERIFY(QDir().mkpath(item.entryPath()));
        QCOMPARE(item.status(), LoginItem::Status::NotRegistered);
        QVERIFY(!item.registerItem());
        QVERIFY(!item.unregisterItem());
    }

    void userFolderFollowsXdgConfigHome_data()
    {
        QTest::addColumn<QByteArray>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("absolute") << QByteArray("/tmp/cfg") << QStringLiteral("/tmp/cfg/autostart");
        QTest::newRow("relative is ignored")
            << QByteArray("cfg") << QDir::home().filePath(QStringLiteral(".config/autostart"));
        // Both a relative and an empty XDG_CONFIG_HOME fall back to ~/.config/autostart.
        QTest::newRow("empty") << QByteArray() << QDir::home().filePath(QStringLiteral(".config/autostart"));
    }

    void userFolderFollowsXdgConfigHome()
    {
        QFETCH(QByteArray, value);
        QFETCH(QString, expected);
        const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
        // Whether the variable was set is kept apart from its value, since an empty value and an
        // unset variable differ. The old state is put back before QCOMPARE, which returns early
        // when it fails.
        const bool had = qEnvironmentVariableIsSet("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", value);
        const QString dir = XdgAutostartLoginItem::userAutostartDir();
        had ? qputenv("XDG_CONFIG_HOME", previous) : qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(dir, expected);
    }

private:
    // m_root lives for the whole run, so every row of execNamesTheProgramOnPath shares and
    // rewrites the same tree.
    QTemporaryDir m_root;
    bool m_hasValidator = false;
};

QTEST_GUILESS_MAIN(TestXdgAutostartLoginItem)
#include "tst_XdgAutostartLoginItem.moc"
