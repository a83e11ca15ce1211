#include "FakeClock.h"
#include "FakeCredentialSource.h"
#include "TestTimeouts.h"
#include "UsageTestServer.h"
#include "app/UsageStack.h"
#include "usage/UsageHistory.h"
#include "usage/UsageHistoryDatabase.h"
#include "usage/UsageViewModel.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Answer = UsageTestServer::Answer;

const QByteArray secretToken = "sk-ant-oat01-test-secret";

// JSON written with single quotes, which keeps the tables readable.
QByteArray json(const QByteArray& text)
{
    return QByteArray(text).replace('\'', '"');
}

Answer answer(int status, QByteArray body = {}, QList<QPair<QString, QString>> headers = {})
{
    Answer a;
    a.status = status;
    a.body = std::move(body);
    a.headers = std::move(headers);
    return a;
}

} // namespace

/// `rizovo usage` as a user runs it: a credentials file in a temporary CLAUDE_CONFIG_DIR, the endpoint on
/// the loopback server.
class TestUsageCommand : public QObject
{
    Q_OBJECT

    UsageTestServer m_server;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY2(!qEnvironmentVariableIsEmpty("RIZOVO_BINARY"), "RIZOVO_BINARY names the rizovo executable");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
    }
    void init() { QVERIFY(m_server.reset()); }

    void run_data()
    {
        QTest::addColumn<QByteArray>("credentials"); // file contents; empty for no file
        QTest::addColumn<QString>("setup");          // "", "untrusted", "http"
        QTest::addColumn<bool>("json");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("stdoutText"); // exact standard output
        QTest::addColumn<QString>("lastErrorLine"); // exact last line of standard error; null to skip
        QTest::addColumn<int>("requests");

        const QByteArray login = json("{'claudeAiOauth':{'accessToken':'" + secretToken +
                                      "','refreshToken':'r','expiresAt':4102444800000}}");
        const QByteArray body = json("{'seven_day':{'utilization':104.2,'resets_at':'2026-01-08T09:30:00.250+09:00'},"
                                     "'five_hour':{'utilization':42.99,'resets_at':'2026-01-01T15:00:00Z'},"
                                     "'seven_day_opus':null,'seven_day_sonnet':{'utilization':0}}");

        QTest::newRow("json") << login << "" << true << QList{answer(200, body)} << 0
                              << json("[{'key':'five_hour','label':'5시간 세션','utilization':42.99,"
                                      "'resets_at':'2026-01-01T15:00:00Z'},"
                                      "{'key':'seven_day','label':'주간 · 전체','utilization':100,"
                                      "'resets_at':'2026-01-08T00:30:00.250Z'},"
                                      "{'key':'seven_day_sonnet','label':'주간 · Sonnet','utilization':0,"
                                      "'resets_at':null}]"
                                      "\n")
                              << QString() << 1;
        QTest::newRow("text") << login << "" << false << QList{answer(200, body)} << 0
                              << QByteArray("5시간 세션\t42%\t2026-01-01 15:00\n"
                                            "주간 · 전체\t100%\t2026-01-08 00:30\n"
                                            "주간 · Sonnet\t0%\n")
                              << QString() << 1;
        QTest::newRow("rate limited") << login << "" << true << QList{answer(429, {}, {{"Retry-After", "150"}})} << 1
                                      << QByteArray() << "요청이 제한됐어요. 약 2분 후에 다시 시도해 주세요." << 1;
        QTest::newRow("unauthorized")
            << login << "" << false << QList{answer(401)} << 1 << QByteArray()
            << "Claude Code 토큰이 만료됐어요. 터미널에서 claude를 한 번 실행하면 자동으로 갱신돼요." << 1;
        QTest::newRow("server error") << login << "" << true << QList{answer(503)} << 1 << QByteArray()
                                      << "API 오류가 발생했어요. (HTTP 503)" << 1;
        QTest::newRow("no credentials file")
            << QByteArray() << "" << true << QList<Answer>() << 1 << QByteArray()
            << "Claude Code 로그인 정보를 찾을 수 없어요. Claude Code에 로그인되어 있는지 확인해 주세요." << 0;
        QTest::newRow("empty token is no login")
            << json("{'claudeAiOauth':{'accessToken':''}}") << "" << true << QList<Answer>() << 1 << QByteArray()
            << "Claude Code 로그인 정보를 찾을 수 없어요. Claude Code에 로그인되어 있는지 확인해 주세요." << 0;
        QTest::newRow("expired token")
            << json("{'claudeAiOauth':{'accessToken':'" + secretToken + "','expiresAt':1000}}") << "" << true
            << QList<Answer>() << 1 << QByteArray()
            << "Claude Code 토큰이 만료됐어요. 터미널에서 claude를 한 번 실행하면 자동으로 갱신돼요." << 0;
        // A token that would add header lines is no token: nothing is sent.
        QTest::newRow("token with a line break sends nothing")
            << json("{'claudeAiOauth':{'accessToken':'" + secretToken + "\\r\\nX-Injected: 1'}}") << "" << true
            << QList<Answer>() << 1 << QByteArray()
            << "Claude Code 로그인 정보를 찾을 수 없어요. Claude Code에 로그인되어 있는지 확인해 주세요." << 0;
        // Past a day the wait reads as a day's.
        QTest::newRow("huge Retry-After")
            << login << "" << true << QList{answer(429, {}, {{"Retry-After", "9223372036854775807"}})} << 1
            << QByteArray() << "요청이 제한됐어요. 약 1440분 후에 다시 시도해 주세요." << 1;
        QTest::newRow("http base URL") << login << "http" << true << QList<Answer>() << 1 << QByteArray()
                                       << "잘못된 URL이에요." << 0;
        QTest::newRow("untrusted certificate")
            << login << "untrusted" << true << QList<Answer>() << 1 << QByteArray()
            << "안전한 연결을 만들 수 없어요. 시스템 시간과 네트워크를 확인해 주세요." << 0;
    }

    void run()
    {
        QFETCH(QByteArray, credentials);
        QFETCH(QString, setup);
        QFETCH(bool, json);
        QFETCH(QList<Answer>, answers);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, stdoutText);
        QFETCH(QString, lastErrorLine);
        QFETCH(int, requests);

        for (const Answer& a : answers)
            QVERIFY(m_server.enqueue(a));
        QTemporaryDir home;
        const QString configDir = home.filePath(QStringLiteral("claude"));
        QVERIFY(QDir().mkpath(configDir));
        if (!credentials.isEmpty()) {
            QFile file(configDir + QStringLiteral("/.credentials.json"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(credentials);
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        env.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), configDir);
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        env.insert(QStringLiteral("RIZOVO_API_BASE_URL"), m_server.baseUrl());
        env.insert(QStringLiteral("RIZOVO_EXTRA_CA_FILE"), m_server.caFile());
        if (setup == QLatin1String("untrusted"))
            env.remove(QStringLiteral("RIZOVO_EXTRA_CA_FILE"));
        if (setup == QLatin1String("http"))
            env.insert(QStringLiteral("RIZOVO_API_BASE_URL"), QString(m_server.baseUrl()).replace("https:", "http:"));

        QProcess rizovo;
        rizovo.setProcessEnvironment(env);
        QStringList args{QStringLiteral("usage")};
        if (json)
            args << QStringLiteral("--json");
        rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), args);
        QVERIFY(rizovo.waitForStarted());
        // Serve the process's requests while it runs.
        QVERIFY(QTest::qWaitFor([&] { return rizovo.state() == QProcess::NotRunning; }, testTimeout(60000)));
        const QByteArray out = rizovo.readAllStandardOutput();
        const QByteArray err = rizovo.readAllStandardError();

        QCOMPARE(rizovo.exitStatus(), QProcess::NormalExit);
        QCOMPARE(rizovo.exitCode(), exitCode);
        QCOMPARE(out, stdoutText);
        QVERIFY2(!out.contains(secretToken) && !err.contains(secretToken), "the token leaked");
        if (exitCode != 0) {
            QVERIFY(err.endsWith('\n'));
            const QList<QByteArray> lines = err.chopped(1).split('\n');
            const QString last = QString::fromUtf8(lines.last());
            if (!lastErrorLine.isNull())
                QCOMPARE(last, lastErrorLine);
            else
                QVERIFY(!last.isEmpty() &&
                        last != QStringLiteral("네트워크에 연결할 수 없어요. 연결을 확인한 뒤 다시 시도해 주세요."));
        }
        QCOMPARE(m_server.requests().size(), requests);
    }

    // After N successful fetches the history file holds N samples per bucket, and `rizovo usage --history`
    // prints them, oldest first, without a running Rizovo; samples older than seven days are not printed.
    void historyOfSuccessfulFetches()
    {
        QTemporaryDir home;
        const QString dataDir = home.filePath(QStringLiteral("data"));
        const QString file = dataDir + QStringLiteral("/Rizovo/usage.sqlite");
        const int fetches = 4;
        {
            FakeClock clock(QDateTime::currentDateTimeUtc().addSecs(-3600));
            auto source = std::make_shared<FakeCredentialSource>();
            source->setSecret(QStringLiteral("Claude Code-credentials"), credentialSecret(QStringLiteral("tok")));
            qputenv("RIZOVO_API_BASE_URL", m_server.baseUrl().toUtf8());
            qputenv("RIZOVO_EXTRA_CA_FILE", m_server.caFile().toUtf8());
            const UsageStack usage = makeUsageStack(source, clock);
            UsageHistory history(clock);
            QSignalSpy loaded(&history, &UsageHistory::loaded);
            history.open(file);
            QVERIFY(loaded.wait(testTimeout()));
            // A sample of eight days ago stays in the file but not in the last seven days.
            {
                UsageHistoryDatabase database;
                QVERIFY(database.open(file, clock.now()));
                QVERIFY(database.append({{clock.now().addDays(-8), QStringLiteral("five_hour"), 99, QDateTime()}},
                                        clock.now()));
            }
            QObject::connect(usage.model.get(), &UsageViewModel::fetchSucceeded, &history, &UsageHistory::record);
            for (int i = 0; i < fetches; ++i) {
                QVERIFY(m_server.enqueue(
                    answer(200, json("{'five_hour':{'utilization':" + QByteArray::number(10 * i) +
                                     ",'resets_at':'2030-01-01T15:00:00Z'},'seven_day':{'utilization':5}}"))));
                usage.model->load(false);
                QVERIFY(QTest::qWaitFor([&] { return !usage.model->isFetching(); }, testTimeout(10000)));
                QCOMPARE(usage.model->state(), UsageViewModel::LoadState::loaded);
                clock.advance(300);
            }
            QTRY_COMPARE_WITH_TIMEOUT(history.pendingWrites(), 0, testTimeout());
            qunsetenv("RIZOVO_API_BASE_URL");
            qunsetenv("RIZOVO_EXTRA_CA_FILE");
        }

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), dataDir);
        env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        const auto runHistory = [&](const QStringList& extra, QByteArray* out, QByteArray* err) {
            QProcess rizovo;
            rizovo.setProcessEnvironment(env);
            rizovo.start(qEnvironmentVariable("RIZOVO_BINARY"), QStringList{"usage", "--history"} + extra);
            if (!rizovo.waitForStarted() ||
                !QTest::qWaitFor([&] { return rizovo.state() == QProcess::NotRunning; }, testTimeout(30000)))
                return -1;
            *out = rizovo.readAllStandardOutput();
            *err = rizovo.readAllStandardError();
            return rizovo.exitStatus() == QProcess::NormalExit ? rizovo.exitCode() : -1;
        };

        QByteArray out;
        QByteArray err;
        QCOMPARE(runHistory({QStringLiteral("--json")}, &out, &err), 0);
        const QJsonArray samples = QJsonDocument::fromJson(out).array();
        QCOMPARE(samples.size(), 2 * fetches);
        QStringList keys;
        for (const QJsonValue& sample : samples)
            keys << sample.toObject().value("key").toString();
        QCOMPARE(keys.count(QStringLiteral("five_hour")), fetches);
        QCOMPARE(keys.count(QStringLiteral("seven_day")), fetches);
        QCOMPARE(samples.at(0).toObject().value("utilization").toDouble(), 0.0);
        QCOMPARE(samples.at(6).toObject().value("utilization").toDouble(), 30.0);
        QCOMPARE(samples.at(0).toObject().value("resets_at").toString(), QStringLiteral("2030-01-01T15:00:00Z"));
        QVERIFY(samples.at(1).toObject().value("resets_at").isNull());
        QVERIFY(samples.at(0).toObject().value("time").toString() < samples.at(7).toObject().value("time").toString());

        QCOMPARE(runHistory({}, &out, &err), 0);
        const QList<QByteArray> lines = out.trimmed().split('\n');
        QCOMPARE(lines.size(), 2 * fetches);
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\tfive_hour\t0\t"
                                                   "2030-01-01T15:00:00$"))
                     .match(QString::fromUtf8(lines.first()))
                     .hasMatch(),
                 lines.first().constData());
        QVERIFY(lines.at(1).endsWith("\tseven_day\t5\t"));

        // A damaged file: the message and status 1; reading sets nothing aside.
        QFile::remove(file + QStringLiteral("-wal"));
        QFile::remove(file + QStringLiteral("-shm"));
        QFile damaged(file);
        QVERIFY(damaged.open(QIODevice::WriteOnly | QIODevice::Truncate));
        damaged.write(QByteArray(8192, 'x'));
        damaged.close();
        QCOMPARE(runHistory({}, &out, &err), 1);
        QVERIFY(out.isEmpty());
        QVERIFY2(err.startsWith("사용량 기록을 읽을 수 없어요"), err.constData());
        QCOMPARE(QDir(dataDir + QStringLiteral("/Rizovo")).entryList(QDir::Files), QStringList{"usage.sqlite"});

        // No history yet: nothing, and no file made.
        QVERIFY(QFile::remove(file));
        QCOMPARE(runHistory({QStringLiteral("--json")}, &out, &err), 0);
        QCOMPARE(out, QByteArray("[]\n"));
        QVERIFY(!QFile::exists(file));
    }
};

QTEST_MAIN(TestUsageCommand)
#include "tst_UsageCommand.moc"
