// Renders the main window offscreen and writes one PNG per tab, in light and in dark:
//   rizovo_screenshots OUTPUT_DIR [TAB...]
// Files are named TAB-light.png and TAB-dark.png. Settings and data go to a throw-away folder, so the
// user's own settings are never read or changed.

#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/MainWindowController.h"
#include "bindings/KeyBindingStore.h"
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
#include <QQuickItem>
#include <QQuickView>
#include <QQuickWindow>
#include <QStandardPaths>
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

// Extra states of a tab, each named by a suffix and set on the object with `objectName` in the window:
// property values set in order (the links screen's kinds, the AI screen's modes and macro kinds).
struct TabState
{
    QString suffix;
    QString objectName;
    QList<std::pair<const char*, QVariant>> properties;
};

QList<TabState> extraStates(const QString& tab)
{
    if (tab == QLatin1String("links")) {
        QList<TabState> states;
        for (const char* kind : {"web", "file", "shortcut", "system"})
            states.append(
                {QString::fromLatin1(kind), QStringLiteral("linksModel"), {{"kind", QString::fromLatin1(kind)}}});
        return states;
    }
    if (tab == QLatin1String("ai")) {
        return {{QStringLiteral("macro-text"),
                 QStringLiteral("aiModel"),
                 {{"mode", QStringLiteral("macro")}, {"selected", 5}}},
                {QStringLiteral("macro-url"), QStringLiteral("macroModel"), {{"kind", QStringLiteral("url")}}},
                {QStringLiteral("macro-app"), QStringLiteral("macroModel"), {{"kind", QStringLiteral("app")}}}};
    }
    return {};
}

// Scripts in the throw-away scripts folder, so the links screen lists some (one Focus script of the two).
void writeExampleScripts()
{
    const QDir folder(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
                      QStringLiteral("/Rizovo/shortcuts"));
    folder.mkpath(QStringLiteral("."));
    for (const QString& name :
         {QStringLiteral("백업하기"), QStringLiteral("Rizovo 방해금지 켜기"), QStringLiteral("회의 모드")}) {
        QFile file(folder.filePath(name));
        if (file.open(QIODevice::WriteOnly))
            file.write("#!/bin/sh\n");
        file.close();
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
}

// A few bindings of every kind, so the key grids and binding cards show something.
void bindExamples(KeyBindingStore& store)
{
    store.set(KeyAction::rura(RuraAction::newChat), 1);
    store.set(KeyAction::link(LinkAction::openURL(QStringLiteral("https://claude.ai/new"))), 2);
    store.set(KeyAction::link(LinkAction::system(SystemAction::muteToggle)), 3);
    store.set(KeyAction::macro(MacroAction::typeText(QStringLiteral("안녕하세요, 좋은 아침입니다"), true)), 5);
    store.set(KeyAction::link(LinkAction::runShortcut(QStringLiteral("백업하기"))), 6);
    store.set(KeyAction::shortcut({0x08, 0x100000, QStringLiteral("⌘C")}), 9);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Nothing of the user's is read or written: data and settings live in a throw-away folder.
    QTemporaryDir scratch;
    qputenv("XDG_DATA_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("data"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch.filePath(QStringLiteral("config"))));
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

    bindExamples(*model.bindings());
    writeExampleScripts();

    const auto save = [&](const QString& name, bool dark) {
        palette.setForcedDark(dark);
        settle(); // let images load and the scene settle
        const QString path = QDir(outputDir).filePath(
            QStringLiteral("%1-%2.png").arg(name, dark ? QStringLiteral("dark") : QStringLiteral("light")));
        if (!window->grabWindow().save(path)) {
            std::fprintf(stderr, "rizovo_screenshots: cannot write %s\n", qPrintable(path));
            return false;
        }
        std::printf("%s\n", qPrintable(path));
        return true;
    };

    int failures = 0;
    for (const QString& raw : tabs) {
        if (!AppTab::fromRawValue(raw)) {
            std::fprintf(stderr, "rizovo_screenshots: unknown tab %s\n", qPrintable(raw));
            ++failures;
            continue;
        }
        shell.setSelection(raw);
        for (const bool dark : {false, true})
            failures += save(raw, dark) ? 0 : 1;
        for (const TabState& state : extraStates(raw)) {
            QObject* target = window->rootObject()->findChild<QObject*>(state.objectName);
            for (const auto& [property, value] : state.properties) {
                if (!target || !target->setProperty(property, value)) {
                    std::fprintf(stderr, "rizovo_screenshots: cannot set %s of %s\n", property,
                                 qPrintable(state.objectName));
                    ++failures;
                }
            }
            settle();
            for (const bool dark : {false, true})
                failures += save(raw + QLatin1Char('-') + state.suffix, dark) ? 0 : 1;
        }
    }
    return failures == 0 ? 0 : 1;
}
