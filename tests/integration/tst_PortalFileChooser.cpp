// The portal file chooser against a stand-in portal (tests/harness/mock_portal.py) on a private bus.

#include "FakeFileChooser.h"
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "platform/linux/portal/PortalFileChooser.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// The portal's well-known bus name; answersFromOthersAreIgnored asks the bus whether it is
// registered to force a round trip.
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

/// A private bus, the stand-in portal on it (started by `start`), and the chooser under test with a fake
/// standing in for Qt's dialog.
struct Fixture
{
    // Members are initialised in declaration order, so the private bus runs before both
    // connections are opened, and the portal process is created with the control connection.
    PrivateSystemBus bus;
    QDBusConnection control = bus.connect();
    // The chooser has a connection of its own, apart from the one the test uses to drive the
    // portal; its unique name (baseService) is part of the request path that
    // answersFromOthersAreIgnored rebuilds.
    QDBusConnection chooserBus = bus.connect();
    HarnessProcess portal{QStringLiteral("mock_portal.py"), kPortal, control};
    // Holds on to the FakeFileChooser after ownership has moved into the chooser; it is valid only
    // as long as chooser lives.
    FakeFileChooser* fallback = nullptr;
    std::unique_ptr<PortalFileChooser> chooser;

    // callTimeoutMs is passed to the chooser; fallsBackToQtsDialog uses 300 so that the row with a
    // silent portal reaches the fallback quickly.
    explicit Fixture(int callTimeoutMs = 5000)
    {
        auto fake = std::make_unique<FakeFileChooser>();
        fallback = fake.get();
        chooser = std::make_unique<PortalFileChooser>(chooserBus, std::move(fake), callTimeoutMs);
    }

    QList<QJsonObject> calls()
    {
        QList<QJsonObject> result;
        // The portal process returns its recorded calls as the first reply argument, one JSON
        // object per string; a line that does not parse becomes an empty object.
        const QDBusMessage reply = portal.control(QStringLiteral("Calls"));
        for (const QString& line : reply.arguments().value(0).toStringList())
            result << QJsonDocument::fromJson(line.toUtf8()).object();
        return result;
    }
};

/// What the chooser answered, and how often.
struct Answers
{
    QStringList paths;
    FileChooser::Done done()
    {
        // Each answer appends to paths, so the list size counts answers and an empty string
        // records a request that ended without a path. The callback captures this, so Answers must
        // outlive the pending request.
        return [this](const QString& path) { paths << path; };
    }
};

FileChooser::Request folderRequest()
{
    // A folder request with a title and an accept label in Korean, which also checks that
    // non-ASCII text reaches the portal unchanged; optionsSayWhatToChoose copies it and sets
    // startFolder.
    return {FileChooser::Kind::Folder,
            QStringLiteral("Claude Code를 열 폴더를 선택하세요"),
            QStringLiteral("이 폴더로 열기"),
            {}};
}

} // namespace

class TestPortalFileChooser : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void answers_data()
    {
        QTest::addColumn<uint>("response");
        QTest::addColumn<QStringList>("uris");
        QTest::addColumn<QString>("chosen");
        // Only response 0 with a file: URI gives a path, and that path comes back percent-decoded;
        // a cancel, any other response code, or a URI that is not a local file all give an empty
        // string.
        QTest::newRow("folder chosen") << 0u << QStringList{"file:///tmp/%EB%82%B4%20%ED%8F%B4%EB%8D%94"}
                                       << QStringLiteral("/tmp/내 폴더");
        QTest::newRow("cancelled") << 1u << QStringList{} << QString();
        QTest::newRow("ended otherwise") << 2u << QStringList{} << QString();
        QTest::newRow("not a local file") << 0u << QStringList{"https://example.com/x"} << QString();
    }
    void answers()
    {
        QFETCH(uint, response);
        QFETCH(QStringList, uris);
        QFETCH(QString, chosen);
        Fixture f;
        if (!f.bus.isRunning())
            QSKIP("dbus-daemon is not available");
        QVERIFY(f.portal.start());
        // The answer is set before the request is made, because in this mode the portal replies at
        // once.
        QVERIFY(f.portal.check(QStringLiteral("SetAnswer"), {response, uris}));
        Answers answers;
        QVERIFY(f.chooser->choose(folderRequest(), nullptr, answers.done()));
        QVERIFY(f.chooser->isOpen());
        QTRY_COMPARE_WITH_TIMEOUT(answers.paths.size(), 1, testTimeout());
        QCOMPARE(answers.paths, QStringList{chosen});
        QVERIFY(!f.chooser->isOpen());
        // The portal answered every row, so Qt's dialog must not have been asked even when the
        // answer was an empty path.
        QVERIFY(f.fallback->requests().isEmpty());
    }

    void optionsSayWhatToChoose_data()
    {
        QTest::addColumn<FileChooser::Kind>("kind");
        QTest::addColumn<bool>("directory");
        QTest::addColumn<bool>("imageFilter");
        QTest::newRow("folder") << FileChooser::Kind::Folder << true << false;
        QTest::newRow("file") << FileChooser::Kind::File << false << false;
        QTest::newRow("image") << FileChooser::Kind::Image << false << true;
    }
    void optionsSayWhatToChoose()
    {
        QFETCH(FileChooser::Kind, kind);
        QFETCH(bool, directory);
        QFETCH(bool, imageFilter);
        Fixture f;
        if (!f.bus.isRunning())
            QSKIP("dbus-daemon is not available");
        // In "wait" mode the portal records the call and holds back its answer until it is told
        // "Answer", so the options can be read while the request is still open.
        QVERIFY(f.portal.start({QStringLiteral("--mode"), QStringLiteral("wait")}));
        FileChooser::Request request = folderRequest();
        request.kind = kind;
        request.startFolder = QStringLiteral("/tmp/시작");
        Answers answers;
        QVERIFY(f.chooser->choose(request, nullptr, answers.done()));
        QTRY_COMPARE_WITH_TIMEOUT(f.calls().size(), 1, testTimeout());
        const QJsonObject call = f.calls().constFirst();
        QCOMPARE(call.value("title").toString(), request.message);
        const QJsonObject options = call.value("options").toObject();
        QCOMPARE(options.value("accept_label").toString(), QStringLiteral("이 폴더로 열기"));
        QCOMPARE(options.value("directory").toBool(), directory);
        QCOMPARE(options.value("multiple").toBool(), false);
        // The start folder is sent with a terminating NUL, which shows up here as a trailing
        // QChar(0) on the string.
        QCOMPARE(options.value("current_folder").toString(), QStringLiteral("/tmp/시작") + QChar(0));
        // Only the Image kind sends a filter list, with exactly one entry that must mention
        // image/png; folders and plain files send none.
        QCOMPARE(options.value("filters").toVariant().toList().size(), imageFilter ? 1 : 0);
        if (imageFilter)
            QVERIFY(QJsonDocument(options.value("filters").toArray()).toJson().contains("\"image/png\""));
        // The handle token decides the Request object path on which the answer arrives, so an
        // empty one would give no path to listen on.
        QVERIFY(!options.value("handle_token").toString().isEmpty());
    }

    // Only the portal may answer: a Response sent by another connection on the request's path is ignored, and
    // the portal's own answer that follows it is the one taken.
    void answersFromOthersAreIgnored()
    {
        Fixture f;
        if (!f.bus.isRunning())
            QSKIP("dbus-daemon is not available");
        QVERIFY(f.portal.start({QStringLiteral("--mode"), QStringLiteral("wait"), QStringLiteral("--uri"),
                                QStringLiteral("file:///home/me/real")}));
        Answers answers;
        QVERIFY(f.chooser->choose(folderRequest(), nullptr, answers.done()));
        QTRY_COMPARE_WITH_TIMEOUT(f.calls().size(), 1, testTimeout());
        // The token from the recorded call lets another connection build the same request path
        // with requestPath and the chooser's unique name.
        const QString token = f.calls().constFirst().value("options").toObject().value("handle_token").toString();

        QDBusConnection impostor = f.bus.connect();
        QDBusMessage forged =
            QDBusMessage::createSignal(PortalFileChooser::requestPath(f.chooserBus.baseService(), token),
                                       QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"));
        // The forged Response claims success with a different URI; if it were taken, paths would
        // hold /home/me/forged instead of the real folder.
        forged << 0u << QVariantMap{{QStringLiteral("uris"), QStringList{QStringLiteral("file:///home/me/forged")}}};
        QVERIFY(impostor.send(forged));
        // A round trip on the same connection: the bus has passed the forged signal on before it answers.
        QVERIFY(impostor.interface()->isServiceRegistered(kPortal).value());
        // The portal's real answer is released only after the forged one has been delivered, so
        // the chooser sees the forgery first.
        QVERIFY(f.portal.check(QStringLiteral("Answer")));
        QTRY_COMPARE_WITH_TIMEOUT(answers.paths.size(), 1, testTimeout());
        QCOMPARE(answers.paths, QStringList{QStringLiteral("/home/me/real")});
    }

    void aSecondRequestWhileOpenIsDropped()
    {
        Fixture f;
        if (!f.bus.isRunning())
            QSKIP("dbus-daemon is not available");
        QVERIFY(f.portal.start({QStringLiteral("--mode"), QStringLiteral("wait")}));
        Answers first, second;
        QVERIFY(f.chooser->choose(folderRequest(), nullptr, first.done()));
        // While the first request is open, a second choose() returns false and its callback is
        // never called; the portal still gets only one call.
        QVERIFY(!f.chooser->choose(folderRequest(), nullptr, second.done()));
        QTRY_COMPARE_WITH_TIMEOUT(f.calls().size(), 1, testTimeout());
        QVERIFY(f.portal.check(QStringLiteral("Answer")));
        QTRY_COMPARE_WITH_TIMEOUT(first.paths.size(), 1, testTimeout());
        QVERIFY(second.paths.isEmpty());
        QCOMPARE(f.calls().size(), 1);
    }

    // A portal that quits with a dialog open takes the request with it: it ends as cancelled, and the next
    // request can be made.
    void aPortalThatGoesAwayEndsItsRequest()
    {
        Fixture f;
        if (!f.bus.isRunning())
            QSKIP("dbus-daemon is not available");
        QVERIFY(f.portal.start({QStringLiteral("--mode"), QStringLiteral("wait")}));
        Answers answers;
        QVERIFY(f.chooser->choose(folderRequest(), nullptr, answers.done()));
        QTRY_COMPARE_WITH_TIMEOUT(f.calls().size(), 1, testTimeout());
        // The portal quits with its dialog still waiting; the chooser must report exactly one
        // empty path and then count as closed.
        f.portal.kill();
        QTRY_COMPARE_WITH_TIMEOUT(answers.paths, QStringList{QString()}, testTimeout());
        QVERIFY(!f.chooser->isOpen());
    }

    // Without a portal that takes the request, Qt's dialog (here the fake) is asked, with the same request; a
    // second request brings that dialog forward.
    void fallsBackToQtsDialog_data()
    {
        QTest::addColumn<QString>("mode"); // empty: no portal at all
        QTest::newRow("no portal") << QString();
        QTest::newRow("portal refuses") << QStringLiteral("error");
        QTest::newRow("portal does not answer") << QStringLiteral("silent");
    }
    void fallsBackToQtsDialog()
    {
        QFETCH(QString, mode);
        // The short call timeout keeps the "silent" row fast; the "error" row gets a portal that
        // refuses, and an empty mode starts no portal at all.
        Fixture f(300);
        if (!f.bus.isRunning())
            QSKIP("dbus-daemon is not available");
        if (!mode.isEmpty())
            QVERIFY(f.portal.start({QStringLiteral("--mode"), mode}));
        QObject context;
        Answers answers;
        QVERIFY(f.chooser->choose(folderRequest(), &context, answers.done()));
        QTRY_COMPARE_WITH_TIMEOUT(f.fallback->requests().size(), 1, testTimeout());
        QCOMPARE(f.fallback->requests().constFirst().message, folderRequest().message);
        QCOMPARE(f.fallback->requests().constFirst().kind, FileChooser::Kind::Folder);
        QVERIFY(f.chooser->isOpen());
        // A second request while Qt's dialog is open is refused and brings that dialog forward
        // once instead.
        QVERIFY(!f.chooser->choose(folderRequest(), &context, answers.done()));
        QCOMPARE(f.fallback->broughtForward(), 1);
        f.fallback->answer(QStringLiteral("/srv/chosen"));
        // No waiting is needed here: the answer from the fake dialog reaches the callback inside
        // answer() itself.
        QCOMPARE(answers.paths, QStringList{QStringLiteral("/srv/chosen")});
        QVERIFY(!f.chooser->isOpen());
    }

    void withoutASessionBusQtsDialogIsUsed()
    {
        auto fake = std::make_unique<FakeFileChooser>();
        FakeFileChooser* fallback = fake.get();
        // A QDBusConnection made from a name that was never connected is not connected, so the
        // chooser turns to the fallback at once; the request count is checked without waiting.
        PortalFileChooser chooser(QDBusConnection(QStringLiteral("rizovo-no-such-connection")), std::move(fake));
        Answers answers;
        QVERIFY(chooser.choose(folderRequest(), nullptr, answers.done()));
        QCOMPARE(fallback->requests().size(), 1);
    }
};

QTEST_GUILESS_MAIN(TestPortalFileChooser)
#include "tst_PortalFileChooser.moc"
