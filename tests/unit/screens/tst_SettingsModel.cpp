/*
 * Tests the settings screen's model and the key-sending status, each over fakes. SettingsFixture
 * shares one settings object among the keypad link, the profile store and the binding store, so a
 * test can write through one and read what the others stored. TestKeySendingStatus drives a fake
 * injector to check how the status follows availability changes and trust requests. A hand-written
 * main runs both test classes in one executable and returns their summed failure count.
 */
#include "FakeFileChooser.h"
#include "FakeKeyInjector.h"
#include "KeypadLinkFixture.h"
#include "bindings/KeyBindingStore.h"
#include "bindings/RuraAction.h"
#include "screens/KeySendingStatus.h"
#include "screens/ProfileStore.h"
#include "screens/SettingsModel.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

/// The settings screen's model over one settings file shared with the keypad link and the binding store.
struct SettingsFixture
{
    // All members are constructed first, in declaration order. The link is then started, and only
    // afterwards is the model created over the settings, the profile, the store and the chooser.
    SettingsFixture()
    {
        link.start();
        model = std::make_unique<SettingsModel>(link.defaults(), profile, store, &chooser);
    }

    KeypadLinkFixture link;
    QTemporaryDir dir;
    int beeps = 0;
    // Initialised after dir and beeps, which it uses; each failure beep increments beeps.
    ProfileStore profile{link.defaults(), dir.filePath(QStringLiteral("avatar.png")), [this] { ++beeps; }};
    KeyBindingStore store{link.defaults(), nullptr};
    FakeFileChooser chooser;
    // Held by pointer so that it can be created in the constructor body, after link.start().
    std::unique_ptr<SettingsModel> model;
};

} // namespace

class TestSettingsModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void preferWebChatIsStored()
    {
        SettingsFixture f;
        // The flag defaults to false. One set writes it under "preferWebChat" in the shared
        // settings and emits once.
        QVERIFY(!f.model->preferWebChat());
        QSignalSpy changed(f.model.get(), &SettingsModel::preferWebChatChanged);
        f.model->setPreferWebChat(true);
        QVERIFY(f.link.defaults().boolValue(QStringLiteral("preferWebChat"), false));
        QVERIFY(f.model->preferWebChat());
        QCOMPARE(changed.count(), 1);
    }

    void clearingBindingsKeepsTheKeyMap()
    {
        SettingsFixture f;
        // One binding plus two raw-to-position assignments give both stores something to lose.
        f.store.set(KeyAction(RuraAction(RuraAction::newChat)), 3);
        f.link.ble->assign(12, 1);
        f.link.ble->assign(40, 2);
        // A snapshot of the key map bytes, compared after clearing to prove they are untouched.
        const QByteArray map = f.link.defaults().dataValue(QStringLiteral("BLEManager.keyMapping"));

        // Clearing leaves an empty JSON object in the bindings key, while the key map bytes and
        // both raw-to-position lookups stay unchanged.
        f.model->clearBindings();
        QVERIFY(f.store.bindings().isEmpty());
        QCOMPARE(f.link.defaults().dataValue(QStringLiteral("KeyBindingStore.bindings")), QByteArray("{}"));
        QCOMPARE(f.link.defaults().dataValue(QStringLiteral("BLEManager.keyMapping")), map);
        QCOMPARE(f.link.ble->positionForRaw(12), 1);
        QCOMPARE(f.link.ble->positionForRaw(40), 2);
    }

    void choosingAPicture_data()
    {
        QTest::addColumn<bool>("chosen");
        QTest::newRow("an image") << true;
        QTest::newRow("cancelled") << false;
    }
    void choosingAPicture()
    {
        QFETCH(bool, chosen);
        SettingsFixture f;
        // A real 400×300 file, so that the chosen path can be imported.
        const QString file = f.dir.filePath(QStringLiteral("photo.png"));
        QImage image(400, 300, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        QVERIFY(image.save(file));

        // choosePicture must make exactly one Image request with this exact message and button
        // label. The answer arrives later, through the fake chooser.
        f.model->choosePicture();
        QCOMPARE(f.chooser.requests().size(), 1);
        const FileChooser::Request request = f.chooser.requests().first();
        QCOMPARE(request.kind, FileChooser::Kind::Image);
        QCOMPARE(request.message, QStringLiteral("프로필 사진으로 쓸 이미지를 선택하세요"));
        QCOMPARE(request.acceptLabel, QStringLiteral("선택"));
        // An empty answer is a cancelled choice: it leaves no avatar and, just like a success, no
        // beep.
        f.chooser.answer(chosen ? file : QString());
        QCOMPARE(f.profile.hasAvatar(), chosen);
        if (chosen)
            QCOMPARE(f.profile.avatar().size(), QSize(256, 256));
        QCOMPARE(f.beeps, 0);
    }
};

class TestKeySendingStatus : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void followsTheInjector_data()
    {
        // Rows marked trusted leave the injector as it is. For the others, missing is the
        // availability to install. Its cause is used in every row for the expected cause text.
        QTest::addColumn<bool>("trusted");
        QTest::addColumn<KeySendingAvailability>("missing");
        QTest::addColumn<QString>("shortCause");
        QTest::addColumn<bool>("canAsk");
        QTest::newRow("available") << true << KeySendingAvailability::availableThrough(QStringLiteral("fake"))
                                   << QString() << false;
        QTest::newRow("no display") << false << KeySendingAvailability::missing(KeySendingCause::NoDisplay)
                                    << QStringLiteral("디스플레이 없음") << false;
        QTest::newRow("portal permission")
            << false << KeySendingAvailability::missing(KeySendingCause::PermissionNeeded, true)
            << QStringLiteral("권한 필요") << true;
    }
    void followsTheInjector()
    {
        QFETCH(bool, trusted);
        QFETCH(KeySendingAvailability, missing);
        QFETCH(QString, shortCause);
        QFETCH(bool, canAsk);
        FakeKeyInjector injector;
        KeySendingStatus status(injector);
        // The fake injector starts available, so only a change to missing is announced.
        QVERIFY(status.available());
        QSignalSpy changed(&status, &KeySendingStatus::changed);

        if (!trusted)
            injector.setMissing(missing);
        // recheck reads the injector again. changed fires once on the switch to unavailable and
        // not again for a repeat check.
        status.recheck();
        QCOMPARE(status.available(), trusted);
        QCOMPARE(status.shortCause(), shortCause);
        QCOMPARE(status.causeText(), keySendingCauseText(missing.cause));
        QCOMPARE(status.canAsk(), canAsk);
        QCOMPARE(changed.count(), trusted ? 0 : 1);
        // Checking again without a change announces nothing.
        status.recheck();
        QCOMPARE(changed.count(), trusted ? 0 : 1);
    }

    void requestAsksAndTheAnswerArrives()
    {
        FakeKeyInjector injector;
        injector.setMissing(KeySendingAvailability::missing(KeySendingCause::PermissionNeeded, true));
        KeySendingStatus status(injector);
        QVERIFY(!status.available());
        // request forwards exactly one trust request to the injector.
        status.request();
        QCOMPARE(injector.trustRequests(), 1);
        injector.setTrusted(true);
        // The status updates from the injector's availabilityChanged signal alone, without a
        // recheck.
        Q_EMIT injector.availabilityChanged();
        QVERIFY(status.available());
    }
};

// Two test classes need one custom main instead of a QTEST macro. Each object lives in its own
// block so it is destroyed before the next class runs, and the failure counts from qExec are
// summed into the exit code.
int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    int failures = 0;
    {
        TestSettingsModel settings;
        failures += QTest::qExec(&settings, argc, argv);
    }
    {
        TestKeySendingStatus sending;
        failures += QTest::qExec(&sending, argc, argv);
    }
    return failures;
}
#include "tst_SettingsModel.moc"
