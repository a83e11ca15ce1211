/*
 * Checks the tray icon as StatusNotifierItem hosts see it, against one tray process shared by all
 * tests but the last. initTestCase starts a private bus, a watcher harness on it, then the tray.
 * The tests then run in declaration order and lean on each other's state: the value restored to
 * 72.9, the watcher replaced, the name counter at 2. quitEndsTheApplication ends the tray. The
 * watcher is queried through control and check calls, whose replies the static helpers turn into
 * lists, numbers and maps. The last test runs its own tray on Xvfb with an XEmbed tray and counts
 * embedded windows with xwininfo.
 */
#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "TrayProcess.h"
#include "XvfbServer.h"

#include <QDBusArgument>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>

#include <optional>

// The tray icon as StatusNotifierItem hosts meet it. A tray process (TrayProcess: the platform's real tray under
// the real tray controller, showing "한도만" at 72.9 %) uses a private bus as its session bus, where a stand-in
// watcher (mock_sni_watcher.py) reads the item's properties, signals and menu and clicks it as a host does.

namespace {

void stop(QProcess& process)
{
    // A process that already ended is left alone, so its exit status can still be read.
    if (process.state() == QProcess::NotRunning)
        return;
    process.kill();
    process.waitForFinished(testTimeout());
}

} // namespace

class TestStatusNotifierItem : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The watcher is a Python script that needs these modules.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        if (QProcess::execute(QStringLiteral("/usr/bin/python3"),
                              {QStringLiteral("-c"), QStringLiteral("import dbus, gi")}) != 0)
            QSKIP("python3-dbus or python3-gi is not installed");
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        // The watcher starts before the tray, so the tray's first registration goes to it.
        m_watcher = startWatcher();
        QVERIFY(m_watcher);
        QVERIFY(m_tray.start(trayEnvironment(QStringLiteral("offscreen"), {}), {"menuBar.style=usageOnly"}));
    }

    void cleanupTestCase()
    {
        // Shuts down in reverse order of start: the tray first while its bus still exists, the bus
        // last.
        stop(m_tray.process());
        m_watcher.reset();
        m_bus.reset();
    }

    // One item, registered once under a name of its own.
    void registersOnceUnderItsOwnName()
    {
        QStringList items;
        // Registration goes through the bus, so the item list is polled.
        QTRY_VERIFY_WITH_TIMEOUT((items = stringList(m_watcher->control(QStringLiteral("Items")))).size() == 1,
                                 testTimeout(15000));
        // The name carries the tray's pid and a counter, e.g. pid 4321 gives
        // "org.kde.StatusNotifierItem-4321-1/StatusNotifierItem". A count of exactly 1
        // registration rules out a duplicate.
        QCOMPARE(items.first(),
                 QStringLiteral("org.kde.StatusNotifierItem-%1-1/StatusNotifierItem").arg(m_tray.processId()));
        QCOMPARE(number(m_watcher->control(QStringLiteral("Registrations"))), 1);
    }

    void propertiesAsAHostReadsThem()
    {
        const QVariantMap properties = map(m_watcher->control(QStringLiteral("Properties")));
        QCOMPARE(properties.value(QStringLiteral("Category")).toString(), QStringLiteral("ApplicationStatus"));
        QCOMPARE(properties.value(QStringLiteral("Status")).toString(), QStringLiteral("Active"));
        QCOMPARE(properties.value(QStringLiteral("Title")).toString(), QStringLiteral("Rizovo"));
        QVERIFY(!properties.value(QStringLiteral("Id")).toString().isEmpty());
        QCOMPARE(properties.value(QStringLiteral("ItemIsMenu")).toBool(), false);
        QCOMPARE(properties.value(QStringLiteral("Menu")).value<QDBusObjectPath>().path(), QStringLiteral("/MenuBar"));
        // 72.9 shows as "72%", truncated.
        QCOMPARE(properties.value(QStringLiteral("XAyatanaLabel")).toString(), QStringLiteral("72%"));
        QCOMPARE(properties.value(QStringLiteral("XAyatanaLabelGuide")).toString(), QStringLiteral("100%"));
        QCOMPARE(properties.value(QStringLiteral("ToolTipTitle")).toString(), QStringLiteral("Rizovo"));
        QCOMPARE(properties.value(QStringLiteral("ToolTipText")).toString(),
                 QStringLiteral("Claude 사용량 72%\n5시간 세션 72% · 20:00 리셋\n주간 · 전체 31% · 12월 16일 리셋"));
        QCOMPARE(properties.value(QStringLiteral("IconSizes")).toStringList(),
                 QStringList({"16x16", "22x22", "24x24", "32x32", "48x48", "64x64"}));
    }

    // A redraw that changes nothing sends nothing; a new value sends each changed property's signal once.
    void signalsOnlyWhenSomethingChanged()
    {
        // Clearing first counts only the signals this test causes.
        QVERIFY(m_watcher->check(QStringLiteral("ClearSignals")));
        // The redraw comes first with the old value; it must add nothing, so exactly three signals
        // are expected after the new value.
        send("render");
        send("value 85.2");
        QStringList signalList;
        QTRY_VERIFY_WITH_TIMEOUT((signalList = stringList(m_watcher->control(QStringLiteral("Signals"))))
                                     .contains("XAyatanaNewLabel 85% 100%"),
                                 testTimeout());
        QTRY_COMPARE_WITH_TIMEOUT((signalList = stringList(m_watcher->control(QStringLiteral("Signals")))).size(), 3,
                                  testTimeout());
        // Signals may arrive in any order, so the list is sorted before comparing.
        signalList.sort();
        QCOMPARE(signalList, QStringList({"NewIcon", "NewToolTip", "XAyatanaNewLabel 85% 100%"}));
        // Restores 72.9, which later tests expect to see as "72%".
        send("value 72.9");
        QTRY_COMPARE_WITH_TIMEOUT(
            map(m_watcher->control(QStringLiteral("Properties"))).value(QStringLiteral("XAyatanaLabel")).toString(),
            QStringLiteral("72%"), testTimeout());
    }

    // Activate toggles the popover at the host's point; SecondaryActivate asks for the usage.
    void activationsReachTheController()
    {
        m_tray.clearEvents();
        // The same ActivateAt toggles: the first opens the popover at (812, 4), the second closes
        // it.
        QVERIFY(m_watcher->check(QStringLiteral("ActivateAt"), {812, 4}));
        QTRY_COMPARE_WITH_TIMEOUT(m_tray.events(), QStringList{QStringLiteral("popover 812,4")}, testTimeout());
        QVERIFY(m_watcher->check(QStringLiteral("ActivateAt"), {812, 4}));
        QTRY_COMPARE_WITH_TIMEOUT(m_tray.events().size(), 2, testTimeout());
        QCOMPARE(m_tray.events().last(), QStringLiteral("popover closed"));
        m_tray.clearEvents();
        QVERIFY(m_watcher->check(QStringLiteral("SecondaryActivateAt"), {812, 4}));
        QTRY_COMPARE_WITH_TIMEOUT(m_tray.events(), QStringList{QStringLiteral("usage")}, testTimeout());
    }

    void contextMenuPopsUpTheMenu()
    {
        m_tray.clearEvents();
        QVERIFY(m_watcher->check(QStringLiteral("ContextMenuAt"), {812, 4}));
        // Ask until the menu is up, one answer at a time, so no answer is left over for the next test.
        bool shown = false;
        QElapsedTimer asking;
        asking.start();
        while (!shown && asking.elapsed() < testTimeout()) {
            m_tray.clearEvents();
            // Events are cleared before each ask, so the first event is the answer to this
            // "popup?".
            m_tray.send(QStringLiteral("popup?"));
            QTRY_VERIFY_WITH_TIMEOUT(!m_tray.events().isEmpty(), testTimeout());
            shown = m_tray.events().first() == QLatin1String("popup shown");
        }
        QVERIFY(shown);
    }

    void menuListsTheThreeCommands()
    {
        QCOMPARE(stringList(m_watcher->control(QStringLiteral("MenuLabels"))),
                 QStringList({QStringLiteral("Rizovo 열기"), QStringLiteral("사용량 보기"), QStringLiteral("종료")}));
    }

    void menuEntriesReachTheController_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<QString>("event");
        // The third menu entry is left out because clicking it ends the shared tray process;
        // quitEndsTheApplication clicks it last.
        QTest::newRow("Rizovo 열기") << QStringLiteral("Rizovo 열기") << QStringLiteral("open");
        QTest::newRow("사용량 보기") << QStringLiteral("사용량 보기") << QStringLiteral("usage");
    }

    void menuEntriesReachTheController()
    {
        QFETCH(QString, label);
        QFETCH(QString, event);
        m_tray.clearEvents();
        QVERIFY(m_watcher->check(QStringLiteral("ClickMenu"), {label}));
        QTRY_COMPARE_WITH_TIMEOUT(m_tray.events(), QStringList{event}, testTimeout());
    }

    // A panel restart: the item registers with the next watcher, once.
    void registersAgainWithTheNextWatcher()
    {
        // Killing the watcher stands in for a panel restart. The tray itself is not restarted.
        m_watcher->kill();
        m_watcher.reset();
        m_watcher = startWatcher();
        QVERIFY(m_watcher);
        QStringList items;
        QTRY_VERIFY_WITH_TIMEOUT((items = stringList(m_watcher->control(QStringLiteral("Items")))).size() == 1,
                                 testTimeout(15000));
        // Only the prefix is checked; the exact counter is checked in the next test.
        QVERIFY(items.first().startsWith(QStringLiteral("org.kde.StatusNotifierItem-")));
        QCOMPARE(number(m_watcher->control(QStringLiteral("Registrations"))), 1);
        QCOMPARE(
            map(m_watcher->control(QStringLiteral("Properties"))).value(QStringLiteral("XAyatanaLabel")).toString(),
            QStringLiteral("72%"));
    }

    // The protocol has no unregistering: turning the icon off releases the name, and the host drops the item.
    void turningTheIconOffReleasesTheName()
    {
        // Releasing the name makes the watcher drop the item. Turning the icon back on claims a
        // new name whose counter is 2, e.g. "...-4321-2/StatusNotifierItem".
        send("set menuBar.showIcon=false");
        QTRY_VERIFY_WITH_TIMEOUT(stringList(m_watcher->control(QStringLiteral("Items"))).isEmpty(), testTimeout());
        send("set menuBar.showIcon=true");
        QStringList items;
        QTRY_VERIFY_WITH_TIMEOUT((items = stringList(m_watcher->control(QStringLiteral("Items")))).size() == 1,
                                 testTimeout());
        QCOMPARE(items.first(),
                 QStringLiteral("org.kde.StatusNotifierItem-%1-2/StatusNotifierItem").arg(m_tray.processId()));
    }

    // Last: the tray process ends.
    void quitEndsTheApplication()
    {
        m_tray.clearEvents();
        QVERIFY(m_watcher->check(QStringLiteral("ClickMenu"), {QStringLiteral("종료")}));
        // The quit entry must end the tray with a normal exit and code 0.
        QVERIFY(m_tray.process().waitForFinished(testTimeout()));
        QCOMPARE(m_tray.process().exitStatus(), QProcess::NormalExit);
        QCOMPARE(m_tray.process().exitCode(), 0);
        // Collects the events written before the process ended.
        m_tray.readEvents();
        QCOMPARE(m_tray.events(), QStringList{QStringLiteral("quit")});
        QTRY_VERIFY_WITH_TIMEOUT(stringList(m_watcher->control(QStringLiteral("Items"))).isEmpty(), testTimeout());
    }

    // XEmbed while no watcher runs (trayer); a watcher that appears later takes the only icon: Qt's goes, ours
    // registers once.
    void laterWatcherTakesTheOnlyIcon()
    {
        // Runs after quit with a tray of its own. The watcher is reset so no host exists on the
        // bus at first.
        if (QStandardPaths::findExecutable(QStringLiteral("trayer")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("xwininfo")).isEmpty())
            QSKIP("trayer or xwininfo is not installed");
        XvfbServer xvfb;
        if (!xvfb.start())
            QSKIP(qPrintable(xvfb.error()));
        m_watcher.reset();
        QProcess trayer;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), xvfb.display());
        trayer.setProcessEnvironment(env);
        trayer.setStandardOutputFile(QProcess::nullDevice());
        trayer.setStandardErrorFile(QProcess::nullDevice());
        trayer.start(QStringLiteral("trayer"),
                     {QStringLiteral("--edge"), QStringLiteral("top"), QStringLiteral("--widthtype"),
                      QStringLiteral("request"), QStringLiteral("--height"), QStringLiteral("28")});
        QVERIFY(trayer.waitForStarted(testTimeout()));
        auto stopTrayer = qScopeGuard([&] { stop(trayer); });
        TrayProcess tray;
        QVERIFY(tray.start(trayEnvironment(QStringLiteral("xcb"), xvfb.display()), {"menuBar.style=usageOnly"}));
        // The tray first shows one XEmbed icon while no watcher runs.
        QTRY_VERIFY_WITH_TIMEOUT(embeddedIcons(xvfb.display()).value_or(QList<QSize>{}).size() == 1,
                                 testTimeout(15000));
        // The wide image asks for its width, and trayer gives it: "72%" is wider than the tray is tall.
        QTRY_VERIFY_WITH_TIMEOUT(embeddedIcons(xvfb.display()).value_or(QList<QSize>{}).value(0).width() > 28,
                                 testTimeout());

        // A watcher appears with the tray still running.
        m_watcher = startWatcher();
        QVERIFY(m_watcher);
        QVERIFY(tray.waitFor(QStringLiteral("form square"), testTimeout(15000)));
        QTRY_VERIFY_WITH_TIMEOUT(stringList(m_watcher->control(QStringLiteral("Items"))).size() == 1, testTimeout());
        // Comparing with an optional that holds an empty list keeps a failing xwininfo, which
        // gives nullopt, from passing as "no icons".
        QTRY_COMPARE_WITH_TIMEOUT(embeddedIcons(xvfb.display()), std::optional<QList<QSize>>(QList<QSize>{}),
                                  testTimeout());
        // One registration and one item: the XEmbed icon is gone, not doubled.
        QCOMPARE(number(m_watcher->control(QStringLiteral("Registrations"))), 1);
        QCOMPARE(stringList(m_watcher->control(QStringLiteral("Items"))).size(), 1);
    }

private:
    std::unique_ptr<HarnessProcess> startWatcher()
    {
        // The harness runs the script, which owns the watcher name on the private bus. nullptr on
        // failure, so QVERIFY(m_watcher) catches it.
        auto watcher = std::make_unique<HarnessProcess>(
            QStringLiteral("mock_sni_watcher.py"), QStringLiteral("org.kde.StatusNotifierWatcher"), m_bus->connect());
        if (!watcher->start())
            return nullptr;
        return watcher;
    }

    QProcessEnvironment trayEnvironment(const QString& platform, const QString& display) const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // The platform is chosen per test: offscreen for the shared tray, xcb with a display for
        // the XEmbed test.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), platform);
        if (!display.isEmpty())
            env.insert(QStringLiteral("DISPLAY"), display);
        // The private bus is the tray's session bus, where tray hosts live.
        env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        // Host settings for desktop, platform theme and tray text colour are removed, so they do
        // not reach the tray process.
        env.remove(QStringLiteral("XDG_CURRENT_DESKTOP"));
        env.remove(QStringLiteral("QT_QPA_PLATFORMTHEME"));
        env.remove(QStringLiteral("RIZOVO_TRAY_TEXT_COLOR"));
        return env;
    }

    void send(const char* line) { m_tray.send(QString::fromUtf8(line)); }

    // The sizes of the tray process's windows embedded in the XEmbed tray, found by their class; nothing when
    // xwininfo fails.
    static std::optional<QList<QSize>> embeddedIcons(const QString& display)
    {
        QProcess xwininfo;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), display);
        xwininfo.setProcessEnvironment(env);
        xwininfo.start(QStringLiteral("xwininfo"), {QStringLiteral("-root"), QStringLiteral("-tree")});
        if (!xwininfo.waitForFinished(testTimeout()) || xwininfo.exitStatus() != QProcess::NormalExit ||
            xwininfo.exitCode() != 0)
            return std::nullopt;
        QList<QSize> sizes;
        const QStringList lines = QString::fromLocal8Bit(xwininfo.readAllStandardOutput()).split(QLatin1Char('\n'));
        // e.g. 0x400003 (has no name): ("tst_StatusNotifierItem" "tst_StatusNotifierItem")  43x26+0+0  +2+1
        static const QRegularExpression geometry(QStringLiteral("\\s(\\d+)x(\\d+)\\+"));
        for (const QString& line : lines) {
            // Qt's tray icon window: this executable's class, and a tray-sized geometry.
            if (!line.contains(QLatin1String("\"tst_StatusNotifierItem\"")) || line.contains(QLatin1String("1x1+")))
                continue;
            const QRegularExpressionMatch match = geometry.match(line);
            // For "  43x26+0+0  +2+1" the pattern captures 43 and 26, the first size followed by
            // '+'.
            if (match.hasMatch())
                sizes << QSize(match.captured(1).toInt(), match.captured(2).toInt());
        }
        return sizes;
    }

    static QStringList stringList(const QDBusMessage& reply)
    {
        // An error reply or one without arguments gives an empty list.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        return reply.arguments().first().toStringList();
    }

    static int number(const QDBusMessage& reply)
    {
        // -1 on error, so it never equals an expected count.
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return -1;
        return reply.arguments().first().toInt();
    }

    static QVariantMap map(const QDBusMessage& reply)
    {
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
            return {};
        QVariantMap result;
        const QDBusArgument argument = reply.arguments().first().value<QDBusArgument>();
        // The reply's first argument is read as a string-to-variant map.
        argument >> result;
        for (auto it = result.begin(); it != result.end(); ++it) {
            // Arrays of strings arrive as arguments still to be read.
            if (it->canConvert<QDBusArgument>()) {
                QStringList strings;
                it->value<QDBusArgument>() >> strings;
                *it = strings;
            }
        }
        return result;
    }

    std::unique_ptr<PrivateSystemBus> m_bus;
    // Replaced by registersAgainWithTheNextWatcher and laterWatcherTakesTheOnlyIcon, so it is held
    // by pointer.
    std::unique_ptr<HarnessProcess> m_watcher;
    TrayProcess m_tray;
};

int main(int argc, char** argv)
{
    // With TrayProcess::childFlag as its first argument, this executable runs as the tray child
    // instead of the tests. That is why xwininfo finds the tray's windows under this executable's
    // class.
    if (argc > 1 && qstrcmp(argv[1], TrayProcess::childFlag) == 0)
        return TrayProcess::runChild(argc, argv);
    QCoreApplication app(argc, argv);
    TestStatusNotifierItem test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_StatusNotifierItem.moc"
