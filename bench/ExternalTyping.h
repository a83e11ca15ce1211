#pragma once

#include "X11Receiver.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <benchmark/benchmark.h>

/// One benchmark of a typing program we compare against (xdotool, wtype): each iteration runs `program` with
/// `arguments` in `environment` until it exits, which is the time measured; then, untimed, waits for the
/// receiver's text to settle and counts the runs in which exactly `text` arrived ("exact_runs" of "runs").
inline void typeWithProgram(benchmark::State& state, X11Receiver& receiver, const QString& program,
                            const QStringList& arguments, const QProcessEnvironment& environment, const QString& text,
                            int settleTimeoutMsecs)
{
    int exact = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        receiver.clear();
        state.ResumeTiming();
        QProcess process;
        process.setProcessEnvironment(environment);
        process.start(program, arguments);
        process.waitForFinished(60000);
        state.PauseTiming();
        exact += receiver.settledText(text.size(), 500, settleTimeoutMsecs) == text;
        ++runs;
        state.ResumeTiming();
    }
    state.counters["exact_runs"] = exact;
    state.counters["runs"] = runs;
}
