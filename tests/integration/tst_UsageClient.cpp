#include "FakeClock.h"
#include "FakeCredentialSource.h"
#include "TestTimeouts.h"
#include "UsageTestServer.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageFetchTask.h"
#include "usage/UsageViewModel.h"

#include <QMetaEnum>
#include <QNetworkRequest>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSslConfiguration>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace std::chrono_literals;

namespace {

// The name the secret is stored under. setToken and setAnswer both use it, so the store's reads
// find the token the test wrote.
const QString service = QStringLiteral("Claude Code-credentials");
// Two windows chosen to cover two parsing cases. One has a fractional utilization and a reset time
// with half a second. The other has an integer utilization and a null reset, which loadsBuckets
// expects to become an invalid QDateTime.
const QByteArray twoWindows = R"({"five_hour":{"utilization":42.5,"resets_at":"2026-01-01T15:00:00.5Z"},)"
                              R"("seven_day":{"utilization":7,"resets_at":null}})";

using Answer = UsageTestServer::Answer;

// Builds one scripted server answer. Body and headers default to empty, so answer(429) is a bare
// status with no Retry-After header.
Answer answer(int status, QByteArray body = {}, QList<QPair<QString, QString>> headers = {})
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    return a;
}

// One usage model over a fake credential source, a fake clock and the real client.
struct Fixture
{
    // Members are initialised in declaration order, not in the order of this list. So clock,
    // sharedSource, source and store all exist before client and model are built over them, and
    // the whole chain shares the one fake clock.
    explicit Fixture(UsageClientOptions options) : client(store, clock, std::move(options)), model(client, clock) {}
    // Replaces the stored secret, so the store's next read sees the new token. The optional expiry
    // is in milliseconds since the epoch; expiredTokenSendsNothing builds it from the fake clock.
    void setToken(const QString& token, std::optional<double> expiresAtMs = std::nullopt)
    {
        source.setSecret(service, credentialSecret(token, expiresAtMs));
    }
    /// Loads and waits until the fetch ends.
    bool load(int timeoutMs = testTimeout(10000))
    {
        // Starts a load and waits until isFetching turns false. It returns false only on timeout,
        // so callers still check the model's state afterwards.
        model.load(false);
        return QTest::qWaitFor([&] { return !model.isFetching(); }, timeoutMs);
    }

    // Moves only when a test calls advance or set; nothing in the fixture advances it on its own.
    FakeClock clock;
    // Shared with the store's reading threads, which may outlive the fixture while a read is held.
    std::shared_ptr<FakeCredentialSource> sharedSource = std::make_shared<FakeCredentialSource>();
    // A plain reference into the shared source, so tests can call source.setSecret and similar
    // without going through the pointer.
    FakeCredentialSource& source = *sharedSource;
    // The store reads through the shared pointer. A held read thread therefore keeps the source
    // alive after the fixture is gone.
    ClaudeCredentialStore store{sharedSource, clock};
    // Built with the store, the clock and the options in the constructor's init list.
    UsageClient client;
    UsageViewModel model;
};

QString bearer(const QJsonObject& request)
{
    return request.value(QStringLiteral("headers")).toObject().value(QStringLiteral("authorization")).toString();
}

} // namespace

class TestUsageClient : public QObject
{
    Q_OBJECT

    UsageTestServer m_server;

    UsageClientOptions trusted(std::chrono::milliseconds timeout = 10s) const
    {
        UsageClientOptions options;
        options.baseUrl = const_cast<UsageTestServer&>(m_server).baseUrl();
        options.extraCaFile = m_server.caFile();
        options.timeout = timeout;
        return options;
    }

private Q_SLOTS:
    // The server is started once for the whole test case; a start failure reports the server's own
    // error text.
    void initTestCase() { QVERIFY2(m_server.start(), qPrintable(m_server.error())); }
    // Drops queued answers and recorded requests left over from the previous test.
    void init() { QVERIFY(m_server.reset()); }

    void loadsBuckets()
    {
        Fixture f(trusted());
        f.setToken(QStringLiteral("tok-1"));
        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        QSignalSpy states(&f.model, &UsageViewModel::stateChanged);
        QVERIFY(f.load());
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::loaded);
        // Exactly two stateChanged emissions; a third would mean an extra intermediate state.
        QCOMPARE(states.count(), 2); // loading, loaded
        QCOMPARE(f.model.buckets().size(), 2);
        QCOMPARE(f.model.buckets().at(0).key, QStringLiteral("five_hour"));
        QCOMPARE(f.model.buckets().at(0).utilization, 42.5);
        QCOMPARE(f.model.buckets().at(0).resetsAt, QDateTime(QDate(2026, 1, 1), QTime(15, 0, 0, 500), Qt::UTC));
        QVERIFY(!f.model.buckets().at(1).resetsAt.isValid());
        // The fake clock has not moved, so the update time equals now exactly.
        QCOMPARE(f.model.updatedAt(), f.clock.now());
        QVERIFY(f.model.lastError().isNull());
        QCOMPARE(f.model.buckets().at(1).utilization, 7.0);

        // Beyond parsing, this checks the wire format: a single GET to the usage path with the
        // bearer token, the beta, content-type and user-agent headers.
        const auto requests = m_server.requests();
        QCOMPARE(requests.size(), 1);
        const QJsonObject request = requests.first();
        const QJsonObject headers = request.value(QStringLiteral("headers")).toObject();
        QCOMPARE(request.value(QStringLiteral("method")).toString(), QStringLiteral("GET"));
        QCOMPARE(request.value(QStringLiteral("path")).toString(), QStringLiteral("/api/oauth/usage"));
        QCOMPARE(bearer(request), QStringLiteral("Bearer tok-1"));
        QCOMPARE(headers.value(QStringLiteral("anthropic-beta")).toString(), QStringLiteral("oauth-2025-04-20"));
        QCOMPARE(headers.value(QStringLiteral("content-type")).toString(), QStringLiteral("application/json"));
        QVERIFY(headers.value(QStringLiteral("user-agent")).toString().startsWith(QStringLiteral("Rizovo/")));
    }

    // Each row pairs one server answer with the failure text and the reason the model must show
    // for it.
    void answersBecomeFailures_data()
    {
        QTest::addColumn<Answer>("reply");
        QTest::addColumn<QString>("message");
        QTest::addColumn<UsageViewModel::Failure>("reason");

        using F = UsageViewModel::Failure;
        const QString later = QStringLiteral("요청이 제한됐어요. 잠시 후 다시 시도해 주세요.");
        // Retry-After in seconds becomes a rounded number of minutes: 30 s shows as about 1 minute
        // and 150 s as about 2 minutes.
        QTest::newRow("429 with 30 s") << answer(429, {}, {{"Retry-After", "30"}})
                                       << QStringLiteral("요청이 제한됐어요. 약 1분 후에 다시 시도해 주세요.")
                                       << F::general;
        QTest::newRow("429 with 150 s") << answer(429, {}, {{"Retry-After", "150"}})
                                        << QStringLiteral("요청이 제한됐어요. 약 2분 후에 다시 시도해 주세요.")
                                        << F::general;
        // An HTTP-date Retry-After gets the generic "try later" text, the same as a missing
        // header.
        QTest::newRow("429 with an HTTP date")
            << answer(429, {}, {{"Retry-After", "Wed, 21 Oct 2026 07:28:00 GMT"}}) << later << F::general;
        QTest::newRow("429 without header") << answer(429) << later << F::general;
        QTest::newRow("503") << answer(503, "down") << QStringLiteral("API 오류가 발생했어요. (HTTP 503)")
                             << F::general;
        // A 204 is a 2xx status, yet it still counts as an API error with its status in the text.
        QTest::newRow("204") << answer(204) << QStringLiteral("API 오류가 발생했어요. (HTTP 204)") << F::general;
        // A 401 on a token that was just read from the source ends as tokenExpired at once, with
        // no second request.
        QTest::newRow("401 with a token just read")
            << answer(401) << UsageError::tokenExpired().localizedDescription() << F::tokenExpired;
        QTest::newRow("200 not JSON") << answer(200, "<html>") << RuraError::unreadableUsage().message << F::general;
        QTest::newRow("200 without windows")
            << answer(200, R"({"extra":1})") << RuraError::noBuckets().message << F::general;
        Answer huge = answer(200);
        huge.bodySize = 2 * 1024 * 1024;
        QTest::newRow("200 over 1 MiB") << huge << RuraError::unreadableUsage().message << F::general;
    }

    void answersBecomeFailures()
    {
        QFETCH(Answer, reply);
        QFETCH(QString, message);
        QFETCH(UsageViewModel::Failure, reason);
        Fixture f(trusted());
        f.setToken(QStringLiteral("tok-1"));
        QVERIFY(m_server.enqueue(reply));
        QVERIFY(f.load());
        // Every row leaves the model failed with no buckets, because there was no earlier success
        // to keep.
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::failed);
        QCOMPARE(f.model.failedMessage(), message);
        QCOMPARE(f.model.failedReason(), reason);
        QCOMPARE(f.model.lastError(), message);
        QCOMPARE(f.model.failureText(), message);
        QVERIFY(f.model.buckets().isEmpty());
        QCOMPARE(m_server.requests().size(), 1); // a 401 on a fresh token is not retried
    }

    // The first load caches tok-old. After the secret changes, a 401 triggers exactly one fresh
    // read, and the retry carries tok-new.
    void staleCachedTokenIsReadAgainOnce()
    {
        Fixture f(trusted());
        f.setToken(QStringLiteral("tok-old"));
        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        QVERIFY(f.load());
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::loaded);

        // Claude Code refreshed its login meanwhile; the cache still holds the old token.
        f.setToken(QStringLiteral("tok-new"));
        // Forgets the first load's reads, so the count below covers only the second load.
        f.source.clearRecords();
        QVERIFY(m_server.enqueue(answer(401)));
        QVERIFY(m_server.enqueue(answer(200, R"({"five_hour":{"utilization":90}})")));
        QVERIFY(f.load());
        QCOMPARE(f.source.reads().size(), 2); // one fresh read: the tool, then the direct read
        QStringList tokens;
        for (const QJsonObject& request : m_server.requests())
            tokens << bearer(request);
        // The first load sent tok-old. The second load's first request still used the cached
        // tok-old, and only its retry after the 401 sent tok-new.
        QCOMPARE(tokens, (QStringList{"Bearer tok-old", "Bearer tok-old", "Bearer tok-new"}));
        QCOMPARE(f.model.buckets().first().utilization, 90.0);
        QVERIFY(f.model.lastError().isNull());
    }

    // Requests: one for the first load, then two for the second load (the 401 and the retry after
    // a re-read). The second 401 keeps the earlier buckets and only sets lastError.
    void secondUnauthorizedKeepsOldDataAndSetsLastError()
    {
        Fixture f(trusted());
        f.setToken(QStringLiteral("tok-old"));
        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        QVERIFY(f.load());
        QVERIFY(m_server.enqueue(answer(401)));
        QVERIFY(m_server.enqueue(answer(401)));
        QVERIFY(f.load());
        // Three requests in all; a third 401 is never tried.
        QCOMPARE(m_server.requests().size(), 3);
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::loaded);
        QCOMPARE(f.model.buckets().size(), 2);
        QCOMPARE(f.model.lastError(), UsageError::tokenExpired().localizedDescription());
        QCOMPARE(f.model.failureText(), UsageError::tokenExpired().localizedDescription());

        // The next success clears the error.
        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        QVERIFY(f.load());
        QVERIFY(f.model.lastError().isNull());
    }

    void expiredTokenSendsNothing()
    {
        Fixture f(trusted());
        // The expiry is one millisecond before now, so the client treats the token as expired
        // without sending anything.
        f.setToken(QStringLiteral("tok-1"), double(f.clock.now().toMSecsSinceEpoch() - 1));
        QVERIFY(f.load());
        QCOMPARE(f.model.failedReason(), UsageViewModel::Failure::tokenExpired);
        QCOMPARE(f.model.failedMessage(), UsageError::tokenExpired().localizedDescription());
        // A later load with a valid token is the first request the server sees.
        f.setToken(QStringLiteral("tok-2"), double(f.clock.now().toMSecsSinceEpoch() + 3'600'000));
        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        QVERIFY(f.load());
        // Exactly one request in total proves the expired token was never sent.
        QVERIFY(m_server.waitForRequests(1));
        const auto requests = m_server.requests();
        QCOMPARE(requests.size(), 1);
        QCOMPARE(bearer(requests.first()), QStringLiteral("Bearer tok-2"));
    }

    void keychainApprovalIsReported()
    {
        Fixture f(trusted());
        // The direct read answers that approval is needed, with prompts off. The load fails with
        // no request and sets the approval flag.
        f.source.setAnswer(CredentialSource::ReadMethod::direct, service,
                           CredentialRead::needsApproval(CredentialReadError::promptsOff));
        // needsKeychainApprovalChanged must fire only once for the flag turning on.
        QSignalSpy approval(&f.model, &UsageViewModel::needsKeychainApprovalChanged);
        QVERIFY(f.load());
        QCOMPARE(f.model.failedReason(), UsageViewModel::Failure::keychainApproval);
        QVERIFY(f.model.needsKeychainApproval());
        QCOMPARE(approval.count(), 1);
        // Any later outcome clears it.
        f.setToken(QStringLiteral("tok-1"));
        // A 503 gives a general failure, and that outcome clears the approval flag.
        QVERIFY(m_server.enqueue(answer(503)));
        QVERIFY(f.load());
        QVERIFY(!f.model.needsKeychainApproval());
        QCOMPARE(f.model.failedReason(), UsageViewModel::Failure::general);
    }

    // offline tells whether the failure text must be the offline text. Refused and hang expect it;
    // an untrusted certificate and an http URL have texts of their own.
    void transportFailures_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("offline");
        QTest::newRow("refused connection") << "refused" << true;
        QTest::newRow("server never answers") << "hang" << true;
        QTest::newRow("untrusted certificate") << "untrusted" << false;
        QTest::newRow("http base URL refused") << "http" << false;
    }

    void transportFailures()
    {
        QFETCH(QString, kind);
        QFETCH(bool, offline);
        // A 300 ms timeout, so the hang row ends quickly.
        UsageClientOptions options = trusted(300ms);
        if (kind == QLatin1String("refused"))
            options.baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(UsageTestServer::closedPort());
        if (kind == QLatin1String("hang"))
            QVERIFY(m_server.enqueue([] {
                Answer a;
                a.hang = true;
                return a;
            }()));
        if (kind == QLatin1String("untrusted"))
            options.extraCaFile.clear();
        if (kind == QLatin1String("http"))
            options.baseUrl.replace(QStringLiteral("https:"), QStringLiteral("http:"));
        Fixture f(options);
        f.setToken(QStringLiteral("tok-1"));
        QVERIFY(f.load());
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::failed);
        const QString offlineText = UsageError::offline().localizedDescription();
        QCOMPARE(f.model.failedMessage() == offlineText, offline);
        QVERIFY(!f.model.failedMessage().isEmpty());
        if (kind == QLatin1String("http"))
            QCOMPARE(f.model.failedMessage(), RuraError::invalidUrl().message);
        if (kind == QLatin1String("untrusted"))
            QCOMPARE(f.model.failedMessage(), RuraError::tlsFailure().message);
        if (kind != QLatin1String("refused") && kind != QLatin1String("hang"))
            QCOMPARE(m_server.requests().size(), 0);
    }

    // The extra CAs trust the base URL's server only: for the API host itself they are not added.
    void extraCertificatesNeedABaseUrl()
    {
        const QList<QSslCertificate> extra = QSslCertificate::fromPath(m_server.caFile(), QSsl::Pem);
        QVERIFY(!extra.isEmpty());
        const auto trusts = [&](const UsageClientOptions& options) {
            Fixture f(options);
            // Builds a request for the client's endpoint without sending it, then inspects its TLS
            // configuration.
            const QNetworkRequest request = f.client.makeRequest(*f.client.endpoint(), QStringLiteral("t"));
            return request.sslConfiguration().caCertificates().contains(extra.first());
        };
        QVERIFY(trusts(trusted()));
        UsageClientOptions apiHost = trusted();
        // An empty base URL means the default API host; the extra CAs must not be added for it.
        apiHost.baseUrl.clear();
        QVERIFY(!trusts(apiHost));
    }

    // Every error Qt reports without an HTTP status shows a Korean text, never Qt's own description.
    void networkErrorsShowKoreanTexts_data()
    {
        // Each Qt network error maps to one of three Korean texts: offline, TLS, or unreadable
        // response.
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("message");
        const QString offline = UsageError::offline().localizedDescription();
        const QString tls = QStringLiteral("안전한 연결을 만들 수 없어요. 시스템 시간과 네트워크를 확인해 주세요.");
        const QString unreadable = QStringLiteral("서버 응답을 해석할 수 없어요.");
        using E = QNetworkReply;
        const QList<std::pair<E::NetworkError, QString>> table{
            {E::ConnectionRefusedError, offline},
            {E::RemoteHostClosedError, offline},
            {E::HostNotFoundError, offline},
            {E::TimeoutError, offline},
            {E::OperationCanceledError, offline},
            {E::SslHandshakeFailedError, tls},
            {E::TemporaryNetworkFailureError, offline},
            {E::NetworkSessionFailedError, offline},
            {E::BackgroundRequestNotAllowedError, offline},
            {E::TooManyRedirectsError, unreadable},
            {E::InsecureRedirectError, unreadable},
            {E::UnknownNetworkError, offline},
            {E::ProxyConnectionRefusedError, offline},
            {E::ProxyConnectionClosedError, offline},
            {E::ProxyNotFoundError, offline},
            {E::ProxyTimeoutError, offline},
            {E::ProxyAuthenticationRequiredError, offline},
            {E::UnknownProxyError, offline},
            {E::ContentAccessDenied, unreadable},
            {E::ContentNotFoundError, unreadable},
            {E::UnknownContentError, unreadable},
            {E::ProtocolUnknownError, unreadable},
            {E::ProtocolInvalidOperationError, unreadable},
            {E::ProtocolFailure, unreadable},
            {E::InternalServerError, unreadable},
            {E::ServiceUnavailableError, unreadable},
            {E::UnknownServerError, unreadable},
            {E::NoError, unreadable},
        };
        // Rows are named after the enum key, for example ConnectionRefusedError, so a failing row
        // reads as the error it tests.
        for (const auto& [error, message] : table)
            QTest::newRow(QMetaEnum::fromType<E::NetworkError>().valueToKey(error)) << int(error) << message;
    }

    void networkErrorsShowKoreanTexts()
    {
        QFETCH(int, error);
        QFETCH(QString, message);
        // Calls the free mapping functions directly; no client or server is involved.
        QCOMPARE(localizedDescription(networkFailure(QNetworkReply::NetworkError(error))), message);
    }

    // The deadline covers the token read: a read that never returns ends the fetch in time as no login
    // found, and the read may return long after.
    void deadlineEndsAHeldTokenRead()
    {
        // A 300 ms deadline, which the held read outlasts.
        Fixture f(trusted(300ms));
        f.setToken(QStringLiteral("tok-1"));
        // Releases held reads even when a check fails, so the reading thread can finish. The
        // shared source stays alive for that thread after the fixture is destroyed.
        const auto release = qScopeGuard([&] { f.source.releaseReads(); });
        // Every credential read now blocks at a gate until releaseReads.
        f.source.holdReads();
        QVERIFY(f.load());
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::failed);
        // A read that misses the deadline counts as no login found, and no request goes out.
        QCOMPARE(f.model.failedMessage(), RuraError::credentialsNotFound().message);
        QCOMPARE(m_server.requests().size(), 0);
        // The read was not abandoned early: it still waits at the gate.
        QVERIFY(f.source.waitForHeldReads(1, 0));
    }

    // `rizovo usage` with a FIFO where the credentials file belongs: no writer ever comes, yet the command
    // fails with the no-login text and exit status 1 in time.
    void usageCommandWithAFifoForCredentials()
    {
        // A temporary home, so the command reads nothing from the real user's files.
        QTemporaryDir home;
        const QString configDir = home.filePath(QStringLiteral("claude"));
        QVERIFY(QDir().mkpath(configDir));
        // Opening a FIFO for reading blocks until a writer appears, and none ever does here.
        QCOMPARE(::mkfifo(QFile::encodeName(configDir + QStringLiteral("/.credentials.json")).constData(), 0600), 0);
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        // The config home lies inside the temporary directory, so the command's settings stay
        // there too.
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), configDir);
        env.insert(QStringLiteral("RIZOVO_API_BASE_URL"), m_server.baseUrl());
        env.insert(QStringLiteral("RIZOVO_EXTRA_CA_FILE"), m_server.caFile());
        QProcess rizovo;
        rizovo.setProcessEnvironment(env);
        // The binary path comes from the environment; the command-line argument selects the usage
        // command.
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("usage")});
        QVERIFY(rizovo.waitForStarted());
        // Kills the process if it is still running when the test leaves, for example after a
        // failed wait.
        const auto stop = qScopeGuard([&] {
            if (rizovo.state() != QProcess::NotRunning) {
                rizovo.kill();
                rizovo.waitForFinished();
            }
        });
        QVERIFY2(QTest::qWaitFor([&] { return rizovo.state() == QProcess::NotRunning; }, testTimeout(20000)),
                 "rizovo usage did not end within 20 s");
        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rizovo.exitCode(), 1);
        // Only the last line of standard error is compared; lines before it are not checked.
        const QList<QByteArray> lines = rizovo.readAllStandardError().trimmed().split('\n');
        QCOMPARE(QString::fromUtf8(lines.last()), RuraError::credentialsNotFound().message);
        QCOMPARE(m_server.requests().size(), 0);
    }

    // A superseded request's late answer must not touch the model.
    void newerLoadReplacesOlder()
    {
        Fixture f(trusted());
        f.setToken(QStringLiteral("tok-1"));
        Answer slow = answer(503);
        // The first answer, a 503, comes 0.4 s late.
        slow.delay = 0.4;
        QVERIFY(m_server.enqueue(slow));
        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        // Starts the first load without waiting for it.
        f.model.load(false);
        // Waits until the first request has reached the server, so the second load replaces a
        // request still in flight.
        QVERIFY(m_server.waitForRequests(1));
        // The second load gets the prompt 200, while the 503 is still held back.
        QVERIFY(f.load());
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::loaded);
        // The older request's answer (a failure) would arrive before a later answer that the server holds
        // back longer; until then, and after, it changes nothing.
        QSignalSpy errors(&f.model, &UsageViewModel::lastErrorChanged);
        Answer later = answer(200, R"({"five_hour":{"utilization":55}})");
        // 0.5 s, longer than the 503's 0.4 s. The stale 503 therefore arrives while this load
        // waits, and the errors spy must stay at 0.
        later.delay = slow.delay + 0.1;
        QVERIFY(m_server.enqueue(later));
        QVERIFY(f.load());
        QCOMPARE(m_server.requests().size(), 3);
        QCOMPARE(errors.count(), 0);
        QCOMPARE(f.model.buckets().first().utilization, 55.0);
    }

    // There is no token, so every load here fails at once without a request; only attempt times
    // and timer state are checked.
    void autoRefreshSwitch()
    {
        Fixture f(trusted());
        // No token: each load fails at once without a request.
        f.model.setAutoRefreshEnabled(false);
        QVERIFY(!f.model.isAutoRefreshActive());
        QVERIFY(!f.model.lastAttemptAt().isValid());

        // On: a load at once (no attempt yet) and the timer.
        f.model.setAutoRefreshEnabled(true);
        QVERIFY(f.model.isAutoRefreshActive());
        QCOMPARE(f.model.lastAttemptAt(), f.clock.now());
        QVERIFY(QTest::qWaitFor([&] { return !f.model.isFetching(); }, testTimeout()));

        // On again: a load only when the last attempt is 60 s old or more; the timer keeps running.
        const QDateTime first = f.clock.now();
        // 59 s, one second short of the 60 s threshold; the call must not load.
        f.clock.advance(59);
        f.model.setAutoRefreshEnabled(true);
        QCOMPARE(f.model.lastAttemptAt(), first);
        QVERIFY(!f.model.isFetching());
        // At exactly 60 s the same call loads again.
        f.clock.advance(1);
        f.model.setAutoRefreshEnabled(true);
        QCOMPARE(f.model.lastAttemptAt(), f.clock.now());
        QVERIFY(f.model.isAutoRefreshActive());
        QVERIFY(QTest::qWaitFor([&] { return !f.model.isFetching(); }, testTimeout()));

        // Off stops the timer and loads nothing; on after a fresh attempt starts the timer without a load.
        const QDateTime second = f.clock.now();
        f.model.setAutoRefreshEnabled(false);
        QVERIFY(!f.model.isAutoRefreshActive());
        // While the switch is off, 30 s pass; the last attempt is still recent, so turning it on
        // again starts only the timer.
        f.clock.advance(30);
        f.model.setAutoRefreshEnabled(true);
        QVERIFY(f.model.isAutoRefreshActive());
        QCOMPARE(f.model.lastAttemptAt(), second);
        QVERIFY(!f.model.isFetching());
    }

    // The automatic refresh never asks before a received "Retry-After" has passed (on the fake clock); a
    // settings change waits too, a manual refresh does not.
    void retryAfterHoldsTheAutomaticRefresh()
    {
        // A 429 with Retry-After 600 blocks automatic refreshes and settings changes until 600 s
        // have passed.
        Fixture f(trusted());
        f.setToken(QStringLiteral("tok-1"));
        QVERIFY(m_server.enqueue(answer(429, {}, {{"Retry-After", "600"}})));
        f.model.setAutoRefreshEnabled(true); // no attempt yet: at once
        QVERIFY(QTest::qWaitFor([&] { return !f.model.isFetching(); }, testTimeout(10000)));
        QCOMPARE(m_server.requests().size(), 1);
        const QDateTime received = f.clock.now();
        QCOMPARE(f.model.nextAutomaticRefreshAt(), received.addSecs(600));
        // Every minute from 60 to 540 s, neither refreshIfDue nor turning the switch on again may
        // start a fetch.
        for (int seconds = 60; seconds < 600; seconds += 60) {
            f.clock.set(received.addSecs(seconds));
            f.model.refreshIfDue();
            f.model.setAutoRefreshEnabled(true);
            QVERIFY2(!f.model.isFetching(), qPrintable(QStringLiteral("a request %1 s after the 429").arg(seconds)));
        }
        // One millisecond short of 600 s, still nothing.
        f.clock.set(received.addMSecs(599'999));
        f.model.refreshIfDue();
        QVERIFY(!f.model.isFetching());
        QCOMPARE(m_server.requests().size(), 1);

        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        f.clock.set(received.addSecs(600));
        f.model.refreshIfDue();
        QVERIFY(f.model.isFetching());
        QVERIFY(QTest::qWaitFor([&] { return !f.model.isFetching(); }, testTimeout(10000)));
        QCOMPARE(m_server.requests().size(), 2);
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::loaded);
        // After a success the normal interval applies: 300 s from now.
        QCOMPARE(f.model.nextAutomaticRefreshAt(), f.clock.now().addSecs(300));

        // A refresh the user asks for goes out at once, Retry-After or not; the longest honoured is 24 h.
        QVERIFY(m_server.enqueue(answer(429, {}, {{"Retry-After", "999999"}})));
        // A manual load goes out at once, even under a Retry-After of 999999 s.
        QVERIFY(f.load());
        QVERIFY(m_server.enqueue(answer(200, twoWindows)));
        // The fake clock moves 60 s forward between the manual loads.
        f.clock.advance(60);
        QVERIFY(f.load());
        // Two more requests: the manual 429 and the manual 200.
        QCOMPARE(m_server.requests().size(), 4);
        QVERIFY(m_server.enqueue(answer(429, {}, {{"Retry-After", "999999"}})));
        QVERIFY(f.load());
        // 999999 s is capped at 24 h, that is 86400 s after now.
        QCOMPARE(f.model.nextAutomaticRefreshAt(), f.clock.now().addSecs(24 * 3600));
        // The data of before stays, with the failure's text beside it.
        QCOMPARE(f.model.state(), UsageViewModel::LoadState::loaded);
        QVERIFY(!f.model.lastError().isEmpty());
    }

    // After consecutive failures the automatic refresh waits 300, 600, 1200, then 1800 s, until a fetch
    // succeeds.
    void consecutiveFailuresBackOff()
    {
        // No answers are queued, so each fetch fails.
        Fixture f(trusted());
        f.setToken(QStringLiteral("tok-1"));
        f.model.setAutoRefreshEnabled(true);
        // The first attempt fails with a 500.
        QVERIFY(QTest::qWaitFor([&] { return !f.model.isFetching(); }, testTimeout(10000))); // 500: none queued
        // The fifth wait repeats 1800 s, which shows the backoff stops growing there.
        const QList<qint64> waits{300, 600, 1200, 1800, 1800};
        for (int i = 0; i < waits.size(); ++i) {
            const QDateTime attempt = f.model.lastAttemptAt();
            QCOMPARE(f.model.consecutiveFailures(), i + 1);
            QCOMPARE(f.model.nextAutomaticRefreshAt(), attempt.addSecs(waits.at(i)));
            // One second before the wait ends, refreshIfDue does nothing.
            f.clock.set(attempt.addSecs(waits.at(i) - 1));
            f.model.refreshIfDue();
            QVERIFY(!f.model.isFetching());
            f.clock.set(attempt.addSecs(waits.at(i)));
            // The last attempt gets a success, which resets the failure count.
            if (i == waits.size() - 1)
                QVERIFY(m_server.enqueue(answer(200, twoWindows)));
            f.model.refreshIfDue();
            QVERIFY(f.model.isFetching());
            QVERIFY(QTest::qWaitFor([&] { return !f.model.isFetching(); }, testTimeout(10000)));
        }
        // The first attempt plus five timed attempts: six requests.
        QCOMPARE(m_server.requests().size(), waits.size() + 1);
        QCOMPARE(f.model.consecutiveFailures(), 0);
        // After the success the count is 0, and the next refresh is back to the normal 300 s.
        QCOMPARE(f.model.nextAutomaticRefreshAt(), f.model.lastAttemptAt().addSecs(300));
    }
};

QTEST_MAIN(TestUsageClient)
#include "tst_UsageClient.moc"
