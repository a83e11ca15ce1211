#include "TestTimeouts.h"
#include "UsageTestServer.h"

#include <QDir>
#include <QFile>
#include <QProcess>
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
};

QTEST_MAIN(TestUsageCommand)
#include "tst_UsageCommand.moc"
