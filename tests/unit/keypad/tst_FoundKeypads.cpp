/*
 * Checks the bounded, ranked list of keypads found while scanning. Each row is a short script that
 * play() turns into hear, remove and expire calls at offsets from a fixed start. order() reduces
 * the resulting list to a string of one-letter names, so the ranking can be compared directly. The
 * rows fix the ranking (stronger signal first, then more recent), the eight-entry cap, the
 * 60-second expiry and the effect of a clock set back. A second test checks that each call reports
 * a change only when the visible list differs.
 */
#include "keypad/FoundKeypads.h"

#include <QRegularExpression>
#include <QTest>

namespace {

const QDateTime start(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

// Keypad "A" … "Z" and "0" … "9" as fixed identifiers, so a row names them by letter.
QUuid idOf(const QString& name)
{
    // The character's code fills the last two hex digits, so "A" (0x41) becomes
    // 00000000-0000-4000-8000-000000000041.
    return QUuid::fromString(
        QStringLiteral("00000000-0000-4000-8000-0000000000%1").arg(name.at(0).unicode(), 2, 16, QLatin1Char('0')));
}

QString nameOf(const QUuid& id)
{
    // Reverses idOf by reading the last two hex digits back as a character code.
    return QString(QChar(id.toString(QUuid::WithoutBraces).right(2).toInt(nullptr, 16)));
}

// Plays a row's steps: "A-50@3" hears A at -50 dBm 3 s after the start ("A@3": no signal reading), "-A" the
// platform forgets A, "~70" expires at 70 s. Returns whether each step changed the list.
QList<bool> play(FoundKeypads& found, const QStringList& steps)
{
    // Captures a one-character name, an optional negative dBm reading, and a second offset that
    // may itself be negative.
    static const QRegularExpression hearing(QStringLiteral("^(\\w)(-\\d+)?@(-?\\d+)$"));
    QList<bool> changes;
    for (const QString& step : steps) {
        if (step.startsWith(QLatin1Char('-'))) {
            changes << found.remove(idOf(step.mid(1)));
        } else if (step.startsWith(QLatin1Char('~'))) {
            changes << found.expire(start.addSecs(step.mid(1).toInt()));
        } else {
            const QRegularExpressionMatch m = hearing.match(step);
            Q_ASSERT(m.hasMatch());
            const std::optional<int> rssi =
                m.captured(2).isEmpty() ? std::nullopt : std::optional(m.captured(2).toInt());
            // Every report uses one fixed address; only the id, the signal and the time vary.
            changes << found.hear({idOf(m.captured(1)), QStringLiteral("C4:7A:00:00:00:01"), rssi},
                                  start.addSecs(m.captured(3).toInt()));
        }
    }
    return changes;
}

QString order(const FoundKeypads& found)
{
    QString names;
    for (const FoundKeypad& keypad : found.keypads())
        names += nameOf(keypad.id);
    return names;
}

} // namespace

class TestFoundKeypads : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void bounds_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("expected");
        QTest::newRow("strongest first") << QStringList{"A-70@0", "B-40@1", "C-55@2"} << "BCA";
        QTest::newRow("most recent first on a tie") << QStringList{"A-50@0", "B-50@1", "C-50@2"} << "CBA";
        QTest::newRow("no signal counts as the weakest") << QStringList{"A@0", "B-99@1"} << "BA";
        QTest::newRow("heard again: one entry, new place") << QStringList{"A-70@0", "B-60@1", "A-40@2"} << "AB";
        QTest::newRow("at most eight, the strongest") << QStringList{"A-10@0", "B-20@0", "C-30@0", "D-40@0", "E-50@0",
                                                                     "F-60@0", "G-70@0", "H-80@0", "I-90@1", "J-15@2"}
                                                      << "AJBCDEFG";
        QTest::newRow("a weak newcomer is not kept")
            << QStringList{"A-10@0", "B-10@0", "C-10@0", "D-10@0", "E-10@0", "F-10@0", "G-10@0", "H-10@0", "Z-90@5"}
            << "ABCDEFGH";
        QTest::newRow("a tie goes to the newcomer")
            << QStringList{"A-10@0", "B-10@0", "C-10@0", "D-10@0", "E-10@0", "F-10@0", "G-10@0", "H-10@0", "Z-10@5"}
            << "ZABCDEFG";
        QTest::newRow("removed by the platform") << QStringList{"A-50@0", "B-60@1", "-A"} << "B";
        QTest::newRow("older than 60 s expires") << QStringList{"A-50@0", "B-60@30", "~61"} << "B";
        QTest::newRow("exactly 60 s is kept") << QStringList{"A-50@0", "~60"} << "A";
        QTest::newRow("heard again keeps it") << QStringList{"A-50@0", "A-50@50", "~100"} << "A";
        QTest::newRow("expired ones go before a newcomer is ranked")
            << QStringList{"A-10@0", "B-10@0", "C-10@0", "D-10@0", "E-10@0", "F-10@0", "G-10@0", "H-10@0", "Z-90@61"}
            << "Z";
        // Expiring at 50 s leaves A with a negative age and B exactly 50 s old, so both stay; A
        // ranks first as the later reading.
        QTest::newRow("a clock set back keeps what it heard") << QStringList{"A-50@100", "B-50@0", "~50"} << "AB";
    }

    void bounds()
    {
        QFETCH(QStringList, steps);
        FoundKeypads found;
        play(found, steps);
        QTEST(order(found), "expected");
        // The cap must hold whatever the script did.
        QVERIFY(found.keypads().size() <= FoundKeypads::maxEntries);
    }

    // Callers announce the list only when it changed: a flood of weak or repeated reports announces nothing.
    void changesAreReportedOnlyWhenTheListChanges()
    {
        FoundKeypads found;
        QStringList eight;
        for (char c = 'A'; c <= 'H'; ++c)
            eight << QStringLiteral("%1-10@0").arg(QLatin1Char(c));
        QCOMPARE(play(found, eight), QList<bool>(8, true));
        // Weaker newcomers are turned away, and removing an unknown id or expiring nothing is not
        // a change.
        QCOMPARE(play(found, {"Z-90@1", "Y-90@1", "-Z", "~30"}), (QList<bool>{false, false, false, false}));
        QCOMPARE(play(found, {"A-10@1"}), QList<bool>{false}); // heard again, still first
        // ~61 drops B to H, heard at 0 s; the repeat at 62 finds nothing left to drop.
        QCOMPARE(play(found, {"-A", "~61", "~62"}), (QList<bool>{true, true, false}));
        QVERIFY(found.isEmpty());
        // Clearing an empty list reports no change.
        QVERIFY(!found.clear());
    }
};

QTEST_GUILESS_MAIN(TestFoundKeypads)
#include "tst_FoundKeypads.moc"
