#include "usage/UsageAlertRules.h"

#include <QTest>

using namespace UsageAlertRules;

namespace {

const QDateTime base(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

UsageBucket fiveHour(double utilization, const QDateTime& resetsAt)
{
    UsageBucket bucket;
    bucket.key = QStringLiteral("five_hour");
    bucket.label = QStringLiteral("5시간 세션");
    bucket.utilization = utilization;
    bucket.resetsAt = resetsAt;
    return bucket;
}

// "81@15:00" is a fetch at 81 % of a window that resets at 15:00 UTC; "81@-" one without a reset time.
UsageBucket parseFetch(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('@'));
    const QDateTime resetsAt =
        parts.value(1) == QLatin1String("-")
            ? QDateTime()
            : QDateTime(base.date(), QTime::fromString(parts.value(1), QStringLiteral("HH:mm")), Qt::UTC);
    return fiveHour(parts.value(0).toDouble(), resetsAt);
}

// The notices of one fetch in words: "80" and "95" for thresholds, "reset", joined by "+"; "-" for none.
QString describe(const QList<AlertNotice>& notices)
{
    QStringList words;
    for (const AlertNotice& notice : notices)
        words << (notice.kind == AlertNotice::Kind::reset ? QStringLiteral("reset")
                                                          : QString::number(notice.threshold));
    return words.isEmpty() ? QStringLiteral("-") : words.join(QLatin1Char('+'));
}

// Runs `fetches` (blank-separated) through the rules from `memory`; the notices of each fetch, blank-separated.
QString run(const QString& fetches, const UsageAlertSettings& settings, AlertMemory* memory)
{
    QStringList out;
    for (const QString& fetch : fetches.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const AlertStep step = evaluate(*memory, {parseFetch(fetch)}, settings);
        *memory = step.memory;
        out << describe(step.notices);
    }
    return out.join(QLatin1Char(' '));
}

UsageAlertSettings settings(int first, int second, bool onReset)
{
    UsageAlertSettings s;
    s.first = first;
    s.second = second;
    s.onReset = onReset;
    return s;
}

} // namespace

class TestUsageAlertRules : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void series_data()
    {
        QTest::addColumn<QString>("fetches");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("second");
        QTest::addColumn<bool>("onReset");
        QTest::addColumn<QString>("notices");
        QTest::newRow("50, 81, 83, 96, then a new window at 3: one notice per level and the reset")
            << "50@15:00 81@15:00 83@15:00 96@15:00 3@20:00" << 80 << 95 << true << "- 80 - 95 reset";
        QTest::newRow("the same without reset notices")
            << "50@15:00 81@15:00 83@15:00 96@15:00 3@20:00" << 80 << 95 << false << "- 80 - 95 -";
        QTest::newRow("one fetch past both levels: only the higher, both count as sent")
            << "50@15:00 97@15:00 99@15:00" << 80 << 95 << false << "- 95 -";
        QTest::newRow("the first fetch already past a level sends it") << "85@15:00" << 80 << 95 << false << "80";
        QTest::newRow("exactly at the threshold") << "80@15:00 95@15:00" << 80 << 95 << false << "80 95";
        QTest::newRow("falling back and rising again in one window repeats nothing")
            << "81@15:00 70@15:00 82@15:00" << 80 << 95 << false << "80 - -";
        QTest::newRow("a reset time moving within 10 minutes is the same window")
            << "81@15:00 82@15:10 96@14:50" << 80 << 95 << false << "80 - 95";
        QTest::newRow("moved on by more than 10 minutes: a new window, its levels anew")
            << "81@15:00 82@15:11" << 80 << 95 << true << "80 80";
        QTest::newRow("a new window that starts high: the reset, then its level")
            << "96@15:00 85@20:00" << 80 << 95 << true << "95 reset+80";
        QTest::newRow("no reset time proves no new window")
            << "81@- 82@- 96@15:00 97@-" << 80 << 95 << true << "80 - 95 -";
        QTest::newRow("the second threshold equal to the first: one notice")
            << "91@15:00 96@15:00" << 90 << 90 << false << "90 -";
        QTest::newRow("thresholds at 100 are reached only at 100")
            << "99.9@15:00 100@15:00" << 100 << 100 << false << "- 100";
    }

    void series()
    {
        QFETCH(QString, fetches);
        QFETCH(int, first);
        QFETCH(int, second);
        QFETCH(bool, onReset);
        QFETCH(QString, notices);
        AlertMemory memory;
        QCOMPARE(run(fetches, settings(first, second, onReset), &memory), notices);
    }

    // A restart reads what was stored: nothing is sent again in the same window, a level not yet sent is.
    void restartRepeatsNothing()
    {
        const UsageAlertSettings s = settings(80, 95, true);
        AlertMemory memory;
        QCOMPARE(run("50@15:00 81@15:00 96@15:00", s, &memory), QStringLiteral("- 80 95"));
        AlertMemory restarted = decode(encode(memory));
        QCOMPARE(restarted, memory);
        QCOMPARE(run("96@15:00", s, &restarted), QStringLiteral("-"));

        AlertMemory halfway;
        run("81@15:00", s, &halfway);
        AlertMemory later = decode(encode(halfway));
        QCOMPARE(run("96@15:00", s, &later), QStringLiteral("95"));
    }

    void changedThresholdsApplyFromTheNextFetch()
    {
        AlertMemory memory;
        QCOMPARE(run("81@15:00", settings(80, 95, false), &memory), QStringLiteral("80"));
        // Raising the first level after it was sent sends nothing new for it.
        QCOMPARE(run("91@15:00", settings(90, 95, false), &memory), QStringLiteral("-"));
        // Lowering the second level below the figure sends it at the next fetch.
        QCOMPARE(run("91@15:00", settings(85, 90, false), &memory), QStringLiteral("90"));
    }

    // Switching the alerts on marks what the current windows already reached; only what comes next is told.
    void switchingOnAcknowledgesReachedLevels()
    {
        const UsageAlertSettings s = settings(80, 95, true);
        AlertMemory memory = acknowledgeReached({}, {fiveHour(85, base.addSecs(3 * 3600))}, s);
        QVERIFY(memory.value(QStringLiteral("five_hour")).firstSent);
        QVERIFY(!memory.value(QStringLiteral("five_hour")).secondSent);
        QCOMPARE(run("86@15:00 96@15:00", s, &memory), QStringLiteral("- 95"));

        // In a window that moved on meanwhile, the remembered one is left behind without a reset notice.
        AlertMemory old;
        run("96@15:00", s, &old);
        AlertMemory acknowledged = acknowledgeReached(old, {fiveHour(10, base.addSecs(8 * 3600))}, s);
        const AlertWindow window = acknowledged.value(QStringLiteral("five_hour"));
        QVERIFY(!window.firstSent && !window.secondSent && !window.resetSent);
        QCOMPARE(window.resetsAt, base.addSecs(8 * 3600));
    }

    void bucketsKeepTheirOwnWindows()
    {
        UsageBucket weekly = fiveHour(96, base.addDays(5));
        weekly.key = QStringLiteral("seven_day");
        weekly.label = QStringLiteral("주간 · 전체");
        const AlertStep step = evaluate({}, {fiveHour(81, base.addSecs(3600)), weekly}, settings(80, 95, false));
        QCOMPARE(step.notices.size(), 2);
        QCOMPARE(step.notices.at(0).label, QStringLiteral("5시간 세션"));
        QCOMPARE(step.notices.at(0).threshold, 80);
        QCOMPARE(step.notices.at(1).label, QStringLiteral("주간 · 전체"));
        QCOMPARE(step.notices.at(1).threshold, 95);
        QCOMPARE(step.notices.at(1).utilization, 96.0);
        // A fetch without the weekly bucket keeps its memory.
        const AlertStep next = evaluate(step.memory, {fiveHour(82, base.addSecs(3600))}, settings(80, 95, false));
        QCOMPARE(next.memory.value(QStringLiteral("seven_day")), step.memory.value(QStringLiteral("seven_day")));
    }

    void sameWindow_data()
    {
        QTest::addColumn<QDateTime>("remembered");
        QTest::addColumn<QDateTime>("current");
        QTest::addColumn<bool>("same");
        QTest::newRow("equal") << base << base << true;
        QTest::newRow("10 minutes later") << base << base.addSecs(600) << true;
        QTest::newRow("10 minutes earlier") << base << base.addSecs(-600) << true;
        QTest::newRow("10 minutes and a second later") << base << base.addSecs(601) << false;
        QTest::newRow("five hours later") << base << base.addSecs(5 * 3600) << false;
        QTest::newRow("none remembered") << QDateTime() << base << true;
        QTest::newRow("none given") << base << QDateTime() << true;
    }

    void sameWindow()
    {
        QFETCH(QDateTime, remembered);
        QFETCH(QDateTime, current);
        QFETCH(bool, same);
        QCOMPARE(UsageAlertRules::sameWindow(remembered, current), same);
    }

    void whatIsStored()
    {
        AlertMemory memory;
        run("81@15:00", settings(80, 95, false), &memory);
        AlertMemory moved = memory;
        moved[QStringLiteral("five_hour")].utilization = 83;
        QVERIFY(!differsInWhatIsStored(memory, moved));
        moved[QStringLiteral("five_hour")].secondSent = true;
        QVERIFY(differsInWhatIsStored(memory, moved));
        QVERIFY(differsInWhatIsStored({}, memory));

        const QByteArray json = encode(memory);
        QCOMPARE(json, QByteArray(R"({"five_hour":{"resets_at":"2026-01-01T15:00:00.000Z","sent":["first"],)"
                                  R"("utilization":81}})"));
    }

    void unreadableMemoryIsForgotten_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<int>("entries");
        QTest::newRow("not JSON") << QByteArray("{{") << 0;
        QTest::newRow("an array") << QByteArray("[]") << 0;
        QTest::newRow("a bad date is left out, the good entry stays")
            << QByteArray(R"({"a":{"resets_at":"soon","utilization":1,"sent":[]},)"
                          R"("b":{"resets_at":null,"utilization":1,"sent":["first"]}})")
            << 1;
        QTest::newRow("a missing member") << QByteArray(R"({"a":{"resets_at":null,"sent":[]}})") << 0;
        QTest::newRow("empty") << QByteArray() << 0;
    }

    void unreadableMemoryIsForgotten()
    {
        QFETCH(QByteArray, json);
        QFETCH(int, entries);
        QCOMPARE(decode(json).size(), entries);
    }
};

QTEST_GUILESS_MAIN(TestUsageAlertRules)
#include "tst_UsageAlertRules.moc"
