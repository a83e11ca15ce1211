// The notification backend against a stand-in notification service (tests/harness/mock_notifications.py) on a
// private bus used as the session bus: what Notify carries, the body escaped only for services that read
// markup, actions accepted only from the service's owner and for notices it showed for us, and no service at all.

#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "platform/linux/dbus/FreedesktopNotifier.h"

#include <QDBusMessage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

Notification notice(const QString& body)
{
    Notification n;
    n.appName = QStringLiteral("Rizovo");
    n.appIcon = QStringLiteral("com.rizovo.Rizovo");
    n.desktopEntry = QStringLiteral("com.rizovo.Rizovo");
    n.summary = QStringLiteral("5시간 세션 사용량이 80%를 넘었어요");
    n.body = body;
    n.actions = {{QStringLiteral("show-usage"), QStringLiteral("사용량 보기")}};
    return n;
}

} // namespace

class TestFreedesktopNotifier : public QObject
{
    Q_OBJECT

    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<HarnessProcess> m_service;
    QDBusConnection m_control = QDBusConnection(QString());

    bool startService(const QStringList& arguments = {})
    {
        m_service = std::make_unique<HarnessProcess>(QStringLiteral("mock_notifications.py"), kService, m_control);
        return m_service->start(arguments);
    }

    QList<QJsonObject> notices()
    {
        QList<QJsonObject> list;
        const QDBusMessage reply = m_service->control(QStringLiteral("Notices"));
        for (const QString& line : reply.arguments().value(0).toStringList())
            list << QJsonDocument::fromJson(line.toUtf8()).object();
        return list;
    }

    bool waitForNotices(int count)
    {
        return QTest::qWaitFor([&] { return notices().size() >= count; }, testTimeout());
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
            QSKIP("python3-dbus or python3-gi is not installed");
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_control = m_bus->connect();
    }

    void cleanupTestCase()
    {
        m_service.reset();
        m_bus.reset();
    }

    void cleanup() { m_service.reset(); }

    void noticeCarriesEverything_data()
    {
        QTest::addColumn<QString>("capabilities");
        QTest::addColumn<QString>("body");
        QTest::newRow("a service that reads markup gets entities") << "body,actions,body-markup"
                                                                   << "지금 81% · &lt;b&gt; &amp; 15:00에 리셋돼요";
        QTest::newRow("a service of plain bodies gets the text") << "body,actions"
                                                                 << "지금 81% · <b> & 15:00에 리셋돼요";
    }

    void noticeCarriesEverything()
    {
        QFETCH(QString, capabilities);
        QFETCH(QString, body);
        QVERIFY(startService({QStringLiteral("--capabilities"), capabilities}));
        FreedesktopNotifier notifier(m_bus->connect());
        notifier.send(notice(QStringLiteral("지금 81% · <b> & 15:00에 리셋돼요")));
        QVERIFY(waitForNotices(1));
        const QJsonObject sent = notices().first();
        QCOMPARE(sent.value("app_name").toString(), QStringLiteral("Rizovo"));
        QCOMPARE(sent.value("app_icon").toString(), QStringLiteral("com.rizovo.Rizovo"));
        QCOMPARE(sent.value("summary").toString(), QStringLiteral("5시간 세션 사용량이 80%를 넘었어요"));
        QCOMPARE(sent.value("body").toString(), body);
        QCOMPARE(sent.value("actions").toArray(), QJsonArray({"show-usage", "사용량 보기"}));
        QCOMPARE(sent.value("hints").toObject().value("desktop-entry").toString(), QStringLiteral("com.rizovo.Rizovo"));
        QCOMPARE(sent.value("hints").toObject().value("urgency").toInt(), 1);
        QCOMPARE(sent.value("replaces_id").toInt(), 0);
        QCOMPARE(sent.value("expire_timeout").toInt(), -1);
    }

    // Only the service's owner reports actions, only for notices it showed for us and for the actions they offer.
    void actionsAreCheckedBeforeTheyCount()
    {
        QVERIFY(startService());
        FreedesktopNotifier notifier(m_bus->connect());
        QSignalSpy actions(&notifier, &Notifier::actionInvoked);
        notifier.send(notice(QStringLiteral("body")));
        QVERIFY(waitForNotices(1));
        const uint id = uint(notices().first().value("id").toInt());
        // The service's answer to Notify may still be on its way to the notifier.
        QTRY_COMPARE_WITH_TIMEOUT(notifier.noticesWithActions(), 1, testTimeout());

        // Another connection sends the very signal: not the owner, so not counted. It goes out before the control
        // call, so it reaches the notifier before anything the service sends after that call.
        QDBusMessage forged = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/Notifications"), kService,
                                                         QStringLiteral("ActionInvoked"));
        forged << id << QStringLiteral("show-usage");
        QVERIFY(m_control.send(forged));
        QVERIFY(m_service->check(QStringLiteral("InvokeAction"), {uint(id + 100), QStringLiteral("show-usage")}));
        QVERIFY(m_service->check(QStringLiteral("InvokeAction"), {id, QStringLiteral("delete-everything")}));
        QVERIFY(m_service->check(QStringLiteral("InvokeAction"), {id, QStringLiteral("show-usage")}));
        QTRY_COMPARE_WITH_TIMEOUT(actions.count(), 1, testTimeout());
        QCOMPARE(actions.first().first().toString(), QStringLiteral("show-usage"));

        // Once the notice is closed its actions are gone.
        QVERIFY(m_service->check(QStringLiteral("Close"), {id}));
        QVERIFY(m_service->check(QStringLiteral("InvokeAction"), {id, QStringLiteral("show-usage")}));
        QTRY_COMPARE_WITH_TIMEOUT(notifier.noticesWithActions(), 0, testTimeout());
        notifier.send(notice(QStringLiteral("second")));
        QVERIFY(waitForNotices(2));
        const uint second = uint(notices().last().value("id").toInt());
        QTRY_COMPARE_WITH_TIMEOUT(notifier.noticesWithActions(), 1, testTimeout());
        QVERIFY(m_service->check(QStringLiteral("InvokeAction"), {second, QStringLiteral("show-usage")}));
        QTRY_COMPARE_WITH_TIMEOUT(actions.count(), 2, testTimeout());
    }

    // Without a service nothing is shown and nothing fails; a service that comes later gets the next notice.
    void noServiceIsNoFailure()
    {
        FreedesktopNotifier notifier(m_bus->connect(), 2000);
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("No notification service")));
        notifier.send(notice(QStringLiteral("lost")));
        QCOMPARE(notifier.waitingNotices(), 1);
        // The bus refuses at once: the notice is dropped.
        QTRY_COMPARE_WITH_TIMEOUT(notifier.waitingNotices(), 0, testTimeout());
        QVERIFY(startService());
        notifier.send(notice(QStringLiteral("shown")));
        QVERIFY(waitForNotices(1));
        QCOMPARE(notices().size(), 1);
        QCOMPARE(notices().first().value("body").toString(), QStringLiteral("shown"));
    }
};

QTEST_GUILESS_MAIN(TestFreedesktopNotifier)
#include "tst_FreedesktopNotifier.moc"
