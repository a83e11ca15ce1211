// Typing 1000 characters (Hangul, ASCII, an emoji) into a Qt receiver window under a private Xvfb: our XTest
// injector against `xdotool type --delay 0`, with the number of runs that arrived exactly; and the in-process
// cost of postKeystroke (the call returns once the keystroke is queued). Run through bench/typing.sh, which
// installs xdotool for the comparison.

#include "ExternalTyping.h"
#include "FakeClipboard.h"
#include "FakeDesktop.h"
#include "FakeDisplayConfig.h"
#include "FakeFileChooser.h"
#include "FakeScriptsFolder.h"
#include "FakeSystemControl.h"
#include "TestSettings.h"
#include "X11Receiver.h"
#include "XvfbServer.h"
#include "bindings/DesktopActionRunner.h"
#include "platform/linux/x11/X11KeyInjector.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QThread>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// The private Xvfb server and the Qt receiver window on it, shared by every benchmark in this
// process; ready is true only when both started, otherwise error holds the first failure, which
// each benchmark skips with.
struct Environment
{
    XvfbServer xvfb;
    X11Receiver receiver;
    bool ready = false;
    QString error;
};

// Owns the Environment apart from the pointer cached in environment(), so that main can destroy it
// explicitly while the application object still exists.
std::unique_ptr<Environment>& environmentSlot()
{
    static std::unique_ptr<Environment> slot;
    return slot;
}

Environment& environment()
{
    // The lambda runs once, on the first call, and every later call gets the same Environment; a
    // failed start is not retried, so every benchmark skips with the same error. The receiver is
    // started only after Xvfb, because it needs the server's display name.
    static Environment* env = [] {
        environmentSlot() = std::make_unique<Environment>();
        Environment* e = environmentSlot().get();
        if (!e->xvfb.start())
            e->error = e->xvfb.error();
        else if (!e->receiver.start(e->xvfb.display()))
            e->error = e->receiver.error();
        else
            e->ready = true;
        return e;
    }();
    return *env;
}

QString thousandCharacters()
{
    // The fixed seed makes every call return the same text, so the XTest and xdotool benchmarks
    // type identical input and their exact counts compare.
    QRandomGenerator random(4242);
    QString text;
    for (int i = 0; i < 1000; ++i) {
        // Picks from ten cases: 0 to 4 give a Hangul syllable from 0xAC00 in steps of 7 (at most
        // 0xAC00 + 399 × 7), 5 to 8 one of the 32 listed ASCII characters, 9 the emoji.
        const quint32 pick = random.bounded(10);
        char32_t c;
        if (pick < 5)
            c = char32_t(0xAC00 + random.bounded(400) * 7);
        else if (pick < 9)
            c = char32_t("abcdefghij KLMNOP 0123456789.,!?"[random.bounded(32)]);
        else
            c = U'😀';
        // The emoji lies outside the Basic Multilingual Plane, so fromUcs4 adds it as a surrogate
        // pair; text.size() counts UTF-16 units and exceeds 1000 whenever an emoji was picked.
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

void BM_TypeWithXTestInjector(benchmark::State& state)
{
    Environment& env = environment();
    if (!env.ready) {
        state.SkipWithError(qPrintable(env.error));
        return;
    }
    const QString text = thousandCharacters();
    const QStringList chunks = DesktopActionRunner::textChunks(text);
    // The injector opens the Xvfb display by name rather than through this process's DISPLAY.
    X11KeyInjector injector(env.xvfb.display().toLocal8Bit());
    int exact = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        env.receiver.clear();
        state.ResumeTiming();
        for (const QString& chunk : chunks)
            injector.postText(chunk);
        // Sleeps until the injector is idle (processEvents with a time limit would spin and take a core from
        // the receiver and the server).
        QEventLoop loop;
        QObject::connect(&injector, &KeyInjector::idle, &loop, &QEventLoop::quit);
        // exec runs only while the injector is busy: an injector that is already idle may never
        // emit idle, and the loop would then never quit.
        if (injector.isBusy())
            loop.exec();
        state.PauseTiming();
        // Untimed, this waits at most 10000 ms for the receiver's text to settle; one dropped or
        // reordered character keeps the run out of exact_runs.
        exact += env.receiver.settledText(text.size(), 500, 10000) == text;
        ++runs;
        state.ResumeTiming();
    }
    state.counters["exact_runs"] = exact;
    state.counters["runs"] = runs;
}
// Uses real time and one iteration, because this thread mostly sleeps in the event loop while the
// server and receiver do the work, so its CPU time would miss most of the typing.
BENCHMARK(BM_TypeWithXTestInjector)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TypeWithXdotool(benchmark::State& state)
{
    Environment& env = environment();
    const QString xdotool = QStandardPaths::findExecutable(QStringLiteral("xdotool"));
    if (!env.ready || xdotool.isEmpty()) {
        state.SkipWithError(env.ready ? "xdotool is not installed (bench/typing.sh installs it)"
                                      : qPrintable(env.error));
        return;
    }
    const QString text = thousandCharacters();
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    // A copy of this process's environment with DISPLAY pointing at the private server, so xdotool
    // types into the same receiver.
    processEnvironment.insert(QStringLiteral("DISPLAY"), env.xvfb.display());
    typeWithProgram(state, env.receiver, xdotool,
                    {QStringLiteral("type"), QStringLiteral("--delay"), QStringLiteral("0"), text}, processEnvironment,
                    text, 10000);
}
BENCHMARK(BM_TypeWithXdotool)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_PostKeystroke(benchmark::State& state)
{
    Environment& env = environment();
    if (!env.ready) {
        state.SkipWithError(qPrintable(env.error));
        return;
    }
    TestSettings settings;
    auto defaults = settings.open();
    X11KeyInjector injector(env.xvfb.display().toLocal8Bit());
    FakeDesktop desktop;
    FakeSystemControl system;
    FakeDisplayConfig displays;
    FakeScriptsFolder scripts;
    FakeClipboard clipboard;
    FakeFileChooser chooser;
    // Every other dependency of the runner is a fake, so a keystroke only reaches the X11
    // injector.
    DesktopActionRunner runner(injector, desktop, system, displays, scripts, clipboard, chooser, *defaults);
    int posted = 0;
    for (auto _ : state) {
        runner.postKeystroke(0, 0x20000); // Shift+A
        // Every 256 posts the queue is drained untimed, so it never holds more than 256 keystrokes
        // and only the cost of queuing is measured; 2048 iterations give eight drains.
        if (++posted % 256 == 0) {
            state.PauseTiming();
            injector.drain(5000);
            state.ResumeTiming();
        }
    }
    // Leaves nothing queued when the injector goes out of scope.
    injector.drain(5000);
}
BENCHMARK(BM_PostKeystroke)->Unit(benchmark::kMicrosecond)->Iterations(2048);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    environmentSlot().reset(); // stops the receiver and Xvfb while Qt is still up
    return 0;
}
