// Which applications handle a MIME type or URL scheme, read from MIME-apps files in temporary XDG folders.

#include "platform/linux/xdg/MimeAppsIndex.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using Files = QMap<QString, QString>;

namespace {

// Folders laid out as a user's home, one system config folder and two system data folders.
struct XdgTree
{
    // The tree lives under a temporary directory that is deleted together with the XdgTree, so
    // each test row starts from an empty tree.
    QTemporaryDir dir;

    // Maps each XDG role to its own sub-folder of the temporary directory; usr is listed before
    // opt, so usr is the more important data folder, as the row "more important data folder wins
    // for the same id" requires.
    MimeAppsIndex::Folders folders(const QStringList& desktops = {}) const
    {
        MimeAppsIndex::Folders f;
        f.configHome = dir.filePath(QStringLiteral("home/config"));
        f.configDirs = {dir.filePath(QStringLiteral("etc"))};
        f.dataHome = dir.filePath(QStringLiteral("home/data"));
        f.dataDirs = {dir.filePath(QStringLiteral("usr")), dir.filePath(QStringLiteral("opt"))};
        f.desktops = desktops;
        return f;
    }
    // Parent folders are created first because QFile does not create them; Truncate makes a second
    // write to the same path replace the old contents, which followsChanges relies on. Returns
    // false when the file cannot be opened or written.
    bool write(const QString& relativePath, const QString& contents) const
    {
        const QString path = dir.filePath(relativePath);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(contents.toUtf8()) >= 0;
    }
    // Stops at the first file that cannot be written; a QMap iterates in key order, so files are
    // written in path order, not in the order the row lists them.
    bool writeAll(const Files& files) const
    {
        for (auto it = files.begin(); it != files.end(); ++it) {
            if (!write(it.key(), it.value()))
                return false;
        }
        return true;
    }
};

// Builds a minimal application entry; the MimeType value is copied as given, so callers choose
// whether it ends in ';' and rows use both forms. With no types there is no MimeType line at all.
QString entry(const QString& mimeTypes = {}, bool hidden = false)
{
    QString text = QStringLiteral("[Desktop Entry]\nType=Application\nName=App\nExec=app %u\n");
    if (!mimeTypes.isEmpty())
        text += QStringLiteral("MimeType=") + mimeTypes + QLatin1Char('\n');
    if (hidden)
        text += QStringLiteral("Hidden=true\n");
    return text;
}

// The only type the resolution rows query; hasSchemeHandler is given just the scheme part,
// "zoommtg".
const QString kScheme = QStringLiteral("x-scheme-handler/zoommtg");

} // namespace

class TestMimeAppsIndex : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The expectations say: keys are lower-cased and trimmed, empty list items are dropped, a
    // repeated key replaces the earlier value (zoom.desktop, not old.desktop), lines of an unknown
    // group and lines without '=' are skipped, and a line after an unclosed "[Broken" header is
    // recorded neither as added nor as removed.
    void parseMimeAppsList()
    {
        const auto list = MimeAppsIndex::parseMimeAppsList("# a comment\n"
                                                           "[Default Applications]\n"
                                                           "  Text/Plain = a.desktop; ;b.desktop;\n"
                                                           "x-scheme-handler/zoommtg=old.desktop\n"
                                                           "x-scheme-handler/zoommtg=zoom.desktop;\n"
                                                           "[Added Associations]\n"
                                                           "image/png=c.desktop\n"
                                                           "[Unknown Group]\n"
                                                           "image/png=ignored.desktop\n"
                                                           "[Removed Associations]\n"
                                                           "image/png=d.desktop;e.desktop\n"
                                                           "not a key line\n"
                                                           "[Broken\n"
                                                           "image/gif=lost.desktop\n");
        QCOMPARE(list.defaults.value(QStringLiteral("text/plain")),
                 QStringList({QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
        QCOMPARE(list.defaults.value(kScheme), QStringList{QStringLiteral("zoom.desktop")});
        QCOMPARE(list.added.value(QStringLiteral("image/png")), QStringList{QStringLiteral("c.desktop")});
        QCOMPARE(list.removed.value(QStringLiteral("image/png")),
                 QStringList({QStringLiteral("d.desktop"), QStringLiteral("e.desktop")}));
        QVERIFY(!list.added.contains(QStringLiteral("image/gif")) &&
                !list.removed.contains(QStringLiteral("image/gif")));
    }

    // Only the [Desktop Entry] group counts: the action group's MimeType and Hidden=false must not
    // change the result. Types come back lower-cased, and text without that group header is not an
    // entry.
    void parseDesktopEntryAndCache()
    {
        const auto parsed =
            MimeAppsIndex::parseDesktopEntry("[Desktop Entry]\nName=X\nMimeType=Text/HTML;"
                                             "x-scheme-handler/http;\nHidden=true\n"
                                             "[Desktop Action new]\nMimeType=image/png;\nHidden=false\n");
        QVERIFY(parsed.isEntry);
        QVERIFY(parsed.hidden);
        QCOMPARE(parsed.mimeTypes, QStringList({QStringLiteral("text/html"), QStringLiteral("x-scheme-handler/http")}));
        QVERIFY(!MimeAppsIndex::parseDesktopEntry("MimeType=text/plain\n").isEntry);

        // A mimeinfo.cache is read as a map from type to its list of desktop ids, with the
        // trailing ';' dropped.
        const auto cache = MimeAppsIndex::parseMimeInfoCache("[MIME Cache]\ntext/plain=a.desktop;b.desktop;\n");
        QCOMPARE(cache.value(QStringLiteral("text/plain")),
                 QStringList({QStringLiteral("a.desktop"), QStringLiteral("b.desktop")}));
    }

    // Rows show the defaults used when variables are unset, that a trailing slash is stripped
    // (/e2/ becomes /e2), that empty list items such as in "/d1::/d2" are skipped, that desktop
    // names are lower-cased, and that a relative path is ignored on its own while the absolute
    // items of the same list stay.
    void foldersFromEnvironment_data()
    {
        QTest::addColumn<QStringList>("variables");
        QTest::addColumn<QString>("configHome");
        QTest::addColumn<QStringList>("configDirs");
        QTest::addColumn<QStringList>("dataDirs");
        QTest::addColumn<QStringList>("desktops");
        QTest::newRow("defaults") << QStringList{"HOME=/home/u"} << "/home/u/.config" << QStringList{"/etc/xdg"}
                                  << QStringList{"/usr/local/share", "/usr/share"} << QStringList{};
        QTest::newRow("set") << QStringList{"HOME=/home/u", "XDG_CONFIG_HOME=/c", "XDG_CONFIG_DIRS=/e1:/e2/",
                                            "XDG_DATA_DIRS=/d1::/d2", "XDG_CURRENT_DESKTOP=ubuntu:GNOME"}
                             << "/c" << QStringList{"/e1", "/e2"} << QStringList{"/d1", "/d2"}
                             << QStringList{"ubuntu", "gnome"};
        QTest::newRow("relative paths ignored")
            << QStringList{"HOME=/home/u", "XDG_CONFIG_HOME=rel", "XDG_DATA_DIRS=rel:/d"} << "/home/u/.config"
            << QStringList{"/etc/xdg"} << QStringList{"/d"} << QStringList{};
    }

    // Only the QProcessEnvironment built here is read, so the real environment of the test process
    // plays no part.
    void foldersFromEnvironment()
    {
        QFETCH(QStringList, variables);
        QFETCH(QString, configHome);
        QFETCH(QStringList, configDirs);
        QFETCH(QStringList, dataDirs);
        QFETCH(QStringList, desktops);
        QProcessEnvironment environment;
        for (const QString& variable : variables)
            environment.insert(variable.section(QLatin1Char('='), 0, 0), variable.section(QLatin1Char('='), 1));
        const auto folders = MimeAppsIndex::Folders::fromEnvironment(environment);
        QCOMPARE(folders.configHome, configHome);
        QCOMPARE(folders.configDirs, configDirs);
        QCOMPARE(folders.dataDirs, dataDirs);
        QCOMPARE(folders.desktops, desktops);
    }

    // Expected order: each config folder (configHome, then configDirs), then each data folder's
    // applications sub-folder (dataHome, then dataDirs); within a folder the desktop-specific file
    // comes before mimeapps.list. /h/c appears only once although configDirs names it again.
    void listFilesInPrecedenceOrder()
    {
        MimeAppsIndex::Folders folders;
        folders.configHome = QStringLiteral("/h/c");
        folders.configDirs = {QStringLiteral("/etc/xdg"), QStringLiteral("/h/c")}; // repeated: read once
        folders.dataHome = QStringLiteral("/h/d");
        folders.dataDirs = {QStringLiteral("/usr/share")};
        folders.desktops = {QStringLiteral("kde")};
        QStringList paths;
        for (const auto& file : MimeAppsIndex::listFiles(folders))
            paths << file.path + (file.desktopSpecific ? QStringLiteral(" (desktop)") : QString());
        QCOMPARE(paths, QStringList({"/h/c/kde-mimeapps.list (desktop)", "/h/c/mimeapps.list",
                                     "/etc/xdg/kde-mimeapps.list (desktop)", "/etc/xdg/mimeapps.list",
                                     "/h/d/applications/kde-mimeapps.list (desktop)", "/h/d/applications/mimeapps.list",
                                     "/usr/share/applications/kde-mimeapps.list (desktop)",
                                     "/usr/share/applications/mimeapps.list"}));
        // The applications folders follow the same data-folder order: dataHome first, then
        // dataDirs.
        QCOMPARE(MimeAppsIndex::applicationsFolders(folders),
                 QStringList({"/h/d/applications", "/usr/share/applications"}));
    }

    // Each row gives files relative to the tree, the current desktops, and what kScheme should
    // resolve to: the default handler and the full handler list.
    void resolution_data()
    {
        QTest::addColumn<Files>("files");
        QTest::addColumn<QStringList>("desktops");
        QTest::addColumn<QString>("expectedDefault"); // empty: no handler
        QTest::addColumn<QStringList>("expectedHandlers");

        const QString zoom = QStringLiteral("x-scheme-handler/zoommtg=");
        const QString defaults = QStringLiteral("[Default Applications]\n");
        const QString added = QStringLiteral("[Added Associations]\n");
        const QString removed = QStringLiteral("[Removed Associations]\n");

        QTest::newRow("nothing installed") << Files{} << QStringList{} << QString() << QStringList{};
        QTest::newRow("entry's own MimeType") << Files{{"usr/applications/zoom.desktop", entry(kScheme + ";")}}
                                              << QStringList{} << "zoom.desktop" << QStringList{"zoom.desktop"};
        // The id of an entry in a sub-folder is its relative path with '/' turned into '-':
        // vendor/zoom.desktop becomes vendor-zoom.desktop.
        QTest::newRow("entry in a sub-folder gets a prefixed id")
            << Files{{"usr/applications/vendor/zoom.desktop", entry(kScheme)}} << QStringList{} << "vendor-zoom.desktop"
            << QStringList{"vendor-zoom.desktop"};
        QTest::newRow("user's default beats the system's")
            << Files{{"usr/applications/a.desktop", entry(kScheme)},
                     {"usr/applications/b.desktop", entry(kScheme)},
                     {"usr/applications/mimeapps.list", defaults + zoom + "a.desktop"},
                     {"home/config/mimeapps.list", defaults + zoom + "b.desktop"}}
            << QStringList{} << "b.desktop" << QStringList{"a.desktop", "b.desktop"};
        // The entries declare no types, so the handler list stays empty while a default is still
        // reported; kde-mimeapps.list is skipped because only gnome is current, and
        // gnome-mimeapps.list beats mimeapps.list in the same folder.
        QTest::newRow("desktop-specific file first, for the current desktop only")
            << Files{{"usr/applications/a.desktop", entry()},
                     {"usr/applications/b.desktop", entry()},
                     {"usr/applications/c.desktop", entry()},
                     {"home/config/mimeapps.list", defaults + zoom + "a.desktop"},
                     {"home/config/gnome-mimeapps.list", defaults + zoom + "b.desktop"},
                     {"home/config/kde-mimeapps.list", defaults + zoom + "c.desktop"}}
            << QStringList{"gnome"} << "b.desktop" << QStringList{};
        // The first id in the list that is installed is taken, so gone.desktop is skipped in
        // favour of b.desktop.
        QTest::newRow("default not installed: next in its list")
            << Files{{"usr/applications/b.desktop", entry()},
                     {"home/config/mimeapps.list", defaults + zoom + "gone.desktop;b.desktop"}}
            << QStringList{} << "b.desktop" << QStringList{};
        // When no id in a file is installed, the next file in precedence is tried: etc comes after
        // home/config.
        QTest::newRow("default not installed: next file")
            << Files{{"usr/applications/b.desktop", entry()},
                     {"home/config/mimeapps.list", defaults + zoom + "gone.desktop"},
                     {"etc/mimeapps.list", defaults + zoom + "b.desktop"}}
            << QStringList{} << "b.desktop" << QStringList{};
        // A hidden entry counts as not installed, so a default that names it gives no handler.
        QTest::newRow("default names a hidden entry")
            << Files{{"usr/applications/a.desktop", entry(QString(), true)},
                     {"home/config/mimeapps.list", defaults + zoom + "a.desktop"}}
            << QStringList{} << QString() << QStringList{};
        QTest::newRow("user's hidden copy masks the system entry")
            << Files{{"usr/applications/zoom.desktop", entry(kScheme)},
                     {"home/data/applications/zoom.desktop", entry(kScheme, true)}}
            << QStringList{} << QString() << QStringList{};
        // An entry is masked by its id alone: the user's copy declares a different type, and the
        // system copy's MimeType no longer counts.
        QTest::newRow("user's copy without the type masks the system entry's type")
            << Files{{"usr/applications/zoom.desktop", entry(kScheme)},
                     {"home/data/applications/zoom.desktop", entry(QStringLiteral("text/plain"))}}
            << QStringList{} << QString() << QStringList{};
        // Both folders hold zoom.desktop; the usr copy, which declares kScheme, is the one used
        // because usr is more important than opt.
        QTest::newRow("more important data folder wins for the same id")
            << Files{{"opt/applications/zoom.desktop", entry(QStringLiteral("text/plain"))},
                     {"usr/applications/zoom.desktop", entry(kScheme)}}
            << QStringList{} << "zoom.desktop" << QStringList{"zoom.desktop"};
        QTest::newRow("added association")
            << Files{{"usr/applications/a.desktop", entry()}, {"home/config/mimeapps.list", added + zoom + "a.desktop"}}
            << QStringList{} << "a.desktop" << QStringList{"a.desktop"};
        QTest::newRow("added association of an entry that is not installed")
            << Files{{"home/config/mimeapps.list", added + zoom + "gone.desktop"}} << QStringList{} << QString()
            << QStringList{};
        // A removal in the user's list drops a.desktop from the handlers, and b.desktop, still
        // associated, becomes the default.
        QTest::newRow("removed association") << Files{{"usr/applications/a.desktop", entry(kScheme)},
                                                      {"usr/applications/b.desktop", entry(kScheme)},
                                                      {"home/config/mimeapps.list", removed + zoom + "a.desktop"}}
                                             << QStringList{} << "b.desktop" << QStringList{"b.desktop"};
        QTest::newRow("removal in a desktop-specific file does not count")
            << Files{{"usr/applications/a.desktop", entry(kScheme)},
                     {"home/config/gnome-mimeapps.list", removed + zoom + "a.desktop"}}
            << QStringList{"gnome"} << "a.desktop" << QStringList{"a.desktop"};
        // A removal listed in a data folder does not reach an entry from the more important
        // dataHome.
        QTest::newRow("system removal does not reach the user's own entry")
            << Files{{"home/data/applications/a.desktop", entry(kScheme)},
                     {"usr/applications/mimeapps.list", removed + zoom + "a.desktop"}}
            << QStringList{} << "a.desktop" << QStringList{"a.desktop"};
        QTest::newRow("a folder's removal reaches its own entries")
            << Files{{"usr/applications/a.desktop", entry(kScheme)},
                     {"usr/applications/mimeapps.list", removed + zoom + "a.desktop"}}
            << QStringList{} << QString() << QStringList{};
        // An addition listed in a data folder does not reach an entry from the more important
        // dataHome.
        QTest::newRow("an addition cannot reach an entry of a more important folder")
            << Files{{"home/data/applications/a.desktop", entry()},
                     {"usr/applications/mimeapps.list", added + zoom + "a.desktop"}}
            << QStringList{} << QString() << QStringList{};
        // home/config removes a.desktop and etc adds a.desktop and b.desktop; the removal in the
        // more important file wins for a.desktop, so only b.desktop is left.
        QTest::newRow("added before removed in the same file, removed first above")
            << Files{{"usr/applications/a.desktop", entry()},
                     {"usr/applications/b.desktop", entry()},
                     {"home/config/mimeapps.list", removed + zoom + "a.desktop\n"},
                     {"etc/mimeapps.list", added + zoom + "a.desktop;b.desktop\n"}}
            << QStringList{} << "b.desktop" << QStringList{"b.desktop"};
        // The default names a.desktop even though the same file removes the association, so the
        // default stands while the handler list is empty.
        QTest::newRow("a default stands even when its association was removed")
            << Files{{"usr/applications/a.desktop", entry(kScheme)},
                     {"home/config/mimeapps.list", defaults + zoom + "a.desktop\n" + removed + zoom + "a.desktop\n"}}
            << QStringList{} << "a.desktop" << QStringList{};
        // The cache lists gone.desktop too, but only installed entries become handlers.
        QTest::newRow("mimeinfo.cache adds its folder's entries")
            << Files{{"usr/applications/a.desktop", entry()},
                     {"usr/applications/mimeinfo.cache", "[MIME Cache]\n" + zoom + "a.desktop;gone.desktop;\n"}}
            << QStringList{} << "a.desktop" << QStringList{"a.desktop"};
        // The cache in usr names a.desktop, but the hidden copy in dataHome masks it, so there is
        // no handler.
        QTest::newRow("mimeinfo.cache cannot revive a masked entry")
            << Files{{"usr/applications/a.desktop", entry()},
                     {"home/data/applications/a.desktop", entry(QString(), true)},
                     {"usr/applications/mimeinfo.cache", "[MIME Cache]\n" + zoom + "a.desktop;\n"}}
            << QStringList{} << QString() << QStringList{};
        QTest::newRow("type names are not case-sensitive")
            << Files{{"usr/applications/a.desktop", entry(QStringLiteral("X-Scheme-Handler/ZoomMtg"))}} << QStringList{}
            << "a.desktop" << QStringList{"a.desktop"};
    }

    // One index is built per row; the default (nullopt read as empty), the handler list, the
    // scheme check given in upper case, and the path of the default entry must all agree with the
    // row.
    void resolution()
    {
        QFETCH(Files, files);
        QFETCH(QStringList, desktops);
        QFETCH(QString, expectedDefault);
        QFETCH(QStringList, expectedHandlers);
        XdgTree tree;
        QVERIFY(tree.writeAll(files));
        const MimeAppsIndex index(tree.folders(desktops));
        QCOMPARE(index.defaultHandler(kScheme).value_or(QString()), expectedDefault);
        QCOMPARE(index.handlers(kScheme), expectedHandlers);
        // The scheme check is expected to be true exactly when a default exists, whatever the case
        // of the scheme.
        QCOMPARE(index.hasSchemeHandler(QStringLiteral("ZOOMMTG")), !expectedDefault.isEmpty());
        if (!expectedDefault.isEmpty())
            QVERIFY(index.entryPath(expectedDefault).has_value());
    }

    void malformedSchemes_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::newRow("empty") << QString();
        QTest::newRow("leading digit") << "1zoom";
        QTest::newRow("slash") << "zoommtg/../x";
        QTest::newRow("space") << "zoom mtg";
    }

    // The entry is installed for exactly the malformed type, so a false answer comes from
    // rejecting the scheme, not from a missing entry.
    void malformedSchemes()
    {
        QFETCH(QString, scheme);
        XdgTree tree;
        QVERIFY(tree.write(QStringLiteral("usr/applications/a.desktop"),
                           entry(QStringLiteral("x-scheme-handler/") + scheme)));
        QVERIFY(!MimeAppsIndex(tree.folders()).hasSchemeHandler(scheme));
    }

    // The answer follows the files: each change is seen by the next query, and an unchanged set is not read again.
    void followsChanges()
    {
        XdgTree tree;
        const MimeAppsIndex index(tree.folders());
        QVERIFY(!index.hasSchemeHandler(QStringLiteral("zoommtg")));
        // The first query loads the files once; the repeated query with nothing changed must not
        // load again.
        QCOMPARE(index.loadCount(), 1);
        QVERIFY(!index.hasSchemeHandler(QStringLiteral("zoommtg")));
        QCOMPARE(index.loadCount(), 1);

        // A new entry in an applications folder that did not exist yet.
        QVERIFY(tree.write(QStringLiteral("home/data/applications/zoom.desktop"), entry(kScheme)));
        // The applications folder did not exist at the first load, yet the new entry is seen, and
        // the files are loaded a second time.
        QVERIFY(index.hasSchemeHandler(QStringLiteral("zoommtg")));
        QCOMPARE(index.loadCount(), 2);

        // The user removes the association in a new mimeapps.list.
        QVERIFY(tree.write(QStringLiteral("home/config/mimeapps.list"),
                           QStringLiteral("[Removed Associations]\n") + kScheme + QStringLiteral("=zoom.desktop\n")));
        // A mimeapps.list that did not exist before is seen, and its removal takes away the only
        // handler.
        QVERIFY(!index.hasSchemeHandler(QStringLiteral("zoommtg")));

        // The entry is edited in place to name another type, and the removal is dropped from the list.
        QVERIFY(tree.write(QStringLiteral("home/config/mimeapps.list"), QStringLiteral("[Added Associations]\n")));
        // The entry keeps its path and only its contents change, so the change must be seen in a
        // file that already existed.
        QVERIFY(tree.write(QStringLiteral("home/data/applications/zoom.desktop"),
                           entry(QStringLiteral("x-scheme-handler/zoomus"))));
        QVERIFY(!index.hasSchemeHandler(QStringLiteral("zoommtg")));
        QVERIFY(index.hasSchemeHandler(QStringLiteral("zoomus")));

        // Uninstalled.
        QVERIFY(QFile::remove(tree.dir.filePath(QStringLiteral("home/data/applications/zoom.desktop"))));
        // The uninstall is seen, and the query after it, with nothing changed, must not load
        // again.
        QVERIFY(!index.hasSchemeHandler(QStringLiteral("zoomus")));
        const int loads = index.loadCount();
        QVERIFY(!index.hasSchemeHandler(QStringLiteral("zoomus")));
        QCOMPARE(index.loadCount(), loads);
    }

    // A FIFO where a file is expected would block a plain open until a writer comes; the query must not wait.
    void fifosDoNotStall()
    {
        XdgTree tree;
        QVERIFY(tree.write(QStringLiteral("usr/applications/zoom.desktop"), entry(kScheme)));
        // mkfifo does not create parent folders, and home/config has not been created yet;
        // usr/applications already exists from the write above.
        QVERIFY(QDir().mkpath(tree.dir.filePath(QStringLiteral("home/config"))));
        // FIFOs stand where a mimeapps.list, a mimeinfo.cache and a desktop entry are expected.
        for (const QString& path :
             {QStringLiteral("home/config/mimeapps.list"), QStringLiteral("usr/applications/mimeinfo.cache"),
              QStringLiteral("usr/applications/fifo.desktop")})
            QCOMPARE(::mkfifo(QFile::encodeName(tree.dir.filePath(path)).constData(), 0600), 0);
        QElapsedTimer timer;
        timer.start();
        // The entry written as a regular file is still found while the FIFOs are present.
        QVERIFY(MimeAppsIndex(tree.folders()).hasSchemeHandler(QStringLiteral("zoommtg")));
        QVERIFY2(timer.elapsed() < 2000, "the query waited on a FIFO");
    }
};

// Runs the test with a QCoreApplication, without a GUI; the .moc include that follows is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(TestMimeAppsIndex)
#include "tst_MimeAppsIndex.moc"
