// What the GUI thread waits for when it reaches the file system or another process: the first query of the
// MIME-apps files (every desktop entry read) and a later one, the /proc scan for a running application, the
// profile picture made from a large photo (the call itself, and the whole job), and the start-up check for the
// RemoteDesktop portal on a session bus. The fixed ones are measured both as they cost the GUI thread now and
// as the whole work that moved off it. Run a Release build:
//   build-rel/bench/bench_GuiThreadWaits --benchmark_min_time=0.5
#include "TestSettings.h"
#include "platform/linux/portal/PortalKeyInjector.h"
#include "platform/linux/xdg/MimeAppsIndex.h"
#include "platform/linux/xdg/XdgDesktop.h"
#include "screens/ProfileStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>

namespace {

// A desktop's worth of applications: `count` entries, each with a few MIME types.
struct ApplicationsFolder
{
    explicit ApplicationsFolder(int count)
    {
        const QString folder = dir.filePath(QStringLiteral("data/applications"));
        QDir().mkpath(folder);
        QDir().mkpath(dir.filePath(QStringLiteral("config")));
        for (int i = 0; i < count; ++i) {
            QFile file(folder + QStringLiteral("/app%1.desktop").arg(i));
            file.open(QIODevice::WriteOnly);
            file.write(QStringLiteral("[Desktop Entry]\nType=Application\nName=App %1\nExec=/usr/bin/app%1 %U\n"
                                      "MimeType=text/plain;image/png;x-scheme-handler/app%1;\n")
                           .arg(i)
                           .toUtf8());
        }
        folders.configHome = dir.filePath(QStringLiteral("config"));
        folders.dataHome = dir.filePath(QStringLiteral("data"));
    }
    QTemporaryDir dir;
    MimeAppsIndex::Folders folders;
};

void BM_MimeAppsFirstQuery(benchmark::State& state)
{
    ApplicationsFolder applications(int(state.range(0)));
    for (auto _ : state) {
        MimeAppsIndex index(applications.folders);
        benchmark::DoNotOptimize(index.hasSchemeHandler(QStringLiteral("claude")));
    }
}
BENCHMARK(BM_MimeAppsFirstQuery)->Arg(500)->Unit(benchmark::kMillisecond);

void BM_MimeAppsLaterQuery(benchmark::State& state)
{
    ApplicationsFolder applications(int(state.range(0)));
    MimeAppsIndex index(applications.folders);
    index.hasSchemeHandler(QStringLiteral("claude"));
    for (auto _ : state)
        benchmark::DoNotOptimize(index.hasSchemeHandler(QStringLiteral("claude")));
}
BENCHMARK(BM_MimeAppsLaterQuery)->Arg(500)->Unit(benchmark::kMillisecond);

// The GUI thread's first query on the desktop as it runs now: the index was read in the background at start.
void BM_DesktopFirstSchemeQuery(benchmark::State& state)
{
    ApplicationsFolder applications(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        XdgDesktop desktop({}, applications.folders, "none:", {});
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the start-up's head start
        state.ResumeTiming();
        benchmark::DoNotOptimize(desktop.hasSchemeHandler(QStringLiteral("claude")));
    }
}
BENCHMARK(BM_DesktopFirstSchemeQuery)->Arg(500)->Iterations(20)->Unit(benchmark::kMillisecond);

// An installed application that does not run: no window (no display here), so every process of /proc is read.
void BM_ProcScanForRunningApplication(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("data/applications"));
    QDir().mkpath(folder);
    QFile entry(folder + QStringLiteral("/claude-desktop.desktop"));
    entry.open(QIODevice::WriteOnly);
    entry.write("[Desktop Entry]\nType=Application\nName=Claude\nExec=/bin/true\n");
    entry.close();
    MimeAppsIndex::Folders folders;
    folders.dataHome = dir.filePath(QStringLiteral("data"));
    XdgDesktop desktop({}, folders, "none:", {});
    for (auto _ : state)
        benchmark::DoNotOptimize(desktop.runningApplication(QStringLiteral("claude-desktop")));
    state.counters["processes"] =
        double(QDir(QStringLiteral("/proc")).entryList({QStringLiteral("[0-9]*")}, QDir::Dirs).size());
}
BENCHMARK(BM_ProcScanForRunningApplication)->Unit(benchmark::kMillisecond);

// A 12-megapixel photo as the profile picture: what the call costs the GUI thread, and the whole job.
void BM_ProfilePictureFromPhoto(benchmark::State& state)
{
    const bool wholeJob = state.range(0) == 1;
    QTemporaryDir dir;
    const QString photo = dir.filePath(QStringLiteral("photo.jpg"));
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(image.rect(), QLinearGradient(0, 0, 4000, 3000));
    for (int i = 0; i < 200; ++i)
        painter.fillRect(QRect((i * 97) % 4000, (i * 53) % 3000, 300, 200), QColor::fromHsv(i % 360, 200, 200));
    painter.end();
    image.save(photo, "JPEG", 90);
    TestSettings settings;
    auto defaults = settings.open();
    ProfileStore store(*defaults, dir.filePath(QStringLiteral("avatar.png")), [] {});
    for (auto _ : state) {
        store.setAvatarFromPath(photo);
        if (wholeJob) {
            while (store.isWorking())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
        } else {
            state.PauseTiming();
            while (store.isWorking())
                QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_ProfilePictureFromPhoto)->Arg(0)->Arg(1)->ArgNames({"wholeJob"})->Unit(benchmark::kMillisecond);

// The RemoteDesktop portal check of the start-up on a private session bus without a portal.
void BM_PortalCheckAtStart(benchmark::State& state)
{
    QProcess daemon;
    daemon.start(QStringLiteral("dbus-daemon"),
                 {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--print-address")});
    if (!daemon.waitForStarted() || !daemon.waitForReadyRead()) {
        state.SkipWithError("no dbus-daemon");
        return;
    }
    const QString address = QString::fromUtf8(daemon.readLine()).trimmed();
    {
        QDBusConnection bus = QDBusConnection::connectToBus(address, QStringLiteral("bench"));
        for (auto _ : state)
            benchmark::DoNotOptimize(PortalKeyInjector::portalIsOnBus(bus));
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("bench"));
    daemon.kill();
    daemon.waitForFinished();
}
BENCHMARK(BM_PortalCheckAtStart)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
