// Renders the main window offscreen and writes one PNG per tab, in light and in dark:
//   rizovo_screenshots OUTPUT_DIR [TAB...]
// Files are named TAB-light.png and TAB-dark.png. Settings and data go to a throw-away folder, so the
// user's own settings are never read or changed.

#include "app/MainWindowController.h"
#include "core/UserDefaults.h"
#include "screens/AppTab.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/ShellQml.h"
#include "screens/UiFont.h"

#include <QApplication>
#include <QDir>
#include <QQuickView>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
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
    QTemporaryDir scratch;
    UserDefaults defaults(scratch.filePath(QStringLiteral("Rizovo.conf")));
    Palette palette(nullptr);
    ProfileStore profile(defaults, scratch.filePath(QStringLiteral("avatar.png")), [] {});
    ShellModel shell({});
    MainWindowController controller(defaults, [&](QQmlEngine& engine) {
        ShellQml::prepare(engine, {&palette, &profile, nullptr, nullptr, &shell});
    });
    controller.show();
    QQuickView* window = controller.window();
    window->resize(MainWindowController::initialSize);
    if (!QTest::qWaitForWindowExposed(window))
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
            QTest::qWait(150); // let images load and the scene settle
            const QString path =
                QDir(outputDir).filePath(QStringLiteral("%1-%2.png").arg(raw, dark ? QStringLiteral("dark") : QStringLiteral("light")));
            if (!window->grabWindow().save(path)) {
                std::fprintf(stderr, "rizovo_screenshots: cannot write %s\n", qPrintable(path));
                ++failures;
            } else {
                std::printf("%s\n", qPrintable(path));
            }
        }
    }
    return failures == 0 ? 0 : 1;
}
