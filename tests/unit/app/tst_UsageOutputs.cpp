/*
 * Checks the usage figures as seen outside the app: UsageStatus's JSON form and its parser, the
 * one-line JSON that WaybarOutput writes for waybar, the text and JSON lines of the usage command,
 * and AppBusClient::needsFetch, which decides whether the running app refreshes before answering.
 * The helpers build buckets and statuses, and all times are fixed in UTC around kNow so the
 * formatted timestamps and ages can be compared exactly.
 */
#include "app/AppBusClient.h"
#include "app/UsageCommand.h"
#include "app/UsageStatus.h"
#include "app/WaybarOutput.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

namespace {

// resetsAt defaults to an invalid QDateTime, which toJson writes as null.
UsageBucket bucket(const char* key, const char* label, double utilization, QDateTime resetsAt = {})
{
    UsageBucket b;
    b.key = QString::fromLatin1(key);
    b.label = QString::fromUtf8(label);
    b.utilization = utilization;
    b.resetsAt = std::move(resetsAt);
    return b;
}

// Uses a fixed update time so the JSON output can be compared byte for byte.
UsageStatus loaded(QList<UsageBucket> buckets)
{
    UsageStatus status;
    status.state = UsageStatus::State::loaded;
    status.updatedAt = QDateTime(QDate(2026, 1, 1), QTime(14, 0), Qt::UTC);
    status.buckets = std::move(buckets);
    return status;
}

UsageStatus failed(const QString& message)
{
    UsageStatus status;
    status.state = UsageStatus::State::failed;
    status.message = message;
    return status;
}

// Gives an empty object when the line is not a JSON object, so every field lookup then fails its
// comparison.
QJsonObject object(const QByteArray& line)
{
    return QJsonDocument::fromJson(line).object();
}

const QDateTime kNow(QDate(2026, 1, 1), QTime(12, 0), Qt::UTC);

} // namespace

/// The forms the usage takes outside the app: the D-Bus object, waybar's lines and the freshness rule of the
/// command line.
class TestUsageOutputs : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Set before any test so local-time handling agrees with the UTC values used throughout.
    void initTestCase() { qputenv("TZ", "UTC"); }

    void statusJsonHasItsMembersInOrderAndReadsBack()
    {
        UsageStatus status =
            loaded({bucket("five_hour", "5시간 세션", 42.99, QDateTime(QDate(2026, 1, 1), QTime(15, 0), Qt::UTC)),
                    bucket("seven_day", "주간 · 전체", 100)});
        status.stale = true;
        status.message = QStringLiteral("네트워크에 연결할 수 없어요. \"따옴표\"");
        const QByteArray json = status.toJson();
        // Members come in a fixed order; 42.99 is kept as it is, 100 is written without a
        // fraction, a bucket without a reset time gets null, and quotes in the message are
        // escaped.
        QCOMPARE(json, QByteArray("{\"state\":\"loaded\",\"updated_at\":\"2026-01-01T14:00:00Z\",\"stale\":true,"
                                  "\"message\":\"네트워크에 연결할 수 없어요. \\\"따옴표\\\"\",\"buckets\":["
                                  "{\"key\":\"five_hour\",\"label\":\"5시간 세션\",\"utilization\":42.99,"
                                  "\"resets_at\":\"2026-01-01T15:00:00Z\"},"
                                  "{\"key\":\"seven_day\",\"label\":\"주간 · 전체\",\"utilization\":100,"
                                  "\"resets_at\":null}]}"));

        // Parsing and writing again must give the same bytes, so nothing is lost in the round
        // trip.
        const std::optional<UsageStatus> back = UsageStatus::fromJson(json);
        QVERIFY(back);
        QCOMPARE(back->toJson(), json);
        QCOMPARE(back->buckets.size(), 2);
        QVERIFY(back->buckets.at(0).sameContent(status.buckets.at(0)));

        // Before anything was fetched: nulls, no buckets.
        QCOMPARE(
            UsageStatus().toJson(),
            QByteArray("{\"state\":\"idle\",\"updated_at\":null,\"stale\":false,\"message\":null,\"buckets\":[]}"));
        // The idle status round-trips too, nulls included.
        QCOMPARE(UsageStatus::fromJson(UsageStatus().toJson())->toJson(), UsageStatus().toJson());
    }

    // fromJson refuses input that is not an object, an unknown state, a missing buckets array, or
    // a utilization given as a string.
    void statusJsonRefusesOtherShapes_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("not json") << QByteArray("state=loaded");
        QTest::newRow("array") << QByteArray("[]");
        QTest::newRow("unknown state") << QByteArray("{\"state\":\"busy\",\"buckets\":[]}");
        QTest::newRow("no buckets") << QByteArray("{\"state\":\"loaded\"}");
        QTest::newRow("bucket without number")
            << QByteArray("{\"state\":\"loaded\",\"buckets\":[{\"key\":\"five_hour\",\"utilization\":\"5\"}]}");
    }

    void statusJsonRefusesOtherShapes()
    {
        QFETCH(QByteArray, json);
        QVERIFY(!UsageStatus::fromJson(json));
    }

    void waybarLine_data()
    {
        QTest::addColumn<UsageStatus>("status");
        QTest::addColumn<MenuBarUsageBucket>("setting");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("cssClass");
        QTest::addColumn<int>("percentage"); // -1: none
        QTest::addColumn<QString>("alt");
        QTest::addColumn<QString>("tooltip");

        const auto two = [](double fiveHour, double sevenDay) {
            return loaded({bucket("five_hour", "5시간 세션", fiveHour), bucket("seven_day", "주간 · 전체", sevenDay)});
        };
        const QString lines = QStringLiteral("5시간 세션 %1%\n주간 · 전체 %2%");
        // The bands: below 60 normal, from 60 warning, from 85 critical; the text is truncated, not rounded.
        QTest::newRow("59.99") << two(59.99, 10) << MenuBarUsageBucket::fiveHour << "59%"
                               << "normal" << 59 << "five_hour" << lines.arg(59).arg(10);
        // The tooltip lists every bucket, truncated in the same way, while text, class, percentage
        // and alt follow only the chosen bucket.
        QTest::newRow("60") << two(60, 10) << MenuBarUsageBucket::fiveHour << "60%"
                            << "warning" << 60 << "five_hour" << lines.arg(60).arg(10);
        QTest::newRow("84.99") << two(84.99, 10) << MenuBarUsageBucket::fiveHour << "84%"
                               << "warning" << 84 << "five_hour" << lines.arg(84).arg(10);
        QTest::newRow("85") << two(85, 10) << MenuBarUsageBucket::fiveHour << "85%"
                            << "critical" << 85 << "five_hour" << lines.arg(85).arg(10);
        // The tray's setting picks the bucket.
        QTest::newRow("seven day") << two(72.9, 31) << MenuBarUsageBucket::sevenDay << "31%"
                                   << "normal" << 31 << "seven_day" << lines.arg(72).arg(31);
        // highest picks the larger of 12 and 91.5, so alt names seven_day and the class is
        // critical.
        QTest::newRow("highest") << two(12, 91.5) << MenuBarUsageBucket::highest << "91%"
                                 << "critical" << 91 << "seven_day" << lines.arg(12).arg(91);
        // When the chosen bucket is missing, the highest one present is shown and alt gives its
        // key.
        QTest::newRow("no five hour: the highest")
            << loaded({bucket("seven_day_opus", "주간 · Opus", 64)}) << MenuBarUsageBucket::fiveHour << "64%"
            << "warning" << 64 << "seven_day_opus"
            << "주간 · Opus 64%";
        // Older figures after a failed refresh keep the failure's message in the tooltip.
        UsageStatus stale = two(20, 30);
        stale.stale = true;
        stale.message = QStringLiteral("요청이 제한됐어요. 잠시 후 다시 시도해 주세요.");
        // The failure's message follows the figures on a new line, while the class still follows
        // the figures.
        QTest::newRow("stale") << stale << MenuBarUsageBucket::fiveHour << "20%"
                               << "normal" << 20 << "five_hour" << lines.arg(20).arg(30) + "\n" + stale.message;
        // A failure shows "!" with class and alt "error", no percentage, and its message as the
        // tooltip.
        QTest::newRow("failed") << failed(QStringLiteral("API 오류가 발생했어요. (HTTP 503)"))
                                << MenuBarUsageBucket::fiveHour << "!"
                                << "error" << -1 << "error"
                                << "API 오류가 발생했어요. (HTTP 503)";
        UsageStatus loading;
        loading.state = UsageStatus::State::loading;
        QTest::newRow("loading") << loading << MenuBarUsageBucket::fiveHour << "…"
                                 << "loading" << -1 << "loading"
                                 << "한도를 불러오는 중…";
        // Waybar reads text and tooltip as Pango markup.
        QTest::newRow("markup escaped") << failed(QStringLiteral("<b>A & B</b>")) << MenuBarUsageBucket::fiveHour << "!"
                                        << "error" << -1 << "error"
                                        << "&lt;b&gt;A &amp; B&lt;/b&gt;";
    }

    void waybarLine()
    {
        QFETCH(UsageStatus, status);
        QFETCH(MenuBarUsageBucket, setting);
        const QByteArray line = WaybarOutput::line(status, setting, kNow);
        // The output must be exactly one line ending in a newline.
        QVERIFY(line.endsWith('\n'));
        QCOMPARE(line.count('\n'), 1);
        const QJsonObject fields = object(line);
        QTEST(fields.value(QLatin1String("text")).toString(), "text");
        QTEST(fields.value(QLatin1String("class")).toString(), "cssClass");
        // toInt(-1) makes a missing percentage read as -1, the value the data uses for none.
        QTEST(fields.value(QLatin1String("percentage")).toInt(-1), "percentage");
        QTEST(fields.value(QLatin1String("alt")).toString(), "alt");
        QTEST(fields.value(QLatin1String("tooltip")).toString(), "tooltip");
    }

    void waybarNotRunning()
    {
        const QJsonObject fields = object(WaybarOutput::notRunningLine());
        QCOMPARE(fields.value(QLatin1String("text")).toString(), QStringLiteral("!"));
        QCOMPARE(fields.value(QLatin1String("class")).toString(), QStringLiteral("error"));
        QCOMPARE(fields.value(QLatin1String("tooltip")).toString(), QStringLiteral("Rizovo가 실행 중이 아니에요"));
    }

    // The JSON form matches usageJson over the buckets and the text form is label, tab and
    // truncated percent; a failed status gives an empty line in both formats.
    void jsonAndTextLinesOnlyForFigures()
    {
        const UsageStatus figures = loaded({bucket("five_hour", "5시간 세션", 42.99)});
        QCOMPARE(usageLine(figures, UsageFormat::json, MenuBarUsageBucket::fiveHour, kNow), usageJson(figures.buckets));
        QCOMPARE(usageLine(figures, UsageFormat::text, MenuBarUsageBucket::fiveHour, kNow),
                 QByteArray("5시간 세션\t42%\n"));
        for (const UsageFormat format : {UsageFormat::json, UsageFormat::text})
            QVERIFY(usageLine(failed(QStringLiteral("x")), format, MenuBarUsageBucket::fiveHour, kNow).isEmpty());
    }

    // A loaded or failed status is refreshed from 60 s after the last attempt, so 59.9 s does not
    // fetch and 60 s does; with no attempt, or while loading without figures, even a 1 s old
    // attempt fetches.
    void runningAppFetchesFirstWhenItsFiguresAreAMinuteOld_data()
    {
        QTest::addColumn<UsageStatus::State>("state");
        QTest::addColumn<int>("attemptAgeMs"); // -1: no attempt yet
        QTest::addColumn<bool>("fetches");
        using S = UsageStatus::State;
        QTest::newRow("loaded, 59.9 s") << S::loaded << 59'900 << false;
        QTest::newRow("loaded, 60 s") << S::loaded << 60'000 << true;
        QTest::newRow("failed, 10 s") << S::failed << 10'000 << false;
        QTest::newRow("failed, 5 min") << S::failed << 300'000 << true;
        QTest::newRow("no attempt") << S::idle << -1 << true;
        QTest::newRow("loading without figures") << S::loading << 1'000 << true;
    }

    void runningAppFetchesFirstWhenItsFiguresAreAMinuteOld()
    {
        QFETCH(UsageStatus::State, state);
        QFETCH(int, attemptAgeMs);
        UsageStatus status;
        status.state = state;
        const QDateTime attempt = attemptAgeMs < 0 ? QDateTime() : kNow.addMSecs(-attemptAgeMs);
        // The last argument is the 60-second limit; an invalid attempt time stands for no attempt
        // yet.
        QTEST(AppBusClient::needsFetch(status, attempt, kNow, 60), "fetches");
    }
};

// Nothing here needs a window, so only a core application is created.
QTEST_GUILESS_MAIN(TestUsageOutputs)
#include "tst_UsageOutputs.moc"
