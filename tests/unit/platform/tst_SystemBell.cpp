/*
 * Tests how SystemBell::waylandBellCommand chooses a bell command from two injected lookups: one
 * resolves a program name to a path, the other reports whether a file exists. The fake lookups
 * stand for a machine: each installed name resolves to /usr/bin/<name>, and only the theme's bell
 * sound path exists, and only when the row says so. The rows give the order of preference. A
 * player that needs no sound file wins even when the theme sound is missing. The file players are
 * used only when the theme sound exists. Otherwise there is no command.
 */
#include "platform/linux/system/SystemBell.h"

#include <QTest>

using SystemBell::Command;

// Which player rings the bell on Wayland, from what a machine has installed.
class TestSystemBell : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void waylandBellCommand_data()
    {
        QTest::addColumn<QStringList>("installed");
        QTest::addColumn<bool>("hasThemeSound");
        // Rows that expect no command leave program empty, and the test then checks that the
        // optional is empty.
        QTest::addColumn<QString>("program"); // empty: no command
        QTest::addColumn<QStringList>("arguments");

        // The file players get the theme's bell path as their only argument, and the same constant
        // feeds exists, so the rows never spell the path out.
        const QString sound = QString::fromLatin1(SystemBell::themeBellSound);
        QTest::newRow("canberra follows the sound theme")
            << QStringList{QStringLiteral("canberra-gtk-play"), QStringLiteral("paplay")} << true
            << QStringLiteral("/usr/bin/canberra-gtk-play")
            << QStringList{QStringLiteral("--id=bell"), QStringLiteral("--description=Rizovo")};
        QTest::newRow("canberra needs no sound file")
            << QStringList{QStringLiteral("canberra-gtk-play")} << false << QStringLiteral("/usr/bin/canberra-gtk-play")
            << QStringList{QStringLiteral("--id=bell"), QStringLiteral("--description=Rizovo")};
        // With both file players installed, paplay is chosen over pw-play.
        QTest::newRow("PulseAudio player with the theme's bell")
            << QStringList{QStringLiteral("paplay"), QStringLiteral("pw-play")} << true
            << QStringLiteral("/usr/bin/paplay") << QStringList{sound};
        QTest::newRow("PipeWire player with the theme's bell")
            << QStringList{QStringLiteral("pw-play")} << true << QStringLiteral("/usr/bin/pw-play")
            << QStringList{sound};
        // A file player alone is not enough: without the theme sound there is nothing for it to
        // play.
        QTest::newRow("a player but no sound theme")
            << QStringList{QStringLiteral("paplay")} << false << QString() << QStringList();
        // The theme sound is present here, which shows that with no player installed the result is
        // still empty.
        QTest::newRow("nothing installed") << QStringList() << true << QString() << QStringList();
    }

    void waylandBellCommand()
    {
        QFETCH(QStringList, installed);
        QFETCH(bool, hasThemeSound);
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        // An empty path stands for "not installed", as a PATH search would report.
        const auto find = [&](const QString& name) {
            return installed.contains(name) ? QStringLiteral("/usr/bin/") + name : QString();
        };
        const auto exists = [&](const QString& path) {
            return hasThemeSound && path == QString::fromLatin1(SystemBell::themeBellSound);
        };
        const std::optional<Command> command = SystemBell::waylandBellCommand(find, exists);
        // Returning early keeps the dereferences below from running on an empty optional.
        if (program.isEmpty()) {
            QVERIFY(!command);
            return;
        }
        QVERIFY(command);
        QCOMPARE(command->program, program);
        QCOMPARE(command->arguments, arguments);
    }
};

QTEST_GUILESS_MAIN(TestSystemBell)
#include "tst_SystemBell.moc"
