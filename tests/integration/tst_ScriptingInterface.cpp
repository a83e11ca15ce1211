// The real program as scripts and status bars meet it: `rizovo --virtual-keypad` on a private session bus with
// a key bound to a user script and the usage endpoint on the loopback server; `rizovo press`, busctl calls of
// every method and property, `rizovo usage` in each format answering from the running app, and the watch.

#include "HeadlessSway.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "UsageTestServer.h"
#include "app/AppBusNames.h"
#include "bindings/KeyBindingsCodec.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <unistd.h>

namespace {

const QString kService = QString::fromLatin1(AppBusNames::service);
const QString kPath = QString::fromLatin1(AppBusNames::path);
const QString kInterface = QString::fromLatin1(AppBusNames::interface);

// The app's bus name, object path and interface as QStrings; every busctl call, QtDBus call and
// signal subscription in these tests goes to these three.
QByteArray json(const QByteArray& text)
{
    // Lets JSON be written with single quotes inside C++ literals: each ' becomes ", so "{'a':1}"
    // turns into {"a":1}. The argument is const, so the replacement is done on a copy.
    return QByteArray(text).replace('\'', '"');
}

QByteArray body(double fiveHour)
{
    // The usage reply the loopback server hands the app: a five_hour bucket at the given
    // utilization with a reset time, and a seven_day bucket at 10. QByteArray::number writes 42.99
    // as "42.99", so the figure reaches the app unchanged.
    return json("{'five_hour':{'utilization':" + QByteArray::number(fiveHour) +
                ",'resets_at':'2026-01-01T15:00:00Z'},'seven_day':{'utilization':10}}");
}

QByteArray bucketsJson(double fiveHour)
{
    // The exact line `usage --json` must print for body(fiveHour): both buckets with key, label,
    // utilization and resets_at, null for seven_day, ending in a newline. Watch lines are compared
    // with it byte for byte, so any change in spacing or order fails.
    return json("[{'key':'five_hour','label':'5시간 세션','utilization':" + QByteArray::number(fiveHour) +
                ",'resets_at':'2026-01-01T15:00:00Z'},{'key':'seven_day','label':'주간 · 전체','utilization':10,"
                "'resets_at':null}]\n");
}

UsageTestServer::Answer answer(const QByteArray& content, int status = 200)
{
    // Status defaults to 200; answer({}, 503) gives an empty error reply.
    UsageTestServer::Answer a;
    a.status = status;
    a.body = content;
    return a;
}

struct Result
{
    // Stays -1 when the process did not start, crashed or was killed, so it never equals a real
    // exit code.
    int exitCode = -1;
    QByteArray out;
    QByteArray err;
};

// A process whose standard output is read line by line as it comes.
struct LineReader : QObject
{
    QProcess process;
    QList<QByteArray> lines;

    LineReader()
    {
        connect(&process, &QProcess::readyReadStandardOutput, this, [this] {
            // Only complete lines are taken; a partial line waits in the process buffer until its
            // newline arrives. Each entry therefore ends in '\n' and can match bucketsJson
            // exactly.
            while (process.canReadLine())
                lines << process.readLine();
        });
    }
};

} // namespace

class TestScriptingInterface : public QObject
{
    Q_OBJECT

    QTemporaryDir m_home;
    // Answers queued with enqueue are served in order. init resets it before each test, so each
    // test counts requests from zero.
    UsageTestServer m_server;
    // Created in initTestCase only after the tool checks pass. Its address becomes the session bus
    // of every child process.
    std::unique_ptr<PrivateSystemBus> m_bus;
    // Shared by every child process the tests start; filled once in initTestCase.
    QProcessEnvironment m_env;
    // The bound script appends one "ran" line here per run; scriptRuns counts them.
    QString m_scriptLog;

    Result run(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        // Runs a command under m_env and waits for it to end. qWaitFor keeps the event loop
        // turning instead of blocking. After the scaled 30 s the process is killed, and a kill or
        // crash leaves exitCode at -1.
        process.setProcessEnvironment(m_env);
        process.start(program, arguments);
        Result result;
        if (!process.waitForStarted(testTimeout()))
            return result;
        // Stdin is closed so a command that reads it sees end of file at once instead of waiting
        // for input.
        process.closeWriteChannel();
        // Serves the loopback server's answers while the command runs.
        if (!QTest::qWaitFor([&] { return process.state() == QProcess::NotRunning; }, testTimeout(30000)))
            process.kill();
        process.waitForFinished(testTimeout());
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = process.readAllStandardOutput();
        result.err = process.readAllStandardError();
        return result;
    }

    Result rizovo(const QStringList& arguments) { return run(qEnvironmentVariable("RIZOVO_BINARY"), arguments); }

    Result busctl(const QStringList& arguments)
    {
        // busctl reaches the private bus by its address. --json=short makes each answer one line
        // of JSON, which busctlData parses.
        return run(QStringLiteral("busctl"),
                   QStringList{QStringLiteral("--address=") + m_bus->address(), QStringLiteral("--json=short")} +
                       arguments);
    }

    // The `data` of busctl's JSON answer to a call or a property read.
    QJsonValue busctlData(const QStringList& arguments)
    {
        const Result result = busctl(arguments);
        if (result.exitCode != 0)
            return QJsonValue(QStringLiteral("busctl failed: ") + QString::fromUtf8(result.err));
        // A method without a result prints nothing.
        if (result.out.trimmed().isEmpty())
            return QJsonValue();
        // For a call, data is an array of the out arguments and only the first is kept. For a
        // property read, data is the value itself.
        const QJsonValue data = QJsonDocument::fromJson(result.out).object().value(QLatin1String("data"));
        return data.isArray() ? data.toArray().at(0) : data;
    }

    QJsonValue callApp(const QString& method, const QStringList& arguments = {})
    {
        // Arguments follow busctl's signature-then-values form, e.g. {"u","5"} for one uint32 of
        // 5.
        return busctlData(QStringList{QStringLiteral("call"), kService, kPath, kInterface, method} + arguments);
    }

    QString propertyOfApp(const QString& name)
    {
        // A property that is not a string reads as an empty QString. A busctl failure reads as its
        // error text.
        return busctlData({QStringLiteral("get-property"), kService, kPath, kInterface, name}).toString();
    }

    bool appOwnsItsName(QDBusConnection& bus)
    {
        // An invalid reply counts as not owned, so polling with QTRY keeps waiting instead of
        // failing on a bus error.
        const QDBusReply<bool> owned = bus.interface()->isServiceRegistered(kService);
        return owned.isValid() && owned.value();
    }

    // Ends a process of the test that a failed check left running.
    static auto ending(QProcess& process)
    {
        // The guard holds a reference, so it is declared after the QProcess it ends; it then runs
        // before the process is destroyed. This holds on the pass path too. A process that already
        // ended is left alone, so its exit status stays readable.
        return qScopeGuard([&process] {
            if (process.state() != QProcess::NotRunning) {
                process.kill();
                process.waitForFinished(testTimeout());
            }
        });
    }

    void startApp(QProcess& app)
    {
        app.setProcessEnvironment(m_env);
        // The virtual keypad reads presses as numbers on stdin ("3\n" below), and the tests end
        // the app by closing stdin.
        app.start(qEnvironmentVariable("RIZOVO_BINARY"), {QStringLiteral("--virtual-keypad")});
        QVERIFY(app.waitForStarted(testTimeout()));
    }

    QStringList scriptRuns()
    {
        QFile file(m_scriptLog);
        // A missing log means no run yet, so the list is empty.
        if (!file.open(QIODevice::ReadOnly))
            return {};
        // SkipEmptyParts drops the empty piece after the last newline, so the count equals the
        // number of runs.
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Builds the sandbox once for all tests: tool checks, then the server and the private bus,
        // then a home with config, data, script and credential directories. m_env comes last
        // because it needs the bus address and the server's URL and CA file.
        QVERIFY2(!qEnvironmentVariableIsEmpty("RIZOVO_BINARY"), "RIZOVO_BINARY names the rizovo executable");
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty() ||
            QStandardPaths::findExecutable(QStringLiteral("busctl")).isEmpty())
            QSKIP("dbus-daemon or busctl is not installed");
        QVERIFY2(m_server.start(), qPrintable(m_server.error()));
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());

        const QString config = m_home.filePath(QStringLiteral("config"));
        const QString data = m_home.filePath(QStringLiteral("data"));
        // The binding below names the script only by file name, so the script must sit in this
        // directory under XDG_DATA_HOME.
        const QString scripts = data + QStringLiteral("/Rizovo/shortcuts");
        const QString claude = m_home.filePath(QStringLiteral("claude"));
        for (const QString& dir : {config + QStringLiteral("/Rizovo"), scripts, claude})
            QVERIFY(QDir().mkpath(dir));
        m_scriptLog = m_home.filePath(QStringLiteral("script.log"));
        QFile script(scripts + QStringLiteral("/기록"));
        QVERIFY(script.open(QIODevice::WriteOnly));
        // One line per run. The log path is single-quoted for the shell.
        script.write("#!/bin/sh\necho ran >> '" + m_scriptLog.toUtf8() + "'\n");
        script.close();
        // Without ExeOwner the script could not be run, and the run counts would stay at zero.
        QVERIFY(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));

        KeyBindings bindings;
        // Position 5 is the key that `press 5` and PressKey u 5 trigger below.
        bindings.insert(5, KeyAction::link(LinkAction::runScript(QStringLiteral("기록"))));
        QFile settings(config + QStringLiteral("/Rizovo/Rizovo.conf"));
        QVERIFY(settings.open(QIODevice::WriteOnly));
        // The encoded bindings go into a quoted INI value. Backslashes are doubled first and
        // quotes escaped second; in the other order, the backslashes added for the quotes would be
        // doubled again.
        settings.write("[General]\napp.openWindowAtLaunch=false\nKeyBindingStore.bindings=\"" +
                       encodeBindings(bindings).replace('\\', "\\\\").replace('"', "\\\"") + "\"\n");
        settings.close();
        QFile credentials(claude + QStringLiteral("/.credentials.json"));
        QVERIFY(credentials.open(QIODevice::WriteOnly));
        credentials.write(json("{'claudeAiOauth':{'accessToken':'sk-test','expiresAt':4102444800000}}"));
        credentials.close();

        // Children inherit the system environment with overrides. The private bus becomes the
        // session bus and the offscreen platform needs no display. HOME and XDG dirs stay inside
        // the temp dir. UTC makes reset times print as in the expected text. The API URL and CA
        // file send requests to the loopback server.
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_bus->address());
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("HOME"), m_home.path());
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), config);
        m_env.insert(QStringLiteral("XDG_DATA_HOME"), data);
        m_env.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        m_env.insert(QStringLiteral("CLAUDE_CONFIG_DIR"), claude);
        m_env.insert(QStringLiteral("TZ"), QStringLiteral("UTC"));
        m_env.insert(QStringLiteral("RIZOVO_API_BASE_URL"), m_server.baseUrl());
        m_env.insert(QStringLiteral("RIZOVO_EXTRA_CA_FILE"), m_server.caFile());
    }

    // Drops queued answers and recorded requests so each test starts from zero requests.
    void init() { QVERIFY(m_server.reset()); }

    void scriptsReachTheRunningApp()
    {
        // One scenario against one running app. Later steps rest on earlier ones: the single
        // request from the first `usage` and the script-run counts of 1 and 2.
        QDBusConnection bus = m_bus->connect();
        QProcess app;
        // Separate channels keep stdout to the keypad echo that is compared at the end.
        app.setProcessChannelMode(QProcess::SeparateChannels);
        const auto endApp = ending(app);
        startApp(app);
        // Every later bus call needs the name, which appears only once the app has registered it.
        QTRY_VERIFY_WITH_TIMEOUT(appOwnsItsName(bus), testTimeout(30000));

        // The properties; the virtual keypad is connected at once.
        QTRY_COMPARE_WITH_TIMEOUT(propertyOfApp(QStringLiteral("ConnectionState")), QStringLiteral("connected"),
                                  testTimeout());
        QCOMPARE(propertyOfApp(QStringLiteral("KeypadName")), QStringLiteral("VER32-Iviziz"));
        // No fetch has been tried yet; the first `usage` below relies on this to make the app
        // fetch.
        QCOMPARE(propertyOfApp(QStringLiteral("UsageLastAttemptAt")), QString());

        // A keypad press is announced with its position and raw number.
        QVERIFY(bus.connect(kService, kPath, kInterface, QStringLiteral("KeyPressed"), this,
                            SLOT(onKeyPressed(uint, uint))));
        // With the virtual keypad the raw number equals the position: writing "3" gives (3, 3).
        m_presses.clear();
        app.write("3\n");
        QTRY_COMPARE_WITH_TIMEOUT(m_presses, (QList<QPair<uint, uint>>{{3u, 3u}}), testTimeout());

        // `rizovo press 5` and PressKey run key 5's binding, print no "Key pressed" and announce nothing.
        const Result pressed = rizovo({QStringLiteral("press"), QStringLiteral("5")});
        QCOMPARE(pressed.exitCode, 0);
        QCOMPARE(pressed.err, QByteArray());
        // The script runs apart from the command's exit, so the count is polled. The second run
        // comes from PressKey, which returns nothing and so yields an empty value.
        QTRY_COMPARE_WITH_TIMEOUT(scriptRuns().size(), 1, testTimeout());
        QCOMPARE(callApp(QStringLiteral("PressKey"), {QStringLiteral("u"), QStringLiteral("5")}), QJsonValue());
        QTRY_COMPARE_WITH_TIMEOUT(scriptRuns().size(), 2, testTimeout());

        // A bad position: the named error on the bus, a usage error on the command line.
        QDBusMessage bad = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("PressKey"));
        // 17 is one past the 16 positions. The raw QtDBus call is used so the error's name can be
        // read.
        bad << 17u;
        const QDBusMessage refused = bus.call(bad, QDBus::Block, testTimeout());
        QCOMPARE(refused.errorName(), QString::fromLatin1(AppBusNames::invalidPositionError));
        // Position 0 is refused too, so both ends of 1-16 are checked.
        QVERIFY(busctl({QStringLiteral("call"), kService, kPath, kInterface, QStringLiteral("PressKey"),
                        QStringLiteral("u"), QStringLiteral("0")})
                    .exitCode != 0);
        const Result usageError = rizovo({QStringLiteral("press"), QStringLiteral("17")});
        // A bad argument exits with 2. An absent app exits with 1, as the next test checks.
        QCOMPARE(usageError.exitCode, 2);
        QVERIFY2(usageError.err.contains("position must be 1-16"), usageError.err.constData());

        // The window methods answer (this run has no windows).
        QCOMPARE(callApp(QStringLiteral("ShowWindow")), QJsonValue());
        QCOMPARE(callApp(QStringLiteral("ShowUsagePanel")), QJsonValue());

        // `rizovo usage` with no attempt yet: the app fetches, and the command prints its result.
        QVERIFY(m_server.enqueue(answer(body(42.99))));
        // The app consumes the one queued answer. A request count of 1 shows the command asked the
        // app instead of fetching on its own.
        const Result first = rizovo({QStringLiteral("usage"), QStringLiteral("--json")});
        QCOMPARE(first.exitCode, 0);
        QCOMPARE(first.out, bucketsJson(42.99));
        QCOMPARE(m_server.requests().size(), 1);
        QVERIFY(!propertyOfApp(QStringLiteral("UsageLastAttemptAt")).isEmpty());

        // Within the minute every format answers from the app alone.
        const Result waybar = rizovo({QStringLiteral("usage"), QStringLiteral("--waybar")});
        QCOMPARE(waybar.exitCode, 0);
        const QJsonObject line = QJsonDocument::fromJson(waybar.out).object();
        // The percentage is truncated, not rounded: 42.99 shows as "42%" and 72.9 as "72%". Bands
        // seen across these tests: 42 normal, 60 and 72.9 warning, 85 critical.
        QCOMPARE(line.value(QLatin1String("text")).toString(), QStringLiteral("42%"));
        QCOMPARE(line.value(QLatin1String("class")).toString(), QStringLiteral("normal"));
        QCOMPARE(line.value(QLatin1String("alt")).toString(), QStringLiteral("five_hour"));
        QCOMPARE(line.value(QLatin1String("percentage")).toInt(), 42);
        const Result text = rizovo({QStringLiteral("usage")});
        QCOMPARE(text.exitCode, 0);
        // One tab-separated line per bucket: label, percentage, then the reset time in local time,
        // which is UTC here through TZ. A bucket whose resets_at is null has no third column.
        QCOMPARE(text.out, QByteArray("5시간 세션\t42%\t2026-01-01 15:00\n주간 · 전체\t10%\n"));
        // Still one request: the waybar and text formats were served from the figures the app
        // holds.
        QCOMPARE(m_server.requests().size(), 1);
        const QJsonObject usage =
            QJsonDocument::fromJson(callApp(QStringLiteral("GetUsage")).toString().toUtf8()).object();
        QCOMPARE(usage.value(QLatin1String("state")).toString(), QStringLiteral("loaded"));
        // The default of true means a missing "stale" key fails, so the key must be present and
        // false.
        QCOMPARE(usage.value(QLatin1String("stale")).toBool(true), false);
        QCOMPARE(usage.value(QLatin1String("buckets")).toArray().size(), 2);

        // The watch: a line at once, a line for each refresh that changed the figures, none for one that did not.
        LineReader watch;
        const auto endWatch = ending(watch.process);
        watch.process.setProcessEnvironment(m_env);
        // Stderr goes to the test's own output, so the lines read are stdout alone.
        watch.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        watch.process.start(qEnvironmentVariable("RIZOVO_BINARY"),
                            {QStringLiteral("usage"), QStringLiteral("--json"), QStringLiteral("--watch")});
        // The first line comes at once from the held figures, without a new request.
        QTRY_COMPARE_WITH_TIMEOUT(watch.lines, QList<QByteArray>{bucketsJson(42.99)}, testTimeout());
        QVERIFY(m_server.enqueue(answer(body(61.5))));
        QCOMPARE(callApp(QStringLiteral("RefreshUsage")), QJsonValue());
        QTRY_COMPARE_WITH_TIMEOUT(watch.lines.size(), 2, testTimeout(1000));
        QCOMPARE(watch.lines.last(), bucketsJson(61.5));
        // A refresh to 61.5 again leaves the figures unchanged and must print nothing; only the
        // refresh to 90 adds a third line. Requests: 1 for the first `usage` plus 3 refreshes
        // makes 4.
        QVERIFY(m_server.enqueue(answer(body(61.5))));
        QCOMPARE(callApp(QStringLiteral("RefreshUsage")), QJsonValue());
        QVERIFY(m_server.enqueue(answer(body(90))));
        QCOMPARE(callApp(QStringLiteral("RefreshUsage")), QJsonValue());
        QTRY_COMPARE_WITH_TIMEOUT(watch.lines.size(), 3, testTimeout(1000));
        QCOMPARE(watch.lines.last(), bucketsJson(90));
        QVERIFY(m_server.waitForRequests(4));
        QCOMPARE(m_server.requests().size(), 4);

        // A failed refresh keeps the figures, marked stale with the message.
        QVERIFY(m_server.enqueue(answer({}, 503)));
        QCOMPARE(callApp(QStringLiteral("RefreshUsage")), QJsonValue());
        const QJsonObject stale =
            QJsonDocument::fromJson(callApp(QStringLiteral("GetUsage")).toString().toUtf8()).object();
        QCOMPARE(stale.value(QLatin1String("state")).toString(), QStringLiteral("loaded"));
        // The failed refresh marks the loaded figures stale without replacing them.
        QCOMPARE(stale.value(QLatin1String("stale")).toBool(), true);
        QCOMPARE(stale.value(QLatin1String("message")).toString(), QStringLiteral("API 오류가 발생했어요. (HTTP 503)"));
        // The failed refresh adds no watch line.
        QCOMPARE(watch.lines.size(), 3);

        // SIGTERM must end the watch normally with exit code 0.
        watch.process.terminate();
        QVERIFY(watch.process.waitForFinished(testTimeout()));
        QCOMPARE(watch.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.process.exitCode(), 0);

        // Closing stdin ends the app. Its stdout then holds only the keypad press, which shows
        // that `press 5` and PressKey echoed nothing there.
        app.closeWriteChannel();
        QVERIFY(app.waitForFinished(testTimeout(30000)));
        const QByteArray appOutput = app.readAllStandardOutput();
        QCOMPARE(appOutput, QByteArray("Key pressed: 3\n"));
    }

    // A status bar starts at login, maybe before Rizovo, and outlives it.
    void watchWaitsForTheApp()
    {
        // No app is started yet, so the bus name is unowned and press exits 1 with this exact
        // message.
        const Result notRunning = rizovo({QStringLiteral("press"), QStringLiteral("5")});
        QCOMPARE(notRunning.exitCode, 1);
        QCOMPARE(notRunning.err, QByteArray("rizovo is not running\n"));

        // The exact waybar line printed while the app is absent, with class and alt both "error".
        const QByteArray notRunningLine =
            QStringLiteral(
                "{\"text\":\"!\",\"tooltip\":\"Rizovo가 실행 중이 아니에요\",\"class\":\"error\",\"alt\":\"error\"}\n")
                .toUtf8();
        LineReader watch;
        const auto endWatch = ending(watch.process);
        watch.process.setProcessEnvironment(m_env);
        watch.process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        watch.process.start(qEnvironmentVariable("RIZOVO_BINARY"),
                            {QStringLiteral("usage"), QStringLiteral("--waybar"), QStringLiteral("--watch")});
        QTRY_COMPARE_WITH_TIMEOUT(watch.lines, QList<QByteArray>{notRunningLine}, testTimeout());

        // The app appears without figures: the loading line, then the figures it fetched for the watch.
        QVERIFY(m_server.enqueue(answer(body(72.9))));
        QProcess app;
        const auto endApp = ending(app);
        startApp(app);
        // Three lines: not running, loading, then the fetched figures.
        QTRY_COMPARE_WITH_TIMEOUT(watch.lines.size(), 3, testTimeout(30000));
        QCOMPARE(QJsonDocument::fromJson(watch.lines.at(1)).object().value(QLatin1String("class")).toString(),
                 QStringLiteral("loading"));
        const QJsonObject line = QJsonDocument::fromJson(watch.lines.last()).object();
        QCOMPARE(line.value(QLatin1String("text")).toString(), QStringLiteral("72%"));
        // 72.9 truncates to 72%, in the warning band.
        QCOMPARE(line.value(QLatin1String("class")).toString(), QStringLiteral("warning"));
        QCOMPARE(m_server.requests().size(), 1);

        // The app quits: the error again, and the watch goes on waiting until it is stopped.
        app.closeWriteChannel();
        QVERIFY(app.waitForFinished(testTimeout(30000)));
        // The fourth line repeats the not-running line, and the watch keeps running to wait for
        // the next app.
        QTRY_COMPARE_WITH_TIMEOUT(watch.lines.size(), 4, testTimeout());
        QCOMPARE(watch.lines.last(), notRunningLine);
        QCOMPARE(watch.process.state(), QProcess::Running);
        ::kill(pid_t(watch.process.processId()), SIGINT);
        QVERIFY(watch.process.waitForFinished(testTimeout()));
        QCOMPARE(watch.process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.process.exitCode(), 0);
    }

    // The README's waybar module in a real waybar on a headless sway: the bar is grabbed with grim, its digits
    // read with tesseract, and the colour that the style gives each class is checked at the module's left edge.
    void waybarShowsThePercentageAndItsBand()
    {
        // setsid is needed to put waybar in its own process group, which the stop guard below
        // signals.
        for (const char* tool : {"sway", "waybar", "grim", "tesseract", "setsid"}) {
            if (QStandardPaths::findExecutable(QString::fromLatin1(tool)).isEmpty())
                QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(QString::fromLatin1(tool))));
        }
        HeadlessSway sway;
        QVERIFY2(sway.start(), qPrintable(sway.error()));
        QDBusConnection bus = m_bus->connect();
        QProcess app;
        const auto endApp = ending(app);
        startApp(app);
        QTRY_VERIFY_WITH_TIMEOUT(appOwnsItsName(bus), testTimeout(30000));

        // `rizovo` on PATH, as the module names it.
        const QString bin = m_home.filePath(QStringLiteral("bin"));
        QVERIFY(QDir().mkpath(bin));
        // A link left by an earlier test in the same home is removed first, since QFile::link
        // fails when the target exists.
        QFile::remove(bin + QStringLiteral("/rizovo"));
        QVERIFY(QFile::link(qEnvironmentVariable("RIZOVO_BINARY"), bin + QStringLiteral("/rizovo")));
        const QString waybarDir = m_home.filePath(QStringLiteral("waybar"));
        QVERIFY(QDir().mkpath(waybarDir));
        QFile config(waybarDir + QStringLiteral("/config"));
        QVERIFY(config.open(QIODevice::WriteOnly));
        // The bar's height of 60 matches the 1024x60 region grim grabs below.
        config.write(R"({
  "layer": "top", "position": "top", "height": 60,
  "modules-left": ["custom/claude"],
  "custom/claude": {
    "exec": "rizovo usage --waybar --watch",
    "return-type": "json"
  }
})");
        config.close();
        QFile style(waybarDir + QStringLiteral("/style.css"));
        QVERIFY(style.open(QIODevice::WriteOnly));
        // Each class gets a pure background, so one pixel tells the band: normal green, warning
        // orange, critical red, error grey. The 40px digits help OCR.
        style.write("* { font-family: monospace; font-size: 40px; min-height: 0; }\n"
                    "window#waybar { background: #ffffff; color: #000000; }\n"
                    "#custom-claude { padding: 0 20px; color: #000000; }\n"
                    "#custom-claude.normal { background: #00ff00; }\n"
                    "#custom-claude.warning { background: #ffa500; }\n"
                    "#custom-claude.critical { background: #ff0000; }\n"
                    "#custom-claude.error { background: #808080; }\n");
        style.close();

        // Starts from the compositor's client environment and copies in only the app-related
        // variables. QT_QPA_PLATFORM is removed so no offscreen setting reaches the bar or the
        // command it runs.
        QProcessEnvironment barEnv = sway.clientEnvironment();
        for (const QString& name :
             {QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("HOME"), QStringLiteral("XDG_CONFIG_HOME"),
              QStringLiteral("XDG_DATA_HOME"), QStringLiteral("CLAUDE_CONFIG_DIR"), QStringLiteral("TZ")})
            barEnv.insert(name, m_env.value(name));
        barEnv.remove(QStringLiteral("QT_QPA_PLATFORM"));
        // Prepending bin makes the module's bare `rizovo` resolve to the link.
        barEnv.insert(QStringLiteral("PATH"), bin + QLatin1Char(':') + m_env.value(QStringLiteral("PATH")));

        // Consumed by the app's first fetch, made for the watch the bar starts.
        QVERIFY(m_server.enqueue(answer(body(42.99))));
        // In a session of its own, so that the module's command ends with the bar (waybar leaves it running).
        QProcess waybar;
        waybar.setProcessEnvironment(barEnv);
        waybar.setStandardOutputFile(QProcess::nullDevice());
        waybar.setStandardErrorFile(m_home.filePath(QStringLiteral("waybar.log")));
        waybar.start(QStringLiteral("setsid"), {QStringLiteral("waybar"), QStringLiteral("-c"), config.fileName(),
                                                QStringLiteral("-s"), style.fileName()});
        QVERIFY(waybar.waitForStarted(testTimeout()));
        // After setsid, waybar leads its own group, so its pid is the group id. kill(-group)
        // signals waybar and the module's command together.
        const pid_t group = pid_t(waybar.processId());
        const auto stopBar = qScopeGuard([&waybar, group] {
            ::kill(-group, SIGTERM);
            waybar.waitForFinished(testTimeout());
        });

        const QString shot = m_home.filePath(QStringLiteral("bar.png"));
        QString seen;
        QRgb colour = 0;
        // One attempt: grab the top 60 pixels and check the colour first. OCR runs only when the
        // colour matches; psm 7 reads a single line, and the whitelist keeps to digits, % and !.
        const auto barShows = [&](const QString& text, QRgb expected) {
            QProcess grim;
            grim.setProcessEnvironment(barEnv);
            grim.start(QStringLiteral("grim"), {QStringLiteral("-g"), QStringLiteral("0,0 1024x60"), shot});
            if (!grim.waitForFinished(testTimeout()) || grim.exitCode() != 0)
                return false;
            const QImage image(shot);
            if (image.isNull())
                return false;
            // The pixel at (4, 30) lies in the module's 20px left padding at mid height, where
            // only the background shows. The alpha byte is masked off, e.g. 0xff00ff00 becomes
            // 0x00ff00.
            colour = image.pixel(4, 30) & 0xffffff;
            if (colour != (expected & 0xffffff))
                return false;
            QProcess ocr;
            ocr.start(QStringLiteral("tesseract"),
                      {shot, QStringLiteral("-"), QStringLiteral("--psm"), QStringLiteral("7"), QStringLiteral("-c"),
                       QStringLiteral("tessedit_char_whitelist=0123456789%!")});
            ocr.waitForFinished(testTimeout());
            seen = QString::fromUtf8(ocr.readAllStandardOutput()).trimmed();
            return seen == text;
        };
        const auto check = [&](const QString& text, QRgb expected) {
            // Retries for up to 20 s. Returns an empty string on success, otherwise the last text
            // and colour seen, e.g. "the bar shows '4%' on #00ff00".
            const bool shown = QTest::qWaitFor([&] { return barShows(text, expected); }, testTimeout(20000));
            return shown ? QString()
                         : QStringLiteral("the bar shows '%1' on #%2").arg(seen).arg(colour, 6, 16, QLatin1Char('0'));
        };

        QString problem = check(QStringLiteral("42%"), qRgb(0, 255, 0));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(m_server.enqueue(answer(body(60))));
        // A blocking call, so the refresh has been answered before the bar is checked for the new
        // figure.
        QVERIFY(bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("RefreshUsage")),
                         QDBus::Block, testTimeout(20000))
                    .type() == QDBusMessage::ReplyMessage);
        problem = check(QStringLiteral("60%"), qRgb(255, 165, 0));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        QVERIFY(m_server.enqueue(answer(body(85))));
        QVERIFY(bus.call(QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("RefreshUsage")),
                         QDBus::Block, testTimeout(20000))
                    .type() == QDBusMessage::ReplyMessage);
        problem = check(QStringLiteral("85%"), qRgb(255, 0, 0));
        QVERIFY2(problem.isEmpty(), qPrintable(problem));
        // The bar asked nothing of its own: the app fetched once for the watch and once for each refresh.
        QVERIFY(m_server.waitForRequests(3));
        QCOMPARE(m_server.requests().size(), 3);

        // Closing stdin ends the app before the bar and sway are torn down by their guards.
        app.closeWriteChannel();
        QVERIFY(app.waitForFinished(testTimeout(30000)));
    }

public Q_SLOTS:
    // Not a test: the receiver of KeyPressed.
    void onKeyPressed(uint position, uint raw) { m_presses.append({position, raw}); }

private:
    // Filled by onKeyPressed, which is connected by name through SLOT(), as (position, raw) pairs.
    QList<QPair<uint, uint>> m_presses;
};

// Expects the RIZOVO_BINARY environment variable, checked in initTestCase.
QTEST_MAIN(TestScriptingInterface)
#include "tst_ScriptingInterface.moc"
