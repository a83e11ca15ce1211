// Usage path costs: parsing a typical answer of the usage endpoint, and one whole load (cached token,
// HTTPS request over loopback with a fresh TLS connection, parsing off the main thread, model update).
#include "FakeClock.h"
#include "FakeCredentialSource.h"
#include "UsageTestServer.h"
#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageClient.h"
#include "usage/UsageResponse.h"
#include "usage/UsageViewModel.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

// The body mixes filled buckets, a null bucket, a bucket whose reset time is null and an object
// made only of nulls, so each parse pays for every one of those shapes.
const QByteArray typicalBody =
    "{\"five_hour\":{\"utilization\":37.0,\"resets_at\":\"2026-01-01T15:00:00.412345+00:00\"},"
    "\"seven_day\":{\"utilization\":12.0,\"resets_at\":\"2026-01-08T03:00:00.412345+00:00\"},"
    "\"seven_day_oauth_apps\":null,"
    "\"seven_day_opus\":{\"utilization\":0.0,\"resets_at\":null},"
    "\"seven_day_sonnet\":{\"utilization\":4.0,\"resets_at\":\"2026-01-08T03:00:00.412345+00:00\"},"
    "\"extra_usage\":{\"is_enabled\":false,\"monthly_limit\":null,\"used_credits\":null,\"utilization\":null}}";

void BM_ParseUsageBody(benchmark::State& state)
{
    // DoNotOptimize keeps the parse result alive so the call cannot be dropped from the timed
    // loop.
    for (auto _ : state) {
        auto result = parseUsageBody(typicalBody);
        benchmark::DoNotOptimize(result);
    }
}
BENCHMARK(BM_ParseUsageBody);

void BM_LoadOverLoopback(benchmark::State& state)
{
    UsageTestServer server;
    // With no loopback server there is nothing to measure, so the benchmark is skipped with the
    // server's own error.
    if (!server.start()) {
        state.SkipWithError(qPrintable(server.error()));
        return;
    }
    FakeClock clock;
    FakeCredentialSource source;
    source.setSecret(QStringLiteral("Claude Code-credentials"), credentialSecret(QStringLiteral("bench-token")));
    ClaudeCredentialStore store(source, clock);
    UsageClientOptions options;
    options.baseUrl = server.baseUrl();
    // The server's CA file is added so the TLS handshake with the loopback server's certificate
    // can succeed.
    options.extraCaFile = server.caFile();
    UsageClient client(store, clock, options);
    UsageViewModel model(client, clock);

    UsageTestServer::Answer answer;
    answer.body = typicalBody;
    QEventLoop loop;
    // fetchingChanged also fires when a fetch starts; only its end, whether the fetch succeeded or
    // failed, quits the loop, and the check after exec tells the two apart.
    QObject::connect(&model, &UsageViewModel::fetchingChanged, &loop, [&] {
        if (!model.isFetching())
            loop.quit();
    });
    // A single-shot 10 s guard quits the loop if the fetch never ends, so a stalled request
    // becomes a skipped run instead of a hang.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, &loop, &QEventLoop::quit);
    for (auto _ : state) {
        // Queueing the server's answer is kept out of the timed region.
        state.PauseTiming();
        server.enqueue(answer);
        state.ResumeTiming();
        model.load(false);
        guard.start(10000);
        loop.exec();
        // Still fetching here means the guard fired; any state other than loaded means the load
        // failed; either way the remaining iterations are abandoned.
        if (model.isFetching() || model.state() != UsageViewModel::LoadState::loaded) {
            state.SkipWithError("load failed");
            break;
        }
    }
}
BENCHMARK(BM_LoadOverLoopback)->Unit(benchmark::kMillisecond)->Iterations(50);

} // namespace

int main(int argc, char** argv)
{
    // The load path runs on Qt's event loop, so the application object must exist before any
    // benchmark runs.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
