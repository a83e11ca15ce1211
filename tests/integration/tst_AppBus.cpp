// The app's D-Bus interface over an AppModel of fakes, exported on a private bus and called from a second
// connection as a script would (the calls wait in an event loop, since the object answers from the same
// thread): the live object against the installed introspection data, PressKey under the
// keypad's dispatch rule, the window methods, the usage methods and signals, and the properties.

#include "FakePlatform.h"
#include "PrivateSystemBus.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "app/AppBus.h"
#include "app/AppBusNames.h"
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/MainWindowController.h"
#include "bindings/KeyBindingStore.h"
#include "screens/KeypadPulse.h"
#include "screens/panel/UsagePanelController.h"
#include "usage/UsageViewModel.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickView>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>

namespace {

const QString kService = QString::fromLatin1(AppBusNames::service);
const QString kPath = QString::fromLatin1(AppBusNames::path);
const QString kInterface = QString::fromLatin1(AppBusNames::interface);

// The members of the interface in `xml` as comparable lines ("method PressKey in u position", ...). Signal
// arguments have no direction worth comparing (the DTD's default is "in", Qt writes "out").
QStringList members(const QString& xml, const QString& interface)
{
    QStringList lines;
    QXmlStreamReader reader(xml);
    // Converted once from AppBusNames; every call, property read and signal match below addresses
    // this service, path and interface.
    bool inside = false;
    QString current;
    while (!reader.atEnd()) {
        reader.readNext();
        const QXmlStreamAttributes a = reader.attributes();
        if (reader.isStartElement() && reader.name() == QLatin1String("interface"))
            inside = a.value(QLatin1String("name")) == interface;
        else if (reader.isEndElement() && reader.name() == QLatin1String("interface"))
            inside = false;
        // `inside` is true only between the start and end tags of the interface named `interface`.
        // Members of any other interface in the same XML, end tags and text are all skipped here.
        if (!inside || !reader.isStartElement())
            continue;
        const QString element = reader.name().toString();
        // `current` records whether the member being read is a method or a signal, so its later
        // arg elements know whether to keep their direction.
        if (element == QLatin1String("method") || element == QLatin1String("signal")) {
            current = element;
            lines << element + QLatin1Char(' ') + a.value(QLatin1String("name")).toString();
        } else if (element == QLatin1String("property")) {
            lines << QStringLiteral("property %1 %2 %3")
                         .arg(a.value(QLatin1String("name")), a.value(QLatin1String("type")),
                              a.value(QLatin1String("access")));
        } else if (element == QLatin1String("arg")) {
            // Each arg is appended to the last line, which is the method or signal opened just
            // before it. For example, a signal KeyPressed with an arg of type u named position
            // becomes "signal KeyPressed ( u position)", where the direction is left blank.
            const QString direction =
                current == QLatin1String("signal") ? QString() : a.value(QLatin1String("direction")).toString();
            lines.last() += QStringLiteral(" (%1 %2 %3)")
                                .arg(direction, a.value(QLatin1String("type")), a.value(QLatin1String("name")));
        }
    }
    // Sorting makes the comparison ignore the order in which members are listed. Argument order is
    // still compared, because all of a member's args sit in its one line.
    lines.sort();
    return lines;
}

struct Fixture
{
    explicit Fixture(const QByteArray& settingsFile = {})
    {
        // The optional settings are written before `open()`, so the model starts from them. The
        // delegate's registered defaults fill in every key the file leaves out.
        if (!settingsFile.isEmpty())
            settings.writeFile(settingsFile);
        auto defaults = settings.open();
        defaults->registerDefaults(AppDelegate::registeredDefaults());
        model = std::make_unique<AppModel>(fakes.platform, std::move(defaults));
        AppBusAdaptor::Windows windows;
        // The callbacks capture `this` and reach the model only when invoked, so ShowWindow and
        // ShowUsagePanel act on this fixture's window and panel.
        windows.showWindow = [this] { model->mainWindow()->show(); };
        windows.showUsagePanel = [this] { model->usagePanel()->show(); };
        appBus = std::make_unique<AppBus>(*model->ble(), *model->usage(), std::move(windows));
    }

    QDBusMessage call(const QString& method, const QVariantList& arguments = {}, int timeoutMs = -1)
    {
        QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
        message.setArguments(arguments);
        // A negative `timeoutMs` means `testTimeout()`. BlockWithGui keeps processing events while
        // waiting, so the server connection in this thread can dispatch the call and send its
        // reply.
        return client.call(message, QDBus::BlockWithGui, timeoutMs < 0 ? testTimeout() : timeoutMs);
    }

    QVariant property(const QString& name)
    {
        QDBusMessage get = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
        get << kInterface << name;
        const QDBusMessage reply = client.call(get, QDBus::BlockWithGui, testTimeout());
        // The reply's first argument is a QDBusVariant holding the value. An error reply has no
        // arguments, so the result is an invalid QVariant, whose `toString()` is empty.
        return reply.arguments().value(0).value<QDBusVariant>().variant();
    }

    /// Exports the object and waits until the name is the app's.
    bool publish()
    {
        if (!appBus->publish(server))
            return false;
        // Polls from the client side until the bus reports the name registered, or until
        // `testTimeout()` passes. An invalid reply counts as not yet registered.
        return QTest::qWaitFor(
            [this] {
                const QDBusReply<bool> owned = client.interface()->isServiceRegistered(kService);
                return owned.isValid() && owned.value();
            },
            testTimeout());
    }

    // Members are destroyed in reverse order: the connections and bus first, then appBus, which
    // was built from the model's objects, before the model, and the model before the fakes it was
    // built on.
    TestSettings settings;
    FakePlatform fakes;
    std::unique_ptr<AppModel> model;
    std::unique_ptr<AppBus> appBus;
    PrivateSystemBus bus;
    // Two connections to the same private bus, so every call and signal passes through the daemon
    // the way an outside script's would.
    QDBusConnection server = bus.connect();
    QDBusConnection client = bus.connect();
};

// Signals of the app as the client connection receives them.
class SignalLog : public QObject
{
    Q_OBJECT

public:
    // Each slot's parameters must fit the signal's D-Bus arguments (uu, s, and sa{sv}as) for its
    // match to be made.
    explicit SignalLog(QDBusConnection bus)
    {
        bus.connect(kService, kPath, kInterface, QStringLiteral("KeyPressed"), this, SLOT(keyPressed(uint, uint)));
        bus.connect(kService, kPath, kInterface, QStringLiteral("UsageChanged"), this, SLOT(usageChanged(QString)));
        // PropertiesChanged is matched on this object path for every interface;
        // `propertiesChanged` then keeps only the changes for the app's interface.
        bus.connect(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                    QStringLiteral("PropertiesChanged"), this,
                    SLOT(propertiesChanged(QString, QVariantMap, QStringList)));
    }

    // Each list records its signals in arrival order, which the tests check through sizes and
    // positions.
    QList<QPair<uint, uint>> presses;
    QStringList usage;
    QList<QVariantMap> properties;

public Q_SLOTS:
    void keyPressed(uint position, uint raw) { presses.append({position, raw}); }
    void usageChanged(const QString& json) { usage << json; }
    void propertiesChanged(const QString& interface, const QVariantMap& changed, const QStringList&)
    {
        if (interface == kInterface)
            properties << changed;
    }
};

} // namespace

class TestAppBus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The whole test case is skipped when no dbus-daemon executable can be found. Otherwise
        // the data home points at a temporary folder that lives as long as the test object.
        if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
            QSKIP("dbus-daemon is not installed");
        QVERIFY(m_data.isValid());
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_data.path()));
    }

    void liveObjectMatchesTheInstalledDescription()
    {
        Fixture f;
        QVERIFY(f.publish());
        QDBusMessage introspect = QDBusMessage::createMethodCall(
            kService, kPath, QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
        const QDBusMessage reply = f.client.call(introspect, QDBus::BlockWithGui, testTimeout());
        QCOMPARE(reply.type(), QDBusMessage::ReplyMessage);
        const QStringList live = members(reply.arguments().value(0).toString(), kInterface);

        // If RIZOVO_SOURCE_DIR is unset, the path becomes "/data/..." and the open below fails the
        // test.
        QFile installed(qEnvironmentVariable("RIZOVO_SOURCE_DIR") + QStringLiteral("/data/com.rizovo.Rizovo1.xml"));
        QVERIFY(installed.open(QIODevice::ReadOnly));
        const QStringList described = members(QString::fromUtf8(installed.readAll()), kInterface);
        // Guards against both lists being empty, which would happen if the interface name matched
        // nothing in either description.
        QVERIFY(!described.isEmpty());
        QCOMPARE(live, described);
    }

    void pressKeyRunsTheBindingAsAKeypadPressWould()
    {
        Fixture f;
        // Position 5 is bound to volume up, so a run of the binding shows up as a call on the fake
        // system.
        f.model->bindings()->setBindings({{5, KeyAction(LinkAction::system(SystemAction::volumeUp))}});
        QVERIFY(f.publish());
        SignalLog log(f.client);
        KeypadPulse pulse;
        pulse.setBle(f.model->ble());
        QSignalSpy lit(&pulse, &KeypadPulse::pressed);

        QCOMPARE(f.call(QStringLiteral("PressKey"), {5u}).type(), QDBusMessage::ReplyMessage);
        // The action runs after the reply, so this polls the fake's calls rather than checking
        // them at once.
        QTRY_VERIFY_WITH_TIMEOUT(!f.fakes.system->calls().isEmpty(), testTimeout());
        // The key lights on the screens, but it is no press of the keypad: nothing counts or announces it.
        QCOMPARE(lit.size(), 1);
        QCOMPARE(lit.first().first().toLongLong(), 5);
        QCOMPARE(f.model->ble()->totalPresses(), 0);
        QVERIFY(!f.model->ble()->lastKeyEvent());

        // Where the rule holds a keypad press back, nothing runs and the call still succeeds.
        const int ran = f.fakes.system->calls().size();
        f.model->bindings()->setRunsActions(false);
        QCOMPARE(f.call(QStringLiteral("PressKey"), {5u}).type(), QDBusMessage::ReplyMessage);
        QCOMPARE(lit.size(), 2);
        // A press of the keypad, by contrast, is announced.
        Q_EMIT f.model->ble()->keyPressed(7, 12);
        QTRY_COMPARE_WITH_TIMEOUT(log.presses.size(), 1, testTimeout());
        QCOMPARE(log.presses.first(), qMakePair(7u, 12u));
        QCOMPARE(f.fakes.system->calls().size(), ran);
        QCOMPARE(lit.size(), 3);

        // 0 and 17 lie just outside 1-16, and 4294967295 is the largest uint. Each is refused with
        // the named error, and `lit` stays at 3, so a refused call lights nothing.
        for (const uint position : {0u, 17u, 4294967295u}) {
            const QDBusMessage reply = f.call(QStringLiteral("PressKey"), {position});
            QCOMPARE(reply.type(), QDBusMessage::ErrorMessage);
            QCOMPARE(reply.errorName(), QString::fromLatin1(AppBusNames::invalidPositionError));
            QCOMPARE(reply.errorMessage(), QStringLiteral("position must be 1-16"));
        }
        QCOMPARE(lit.size(), 3);
    }

    void windowMethodsShowTheWindowAndThePanel()
    {
        Fixture f;
        QVERIFY(f.publish());
        QCOMPARE(f.call(QStringLiteral("ShowWindow")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(f.model->mainWindow()->window() && f.model->mainWindow()->window()->isVisible());
        QCOMPARE(f.call(QStringLiteral("ShowUsagePanel")).type(), QDBusMessage::ReplyMessage);
        QVERIFY(f.model->usagePanel()->isShown());
        f.model->usagePanel()->close();
    }

    // Without a login every fetch fails at once, without a request.
    void usageIsReadRefreshedAndAnnounced()
    {
        Fixture f;
        QVERIFY(f.publish());
        SignalLog log(f.client);

        // With no fetch yet, the JSON is exactly this idle object, and the attempt-time property
        // reads as an empty string.
        QCOMPARE(
            f.call(QStringLiteral("GetUsage")).arguments().value(0).toString(),
            QStringLiteral("{\"state\":\"idle\",\"updated_at\":null,\"stale\":false,\"message\":null,\"buckets\":[]}"));
        QCOMPARE(f.property(QStringLiteral("UsageLastAttemptAt")).toString(), QString());

        // RefreshUsage answers once its fetch has ended, so GetUsage has the result right after.
        QCOMPARE(f.call(QStringLiteral("RefreshUsage")).type(), QDBusMessage::ReplyMessage);
        // No fetch is still running right after the reply, which shows that RefreshUsage replies
        // only once its fetch has ended.
        QVERIFY(!f.model->usage()->isFetching());
        const QJsonObject failed =
            QJsonDocument::fromJson(f.call(QStringLiteral("GetUsage")).arguments().value(0).toString().toUtf8())
                .object();
        QCOMPARE(failed.value(QLatin1String("state")).toString(), QStringLiteral("failed"));
        QCOMPARE(failed.value(QLatin1String("message")).toString(), f.model->usage()->failedMessage());
        QVERIFY(!failed.value(QLatin1String("message")).toString().isEmpty());
        QVERIFY(!f.property(QStringLiteral("UsageLastAttemptAt")).toString().isEmpty());

        // Each change of the object was announced once, in order: loading, then failed.
        QTRY_COMPARE_WITH_TIMEOUT(log.usage.size(), 2, testTimeout());
        QVERIFY(log.usage.at(0).contains(QLatin1String("\"state\":\"loading\"")));
        // The last announcement is the same text GetUsage now returns.
        QCOMPARE(log.usage.at(1), f.call(QStringLiteral("GetUsage")).arguments().value(0).toString());
        // The attempt time arrives through PropertiesChanged. Any change map with a non-empty
        // UsageLastAttemptAt is enough.
        const auto attemptAnnounced = [&log] {
            return std::any_of(log.properties.cbegin(), log.properties.cend(), [](const QVariantMap& changed) {
                return !changed.value(QStringLiteral("UsageLastAttemptAt")).toString().isEmpty();
            });
        };
        QTRY_VERIFY_WITH_TIMEOUT(attemptAnnounced(), testTimeout());

        // Another refresh goes through loading to the same failure again; the model's other changes (the
        // attempt's time, the running fetch) are not in the object and announce nothing.
        QCOMPARE(f.call(QStringLiteral("RefreshUsage")).type(), QDBusMessage::ReplyMessage);
        QTRY_COMPARE_WITH_TIMEOUT(log.usage.size(), 4, testTimeout());
        // The second pair equals the first exactly, so neither announcement carries the newer
        // attempt's time.
        QCOMPARE(log.usage.mid(2), log.usage.mid(0, 2));
        QCOMPARE(f.call(QStringLiteral("GetUsage")).type(), QDBusMessage::ReplyMessage);
        // Reading with GetUsage announces nothing: the count stays at 4.
        QCOMPARE(log.usage.size(), 4);
    }

    void propertiesFollowTheKeypadLink()
    {
        Fixture f;
        QVERIFY(f.publish());
        // Powering off first gives a known starting state of "disconnected", with no keypad name.
        f.fakes.central->setState(BleCentralState::PoweredOff);
        QTRY_COMPARE_WITH_TIMEOUT(f.property(QStringLiteral("ConnectionState")).toString(),
                                  QStringLiteral("disconnected"), testTimeout());
        QCOMPARE(f.property(QStringLiteral("KeypadName")).toString(), QString());
        // The log is created only now, so it records just the changes that follow.
        SignalLog log(f.client);

        // Bluetooth turns on: the link scans, and the change is announced.
        f.fakes.central->setState(BleCentralState::PoweredOn);
        QTRY_COMPARE_WITH_TIMEOUT(f.property(QStringLiteral("ConnectionState")).toString(), QStringLiteral("scanning"),
                                  testTimeout());
        QTRY_VERIFY_WITH_TIMEOUT(!log.properties.isEmpty(), testTimeout());
        QCOMPARE(log.properties.last().value(QStringLiteral("ConnectionState")).toString(), QStringLiteral("scanning"));
        // The name did not change, so it is absent from the changed map rather than sent again.
        QVERIFY(!log.properties.last().contains(QStringLiteral("KeypadName")));
    }

private:
    QTemporaryDir m_data;
};

// QTEST_MAIN rather than the GUI-less variant, since the fixture shows the main window and the
// usage panel.
QTEST_MAIN(TestAppBus)
#include "tst_AppBus.moc"
