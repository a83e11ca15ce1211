// The RemoteDesktop portal backend against a stand-in portal (tests/harness/mock_remote_desktop_portal.py) on a
// private bus: the request and response sequence, consent, the restore token, and which keysyms are sent.

#include "HarnessProcess.h"
#include "PrivateSystemBus.h"
#include "TestTimeouts.h"
#include "platform/ModifierFlags.h"
#include "platform/linux/portal/PortalKeyInjector.h"

#include <QDBusMessage>
#include <QDeadlineTimer>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

// The bus name the harness process claims, and the name the injector looks for in portalIsOnBus.
const QString kPortalName = QStringLiteral("org.freedesktop.portal.Desktop");

} // namespace

class TestPortalKeyInjector : public QObject
{
    Q_OBJECT

private:
    // A fresh bus and portal process are made in init() for each test function, so the portal's
    // log, version, consent and hold settings never carry over between tests.
    std::unique_ptr<PrivateSystemBus> m_bus;
    std::unique_ptr<HarnessProcess> m_portal;
    // Read and written only through the token store that makeInjector installs, so an injector
    // made later in the same test function sees the token an earlier one saved.
    QString m_storedToken; // the token store of the injectors below
    int m_beeps = 0;

    // Each injector gets its own bus connection; its token store and beep callback write into this
    // test object's fields, which init() resets.
    std::unique_ptr<PortalKeyInjector> makeInjector()
    {
        auto injector = std::make_unique<PortalKeyInjector>(m_bus->connect());
        injector->setTokenStore({[this] { return m_storedToken; }, [this](const QString& t) { m_storedToken = t; }});
        injector->setBeep([this] { ++m_beeps; });
        return injector;
    }

    QStringList log()
    {
        // The portal's log lists, in order, each session call it received and each key event as
        // "key <keysym> down/up".
        const QDBusMessage reply = m_portal->control(QStringLiteral("Log"));
        return reply.arguments().value(0).toStringList();
    }

    // Waits until the portal's log has `count` lines.
    QStringList waitForLog(qsizetype count)
    {
        // Polls every 20 ms until the log has at least count lines or testTimeout() passes, and
        // returns whatever it has; a failed QCOMPARE on the result then shows the partial log.
        QStringList lines = log();
        const QDeadlineTimer deadline(testTimeout());
        while (lines.size() < count && !deadline.hasExpired()) {
            QTest::qWait(20);
            lines = log();
        }
        return lines;
    }

    static void typeShortcut(PortalKeyInjector& injector, quint16 keyCode, quint64 flags)
    {
        // One press and one release of a single key code with the given modifier flags.
        injector.postKey(keyCode, flags, true);
        injector.postKey(keyCode, flags, false);
    }

private Q_SLOTS:
    void init()
    {
        m_bus = std::make_unique<PrivateSystemBus>();
        QVERIFY(m_bus->isRunning());
        m_portal = std::make_unique<HarnessProcess>(QStringLiteral("mock_remote_desktop_portal.py"), kPortalName,
                                                    m_bus->connect());
        QVERIFY(m_portal->start());
        m_storedToken.clear();
        m_beeps = 0;
    }

    void cleanup()
    {
        m_portal.reset();
        m_bus.reset();
    }

    void sessionStartsAtTheFirstKeyAndSendsKeysyms()
    {
        auto injector = makeInjector();
        QVERIFY(PortalKeyInjector::portalIsOnBus(m_bus->connect()));
        // Nothing at launch: the permission dialog must not appear before a key needs it.
        QVERIFY(injector->availability().available);
        QCOMPARE(injector->availability().backend, PortalKeyInjector::backendName());
        // Lets any queued D-Bus call go out before the log is read, so an empty log shows that
        // creating the injector and asking for its availability started no session.
        QCoreApplication::processEvents();
        QCOMPARE(log(), QStringList());

        QSignalSpy idle(injector.get(), &KeyInjector::idle);
        typeShortcut(*injector, 8, ModifierFlags::control | ModifierFlags::shift); // ⌃⇧C
        injector->postText(QStringLiteral("Hi"));
        // Keys posted before any session exists are queued, so the injector is busy at once and
        // emits idle only after the whole queue is sent.
        QVERIFY(injector->isBusy());
        QVERIFY(idle.wait(testTimeout()));
        // Three session setup lines, then the modifiers pressed before the key and released after
        // it in reverse order, then each character of the text as its own down and up.
        const QStringList expected{"CreateSession",   "SelectDevices types=1 persist=2",
                                   "Start dialog",    "key 0xffe1 down",
                                   "key 0xffe3 down", "key 0x63 down",
                                   "key 0x63 up",     "key 0xffe3 up",
                                   "key 0xffe1 up",   "key 0x48 down",
                                   "key 0x48 up",     "key 0x69 down",
                                   "key 0x69 up"};
        QCOMPARE(waitForLog(expected.size()), expected);
        // The first Start stores the portal's first token through the token store.
        QCOMPARE(m_storedToken, QStringLiteral("token-1"));
        QCOMPARE(m_beeps, 0);
        QVERIFY(injector->sessionRunning());
    }

    void restoreTokenIsStoredAndReused_data()
    {
        QTest::addColumn<uint>("version");
        QTest::addColumn<QStringList>("secondRun");
        QTest::addColumn<QString>("stored");
        // With version 2 the second run restores with token-1 and the portal skips its dialog,
        // handing out token-2; with version 1 neither persist nor a token is sent, and nothing is
        // stored.
        QTest::newRow("version 2 keeps the permission")
            << 2u << QStringList{"CreateSession", "SelectDevices types=1 persist=2 restore=token-1", "Start restored"}
            << QStringLiteral("token-2");
        // Debian 12's portal: no persistence, every run asks.
        QTest::newRow("version 1 asks every run")
            << 1u << QStringList{"CreateSession", "SelectDevices types=1", "Start dialog"} << QString();
    }

    void restoreTokenIsStoredAndReused()
    {
        QFETCH(uint, version);
        QFETCH(QStringList, secondRun);
        QFETCH(QString, stored);
        // The version is set before any injector exists, so both runs see it.
        QVERIFY(m_portal->check(QStringLiteral("SetVersion"), {version}));
        for (int run = 0; run < 2; ++run) {
            auto injector = makeInjector();
            typeShortcut(*injector, 0, 0);
            QVERIFY(injector->drain(testTimeout()));
            if (run == 0) {
                // Destroying the injector ends its session; the six lines are three for setup, two
                // for the key, and the closing call.
                injector.reset();
                // The session ends with the run.
                QCOMPARE(waitForLog(6).last(), QStringLiteral("Close"));
                // The log is cleared so that the second run's lines start at index 0.
                QVERIFY(m_portal->check(QStringLiteral("ClearLog")));
            }
        }
        QCOMPARE(waitForLog(5).mid(0, 3), secondRun);
        QCOMPARE(m_storedToken, stored);
    }

    void refusedConsentDropsTheKeyAndAsksAgainOnRequest()
    {
        QVERIFY(m_portal->check(QStringLiteral("SetConsent"), {1u}));
        auto injector = makeInjector();
        QSignalSpy changed(injector.get(), &KeyInjector::availabilityChanged);
        QSignalSpy dropped(injector.get(), &KeyInjector::jobsDropped);
        // The whole text is one job: when consent is refused it is dropped as a single job, and no
        // key line ever reaches the log.
        injector->postText(QStringLiteral("secret"));
        QVERIFY(changed.wait(testTimeout()));
        QCOMPARE(injector->availability(), KeySendingAvailability::missing(KeySendingCause::PermissionNeeded, true));
        QVERIFY(!injector->isBusy());
        QCOMPARE(dropped.size(), 1);
        QVERIFY(!log().join(' ').contains("key"));
        // Refused: what is posted now is dropped at once, without asking again.
        injector->postText(QStringLiteral("x"));
        QCOMPARE(dropped.size(), 2);
        QCOMPARE(log().count(QStringLiteral("Start dialog")), 1);

        // "권한 허용" asks again; this time the user allows it.
        QVERIFY(m_portal->check(QStringLiteral("SetConsent"), {0u}));
        changed.clear();
        // Only an explicit requestAccess() asks the portal again after a refusal.
        injector->requestAccess();
        QTRY_VERIFY_WITH_TIMEOUT(log().count(QStringLiteral("Start dialog")) == 2, testTimeout());
        QVERIFY(injector->availability().available);
        typeShortcut(*injector, 0, 0);
        QVERIFY(injector->drain(testTimeout()));
        // The last two of the nine log lines are the key sent after access was granted.
        QCOMPARE(waitForLog(9).mid(7), (QStringList{"key 0x61 down", "key 0x61 up"}));
    }

    void unansweredRequestTimesOut()
    {
        // The portal receives Start but holds back its answer until HoldStart is set to false
        // again.
        QVERIFY(m_portal->check(QStringLiteral("HoldStart"), {true}));
        auto injector = makeInjector();
        // A 300 ms start timeout keeps the test short; when it expires, the injector reports
        // PermissionNeeded and stops being busy.
        injector->setStartTimeout(300);
        QSignalSpy changed(injector.get(), &KeyInjector::availabilityChanged);
        typeShortcut(*injector, 0, 0);
        QVERIFY(changed.wait(testTimeout()));
        QCOMPARE(injector->availability().cause, KeySendingCause::PermissionNeeded);
        QVERIFY(!injector->isBusy());
        // A late answer changes nothing.
        QVERIFY(m_portal->check(QStringLiteral("HoldStart"), {false}));
        QCOMPARE(injector->availability().cause, KeySendingCause::PermissionNeeded);
    }

    void responseFromAnotherSenderIsIgnored()
    {
        QVERIFY(m_portal->check(QStringLiteral("HoldStart"), {true}));
        auto injector = makeInjector();
        typeShortcut(*injector, 0, 0);
        QTRY_VERIFY_WITH_TIMEOUT(log().contains(QStringLiteral("Start dialog")), testTimeout());
        // The object path of the held Start request, on which the injector waits for its Response.
        const QString request = m_portal->control(QStringLiteral("LastStartRequest")).arguments().value(0).toString();
        QVERIFY(!request.isEmpty());
        // Another client on the bus answers in the portal's place, granting the keyboard.
        QDBusConnection impostor = m_bus->connect();
        QDBusMessage fake = QDBusMessage::createSignal(request, QStringLiteral("org.freedesktop.portal.Request"),
                                                       QStringLiteral("Response"));
        // The forged Response grants the keyboard and offers the token "forged"; the stored token
        // checked below shows it was not taken.
        fake << 0u
             << QVariantMap{{QStringLiteral("devices"), 1u},
                            {QStringLiteral("restore_token"), QStringLiteral("forged")}};
        QVERIFY(impostor.send(fake));
        // The real answer, held back until now, is the one that counts.
        QVERIFY(m_portal->check(QStringLiteral("HoldStart"), {false}));
        QVERIFY(injector->drain(testTimeout()));
        QCOMPARE(m_storedToken, QStringLiteral("token-1"));
        // After the three setup lines come only the down and up of the one key, sent once the
        // portal's real answer arrived.
        QCOMPARE(waitForLog(5).mid(3), (QStringList{"key 0x61 down", "key 0x61 up"}));
    }

    void onlyWhatTheLayoutTypesIsSent_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("keys");
        QTest::addColumn<QString>("unsendable");
        QTest::addColumn<int>("beeps");
        QTest::newRow("typable") << QStringLiteral("aB\n") << QStringList{"0x61", "0x42", "0xff0d"} << QString() << 0;
        // Characters the layout cannot type are skipped, and the rest of the text is still sent.
        // unsendableCharacters lists each skipped character once even though one occurs twice, and
        // the whole text causes one beep and one dropped signal.
        QTest::newRow("Hangul and emoji refused")
            << QStringLiteral("a가😀a가") << QStringList{"0x61", "0x61"} << QStringLiteral("가😀") << 1;
    }

    void onlyWhatTheLayoutTypesIsSent()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, keys);
        QFETCH(QString, unsendable);
        QFETCH(int, beeps);
        auto injector = makeInjector();
        // The layout check returns the set of keysyms the current layout can type; any character
        // outside it is not sent.
        injector->setLayoutCheck([] { return QSet<quint32>{0x61, 0x42, 0xff0d}; });
        QSignalSpy dropped(injector.get(), &KeyInjector::jobsDropped);
        injector->postText(text);
        QVERIFY(injector->drain(testTimeout()));
        QStringList expected{"CreateSession", "SelectDevices types=1 persist=2", "Start dialog"};
        for (const QString& key : keys)
            expected << "key " + key + " down"
                     << "key " + key + " up";
        QCOMPARE(waitForLog(expected.size()), expected);
        QCOMPARE(injector->unsendableCharacters(), unsendable);
        QCOMPARE(m_beeps, beeps);
        QCOMPARE(dropped.size(), beeps);
    }

    void sessionClosedByTheDesktopStartsAgainAtTheNextKey()
    {
        // Without a token store of its own, the injector keeps the token for the run.
        auto injector = std::make_unique<PortalKeyInjector>(m_bus->connect());
        // This injector has no token store, so the token it gets stays inside the injector for its
        // lifetime.
        typeShortcut(*injector, 0, 0);
        QVERIFY(injector->drain(testTimeout()));
        waitForLog(5);
        // The portal ends the session from its own side; the injector must notice and report
        // sessionRunning() as false without any key being posted.
        QVERIFY(m_portal->check(QStringLiteral("CloseSessions")));
        QVERIFY(m_portal->check(QStringLiteral("ClearLog")));
        QTRY_VERIFY_WITH_TIMEOUT(!injector->sessionRunning(), testTimeout());
        typeShortcut(*injector, 0, 0);
        QVERIFY(injector->drain(testTimeout()));
        // The next key starts a new session that restores with the token kept in memory, while the
        // test's own store stays empty.
        QCOMPARE(waitForLog(5).mid(0, 3),
                 (QStringList{"CreateSession", "SelectDevices types=1 persist=2 restore=token-1", "Start restored"}));
        QCOMPARE(m_storedToken, QString());
    }

    void noKeyboardFromThePortal_data()
    {
        QTest::addColumn<bool>("portalRuns");
        QTest::newRow("no portal on the bus") << false;
        QTest::newRow("portal without keyboard devices") << true;
    }

    void noKeyboardFromThePortal()
    {
        QFETCH(bool, portalRuns);
        // One row removes the portal from the bus entirely; the other runs a portal that offers no
        // keyboard device.
        if (portalRuns)
            QVERIFY(m_portal->check(QStringLiteral("SetDeviceTypes"), {2u})); // pointer only
        else
            m_portal->kill();
        auto injector = makeInjector();
        QSignalSpy changed(injector.get(), &KeyInjector::availabilityChanged);
        typeShortcut(*injector, 0, 0);
        QVERIFY(changed.wait(testTimeout()));
        // Both cases end with the same WaylandUnsupported availability, and the queued key is not
        // left pending.
        QCOMPARE(injector->availability(), KeySendingAvailability::missing(KeySendingCause::WaylandUnsupported));
        QVERIFY(!injector->isBusy());
    }
};

QTEST_GUILESS_MAIN(TestPortalKeyInjector)
#include "tst_PortalKeyInjector.moc"
