// Shows the real tray icon with fixed usage, for captures under Xvfb with a tray host and for measuring the
// idle cost of the animated character. Settings come from the command line; lines on standard input of the
// form KEY=VALUE change a setting while it runs (e.g. "menuBar.showIcon=false").
//
//   rizovo-tray-demo [--value PERCENT] [KEY=VALUE ...]
//   rizovo-tray-demo --grab FILE      saves a screenshot of the whole screen (and FILE-zoom, the top-left
//                                     corner enlarged) and exits

#include "core/UserDefaults.h"
#include "menubar/MenuBarController.h"
#include "menubar/MenuBarSettings.h"
#include "menubar/MenuBarUsage.h"
#include "platform/WakeMonitor.h"
#include "platform/linux/tray/TrayHostStatusBar.h"

#include <QApplication>
#include <QScreen>
#include <QSocketNotifier>
#include <QTemporaryDir>

#include <cstdio>
#include <unistd.h>

namespace {

class FixedUsage final : public MenuBarUsage
{
public:
    std::optional<double> value;
    std::optional<double> utilization(MenuBarUsageBucket) const override { return value; }
    QStringList bucketLines() const override { return {}; }
    std::optional<QString> failureText() const override { return std::nullopt; }
    void load(bool) override {}
    void setAutoRefreshEnabled(bool) override {}
};

QVariant parseValue(const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? QVariant(d) : QVariant(text);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QStringList args = app.arguments();
    args.removeFirst();

    if (args.value(0) == QLatin1String("--grab")) {
        const QPixmap shot = app.primaryScreen()->grabWindow(0);
        if (!shot.save(args.value(1)))
            return 1;
        // The tray sits at the top left: an enlarged copy of that corner is easier to judge.
        QString zoomed = args.value(1);
        zoomed.insert(zoomed.lastIndexOf(QLatin1Char('.')), QStringLiteral("-zoom"));
        return shot.copy(0, 0, 100, 32).scaled(600, 192, Qt::IgnoreAspectRatio, Qt::FastTransformation).save(zoomed)
                   ? 0
                   : 1;
    }

    QTemporaryDir dir;
    UserDefaults defaults(dir.filePath(QStringLiteral("Rizovo.conf")));
    defaults.registerDefaults(MenuBarSettings::registeredDefaults());
    FixedUsage usage;
    for (int i = 0; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--value") && i + 1 < args.size()) {
            usage.value = args[++i].toDouble();
            continue;
        }
        const int eq = args[i].indexOf(QLatin1Char('='));
        if (eq <= 0) {
            std::fprintf(stderr, "usage: rizovo-tray-demo [--value PERCENT] [KEY=VALUE ...] | --grab FILE\n");
            return 2;
        }
        defaults.setValue(args[i].left(eq), parseValue(args[i].mid(eq + 1)));
    }

    // The tray of this session's host: our StatusNotifierItem under a watcher, Qt's XEmbed icon otherwise.
    TrayHostStatusBar statusBar(QDBusConnection::sessionBus());
    WakeMonitor wake;
    MenuBarController controller(defaults, usage, statusBar, wake);
    controller.setClickHandler([] {
        std::puts("clicked");
        std::fflush(stdout);
    });
    controller.start();
    controller.applyShowIcon();

    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char line[512];
        const ssize_t n = ::read(STDIN_FILENO, line, sizeof line - 1);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        for (const QString& entry : QString::fromUtf8(line, int(n)).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const int eq = entry.indexOf(QLatin1Char('='));
            if (eq > 0)
                defaults.setValue(entry.left(eq).trimmed(), parseValue(entry.mid(eq + 1).trimmed()));
        }
    });
    return app.exec();
}
