#include "FakeClock.h"
#include "FakeCredentialSource.h"
#include "TestTimeouts.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

#include <QScopeGuard>
#include <QSemaphore>
#include <QTest>

#include <future>
#include <variant>

namespace {

const QString defaultService = QStringLiteral("Claude Code-credentials");

using Method = CredentialSource::ReadMethod;

CredentialItemAttributes attributes(QString service, std::optional<QString> account = {}, QDateTime modified = {})
{
    return {std::move(service), std::move(account), std::move(modified), QString()};
}

// What the tool and the direct read of one item answer.
struct ItemAnswers
{
    CredentialRead tool;
    CredentialRead direct;
};

QString methodName(Method method)
{
    return method == Method::helperTool ? QStringLiteral("tool") : QStringLiteral("direct");
}

QDateTime at(int minute)
{
    return QDateTime(QDate(2026, 3, 1), QTime(10, minute), Qt::UTC);
}

// Collects every message of the usage category while alive.
struct LogCapture
{
    static inline QStringList lines;
    QtMessageHandler previous;
    LogCapture()
    {
        lines.clear();
        previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& msg) {
            lines.append(QStringLiteral("%1|%2|%3").arg(int(type)).arg(QString::fromLatin1(context.category), msg));
        });
    }
    ~LogCapture() { qInstallMessageHandler(previous); }
};

} // namespace

class TestClaudeCredentialStore : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesSecretJson_data()
    {
        QTest::addColumn<QByteArray>("secret");
        QTest::addColumn<QString>("token");
        QTest::addColumn<QVariant>("expiresAt"); // double seconds, or invalid for none

        QTest::newRow("token and expiry")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"t1","expiresAt":1767225600000}})") << "t1"
            << QVariant(1767225600.0);
        QTest::newRow("fractional milliseconds kept")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"t1","expiresAt":1767225600123.5}})") << "t1"
            << QVariant(1767225600.1235);
        QTest::newRow("extra keys ignored")
            << QByteArray(R"({"x":1,"claudeAiOauth":{"refreshToken":"r","accessToken":" t ","scopes":[]}})") << " t "
            << QVariant();
        QTest::newRow("expiry not a number")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"t1","expiresAt":"1767225600000"}})") << "t1"
            << QVariant();
        QTest::newRow("expiry null") << QByteArray(R"({"claudeAiOauth":{"accessToken":"t1","expiresAt":null}})") << "t1"
                                     << QVariant();
        QTest::newRow("empty token counts as none")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":"","expiresAt":1}})") << QString() << QVariant();
        QTest::newRow("token not a string")
            << QByteArray(R"({"claudeAiOauth":{"accessToken":42}})") << QString() << QVariant();
        QTest::newRow("token missing") << QByteArray(R"({"claudeAiOauth":{}})") << QString() << QVariant();
        QTest::newRow("container not an object") << QByteArray(R"({"claudeAiOauth":"t1"})") << QString() << QVariant();
        QTest::newRow("container missing") << QByteArray(R"({"accessToken":"t1"})") << QString() << QVariant();
        QTest::newRow("array") << QByteArray(R"([{"claudeAiOauth":{"accessToken":"t1"}}])") << QString() << QVariant();
        QTest::newRow("not JSON") << QByteArray("t1\n") << QString() << QVariant();
        QTest::newRow("empty") << QByteArray() << QString() << QVariant();
    }

    void parsesSecretJson()
    {
        QFETCH(QByteArray, secret);
        QFETCH(QString, token);
        QFETCH(QVariant, expiresAt);
        const auto parsed = parseCredentialJson(secret);
        QCOMPARE(parsed.has_value(), !token.isNull());
        if (!parsed)
            return;
        QCOMPARE(parsed->token, token);
        QCOMPARE(parsed->expiresAt.has_value(), expiresAt.isValid());
        if (expiresAt.isValid())
            QCOMPARE(*parsed->expiresAt, expiresAt.toDouble());
    }

    void cacheBounds_data()
    {
        QTest::addColumn<QVariant>("expiresIn"); // seconds after the first read; invalid for no expiry
        QTest::addColumn<int>("later");
        QTest::addColumn<bool>("fromCache");
        QTest::newRow("121 s left is served") << QVariant(240) << 119 << true;
        QTest::newRow("120 s left is read again") << QVariant(240) << 120 << false;
        QTest::newRow("already expired is read again") << QVariant(60) << 0 << false;
        QTest::newRow("no expiry, 1799 s old is served") << QVariant() << 1799 << true;
        QTest::newRow("no expiry, 1800 s old is read again") << QVariant() << 1800 << false;
    }

    void cacheBounds()
    {
        QFETCH(QVariant, expiresIn);
        QFETCH(int, later);
        QFETCH(bool, fromCache);
        FakeClock clock;
        FakeCredentialSource source;
        std::optional<double> expiresMs;
        if (expiresIn.isValid())
            expiresMs = double(clock.now().toMSecsSinceEpoch() + expiresIn.toInt() * 1000);
        source.setSecret(defaultService, credentialSecret("tok", expiresMs));
        ClaudeCredentialStore store(source, clock);

        const auto first = store.loadCredentials(false);
        QVERIFY(first.ok());
        QCOMPARE(first.value().fromCache, false);
        QCOMPARE(first.value().token, QStringLiteral("tok"));
        clock.advance(later);
        source.clearRecords();
        const auto second = store.loadCredentials(false);
        QVERIFY(second.ok());
        QCOMPARE(second.value().fromCache, fromCache);
        QCOMPARE(second.value().expiresAt, first.value().expiresAt);
        QCOMPARE(source.readCount() == 0, fromCache);
    }

    void invalidateForgetsTheCache()
    {
        FakeClock clock;
        FakeCredentialSource source;
        source.setSecret(defaultService, credentialSecret("old"));
        ClaudeCredentialStore store(source, clock);
        QVERIFY(store.loadCredentials(false).ok());
        source.setSecret(defaultService, credentialSecret("new"));
        QCOMPARE(store.loadCredentials(false).value().token, QStringLiteral("old"));
        store.invalidate();
        const auto fresh = store.loadCredentials(false);
        QCOMPARE(fresh.value().token, QStringLiteral("new"));
        QCOMPARE(fresh.value().fromCache, false);
    }

    void failedReadKeepsTheCache()
    {
        // The cached token stays in place when a later read fails, and is served again once valid.
        FakeClock clock;
        FakeCredentialSource source;
        source.setSecret(defaultService, credentialSecret("tok"));
        ClaudeCredentialStore store(source, clock);
        QVERIFY(store.loadCredentials(false).ok());
        clock.advance(1800);
        source.setAnswer(Method::direct, defaultService, CredentialRead::unavailable(CredentialReadError::notFound));
        QVERIFY(!store.loadCredentials(false).ok());
        clock.advance(-1800);
        const auto again = store.loadCredentials(false);
        QVERIFY(again.ok());
        QCOMPARE(again.value().fromCache, true);
    }

    void candidateOrder_data()
    {
        QTest::addColumn<std::optional<QList<CredentialItemAttributes>>>("listed");
        QTest::addColumn<QStringList>("expected"); // "service/account"

        const QString longer = defaultService + QStringLiteral("-2f9a");
        QTest::newRow("newest first, prefix variants kept")
            << std::optional(QList{attributes(defaultService, "me", at(1)), attributes(longer, "me", at(5))})
            << QStringList{longer + "/me", defaultService + "/me"};
        QTest::newRow("equal dates keep listing order, undated last")
            << std::optional(QList{attributes(defaultService + "-b", {}, {}),
                                   attributes(defaultService + "-a", {}, at(3)),
                                   attributes(defaultService + "-c", {}, at(3))})
            << QStringList{defaultService + "-a/", defaultService + "-c/", defaultService + "-b/"};
        QTest::newRow("other services dropped, the prefix is case-sensitive")
            << std::optional(QList{attributes("Claude Code", "me", at(9)), attributes("claude code-credentials", "me"),
                                   attributes(" Claude Code-credentials"), attributes(defaultService, {}, QDateTime())})
            << QStringList{defaultService + "/"};
        QTest::newRow("nothing matches: the default item")
            << std::optional(QList{attributes("Chrome Safe Storage", "me", at(1))})
            << QStringList{defaultService + "/"};
        QTest::newRow("listing failed: the default item")
            << std::optional<QList<CredentialItemAttributes>>() << QStringList{defaultService + "/"};
    }

    void candidateOrder()
    {
        QFETCH(std::optional<QList<CredentialItemAttributes>>, listed);
        QFETCH(QStringList, expected);
        QStringList got;
        for (const CredentialItem& item : candidateItems(listed))
            got << item.service + "/" + item.account.value_or(QString());
        QCOMPARE(got, expected);

        // The store tries each of them through every read method of the source, in that order.
        FakeClock clock;
        FakeCredentialSource source;
        source.setItems(listed);
        ClaudeCredentialStore store(source, clock);
        QVERIFY(!store.loadCredentials(false).ok());
        QStringList tried;
        for (const FakeCredentialSource::Read& read : source.reads())
            tried << methodName(read.method) + ":" + read.service + "/" + read.account.value_or(QString());
        QStringList expectedReads;
        for (const QString& item : expected)
            expectedReads << "tool:" + item << "direct:" + item;
        QCOMPARE(tried, expectedReads);

        // A source with one method is read that way only.
        FakeCredentialSource direct;
        direct.setItems(listed);
        direct.setReadMethods({Method::direct});
        ClaudeCredentialStore directStore(direct, clock);
        QVERIFY(!directStore.loadCredentials(false).ok());
        QCOMPARE(direct.readCount(), expected.size());
    }

    void outcomes_data()
    {
        QTest::addColumn<QList<ItemAnswers>>("answers"); // per item, newest first
        QTest::addColumn<QString>("token");              // expected token, or null
        QTest::addColumn<QString>("failure");            // expected failure text when no token
        QTest::addColumn<QStringList>("readPaths");

        const CredentialRead good = CredentialRead::found(credentialSecret("good"));
        const CredentialRead none = CredentialRead::unavailable(CredentialReadError::notFound);
        const CredentialRead silent = CredentialRead::unavailable(CredentialReadError::empty);
        const QString approval = UsageError::keychainApprovalNeeded().localizedDescription();
        const QString notFound = RuraError::credentialsNotFound().message;
        const auto approvalFor = [](CredentialReadError why) { return CredentialRead::needsApproval(why); };

        QTest::newRow("tool prints the secret")
            << QList<ItemAnswers>{{good, none}} << "good" << QString() << QStringList{"tool"};
        QTest::newRow("tool prints other JSON, direct read has it")
            << QList<ItemAnswers>{{CredentialRead::found("{}"), good}} << "good" << QString()
            << QStringList{"tool", "direct"};
        QTest::newRow("tool silent, direct read has it")
            << QList<ItemAnswers>{{silent, good}} << "good" << QString() << QStringList{"tool", "direct"};
        QTest::newRow("direct read found garbage, next item has it")
            << QList<ItemAnswers>{{none, CredentialRead::found("garbage")}, {none, good}} << "good" << QString()
            << QStringList{"tool", "direct", "tool", "direct"};
        QTest::newRow("first needs approval, second has the token")
            << QList<ItemAnswers>{{none, approvalFor(CredentialReadError::promptsOff)}, {none, good}} << "good"
            << QString() << QStringList{"tool", "direct", "tool", "direct"};
        QTest::newRow("every item needs approval")
            << QList<ItemAnswers>{{none, approvalFor(CredentialReadError::promptsOff)},
                                  {none, approvalFor(CredentialReadError::cancelled)}}
            << QString() << approval << QStringList{"tool", "direct", "tool", "direct"};
        QTest::newRow("approval on one, nothing on the other")
            << QList<ItemAnswers>{{none, none}, {none, approvalFor(CredentialReadError::denied)}} << QString()
            << approval << QStringList{"tool", "direct", "tool", "direct"};
        QTest::newRow("approval asked by the tool counts too")
            << QList<ItemAnswers>{{approvalFor(CredentialReadError::denied), silent}} << QString() << approval
            << QStringList{"tool", "direct"};
        QTest::newRow("nothing anywhere") << QList<ItemAnswers>{{none, none}, {silent, silent}} << QString() << notFound
                                          << QStringList{"tool", "direct", "tool", "direct"};
        QTest::newRow("empty token is no login") << QList<ItemAnswers>{{CredentialRead::found(credentialSecret("")),
                                                                        CredentialRead::found(credentialSecret(""))}}
                                                 << QString() << notFound << QStringList{"tool", "direct"};
    }

    void outcomes()
    {
        QFETCH(QList<ItemAnswers>, answers);
        QFETCH(QString, token);
        QFETCH(QString, failure);
        QFETCH(QStringList, readPaths);

        FakeClock clock;
        FakeCredentialSource source;
        QList<CredentialItemAttributes> items;
        for (int i = 0; i < answers.size(); ++i) {
            const QString service = defaultService + QString::number(i);
            // Newest first: the first row is the newest item.
            items.append(attributes(service, "me", at(50 - i)));
            source.setAnswer(Method::helperTool, service, answers.at(i).tool);
            source.setAnswer(Method::direct, service, answers.at(i).direct);
        }
        source.setItems(items);
        ClaudeCredentialStore store(source, clock);
        const auto result = store.loadCredentials(false);
        if (token.isNull()) {
            QVERIFY(!result.ok());
            QCOMPARE(localizedDescription(result.failure()), failure);
        } else {
            QVERIFY(result.ok());
            QCOMPARE(result.value().token, token);
        }
        QStringList paths;
        for (const FakeCredentialSource::Read& read : source.reads())
            paths << methodName(read.method);
        QCOMPARE(paths, readPaths);
    }

    void logLinesNameTheItemNeverTheToken()
    {
        FakeClock clock;
        FakeCredentialSource source;
        const QString second = defaultService + QStringLiteral("-x");
        CredentialItemAttributes secondItem = attributes(second, "me", at(1));
        secondItem.location = QStringLiteral("/home/me/.claude/.credentials.json");
        source.setItems(
            QList{attributes(defaultService, "me", at(9)), secondItem, attributes(defaultService + "-y", "me", at(0))});
        source.setAnswer(Method::direct, defaultService,
                         CredentialRead::needsApproval(CredentialReadError::promptsOff));
        source.setAnswer(Method::helperTool, second, CredentialRead::found(credentialSecret("sk-secret-1")));
        source.setPromptSuppression(CredentialSource::PromptSuppression::unavailable);
        ClaudeCredentialStore store(source, clock);
        {
            LogCapture capture;
            QVERIFY(store.loadCredentials(false).ok());
            store.invalidate();
            source.setAnswer(Method::helperTool, second, CredentialRead::unavailable(CredentialReadError::readFailed));
            source.setSecret(second, credentialSecret("sk-secret-2"));
            QVERIFY(store.loadCredentials(true).ok());
            const QString info = QString::number(int(QtInfoMsg)) + "|rura.Rizovo.usage|";
            QCOMPARE(capture.lines,
                     (QStringList{info + "키체인 허용 창 억제를 쓸 수 없음 (심벌 없음)",
                                  info + "키체인 허용 필요: Claude Code-credentials 상태=promptsOff 허용창=false",
                                  info + "로그인 정보 읽기 성공: /home/me/.claude/.credentials.json",
                                  info + "키체인 허용 필요: Claude Code-credentials 상태=promptsOff 허용창=true",
                                  info + "로그인 정보 읽기 성공: /home/me/.claude/.credentials.json"}));
            // Without a location the service names the item.
            capture.lines.clear();
            source.setItems(QList{attributes(second, "me", at(1))});
            store.invalidate();
            QVERIFY(store.loadCredentials(true).ok());
            QCOMPARE(capture.lines, QStringList{info + "로그인 정보 읽기 성공: Claude Code-credentials-x"});
        }
        // Prompt suppression is asked once, on the first direct read that must not prompt.
        QCOMPARE(source.promptSuppressionQueries(), 1);
        // allowInteraction reaches the reads unchanged.
        const auto reads = source.reads();
        QCOMPARE(reads.first().allowInteraction, false);
        QCOMPARE(reads.last().allowInteraction, true);
    }

    void concurrentCallersShareOneRead()
    {
        FakeClock clock;
        FakeCredentialSource source;
        source.setSecret(defaultService, credentialSecret("tok"));
        ClaudeCredentialStore store(source, clock);
        QSemaphore bStarted;
        std::future<UsageResult<Credentials>> a, b;
        // Opens the gate before the futures wait for their threads, also when a check fails.
        const auto release = qScopeGuard([&] { source.releaseReads(); });
        source.holdReads();
        // Own threads, so both callers run whatever the size of a thread pool.
        a = std::async(std::launch::async, [&] { return store.loadCredentials(false); });
        QVERIFY(source.waitForHeldReads(1, testTimeout()));
        b = std::async(std::launch::async, [&] {
            bStarted.release();
            return store.loadCredentials(false);
        });
        QVERIFY(bStarted.tryAcquire(1, testTimeout()));
        // Nothing announces that the second caller waits for the store; a second read reaching the source
        // within this short bound would show that the store let it through.
        QVERIFY(!source.waitForHeldReads(2, 100));
        source.releaseReads();
        const auto ra = a.get();
        const auto rb = b.get();
        QVERIFY(ra.ok() && rb.ok());
        QCOMPARE(ra.value().fromCache, false);
        QCOMPARE(rb.value().fromCache, true);
        QCOMPARE(source.readCount(), 2); // one tool read and one direct read, for the first caller only
    }

    void forgettingTheTokenDoesNotWaitForARead()
    {
        FakeClock clock;
        auto source = std::make_shared<FakeCredentialSource>();
        source->setSecret(defaultService, credentialSecret("tok"));
        ClaudeCredentialStore store(source, clock);
        QVERIFY(store.loadCredentials(false).ok());
        const auto release = qScopeGuard([&] { source->releaseReads(); });
        source->holdReads();
        QFuture<UsageResult<Credentials>> read = store.loadCredentialsDetached(false, true);
        QVERIFY(source->waitForHeldReads(1, testTimeout()));
        store.invalidate(); // returns while the read is held
        source->releaseReads();
        QTRY_VERIFY_WITH_TIMEOUT(read.isFinished(), testTimeout());
        QVERIFY(read.result().ok());
        QCOMPARE(read.result().value().fromCache, false);
    }

    // The application quits (the model, the client and the store go, in that order) while a token read
    // hangs; the read then returns. Nothing may touch what is gone (run under ASan), and nothing waits.
    void quittingWhileAReadIsHeld()
    {
        FakeClock clock;
        auto source = std::make_shared<FakeCredentialSource>();
        source->setSecret(defaultService, credentialSecret("tok"));
        const auto release = qScopeGuard([&] { source->releaseReads(); });
        source->holdReads();
        {
            auto store = std::make_unique<ClaudeCredentialStore>(source, clock);
            UsageClientOptions options;
            options.baseUrl = QStringLiteral("https://127.0.0.1:9"); // never reached
            auto client = std::make_unique<UsageClient>(*store, clock, options);
            auto model = std::make_unique<UsageViewModel>(*client, clock);
            model->load(false);
            QVERIFY(source->waitForHeldReads(1, testTimeout()));
            model.reset();
            client.reset();
            store.reset();
        }
        source->releaseReads();
        // The reading thread holds the last other share of the source until it has finished with the store's
        // state; the events it posts find no receiver.
        QTRY_VERIFY_WITH_TIMEOUT(source.use_count() == 1, testTimeout());
        QCoreApplication::processEvents();
        QCOMPARE(source->readCount(), 2);
    }
};

QTEST_GUILESS_MAIN(TestClaudeCredentialStore)
#include "tst_ClaudeCredentialStore.moc"
