/*
 * Checks how the menu-bar usage adapter picks one utilization figure from a list of usage buckets,
 * and how the adapter over a live view model reports nothing until a load succeeds and switches
 * the model's auto refresh. The pure function utilizationFor is driven from a data table. The
 * adapter test builds the whole chain, from a fake credential source through the credential store,
 * client and view model, so that the missing login makes every load fail.
 */
#include "FakeClock.h"
#include "FakeCredentialSource.h"
#include "TestTimeouts.h"
#include "menubar/UsageModelMenuBarUsage.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageViewModel.h"

#include <QSignalSpy>
#include <QTest>

namespace {

// Sets only the key and utilization; every other field keeps its default, and utilizationFor is
// checked against these two alone.
UsageBucket bucket(const char* key, double utilization)
{
    UsageBucket b;
    b.key = QString::fromLatin1(key);
    b.utilization = utilization;
    return b;
}

} // namespace

class TestUsageModelMenuBarUsage : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void utilizationForBucket_data()
    {
        QTest::addColumn<QList<UsageBucket>>("buckets");
        QTest::addColumn<MenuBarUsageBucket>("which");
        QTest::addColumn<std::optional<double>>("expected");
        using W = MenuBarUsageBucket;
        // The opus bucket holds the top figure, 90, so the highest row differs from either keyed
        // row.
        const QList<UsageBucket> both{bucket("five_hour", 20), bucket("seven_day", 70), bucket("seven_day_opus", 90)};
        const QList<UsageBucket> noFive{bucket("seven_day", 40), bucket("seven_day_opus", 40)};
        QTest::newRow("five hour by key") << both << W::fiveHour << std::optional(20.0);
        QTest::newRow("seven day by key") << both << W::sevenDay << std::optional(70.0);
        QTest::newRow("highest") << both << W::highest << std::optional(90.0);
        // With no five_hour key the lookup falls back to the highest bucket; both remaining
        // buckets hold 40, so 40 is expected.
        QTest::newRow("five hour missing: highest") << noFive << W::fiveHour << std::optional(40.0);
        // Falls back to highest as well: of 10 and 30, 30 wins.
        QTest::newRow("seven day missing: highest")
            << QList{bucket("five_hour", 10), bucket("seven_day_opus", 30)} << W::sevenDay << std::optional(30.0);
        // No buckets give no value at all, not zero.
        QTest::newRow("empty") << QList<UsageBucket>() << W::highest << std::optional<double>();
    }

    void utilizationForBucket()
    {
        QFETCH(QList<UsageBucket>, buckets);
        QFETCH(MenuBarUsageBucket, which);
        QFETCH(std::optional<double>, expected);
        QCOMPARE(utilizationFor(buckets, which), expected);
    }

    void adapterShowsNothingUnlessLoadedAndSwitchesTheRefresh()
    {
        // No login: every load fails at once without a request.
        FakeClock clock;
        FakeCredentialSource source;
        ClaudeCredentialStore credentials(source, clock);
        UsageClient client(credentials, clock);
        UsageViewModel model(client, clock);
        UsageModelMenuBarUsage usage(model, clock);
        // Records changed emissions, so the test can see that enabling auto refresh starts a load
        // before the fetch finishes.
        QSignalSpy changed(&usage, &MenuBarUsage::changed);

        QCOMPARE(usage.utilization(MenuBarUsageBucket::highest), std::nullopt);
        QCOMPARE(usage.failureText(), std::nullopt);
        QCOMPARE(usage.bucketLines(), QStringList());

        usage.setAutoRefreshEnabled(true);
        QVERIFY(model.isAutoRefreshActive());
        QVERIFY(!changed.isEmpty()); // the load started at once
        // Waits for the failing fetch to end, with the test suite's shared timeout.
        QTRY_VERIFY_WITH_TIMEOUT(!model.isFetching(), testTimeout());
        QCOMPARE(model.state(), UsageViewModel::LoadState::failed);
        QCOMPARE(usage.utilization(MenuBarUsageBucket::highest), std::nullopt);
        // Once the model has failed, the adapter hands over the model's own failure message, while
        // utilization and bucket lines stay empty.
        QCOMPARE(usage.failureText(), std::optional<QString>(model.failedMessage()));
        QVERIFY(!model.failedMessage().isEmpty());
        QCOMPARE(usage.bucketLines(), QStringList());

        usage.setAutoRefreshEnabled(false);
        QVERIFY(!model.isAutoRefreshActive());
    }
};

QTEST_GUILESS_MAIN(TestUsageModelMenuBarUsage)
#include "tst_UsageModelMenuBarUsage.moc"
