// Which installed applications the chooser lists, read from desktop entries in temporary XDG data folders.

#include "platform/linux/xdg/XdgApplicationCatalog.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using Files = QMap<QString, QByteArray>;

namespace {

// An entry that is listed everywhere, with `extra` lines added to its [Desktop Entry] group.
QByteArray entry(const QByteArray& name, const QByteArray& extra = {})
{
    // Every entry carries both Name and Exec, since the broken-files row shows that an entry
    // missing either is skipped. Icon is fixed so listsTheEntryPathAndIcon can check it. `extra`
    // is appended last, so its keys fall in the same [Desktop Entry] group.
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nExec=/bin/true %U\nIcon=app-icon\n" + extra;
}

// Data folders laid out as the user's own ("home") and two system ones ("usr", "opt"), in that precedence.
struct DataFolders
{
    // Each fixture owns a fresh temporary root that is removed with it. Every path written or
    // handed to the catalog lies under it.
    QTemporaryDir dir;

    XdgApplicationCatalog::Environment environment(const QStringList& desktops) const
    {
        // The data folders go in precedence order home, usr, opt, followed by the desktop names
        // and then a single bin folder. Bare TryExec names are looked up in that bin folder.
        return {{dir.filePath(QStringLiteral("home")), dir.filePath(QStringLiteral("usr")),
                 dir.filePath(QStringLiteral("opt"))},
                desktops,
                {dir.filePath(QStringLiteral("bin"))}};
    }
    // Keys are paths relative to the temporary root, and missing parent folders are created.
    // Returns false at the first file that cannot be opened or is written short. Files written
    // before that point stay on disk.
    bool write(const Files& files) const
    {
        for (auto it = files.cbegin(); it != files.cend(); ++it) {
            const QString path = dir.filePath(it.key());
            // The result of mkpath is not checked here; a folder that could not be made shows up
            // as the open below failing.
            QDir().mkpath(QFileInfo(path).absolutePath());
            QFile file(path);
            if (!file.open(QIODevice::WriteOnly) || file.write(it.value()) != it.value().size())
                return false;
        }
        return true;
    }
};

// Flattens the catalog to "id|name" strings in the catalog's own order. One QCOMPARE then checks
// both which entries are listed and how they are sorted.
QStringList listed(const XdgApplicationCatalog& catalog)
{
    QStringList rows;
    for (const InstalledApplication& application : catalog.applications())
        rows << application.id + QLatin1Char('|') + application.name;
    return rows;
}

} // namespace

class TestXdgApplicationCatalog : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void listingRules_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("desktops");
        QTest::addColumn<QStringList>("expected"); // "id|name", in the listed order

        // Desktop names in current-desktop form. GNOME is the name the OnlyShowIn and NotShowIn
        // rows match against.
        const QStringList gnome{QStringLiteral("ubuntu"), QStringLiteral("GNOME")};
        QTest::newRow("an application is listed by its entry's name")
            << Files{{"usr/applications/calc.desktop", entry("Calculator")}} << gnome
            << QStringList{"calc.desktop|Calculator"};
        // b has both keys and ko_KR is chosen. a has only ko. c has only a German name, so it
        // falls back to the plain Name. The order also follows Korean sorting, with the two Hangul
        // names ahead of Mail.
        QTest::newRow("the Korean name wins, ko_KR before ko")
            << Files{{"usr/applications/a.desktop", entry("Files", "Name[ko]=파일\n")},
                     {"usr/applications/b.desktop", entry("Text", "Name[ko]=글\nName[ko_KR]=텍스트 편집기\n")},
                     {"usr/applications/c.desktop", entry("Mail", "Name[de]=Post\n")}}
            << gnome << QStringList{"b.desktop|텍스트 편집기", "a.desktop|파일", "c.desktop|Mail"};
        // Only the value true leaves an entry out; an explicit false keeps it. Kept sorts before
        // Shown by name.
        QTest::newRow("NoDisplay and Hidden are left out")
            << Files{{"usr/applications/shown.desktop", entry("Shown")},
                     {"usr/applications/menu.desktop", entry("Helper", "NoDisplay=true\n")},
                     {"usr/applications/gone.desktop", entry("Gone", "Hidden=true\n")},
                     {"usr/applications/false.desktop", entry("Kept", "NoDisplay=false\nHidden=false\n")}}
            << gnome << QStringList{"false.desktop|Kept", "shown.desktop|Shown"};
        // Link and Directory entries carry a Name too but are still dropped, because only
        // Type=Application is listed.
        QTest::newRow("only applications: links and directories are not")
            << Files{{"usr/applications/link.desktop", "[Desktop Entry]\nType=Link\nName=Site\nURL=https://x\n"},
                     {"usr/applications/dir.desktop", "[Desktop Entry]\nType=Directory\nName=Games\n"},
                     {"usr/applications/app.desktop", entry("App")}}
            << gnome << QStringList{"app.desktop|App"};
        // gnome-only names GNOME among several desktops and stays. kde-only shares no name with
        // ubuntu or GNOME and goes. not-gnome is excluded by GNOME. not-xfce stays.
        QTest::newRow("OnlyShowIn and NotShowIn against the current desktop")
            << Files{{"usr/applications/gnome-only.desktop", entry("Gnome Only", "OnlyShowIn=GNOME;Unity;\n")},
                     {"usr/applications/kde-only.desktop", entry("Kde Only", "OnlyShowIn=KDE;\n")},
                     {"usr/applications/not-gnome.desktop", entry("Not Gnome", "NotShowIn=GNOME;\n")},
                     {"usr/applications/not-xfce.desktop", entry("Not Xfce", "NotShowIn=XFCE;\n")}}
            << gnome << QStringList{"gnome-only.desktop|Gnome Only", "not-xfce.desktop|Not Xfce"};
        // With no current desktop, any OnlyShowIn list hides its entry, while a NotShowIn list can
        // never match.
        QTest::newRow("OnlyShowIn hides an entry when no desktop is named")
            << Files{{"usr/applications/kde-only.desktop", entry("Kde Only", "OnlyShowIn=KDE;\n")},
                     {"usr/applications/any.desktop", entry("Any", "NotShowIn=KDE;\n")}}
            << QStringList{} << QStringList{"any.desktop|Any"};
        // listingRules installs an executable bin/tool, so the bare name tool is found and
        // no-such-tool is not. An absolute TryExec must exist at that exact path.
        QTest::newRow("TryExec must name a program that exists")
            << Files{{"usr/applications/found.desktop", entry("Found", "TryExec=tool\n")},
                     {"usr/applications/missing.desktop", entry("Missing", "TryExec=no-such-tool\n")},
                     {"usr/applications/absolute.desktop", entry("Absolute", "TryExec=/bin/true\n")},
                     {"usr/applications/gone.desktop", entry("Gone", "TryExec=/no/such/program\n")}}
            << gnome << QStringList{"absolute.desktop|Absolute", "found.desktop|Found"};
        // home's editor.desktop shadows the usr and opt copies of the same id. home's hidden
        // tracker.desktop also suppresses the visible opt copy instead of letting it through.
        QTest::newRow("an id counts once: the first folder wins, also when it hides the entry")
            << Files{{"home/applications/editor.desktop", entry("My Editor")},
                     {"usr/applications/editor.desktop", entry("Editor")},
                     {"home/applications/tracker.desktop", entry("Tracker", "Hidden=true\n")},
                     {"opt/applications/tracker.desktop", entry("Tracker")},
                     {"opt/applications/editor.desktop", entry("Old Editor")}}
            << gnome << QStringList{"editor.desktop|My Editor"};
        // The subfolder becomes a dash-joined prefix, so usr's kde4/okular.desktop has the id
        // kde4-okular.desktop and home's entry with that id replaces it.
        QTest::newRow("entries in subfolders take the folder into their id")
            << Files{{"usr/applications/kde4/okular.desktop", entry("Okular")},
                     {"home/applications/kde4-okular.desktop", entry("Mine")}}
            << gnome << QStringList{"kde4-okular.desktop|Mine"};
        // The skipped files are: an empty file, non-text bytes, keys outside any group, only a
        // non-main group, no Name, no Exec, an unterminated quote in Exec, and a file without the
        // .desktop suffix. None of them stops good.desktop from being listed.
        QTest::newRow("broken files are skipped, the rest is listed")
            << Files{{"usr/applications/empty.desktop", ""},
                     {"usr/applications/garbage.desktop", QByteArray::fromHex("00fffe2062696e6172790a01")},
                     {"usr/applications/nogroup.desktop", "Type=Application\nName=Loose\nExec=/bin/true\n"},
                     {"usr/applications/other-group.desktop",
                      "[Desktop Action new]\nType=Application\nName=Action\nExec=/bin/true\n"},
                     {"usr/applications/noname.desktop", "[Desktop Entry]\nType=Application\nExec=/bin/true\n"},
                     {"usr/applications/noexec.desktop", "[Desktop Entry]\nType=Application\nName=NoExec\n"},
                     {"usr/applications/badquote.desktop",
                      "[Desktop Entry]\nType=Application\nName=Bad\nExec=\"/bin/true\n"},
                     {"usr/applications/notes.txt", entry("Not An Entry")},
                     {"usr/applications/good.desktop", entry("Good")}}
            << gnome << QStringList{"good.desktop|Good"};
        // Korean collation: Hangul names come first, then Latin ones.
        QTest::newRow("sorted by name in Korean order, without regard to case, digits by value")
            << Files{{"usr/applications/b.desktop", entry("beta")},
                     {"usr/applications/a.desktop", entry("Alpha")},
                     {"usr/applications/g10.desktop", entry("Game 10")},
                     {"usr/applications/g9.desktop", entry("Game 9")},
                     {"usr/applications/k.desktop", entry("가계부")}}
            << gnome
            << QStringList{"k.desktop|가계부", "a.desktop|Alpha", "b.desktop|beta", "g9.desktop|Game 9",
                           "g10.desktop|Game 10"};
    }

    // Each row writes into its own DataFolders, so files from one row never reach another.
    void listingRules()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, desktops);
        QFETCH(QStringList, expected);
        DataFolders folders;
        QVERIFY(folders.write(files));
        // The tool program is written for every row, and given owner execute permission, so the
        // TryExec row has a runnable program to find by bare name.
        QVERIFY(folders.write({{"bin/tool", "#!/bin/sh\n"}}));
        QFile::setPermissions(folders.dir.filePath(QStringLiteral("bin/tool")),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        // The catalog is built from the explicit environment, not from the process's XDG
        // variables.
        const XdgApplicationCatalog catalog(folders.environment(desktops));
        QCOMPARE(listed(catalog), expected);
    }

    // The entry sits in the lowest-precedence folder and is still listed. Its path is the absolute
    // file path under that folder, and its icon is the raw Icon value.
    void listsTheEntryPathAndIcon()
    {
        DataFolders folders;
        QVERIFY(folders.write({{"opt/applications/org.example.Viewer.desktop", entry("Viewer")}}));
        // No desktop names are given; the entry has no OnlyShowIn, so it shows anyway.
        const XdgApplicationCatalog catalog(folders.environment({}));
        const QList<InstalledApplication> applications = catalog.applications();
        QCOMPARE(applications.size(), 1);
        QCOMPARE(applications.first().path,
                 folders.dir.filePath(QStringLiteral("opt/applications/org.example.Viewer.desktop")));
        QCOMPARE(applications.first().icon, QStringLiteral("app-icon"));
    }

    void environmentFollowsTheXdgVariables()
    {
        qputenv("XDG_DATA_HOME", "/data/home");
        // XDG_DATA_HOME comes first. The relative entry in XDG_DATA_DIRS is dropped, and the
        // trailing slash on /opt/share/ is removed.
        qputenv("XDG_DATA_DIRS", "/usr/share:relative/ignored:/opt/share/");
        // The colon-separated desktop names keep their order.
        qputenv("XDG_CURRENT_DESKTOP", "ubuntu:GNOME");
        auto environment = XdgApplicationCatalog::Environment::fromProcess();
        QCOMPARE(environment.dataFolders, (QStringList{"/data/home", "/usr/share", "/opt/share"}));
        QCOMPARE(environment.currentDesktops, (QStringList{"ubuntu", "GNOME"}));

        // A relative XDG_DATA_HOME is ignored in favour of ~/.local/share. An unset XDG_DATA_DIRS
        // falls back to /usr/local/share and then /usr/share.
        qputenv("XDG_DATA_HOME", "relative");
        qunsetenv("XDG_DATA_DIRS");
        environment = XdgApplicationCatalog::Environment::fromProcess();
        QCOMPARE(environment.dataFolders,
                 (QStringList{QDir::homePath() + "/.local/share", "/usr/local/share", "/usr/share"}));
    }
};

QTEST_GUILESS_MAIN(TestXdgApplicationCatalog)
#include "tst_XdgApplicationCatalog.moc"
