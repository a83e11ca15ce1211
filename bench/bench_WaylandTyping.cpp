// Typing 1000 characters (Hangul, ASCII, emoji, accents) into a Qt receiver window on a headless sway: our
// virtual-keyboard injector against `wtype` on the same text, with the number of runs that arrived exactly.
// Run through bench/wayland-typing.sh, which installs sway and wtype.

#include "ExternalTyping.h"
#include "HeadlessSway.h"
#include "X11Receiver.h"
#include "bindings/DesktopActionRunner.h"
#include "platform/linux/wayland/WaylandKeyInjector.h"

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

// The compositor, our injector (made first, as the application makes it at start) and the receiver.
struct Environment
{
    HeadlessSway sway;
    // Held by pointer so it can be made only after sway has started and its socket is known.
    // Members are destroyed in reverse order, so the receiver stops first, then the injector, and
    // sway last.
    std::unique_ptr<WaylandKeyInjector> injector;
    X11Receiver receiver;
    // True only when sway, the virtual keyboard and the receiver are all up; otherwise error names
    // the first failure.
    bool ready = false;
    QString error;
};

std::unique_ptr<Environment>& environmentSlot()
{
    static std::unique_ptr<Environment> slot;
    return slot;
}

Environment& environment()
{
    // Built on the first call and returned by every later one; a failed setup stays in the slot
    // and is not retried.
    std::unique_ptr<Environment>& e = environmentSlot();
    if (!e) {
        e = std::make_unique<Environment>();
        if (!e->sway.start()) {
            e->error = e->sway.error();
        } else {
            e->injector = std::make_unique<WaylandKeyInjector>(e->sway.socket().toLocal8Bit());
            // Without a virtual keyboard no benchmark can type, so the receiver is not even
            // started.
            if (!e->injector->hasVirtualKeyboard())
                e->error = QStringLiteral("no virtual keyboard");
            else if (!e->receiver.start(e->sway.clientEnvironment()))
                e->error = e->receiver.error();
            else
                e->ready = true;
        }
    }
    return *e;
}

QString thousandCharacters()
{
    QRandomGenerator random(4242);
    QString text;
    for (int i = 0; i < 1000; ++i) {
        // Picks from twelve cases: 0 to 4 give Hangul, 5 to 8 the listed ASCII, 9 the emoji, and
        // 10 or 11 one of the five accented letters.
        const quint32 pick = random.bounded(12);
        char32_t c;
        if (pick < 5)
            c = char32_t(0xAC00 + random.bounded(400) * 7);
        else if (pick < 9)
            c = char32_t("abcdefghij KLMNOP 0123456789.,!?"[random.bounded(32)]);
        else if (pick < 10)
            c = U'😀';
        else
            c = U"éüñçß"[random.bounded(5)];
        // The emoji is added as a surrogate pair, so text.size() is above 1000 when one was
        // picked.
        text += QString::fromUcs4(&c, 1);
    }
    return text;
}

void BM_TypeWithVirtualKeyboard(benchmark::State& state)
{
    Environment& env = environment();
    if (!env.ready) {
        state.SkipWithError(qPrintable(env.error));
        return;
    }
    const QString text = thousandCharacters();
    const QStringList chunks = DesktopActionRunner::textChunks(text);
    int exact = 0, runs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        env.receiver.clear();
        state.ResumeTiming();
        for (const QString& chunk : chunks)
            env.injector->postText(chunk);
        QEventLoop loop;
        QObject::connect(env.injector.get(), &KeyInjector::idle, &loop, &QEventLoop::quit);
        // exec runs only while the injector is busy, since an idle injector may never emit idle
        // again.
        if (env.injector->isBusy())
            loop.exec();
        // The time until the receiver holds the whole text.
        exact += env.receiver.settledText(text.size(), 500, 20000) == text;
        ++runs;
    }
    state.counters["exact_runs"] = exact;
    state.counters["runs"] = runs;
}
BENCHMARK(BM_TypeWithVirtualKeyboard)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

void BM_TypeWithWtype(benchmark::State& state)
{
    Environment& env = environment();
    const QString wtype = QStandardPaths::findExecutable(QStringLiteral("wtype"));
    if (!env.ready || wtype.isEmpty()) {
        state.SkipWithError(env.ready ? "wtype is not installed (bench/wayland-typing.sh installs it)"
                                      : qPrintable(env.error));
        return;
    }
    const QString text = thousandCharacters();
    QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    // wtype reaches the headless compositor through WAYLAND_DISPLAY, set to sway's socket in a
    // copy of this environment.
    processEnvironment.insert(QStringLiteral("WAYLAND_DISPLAY"), env.sway.socket());
    // The whole text goes as one argument, with the same 20000 ms settle limit as the
    // virtual-keyboard benchmark.
    typeWithProgram(state, env.receiver, wtype, {text}, processEnvironment, text, 20000);
}
BENCHMARK(BM_TypeWithWtype)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // Without this reset the slot would be destroyed only after main returns, once the application
    // object is gone.
    environmentSlot().reset(); // stops the receiver, our keyboard and sway while Qt is still up
    return 0;
}
