/*
 * Table-driven checks of the pure functions behind a usage fetch: parseUsageBody turning a JSON
 * body into ordered, labelled, clamped buckets or a failure, parseInternetDateTime for reset
 * times, parseRetryAfter together with the rate-limit message built from its result, and
 * usageEndpointUrl building the endpoint from an optional base address. Each check pairs a _data
 * function listing rows with a body that fetches one row and compares. Buckets are compared as
 * text through describe, so a mismatch prints every field at once.
 */
#include "usage/UsageClient.h"
#include "usage/UsageResponse.h"

#include <QTest>

#include <cmath>

namespace {

// "key=utilization@resetsAt" per bucket, resetsAt as ISO UTC with milliseconds or "-".
QStringList describe(const QList<UsageBucket>& buckets)
{
    QStringList out;
    for (const UsageBucket& b : buckets) {
        // Each entry also carries the label after a bar, so the expected strings pin the label
        // too; arg on a double uses 'g' formatting, so 40 prints as 40 and 12.5 as 12.5.
        out << QStringLiteral("%1|%2=%3@%4")
                   .arg(b.key, b.label)
                   .arg(b.utilization)
                   .arg(b.resetsAt.isValid() ? b.resetsAt.toUTC().toString(Qt::ISODateWithMs) : QStringLiteral("-"));
    }
    return out;
}

// JSON written with single quotes, which keeps the tables readable.
QByteArray json(const char* text)
{
    // Every single quote becomes a double quote, so the JSON texts here cannot hold a literal
    // apostrophe.
    return QByteArray(text).replace('\'', '"');
}

} // namespace

class TestUsageResponse : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void parsesBodies_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected"); // empty when the body fails
        QTest::addColumn<QString>("failure");

        // Failure texts are taken from the error values themselves, so the rows compare against
        // exactly what the parser's failure describes.
        const QString unreadable = RuraError::unreadableUsage().message;
        const QString none = RuraError::noBuckets().message;

        // Output order is fixed by bucket kind, five_hour first, not by key order in the body; a
        // null window is skipped; the six fraction digits show as milliseconds.
        QTest::newRow("two windows in order, null skipped")
            << json("{'seven_day':{'utilization':12.5,'resets_at':'2026-01-08T00:00:00Z'},"
                    "'seven_day_opus':null,"
                    "'five_hour':{'utilization':40,'resets_at':'2026-01-01T15:00:00.123456+00:00'}}")
            << QStringList{"five_hour|5시간 세션=40@2026-01-01T15:00:00.123Z",
                           "seven_day|주간 · 전체=12.5@2026-01-08T00:00:00.000Z"}
            << QString();
        // The five known keys given in reverse come back in the fixed order, each with its own
        // label; without resets_at the reset prints as -.
        QTest::newRow("all five, labels")
            << json("{'seven_day_oauth_apps':{'utilization':5},'seven_day_sonnet':{'utilization':4},"
                    "'seven_day_opus':{'utilization':3},'seven_day':{'utilization':2},'five_hour':{'utilization':1}}")
            << QStringList{"five_hour|5시간 세션=1@-", "seven_day|주간 · 전체=2@-", "seven_day_opus|주간 · Opus=3@-",
                           "seven_day_sonnet|주간 · Sonnet=4@-", "seven_day_oauth_apps|주간 · 연동 앱=5@-"}
            << QString();
        // Utilization is held to 0..100: 104.2 becomes 100, -3 becomes 0, 1e300 becomes 100.
        QTest::newRow("clamped both ways") << json("{'five_hour':{'utilization':104.2},'seven_day':{'utilization':-3},"
                                                   "'seven_day_opus':{'utilization':1e300}}")
                                           << QStringList{"five_hour|5시간 세션=100@-", "seven_day|주간 · 전체=0@-",
                                                          "seven_day_opus|주간 · Opus=100@-"}
                                           << QString();
        // A window whose utilization is missing, null or a string, or whose value is not an
        // object, is dropped; a resets_at of the wrong type only loses the reset time.
        QTest::newRow("wrong types skip the window")
            << json(
                   "{'five_hour':{'utilization':'50'},'seven_day':{'utilization':null},"
                   "'seven_day_opus':{},'seven_day_sonnet':[1],'seven_day_oauth_apps':{'utilization':7,'resets_at':5}}")
            << QStringList{"seven_day_oauth_apps|주간 · 연동 앱=7@-"} << QString();
        // +09:00 is nine hours ahead of UTC, so 09:30 there is 00:30 UTC; an unparsable date
        // leaves the bucket without a reset instead of failing it.
        QTest::newRow("offset converted to UTC, bad date kept as none")
            << json("{'five_hour':{'utilization':1,'resets_at':'2026-01-01T09:30:00+09:00'},"
                    "'seven_day':{'utilization':2,'resets_at':'next Tuesday'}}")
            << QStringList{"five_hour|5시간 세션=1@2026-01-01T00:30:00.000Z", "seven_day|주간 · 전체=2@-"} << QString();
        QTest::newRow("extra keys ignored")
            << json("{'extra_usage':{'utilization':99},'five_hour':{'utilization':1,'extra':true}}")
            << QStringList{"five_hour|5시간 세션=1@-"} << QString();
        // With no usable window the body fails with the no-buckets message, distinct from the
        // unreadable one used when the body is not a JSON object.
        QTest::newRow("none of the five keys") << json("{'extra_usage':{'utilization':99}}") << QStringList() << none;
        QTest::newRow("all null") << json("{'five_hour':null,'seven_day':null}") << QStringList() << none;
        QTest::newRow("array") << QByteArray("[]") << QStringList() << unreadable;
        QTest::newRow("not JSON") << QByteArray("<html>") << QStringList() << unreadable;
        QTest::newRow("empty") << QByteArray() << QStringList() << unreadable;
        // The padding alone is maxUsageBodySize bytes, so the body exceeds the limit although it
        // is valid JSON with a usable five_hour window; it must fail as unreadable.
        QByteArray huge = "{\"five_hour\":{\"utilization\":1},\"pad\":\"";
        huge += QByteArray(maxUsageBodySize, 'x') + "\"}";
        QTest::newRow("over 1 MiB not parsed") << huge << QStringList() << unreadable;
    }

    void parsesBodies()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        QFETCH(QString, failure);
        const auto result = parseUsageBody(body);
        // A null failure string marks a row that must parse.
        if (failure.isNull()) {
            QVERIFY(result.ok());
            QCOMPARE(describe(result.value()), expected);
        } else {
            QVERIFY(!result.ok());
            QCOMPARE(localizedDescription(result.failure()), failure);
        }
    }

    void parsesDates_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected"); // ISO UTC with ms, or empty when invalid
        QTest::newRow("Z") << "2026-02-28T23:59:59Z"
                           << "2026-02-28T23:59:59.000Z";
        QTest::newRow("fraction") << "2026-02-28T23:59:59.5Z"
                                  << "2026-02-28T23:59:59.500Z";
        // -01:30 is behind UTC, so 23:00 on 28 February becomes 00:30 on 1 March, 2026 being no
        // leap year.
        QTest::newRow("negative offset") << "2026-02-28T23:00:00-01:30"
                                         << "2026-03-01T00:30:00.000Z";
        // Only the full form is accepted: a T separator, a zone, digits after any point, real
        // calendar values, nothing after the zone and ASCII digits only.
        QTest::newRow("no zone") << "2026-02-28T23:59:59"
                                 << "";
        QTest::newRow("date only") << "2026-02-28"
                                   << "";
        QTest::newRow("blank separator") << "2026-02-28 23:59:59Z"
                                         << "";
        QTest::newRow("no fraction digits") << "2026-02-28T23:59:59.Z"
                                            << "";
        QTest::newRow("bad day") << "2026-02-30T00:00:00Z"
                                 << "";
        QTest::newRow("bad hour") << "2026-02-28T24:00:00Z"
                                  << "";
        QTest::newRow("trailing text") << "2026-02-28T23:59:59Zx"
                                       << "";
        QTest::newRow("full-width digits") << QString::fromUtf8("２026-02-28T23:59:59Z") << "";
    }

    void parsesDates()
    {
        QFETCH(QString, text);
        QFETCH(QString, expected);
        const QDateTime parsed = parseInternetDateTime(text);
        // An invalid result compares as an empty string, matching the empty expectations.
        QCOMPARE(parsed.isValid() ? parsed.toUTC().toString(Qt::ISODateWithMs) : QString(), expected);
    }

    void retryAfterAndMessage_data()
    {
        QTest::addColumn<QByteArray>("header");
        QTest::addColumn<std::optional<qint64>>("seconds");
        QTest::addColumn<QString>("message");
        const QString later = QStringLiteral("요청이 제한됐어요. 잠시 후 다시 시도해 주세요.");
        const auto minutes = [](int n) {
            return QStringLiteral("요청이 제한됐어요. 약 %1분 후에 다시 시도해 주세요.").arg(n);
        };
        // Minutes are the seconds divided by 60 rounded down, lifted to at least 1: 30, 59 and 119
        // give 1; 120 and 150 give 2; 600 gives 10.
        QTest::newRow("30") << QByteArray("30") << std::optional<qint64>(30) << minutes(1);
        QTest::newRow("59") << QByteArray("59") << std::optional<qint64>(59) << minutes(1);
        QTest::newRow("60") << QByteArray("60") << std::optional<qint64>(60) << minutes(1);
        QTest::newRow("119") << QByteArray("119") << std::optional<qint64>(119) << minutes(1);
        QTest::newRow("120") << QByteArray("120") << std::optional<qint64>(120) << minutes(2);
        QTest::newRow("150") << QByteArray("150") << std::optional<qint64>(150) << minutes(2);
        QTest::newRow("plus sign") << QByteArray("+600") << std::optional<qint64>(600) << minutes(10);
        // A negative count, down to the 64-bit minimum, is lifted to one minute as well.
        QTest::newRow("negative") << QByteArray("-5") << std::optional<qint64>(-5) << minutes(1);
        // qint64 max over 60 is 153722867280912930; the expected text takes minutes(0) and swaps
        // in that count, since it does not fit the lambda's int.
        QTest::newRow("64-bit max") << QByteArray("9223372036854775807")
                                    << std::optional<qint64>(std::numeric_limits<qint64>::max())
                                    << minutes(0).replace("0분", "153722867280912930분");
        QTest::newRow("64-bit min") << QByteArray("-9223372036854775808")
                                    << std::optional<qint64>(std::numeric_limits<qint64>::min()) << minutes(1);
        // One past qint64 max does not parse, so the generic try-later message shows, as for an
        // HTTP date, an absent or space-led header, a lone sign or a fraction.
        QTest::newRow("past 64 bits") << QByteArray("9223372036854775808") << std::optional<qint64>() << later;
        QTest::newRow("HTTP date") << QByteArray("Wed, 21 Oct 2026 07:28:00 GMT") << std::optional<qint64>() << later;
        QTest::newRow("absent") << QByteArray() << std::optional<qint64>() << later;
        QTest::newRow("blank") << QByteArray(" 30") << std::optional<qint64>() << later;
        QTest::newRow("sign only") << QByteArray("-") << std::optional<qint64>() << later;
        QTest::newRow("fraction") << QByteArray("1.5") << std::optional<qint64>() << later;
    }

    void retryAfterAndMessage()
    {
        QFETCH(QByteArray, header);
        QFETCH(std::optional<qint64>, seconds);
        QFETCH(QString, message);
        QCOMPARE(parseRetryAfter(header), seconds);
        // The message is built from whatever parseRetryAfter returned, so the two checks together
        // pin both the parsing and the wording.
        QCOMPARE(UsageError::rateLimited(parseRetryAfter(header)).localizedDescription(), message);
    }

    void endpointUrl_data()
    {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("expected"); // empty when refused
        // An empty base picks the default host; any other base must be https with a host and no
        // user info or query, and its path stays as a prefix before api/oauth/usage.
        QTest::newRow("API host") << ""
                                  << "https://api.anthropic.com/api/oauth/usage";
        QTest::newRow("loopback with port") << "https://127.0.0.1:8443"
                                            << "https://127.0.0.1:8443/api/oauth/usage";
        QTest::newRow("path prefix") << "https://example.test/proxy/"
                                     << "https://example.test/proxy/api/oauth/usage";
        QTest::newRow("http refused") << "http://127.0.0.1:8443"
                                      << "";
        QTest::newRow("file refused") << "file:///tmp/x"
                                      << "";
        QTest::newRow("no host") << "https:///x"
                                 << "";
        QTest::newRow("relative") << "127.0.0.1:8443"
                                  << "";
        QTest::newRow("credentials in URL") << "https://user:pw@example.test"
                                            << "";
        QTest::newRow("query") << "https://example.test/?a=b"
                               << "";
    }

    void endpointUrl()
    {
        QFETCH(QString, base);
        QFETCH(QString, expected);
        const auto url = usageEndpointUrl(base);
        // A refused base yields no URL, compared here as an empty string.
        QCOMPARE(url ? url->toString() : QString(), expected);
    }
};

QTEST_GUILESS_MAIN(TestUsageResponse)
#include "tst_UsageResponse.moc"
