// The usage alerts end to end inside one process: the composition root over fakes, with the real usage client
// against the usage stand-in (tests/harness/usage_server.py) and the real notification backend against the
// notification stand-in (tests/harness/mock_notifications.py) on a private bus. The stand-in answers 50, 81,
// 83 and 96 % in one limit window, then 3 % in the next; a restart at 96 % in the same window repeats nothing;
// "사용량 보기" on a notice opens the usage panel.

#include "FakePlatform.h"
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "UsageTestServer.h"
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "platform/linux/dbus/FreedesktopNotifier.h"
#include "screens/panel/UsagePanelController.h"
#include "usage/UsageAlertSettings.h"
#include "usage/UsageAlerts.h"
#include "usage/UsageViewModel.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

// A five-hour window that resets at `resetsAt`, at `utilization` percent.
UsageTestServer::Answer fiveHour(double utilization, const QDateTime& resetsAt)
{
    UsageTestServer::Answer answer;
    answer.body = QStringLiteral(R"({"five_hour":{"utilization":%1,"resets_at":"%2"}})")
                      .arg(utilization)
                      .arg(resetsAt.toUTC().toString(Qt::ISODate))
                      .toUtf8();
    return answer;
}

// One run of the application: the composition root over fakes, the alerts started as the start-up does.
struct App
{
    App(const TestSettings& settings, const QDBusConnection& bus)
    {
        // The real backend in place of the fake one.
        fakes.platform.notifier = std::make_unique<FreedesktopNotifier>(bus);
        fakes.notifier = nullptr;
        notifier = static_cast<FreedesktopNotifier*>(fakes.platform.notifier.get());
        fakes.credentials->setSecret(QStringLiteral("Claude Code-credentials"),
                                     credentialSecret(QStringLiteral("tok")));
        // The system clock, so that reset times and "today" agree with the stand-in's answers.
        fakes.platform.clock = std::make_unique<SystemClock>();
        auto defaults = settings.open();
        defaults->registerDefaults(AppDelegate::registeredDefaults());
        model = std::make_unique<AppModel>(fakes.platform, std::move(defaults));
        // The start-up starts the alerts, which ask for the automatic refresh: the first fetch goes out at once.
        model->usageAlerts()->start();
    }

    bool fetched()
    {
        UsageViewModel& usage = *model->usage();
        return QTest::qWaitFor([&] { return !usage.isFetching(); }, testTimeout(10000)) &&
               usage.state() == UsageViewModel::LoadState::loaded;
    }
    bool fetch()
    {
        model->usage()->load(false);
        return fetched();
    }

    FakePlatform fakes;
    FreedesktopNotifier* notifier = nullptr;
    std::unique_ptr<AppModel> model;
};

} // namespace

class TestUsageAlerts : public QObject
{
    Q_OBJECT

    UsageTestServer m_server;
    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<HarnessProcess> m_service;

    QList<QJsonObject> notices()
    {
        QList<QJsonObject> list;
        for (const QString& line : m_service->control(QStringLiteral("Notices")).arguments().value(0).toStringList())
            list << QJsonDocument::fromJson(line.toUtf8()).object();
        return list;
    }

    // Sends a last notice through the same connection and waits for it: every notice sent before it has arrived
    // by then (one connection's messages arrive in order). The notices before the marker.
    QList<QJsonObject> noticesSettled(Notifier& notifier)
    {
        Notification marker;
        marker.summary = QStringLiteral("marker");
        notifier.send(marker);
        QList<QJsonObject> list;
        if (!QTest::qWaitFor(
                [&] {
                    list = notices();
                    return !list.isEmpty() && list.last().value("summary").toString() == QLatin1String("marker");
                },
                testTimeout()))
            return {};
        list.removeLast();
        m_service->control(QStringLiteral("Clear"));
        return list;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
            QSKIP("python3-dbus or python3-gi is not installed");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        // The usage client of the composition root reads its endpoint from the environment.
        qputenv("RIZOVO_API_BASE_URL", m_server.baseUrl().toUtf8());
        qputenv("RIZOVO_EXTRA_CA_FILE", m_server.caFile().toUtf8());
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_service =
            std::make_unique<HarnessProcess>(QStringLiteral("mock_notifications.py"), kService, m_bus->connect());
        QVERIFY(m_service->start());
    }

    void cleanupTestCase()
    {
        m_service.reset();
        m_bus.reset();
    }

    void init()
    {
        QVERIFY(m_server.reset());
        m_service->control(QStringLiteral("Clear"));
    }

    void noticesOfOneWindowAndItsReset()
    {
        TestSettings settings;
        settings.writeFile("[General]\nusageAlerts.onReset=true\n");
        const QDateTime now = QDateTime::currentDateTimeUtc();
        // Whole minutes, and on the local day of now (the texts show the time alone then), unless the day ends.
        const QDateTime window =
            QDateTime(now.date(), QTime(now.time().hour(), now.time().minute()), Qt::UTC).addSecs(3 * 3600);
        const QDateTime next = window.addSecs(5 * 3600);
        const QString resetText = window.toLocalTime().date() == now.toLocalTime().date()
                                      ? window.toLocalTime().toString(QStringLiteral("HH:mm"))
                                      : QStringLiteral("%1월 %2일 %3")
                                            .arg(window.toLocalTime().date().month())
                                            .arg(window.toLocalTime().date().day())
                                            .arg(window.toLocalTime().toString(QStringLiteral("HH:mm")));
        const QDBusConnection bus = m_bus->connect();
        QList<QJsonObject> sent;
        {
            for (const double utilization : {50.0, 81.0, 83.0, 96.0})
                QVERIFY(m_server.enqueue(fiveHour(utilization, window)));
            App app(settings, bus);
            QVERIFY(app.fetched()); // 50, at start
            for (int i = 0; i < 3; ++i)
                QVERIFY(app.fetch());
            sent = noticesSettled(*app.notifier);
        }
        // A restart at 96 % in the same window (a reset time a few minutes off is the same window) repeats
        // nothing; then the window resets.
        QVERIFY(m_server.enqueue(fiveHour(96, window.addSecs(4 * 60))));
        QVERIFY(m_server.enqueue(fiveHour(3, next)));
        App restarted(settings, bus);
        QVERIFY(restarted.fetched());
        QVERIFY(noticesSettled(*restarted.notifier).isEmpty());
        QVERIFY(restarted.fetch());
        sent += noticesSettled(*restarted.notifier);
        QCOMPARE(m_server.requests().size(), 6);

        QStringList summaries;
        for (const QJsonObject& notice : sent)
            summaries << notice.value("summary").toString();
        QCOMPARE(summaries, QStringList({"5시간 세션 사용량이 80%를 넘었어요", "5시간 세션 사용량이 95%를 넘었어요",
                                         "5시간 세션 한도가 초기화됐어요"}));
        QCOMPARE(sent.at(0).value("body").toString(), QStringLiteral("지금 81% · %1에 리셋돼요").arg(resetText));
        QCOMPARE(sent.at(1).value("body").toString(), QStringLiteral("지금 96% · %1에 리셋돼요").arg(resetText));
        QCOMPARE(sent.at(2).value("body").toString(), QStringLiteral("다시 0%부터 시작해요"));
        for (const QJsonObject& notice : sent) {
            QCOMPARE(notice.value("app_name").toString(), QStringLiteral("Rizovo"));
            QCOMPARE(notice.value("app_icon").toString(), QStringLiteral("com.rizovo.Rizovo"));
        }
        QVERIFY(sent.at(0).value("actions").toVariant().toStringList().contains(QStringLiteral("사용량 보기")));
        QVERIFY(sent.at(1).value("actions").toVariant().toStringList().contains(QStringLiteral("사용량 보기")));
    }

    void showUsageOnANoticeOpensThePanel()
    {
        TestSettings settings;
        QVERIFY(m_server.enqueue(fiveHour(85, QDateTime::currentDateTimeUtc().addSecs(3600))));
        App app(settings, m_bus->connect());
        QVERIFY(app.fetched());
        const QList<QJsonObject> sent = noticesSettled(*app.notifier);
        QCOMPARE(sent.size(), 1);
        // The service's answer to the notice may still be on its way to the notifier.
        QTRY_COMPARE_WITH_TIMEOUT(app.notifier->noticesWithActions(), 1, testTimeout());
        UsagePanelController& panel = *app.model->usagePanel();
        QVERIFY(!panel.isShown());
        QVERIFY(m_service->check(QStringLiteral("InvokeAction"),
                                 {uint(sent.first().value("id").toInt()), QStringLiteral("show-usage")}));
        QTRY_VERIFY_WITH_TIMEOUT(panel.isShown(), testTimeout());
        panel.close();
    }

    // Switched on in the settings: what the current window already reached counts as sent.
    void switchingOnSendsNothingForWhatWasReached()
    {
        TestSettings settings;
        settings.writeFile("[General]\nusageAlerts.enabled=false\n");
        const QDateTime window = QDateTime::currentDateTimeUtc().addSecs(3600);
        App app(settings, m_bus->connect());
        QVERIFY(!app.model->usage()->isAutoRefreshActive()); // the tray shows no usage, the alerts are off
        QVERIFY(m_server.enqueue(fiveHour(90, window)));
        QVERIFY(app.fetch());
        app.model->defaults().setBool(QLatin1String(UsageAlertKeys::enabled), true);
        QVERIFY(app.model->usage()->isAutoRefreshActive());
        QVERIFY(m_server.enqueue(fiveHour(91, window)));
        QVERIFY(m_server.enqueue(fiveHour(96, window)));
        QVERIFY(app.fetch());
        QVERIFY(app.fetch());
        const QList<QJsonObject> sent = noticesSettled(*app.notifier);
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent.first().value("summary").toString(), QStringLiteral("5시간 세션 사용량이 95%를 넘었어요"));
    }
};

QTEST_MAIN(TestUsageAlerts)
#include "tst_UsageAlerts.moc"
