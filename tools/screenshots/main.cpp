// Renders the main window offscreen and writes one PNG per tab, in light and in dark:
//   rizovo_screenshots OUTPUT_DIR [TAB...]
// Files are named TAB-light.png and TAB-dark.png. Settings and data go to a throw-away folder, so the
// user's own settings are never read or changed.

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/MainWindowController.h"
#include "core/UserDefaults.h"
#include "platform/Platform.h"
#include "screens/AppTab.h"
#include "screens/Palette.h"
#include "screens/ShellModel.h"
#include "screens/UiFont.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

namespace {

// Runs the event loop until the window is on screen; false after five seconds.
bool waitUntilExposed(QWindow& window)
{
    QDeadlineTimer deadline(5000);
    while (!window.isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return window.isExposed();
}

// Runs the event loop for a moment, so images load and the scene settles before a grab.
void settle()
{
    QEventLoop loop;
    QTimer::singleShot(150, &loop, &QEventLoop::quit);
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of the user's is read or written: data and settings live in a throw-away folder.
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
    // No Claude login either: screens that load the usage show their no-data state and send nothing.
    qputenv("CLAUDE_CONFIG_DIR", QFile::encodeName(scratch.filePath(QStringLiteral("claude"))));
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    if (args.isEmpty()) {
        std::fputs("usage: rizovo_screenshots OUTPUT_DIR [TAB...]\n", stderr);
        return 2;
    }
    const QString outputDir = args.first();
    QStringList tabs = args.mid(1);
    if (tabs.isEmpty()) {
        for (const AppTab& tab : AppTab::allCases())
            tabs << tab.rawValue();
    }
    if (!QDir().mkpath(outputDir)) {
        std::fprintf(stderr, "rizovo_screenshots: cannot create %s\n", qPrintable(outputDir));
        return 1;
    }

    UiFont::apply();
    // The application's own composition root over a virtual keypad: the real window with its real models.
    auto defaults = std::make_unique<UserDefaults>(scratch.filePath(QStringLiteral("Rizovo.conf")));
    defaults->registerDefaults(AppDelegate::registeredDefaults());
    Platform platform = makePlatform({.virtualKeypad = true});
    AppModel model(platform, std::move(defaults));
    Palette& palette = *model.palette();
    ShellModel& shell = *model.shell();
    MainWindowController& controller = *model.mainWindow();
    controller.show();
    QQuickView* window = controller.window();
    window->resize(MainWindowController::initialSize);
    if (!waitUntilExposed(*window))
        return 1;

    int failures = 0;
    for (const QString& raw : tabs) {
        if (!AppTab::fromRawValue(raw)) {
            std::fprintf(stderr, "rizovo_screenshots: unknown tab %s\n", qPrintable(raw));
            ++failures;
            continue;
        }
        shell.setSelection(raw);
        for (const bool dark : {false, true}) {
            palette.setForcedDark(dark);
            settle(); // let images load and the scene settle
            const QString path = QDir(outputDir).filePath(
                QStringLiteral("%1-%2.png").arg(raw, dark ? QStringLiteral("dark") : QStringLiteral("light")));
            if (!window->grabWindow().save(path)) {
                std::fprintf(stderr, "rizovo_screenshots: cannot write %s\n", qPrintable(path));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(path));
            }
        }
    }

    // The menu-bar screen once per tray style, tall enough for the whole page: menuBar-STYLE-light.png, ….
    if (tabs.contains(QStringLiteral("menuBar"))) {
        shell.setSelection(QStringLiteral("menuBar"));
        window->resize(MainWindowController::initialSize.width(), 1500);
        for (const char* style : {"iconOnly", "iconAndUsage", "usageOnly", "character"}) {
            model.defaults().setValue(QStringLiteral("menuBar.style"), QString::fromLatin1(style));
            model.defaults().setValue(QStringLiteral("menuBar.format"), QStringLiteral("both"));
            for (const bool dark : {false, true}) {
                palette.setForcedDark(dark);
                settle();
                const QString path = QDir(outputDir).filePath(
                    QStringLiteral("menuBar-%1-%2.png")
                        .arg(QString::fromLatin1(style), dark ? QStringLiteral("dark") : QStringLiteral("light")));
                if (!window->grabWindow().save(path)) {
                    std::fprintf(stderr, "rizovo_screenshots: cannot write %s\n", qPrintable(path));
                    ++failures;
                } else {
                    std::printf("%s\n", qPrintable(path));
                }
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
