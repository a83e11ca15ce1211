// The models behind the links and AI screens where they reach outside the view: scripts and applications read
// off the main thread, the file chooser, the scripts folder. What the views show and bind is driven through
// the views themselves in tests/qml/tst_links_ai.qml.

#include "FakeApplicationCatalog.h"
#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakeFileChooser.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "bindings/KeyBindingStore.h"
#include "core/UserDefaults.h"
#include "platform/ScriptsFolder.h"
#include "screens/ApplicationChooserModel.h"
#include "screens/BindingScreenServices.h"
#include "screens/LinksScreenModel.h"

#include <QDir>
#include <QMutex>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWaitCondition>

namespace {

// A scripts folder whose listings each wait until the test releases them, answering in order of their calls.
class GatedScriptsFolder : public ScriptsFolder
{
public:
    explicit GatedScriptsFolder(QString folder) : m_folder(std::move(folder)) {}

    // Each call takes the next number and blocks until release() has marked that number. The
    // answer is looked up by call number, and a call without an answer gets an empty list.
    QStringList listScripts() const override
    {
        QMutexLocker lock(&m_mutex);
        const int call = m_calls++;
        // Waking the other waiters releases none of them, because each one rechecks only its own
        // number.
        m_changed.wakeAll();
        while (!m_released.contains(call))
            m_changed.wait(&m_mutex);
        return answers.value(call);
    }
    // Reports -1 at once, on the caller's thread.
    void runScript(const QString&, std::function<void(int)> done) override { done(-1); }
    QString location() const override { return m_folder; }

    // Counts started listings, including those still blocked.
    int calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    // A release may arrive before its call starts; the number stays in the set until that call
    // reaches the wait.
    void release(int call)
    {
        QMutexLocker lock(&m_mutex);
        m_released.insert(call);
        m_changed.wakeAll();
    }
    void releaseAll()
    {
        // Covers call numbers 0 to 15, more than any test here starts.
        for (int call = 0; call < 16; ++call)
            release(call);
    }

    // Indexed by call number and filled before the first listing begins.
    QList<QStringList> answers;

private:
    QString m_folder;
    // These members are mutable because listScripts and calls are const yet must lock, wait and
    // count.
    mutable QMutex m_mutex;
    mutable QWaitCondition m_changed;
    mutable int m_calls = 0;
    QSet<int> m_released;
};

// Members are built in declaration order: defaults comes from settings, store reads defaults, and
// services refers to the store and every fake. All of them are declared before services, so they
// outlive it.
struct Fixture
{
    QTemporaryDir home;
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    KeyBindingStore store{*defaults, nullptr};
    GatedScriptsFolder scripts{home.filePath(QStringLiteral("data/Rizovo/shortcuts"))};
    FakeDesktop desktop;
    FakeFileChooser chooser;
    FakeClipboard clipboard;
    FakeApplicationCatalog applications;
    std::unique_ptr<BindingScreenServices> services =
        std::make_unique<BindingScreenServices>(store, scripts, desktop, chooser, clipboard, applications);

    ~Fixture()
    {
        scripts.releaseAll(); // no listing may stay blocked when the services wait for them
        // Resetting here, after the release, destroys the services while the gated folder and the
        // fakes still exist.
        services.reset();
    }
};

} // namespace

class TestBindingScreenModels : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void overlappingScriptLoads_lastToFinishSetsTheList()
    {
        Fixture f;
        // Call 0, the screen's own load, answers "old"; call 1, the reload, answers "new".
        f.scripts.answers = {{QStringLiteral("old")}, {QStringLiteral("new")}};
        LinksScreenModel links;
        links.setServices(f.services.get()); // the screen's own load
        links.scripts()->reload();           // "새로고침" while it runs
        // Both listings are running and blocked before either is released.
        QTRY_COMPARE_WITH_TIMEOUT(f.scripts.calls(), 2, testTimeout());
        QVERIFY(links.scripts()->loading());

        // The later call finishes first.
        f.scripts.release(1);
        QTRY_COMPARE_WITH_TIMEOUT(links.scripts()->names(), QStringList{"new"}, testTimeout());
        QVERIFY2(links.scripts()->loading(), "one load still runs");

        f.scripts.release(0);
        // The older load finishing last overwrites the list: the answer that arrives last wins,
        // not the most recent request. loading ends only once both loads have finished.
        QTRY_COMPARE_WITH_TIMEOUT(links.scripts()->names(), QStringList{"old"}, testTimeout());
        QVERIFY(!links.scripts()->loading());
    }

    void aLoadEndingAfterItsViewIsGoneChangesNothing()
    {
        Fixture f;
        f.scripts.answers = {{QStringLiteral("a")}};
        auto links = std::make_unique<LinksScreenModel>();
        links->setServices(f.services.get());
        QTRY_COMPARE_WITH_TIMEOUT(f.scripts.calls(), 1, testTimeout());
        // The model is destroyed while call 0 is still blocked in the background.
        links.reset();
        f.scripts.release(0);
        // The services still deliver the answer to nobody; ending them waits for the read.
        f.services.reset();
    }

    void fileChooser_askedForOneKind_cancelKeepsTheField()
    {
        Fixture f;
        LinksScreenModel links;
        links.setServices(f.services.get());
        // The fake records each request, so its kind and wording can be checked.
        links.chooseFile();
        QCOMPARE(f.chooser.requests().size(), 1);
        QCOMPARE(f.chooser.requests().last().kind, FileChooser::Kind::File);
        QCOMPARE(f.chooser.requests().last().message, QStringLiteral("키에 연결할 파일을 선택하세요"));
        QCOMPARE(f.chooser.requests().last().acceptLabel, QStringLiteral("선택"));
        // The fake delivers the answer at once, so filePath can be checked on the next line.
        // fileName is the last path component.
        f.chooser.answer(QStringLiteral("/home/u/보고서 1.pdf"));
        QCOMPARE(links.filePath(), QStringLiteral("/home/u/보고서 1.pdf"));
        QCOMPARE(links.fileName(), QStringLiteral("보고서 1.pdf"));

        links.chooseFolder();
        QCOMPARE(f.chooser.requests().last().kind, FileChooser::Kind::Folder);
        QCOMPARE(f.chooser.requests().last().message, QStringLiteral("키에 연결할 폴더를 선택하세요"));
        f.chooser.answer(QString()); // cancelled
        // A cancelled folder choice leaves the earlier file choice in place.
        QCOMPARE(links.filePath(), QStringLiteral("/home/u/보고서 1.pdf"));
    }

    // A system action this desktop cannot do keeps its row (still bindable) with a detail that says so.
    void unsupportedSystemActionsSaySo()
    {
        Fixture f;
        // Every system action counts as supported except mirroringToggle.
        f.services->setSystemActionSupport(
            [](const QString& rawValue) { return rawValue != QLatin1String("mirroringToggle"); });
        LinksScreenModel links;
        links.setServices(f.services.get());
        QMap<QString, QString> details;
        for (const QVariant& group : links.systemGroups()) {
            for (const QVariant& action : group.toMap().value(QStringLiteral("actions")).toList())
                details.insert(action.toMap().value(QStringLiteral("rawValue")).toString(),
                               action.toMap().value(QStringLiteral("detail")).toString());
        }
        // Every action keeps a row, including the unsupported one.
        QCOMPARE(details.size(), int(SystemAction::allCases().size()));
        QCOMPARE(details.value(QStringLiteral("mirroringToggle")), QStringLiteral("이 데스크톱에서는 지원하지 않아요"));
        // A supported action keeps its own detail text.
        QCOMPARE(details.value(QStringLiteral("sleepDisplay")), SystemAction(SystemAction::sleepDisplay).detail());
    }

    void openScriptsFolder_createsItFirst()
    {
        Fixture f;
        LinksScreenModel links;
        links.setServices(f.services.get());
        const QString folder = f.scripts.location();
        // The folder lies under a fresh temporary home, so it cannot exist yet.
        QVERIFY(!QDir(folder).exists());
        links.openScriptsFolder();
        QVERIFY(QDir(folder).exists());
        // The desktop is asked to open the folder only once it exists.
        QCOMPARE(f.desktop.calls(), QStringList{"openFile " + folder});
    }

    void applicationChooser_readsInTheBackgroundAndFilters_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QStringList>("paths");
        QTest::newRow("everything") << QString()
                                    << QStringList{"/a/calc.desktop", "/a/files.desktop", "/a/term.desktop"};
        // Matching is on part of the name and ignores case.
        QTest::newRow("part of the name, any case") << "CALC" << QStringList{"/a/calc.desktop"};
        QTest::newRow("Korean name") << "파일" << QStringList{"/a/files.desktop"};
        // The filter also matches against the id.
        QTest::newRow("by id") << "org.example" << QStringList{"/a/term.desktop"};
        // Surrounding spaces are trimmed from the filter before matching.
        QTest::newRow("spaces around") << "  터미널 " << QStringList{"/a/term.desktop"};
        QTest::newRow("nothing matches") << "zzz" << QStringList{};
    }

    void applicationChooser_readsInTheBackgroundAndFilters()
    {
        QFETCH(QString, filter);
        QFETCH(QStringList, paths);
        Fixture f;
        f.applications.installed = {{"calc.desktop", "Calculator", "calc", "/a/calc.desktop"},
                                    {"files.desktop", "파일", "folder", "/a/files.desktop"},
                                    {"org.example.Term.desktop", "터미널", "", "/a/term.desktop"}};
        ApplicationChooserModel model;
        // The filter is set before the services, so it applies to the results of the first load.
        model.setFilter(filter);
        model.setServices(f.services.get());
        // loading is already true right after setServices: the read starts at once and finishes in
        // the background.
        QVERIFY(model.loading());
        QTRY_VERIFY_WITH_TIMEOUT(!model.loading(), testTimeout());
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown << model.pathAt(row);
        QCOMPARE(shown, paths);
        // A row past the end gives an empty path.
        QCOMPARE(model.pathAt(model.rowCount()), QString());
    }
};

QTEST_MAIN(TestBindingScreenModels)
#include "tst_BindingScreenModels.moc"
