#include "FakeMenuBarUsage.h"
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "XvfbServer.h"
#include "menubar/MenuBarController.h"
#include "platform/WakeMonitor.h"
#include "platform/linux/tray/QtSystemTrayStatusBar.h"

#include <QApplication>
#include <QDBusReply>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

// The tray icon as a StatusNotifierItem host meets it: a tray process (this executable started with --tray-child:
// the real QSystemTrayIcon backend under the real tray controller, on Xvfb) registers with a stand-in watcher on a
// private bus that it uses as its session bus; the watcher reads the item's DBusMenu and clicks its entries and
// activates the item as a host does. The tray process reports what reached the controller on standard output.

namespace {

const char kChildFlag[] = "--tray-child";

void report(const char* event)
{
    std::printf("%s\n", event);
    std::fflush(stdout);
}

int runTray(int argc, char** argv)
{
    QApplication app(argc, argv);
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    defaults->registerDefaults(MenuBarSettings::registeredDefaults());
    FakeMenuBarUsage usage;
    WakeMonitor wake;
    QtSystemTrayStatusBar statusBar;
    MenuBarController controller(*defaults, usage, statusBar, wake);
    controller.setClickHandler([] { report("clicked"); });
    QObject::connect(&controller, &MenuBarController::openWindowRequested, [] { report("open"); });
    QObject::connect(&controller, &MenuBarController::usagePanelRequested, [] { report("usage"); });
    QObject::connect(&controller, &MenuBarController::quitRequested, &app, [] {
        report("quit");
        QCoreApplication::quit();
    });
    controller.start();
    controller.applyShowIcon();
    report("ready");
    return QApplication::exec();
}

} // namespace

class TestStatusNotifierItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
            QSKIP("python3-dbus or python3-gi is not installed");
        if (!m_xvfb.start())
            QSKIP(qPrintable(m_xvfb.error()));
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_watcher = std::make_unique<HarnessProcess>(QStringLiteral("mock_sni_watcher.py"),
                                                     QStringLiteral("org.kde.StatusNotifierWatcher"), m_bus->connect());
        QVERIFY(m_watcher->start());

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("DISPLAY"), m_xvfb.display());
        // The private bus is the tray's session bus, where tray hosts live.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        // Qt's generic desktop theme, which exports tray icons whenever a host is registered.
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        m_tray.setProcessEnvironment(env);
        m_tray.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        connect(&m_tray, &QProcess::readyReadStandardOutput, this, [this] {
            while (m_tray.canReadLine())
                m_events << QString::fromUtf8(m_tray.readLine()).trimmed();
        });
        m_tray.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(kChildFlag)});
        QVERIFY(m_tray.waitForStarted(testTimeout()));
        QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("ready")), testTimeout(30000));
    }

    void cleanupTestCase()
    {
        if (m_tray.state() != QProcess::NotRunning) {
            m_tray.kill();
            m_tray.waitForFinished(testTimeout());
        }
        m_watcher.reset();
        m_bus.reset();
    }

    void itemRegistersWithTheWatcher()
    {
        QStringList items;
        QTRY_VERIFY_WITH_TIMEOUT((items = stringList(m_watcher->control(QStringLiteral("Items")))).size() == 1,
                                 testTimeout(15000));
        QVERIFY2(items.first().contains(QStringLiteral("/StatusNotifierItem")), qPrintable(items.first()));
    }

    void menuListsTheThreeCommands()
    {
        QStringList labels;
        QTRY_VERIFY_WITH_TIMEOUT(!(labels = stringList(m_watcher->control(QStringLiteral("MenuLabels")))).isEmpty(),
                                 testTimeout(15000));
        QCOMPARE(labels,
                 QStringList({QStringLiteral("Rizovo 열기"), QStringLiteral("사용량 보기"), QStringLiteral("종료")}));
    }

    void menuEntriesReachTheController_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("event");
        QTest::newRow("Rizovo 열기") << QStringLiteral("Rizovo 열기") << QStringLiteral("open");
        QTest::newRow("사용량 보기") << QStringLiteral("사용량 보기") << QStringLiteral("usage");
    }

    void menuEntriesReachTheController()
    {
        QFETCH(QString, label);
        QFETCH(QString, event);
        m_events.clear();
        QVERIFY(m_watcher->check(QStringLiteral("ClickMenu"), {label}));
        QTRY_COMPARE_WITH_TIMEOUT(m_events, QStringList{event}, testTimeout());
    }

    void activateIsAClick()
    {
        m_events.clear();
        QVERIFY(m_watcher->check(QStringLiteral("Activate")));
        QTRY_COMPARE_WITH_TIMEOUT(m_events, QStringList{QStringLiteral("clicked")}, testTimeout());
    }

    // Last: the tray process ends.
    void quitEndsTheApplication()
    {
        m_events.clear();
        QVERIFY(m_watcher->check(QStringLiteral("ClickMenu"), {QStringLiteral("종료")}));
        QVERIFY(m_tray.waitForFinished(testTimeout()));
        QCOMPARE(m_tray.exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_tray.exitCode(), 0);
        m_events << QString::fromUtf8(m_tray.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(m_events, QStringList{QStringLiteral("quit")});
    }

private:
    static QStringList stringList(const QDBusMessage& reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().toStringList();
    }

    XvfbServer m_xvfb;
    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<HarnessProcess> m_watcher;
    QProcess m_tray;
    QStringList m_events;
};

int main(int argc, char** argv)
{
    if (argc > 1 && qstrcmp(argv[1], kChildFlag) == 0)
        return runTray(argc, argv);
    QCoreApplication app(argc, argv);
    TestStatusNotifierItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StatusNotifierItem.moc"
