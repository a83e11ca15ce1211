/*
 * Unit tests for KeycapMatchModel, which pairs each of 16 keycap positions with the raw number the
 * keypad sends for that key. MatchFixture connects a simulated keypad and attaches the model, and
 * press() delivers a raw number as a keypad notification. The tests watch listening (the position
 * awaiting a press, or 0 when idle), the guided flag, the heading and status texts, and the flash
 * marker justMatched. Each match lands in BLEManager's key mapping and is stored at once in the
 * settings as a JSON object from raw number to position. A guided pass walks positions 1 to 16 in
 * turn, while a single click listens for one press.
 */
#include "KeypadLinkFixture.h"
#include "TestTimeouts.h"
#include "screens/KeycapMatchModel.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>
#include <random>

namespace {

// The only keypad identifier; it serves only as a key for the simulated link.
const QUuid keypad(QStringLiteral("11111111-2222-4333-8444-555555555555"));

/// A connected keypad link and the screen's model over it.
struct MatchFixture
{
    // The link is started and connected before setBle, so the model attaches to a live connection.
    MatchFixture()
    {
        link.start();
        link.connectByScan(keypad);
        model.setBle(link.ble.get());
    }

    // The raw number is sent as decimal text, the same form the stored map uses for its keys.
    void press(qint64 raw) { link.central.notify(keypad, QByteArray::number(raw)); }
    BLEManager& ble() { return *link.ble; }
    /// The key map as it is stored in the settings.
    QByteArray storedMap() { return link.defaults().dataValue(QStringLiteral("BLEManager.keyMapping")); }

    KeypadLinkFixture link;
    KeycapMatchModel model;
};

// Heading shown whenever no position is listening.
const QString idleHeading = QStringLiteral("번호를 고른 뒤, 그 자리의 실제 버튼을 눌러요");

} // namespace

class TestKeycapMatchModel : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void guidedMatchingThroughSixteenPresses()
    {
        MatchFixture f;
        // Raw numbers that are not the positions, in an order of their own.
        QList<qint64> raws;
        // Raw numbers 101 to 116 are shuffled with a fixed seed, so their order differs from the
        // positions but is the same on every run.
        for (qint64 raw = 101; raw <= 116; ++raw)
            raws << raw;
        std::shuffle(raws.begin(), raws.end(), std::mt19937(18));

        f.model.startGuided();
        QCOMPARE(f.model.listening(), 1);
        QVERIFY(f.model.guided());
        QCOMPARE(f.model.heading(), QStringLiteral("키패드에서 1번 자리의 버튼을 눌러주세요"));
        QCOMPARE(f.model.detail(),
                 QStringLiteral("누를 때마다 다음 번호로 넘어가요. 1번부터 16번까지 차례대로 눌러주세요."));
        for (int position = 1; position <= 16; ++position) {
            QCOMPARE(f.model.listening(), position);
            QCOMPARE(f.model.statusLine(position), QStringLiteral("키를 눌러주세요"));
            // Position p receives raws[p-1], and justMatched then names the position just filled.
            f.press(raws[position - 1]);
            QCOMPARE(f.model.justMatched(), position);
        }

        // The sixteenth press ends the pass.
        QCOMPARE(f.model.listening(), 0);
        QVERIFY(!f.model.guided());
        QCOMPARE(f.model.heading(), idleHeading);
        for (int position = 1; position <= 16; ++position) {
            QCOMPARE(f.ble().positionForRaw(raws[position - 1]), position);
            // Once a position is matched, its status line shows the raw number, not the position.
            QCOMPARE(f.model.statusLine(position), QStringLiteral("키패드 %1번").arg(raws[position - 1]));
        }
        // Saved at once, as the settings file holds it.
        const QJsonObject stored = QJsonDocument::fromJson(f.storedMap()).object();
        // Exactly one entry per press, keyed by the raw number as text.
        QCOMPARE(stored.size(), 16);
        for (int position = 1; position <= 16; ++position)
            QCOMPARE(stored.value(QString::number(raws[position - 1])).toInt(), position);
    }

    void aPressMovesTheRawNumber()
    {
        MatchFixture f;
        // Raw 42 starts on position 3. Pressing it while position 5 listens moves it there and
        // leaves 3 unset, so one raw number maps to at most one position.
        f.ble().assign(42, 3);
        f.model.clickKeycap(5);
        QCOMPARE(f.model.statusLine(5), QStringLiteral("키를 눌러주세요"));
        f.press(42);
        QCOMPARE(f.model.statusLine(5), QStringLiteral("키패드 42번"));
        QCOMPARE(f.model.statusLine(3), QStringLiteral("미설정"));
        QCOMPARE(f.ble().positionForRaw(42), 5);
        // A single match ends listening.
        QCOMPARE(f.model.listening(), 0);
        // The stored JSON holds only the moved pair.
        QCOMPARE(f.storedMap(), QByteArray(R"({"42":5})"));
    }

    void aPressWhileIdleChangesNothing()
    {
        MatchFixture f;
        QSignalSpy keycaps(&f.model, &KeycapMatchModel::keycapsChanged);
        // With no position listening, the press must not flash, must not add a mapping and must
        // not emit keycapsChanged.
        f.press(7);
        QCOMPARE(f.model.justMatched(), 0);
        QVERIFY(f.ble().keyMapping().isEmpty());
        QCOMPARE(keycaps.count(), 0);
    }

    void theCurrentPressIsNotReplayed()
    {
        // A press made before the screen was built must not match once something listens.
        MatchFixture f;
        // The fixture's model is idle when this press arrives. The fresh model is built afterwards
        // and must not take it as the press for position 2.
        f.press(9);
        KeycapMatchModel fresh;
        fresh.setBle(&f.ble());
        fresh.clickKeycap(2);
        // Pending events are processed so that any queued delivery of the earlier press would
        // happen before the checks.
        QCoreApplication::processEvents();
        QCOMPARE(fresh.listening(), 2);
        QVERIFY(f.ble().keyMapping().isEmpty());
    }

    // Transitions of the screen's state by the user's commands: (command, argument) pairs from idle.
    void transitions_data()
    {
        // Each command is a verb with an optional argument: click n, press raw, start, cancel or
        // reset. The last two columns give the expected listening position and guided flag after
        // all commands have run.
        QTest::addColumn<QStringList>("commands");
        QTest::addColumn<int>("listening");
        QTest::addColumn<bool>("guided");

        QTest::newRow("click listens") << QStringList{"click 4"} << 4 << false;
        QTest::newRow("click the listening keycap stops") << QStringList{"click 4", "click 4"} << 0 << false;
        QTest::newRow("click another keycap moves") << QStringList{"click 4", "click 9"} << 9 << false;
        QTest::newRow("start guided") << QStringList{"start"} << 1 << true;
        // After one guided press, position 2 is listening, so clicking 2 stops listening and ends
        // guided mode.
        QTest::newRow("guided then click the listening keycap")
            << QStringList{"start", "press 30", "click 2"} << 0 << false;
        // Clicking a position other than the listening one leaves guided mode and listens there
        // alone.
        QTest::newRow("guided then click another keycap is single") << QStringList{"start", "click 7"} << 7 << false;
        QTest::newRow("guided then cancel") << QStringList{"start", "press 30", "cancel"} << 0 << false;
        QTest::newRow("single then press") << QStringList{"click 16", "press 30"} << 0 << false;
        QTest::newRow("guided press moves on") << QStringList{"start", "press 30"} << 2 << true;
        QTest::newRow("guided then reset all") << QStringList{"start", "press 30", "reset"} << 0 << false;
        QTest::newRow("single then reset all") << QStringList{"click 8", "reset"} << 0 << false;
    }

    void transitions()
    {
        QFETCH(QStringList, commands);
        QFETCH(int, listening);
        QFETCH(bool, guided);
        MatchFixture f;
        for (const QString& command : std::as_const(commands)) {
            // Commands are split on a single space; an unknown verb fails the test.
            const QStringList parts = command.split(QLatin1Char(' '));
            if (parts[0] == QLatin1String("click"))
                f.model.clickKeycap(parts[1].toInt());
            else if (parts[0] == QLatin1String("press"))
                f.press(parts[1].toLongLong());
            else if (parts[0] == QLatin1String("start"))
                f.model.startGuided();
            else if (parts[0] == QLatin1String("cancel"))
                f.model.cancel();
            else if (parts[0] == QLatin1String("reset"))
                f.model.resetAll();
            else
                QFAIL(qPrintable(QStringLiteral("unknown command ") + command));
        }
        QCOMPARE(f.model.listening(), listening);
        QCOMPARE(f.model.guided(), guided);
    }

    void detailFollowsTheState()
    {
        MatchFixture f;
        QCOMPARE(f.model.detail(),
                 QStringLiteral("아래 번호 중 하나를 클릭하거나, ‘순서대로 매칭 시작’을 눌러 한 번에 맞출 수 있어요."));
        f.model.clickKeycap(3);
        QCOMPARE(f.model.heading(), QStringLiteral("키패드에서 3번 자리의 버튼을 눌러주세요"));
        QCOMPARE(f.model.detail(), QStringLiteral("고른 번호에 매칭할 버튼을 키패드에서 한 번 누르면 끝나요."));
    }

    void resetAllWhileGuided()
    {
        // A reset during a guided pass clears both matches, ends the pass and stores an empty
        // object.
        MatchFixture f;
        f.model.startGuided();
        f.press(50);
        f.press(51);
        f.model.resetAll();
        QCOMPARE(f.model.listening(), 0);
        QVERIFY(!f.model.guided());
        for (int position = 1; position <= 16; ++position)
            QCOMPARE(f.model.statusLine(position), QStringLiteral("미설정"));
        QCOMPARE(f.storedMap(), QByteArray("{}"));
    }

    void anEarlierFlashLeavesALaterOne()
    {
        // Each flash carries its position, so ending an older flash must not clear a newer one.
        MatchFixture f;
        f.model.startGuided();
        f.press(20);
        f.press(21);
        QCOMPARE(f.model.justMatched(), 2);
        // The first flash's time ends while the second is lit: the second stays.
        f.model.flashEnded(1);
        QCOMPARE(f.model.justMatched(), 2);
        f.model.flashEnded(2);
        QCOMPARE(f.model.justMatched(), 0);
    }

    void theFlashEndsByItself()
    {
        MatchFixture f;
        // The flash lasts 100 ms. QTRY_COMPARE polls until justMatched returns to 0 within the
        // timeout, and the elapsed check shows it did not end early.
        f.model.setFlashDuration(100);
        f.model.clickKeycap(6);
        QElapsedTimer since;
        since.start();
        f.press(60);
        QCOMPARE(f.model.justMatched(), 6);
        QTRY_COMPARE_WITH_TIMEOUT(f.model.justMatched(), 0, testTimeout(5000));
        QVERIFY(since.elapsed() >= 100);
    }
};

QTEST_GUILESS_MAIN(TestKeycapMatchModel)
#include "tst_KeycapMatchModel.moc"
