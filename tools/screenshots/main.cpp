// Renders the main window offscreen and writes one PNG per tab, in light and in dark:
//   rizovo_screenshots OUTPUT_DIR [TAB...]
// Files are named TAB-light.png and TAB-dark.png. The names "panel" and "popover" render the usage panel in
// each state (panel-STATE-light.png, …, with and without a compositor) and the tray's popover. Settings and data go to
// a throw-away folder, so the user's own settings are never read or changed. A TAB may name a staged state as
// TAB:STATE (written as TAB-STATE-light.png, …): keycap:guided, devices:offline, devices:found, devices:scrolled
// (the remembered keypads), settings:picture, settings:confirm (the reset's confirmation). States build on each
// other in the order given; without TAB arguments every tab and then every state is rendered.

#include "ScreenshotCentral.h"
#include "UsageSnapshot.h"
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/MainWindowController.h"
#include "bindings/KeyBindingStore.h"
#include "core/UserDefaults.h"
#include "keypad/BLEManager.h"
#include "platform/KeypadIdentity.h"
#include "platform/Platform.h"
#include "screens/AppTab.h"
#include "screens/KeycapMatchModel.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/TestScreen.h"
#include "screens/UiFont.h"
#include "screens/panel/FloatingEngine.h"
#include "screens/panel/UsagePresenter.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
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

// A mix of every kind of binding, so the screens show shortcuts, deck actions, macros and links.
void seedBindings(KeyBindingStore& store)
{
    store.set(KeyAction(ShortcutKey{21, 0x120000, QStringLiteral("⇧⌘4")}), 1);
    store.set(KeyAction(RuraAction(RuraAction::newChat)), 2);
    store.set(KeyAction(MacroAction::typeText(QStringLiteral("수고하셨습니다!"), true)), 3);
    store.set(KeyAction(LinkAction::system(SystemAction::muteToggle)), 5);
    store.set(KeyAction(ShortcutKey{36, 0x1C0000, QStringLiteral("⌃⌥⌘↩")}), 6);
    store.set(KeyAction(LinkAction::openURL(QStringLiteral("https://claude.ai/new"))), 8);
    store.set(KeyAction(RuraAction(RuraAction::usagePanel)), 11);
    store.set(KeyAction(ShortcutKey{40, 0x60000, QStringLiteral("⌃⇧K")}), 14);
}

// On the test screen, key 3 was the last one pressed and stays lit for the picture.
void pressOnTestScreen(QQuickView& window)
{
    if (auto* screen = window.rootObject()->findChild<TestScreen*>()) {
        screen->setDuration(60000);
        screen->pressed(3);
    }
}

UsageBucket bucket(const char* key, const char* label, double utilization, const QDateTime& resetsAt)
{
    UsageBucket b;
    b.key = QString::fromLatin1(key);
    b.label = QString::fromUtf8(label);
    b.utilization = utilization;
    b.resetsAt = resetsAt;
    return b;
}

// The usage states the panel shows, by name.
QList<std::pair<QString, std::shared_ptr<UsageSnapshot>>> usageStates()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QVariantList all{
        QVariant::fromValue(bucket("five_hour", "5시간 세션", 42.7, now.addSecs(3 * 3600))),
        QVariant::fromValue(bucket("seven_day", "주간 · 전체", 84.6, now.addDays(3))),
        QVariant::fromValue(bucket("seven_day_opus", "주간 · Opus", 91.2, now.addDays(3))),
        QVariant::fromValue(bucket("seven_day_sonnet", "주간 · Sonnet", 12.0, QDateTime())),
        QVariant::fromValue(bucket("seven_day_oauth_apps", "주간 · 연동 앱", 0.0, now.addDays(5))),
    };
    using S = UsageViewModel::LoadState;
    using F = UsageViewModel::Failure;
    auto make = [&](S state, F reason, const char* message, const char* lastError, bool approval) {
        auto s = std::make_shared<UsageSnapshot>();
        s->state = int(state);
        s->failedReason = int(reason);
        s->failedMessage = QString::fromUtf8(message);
        s->lastError = QString::fromUtf8(lastError);
        s->needsKeychainApproval = approval;
        if (state == S::loaded) {
            s->buckets = all;
            s->updatedAt = now;
        }
        return s;
    };
    const char* offline = "네트워크에 연결할 수 없어요. 연결을 확인한 뒤 다시 시도해 주세요.";
    return {
        {QStringLiteral("loading"), make(S::loading, F::general, "", "", false)},
        {QStringLiteral("loaded"), make(S::loaded, F::general, "", "", false)},
        {QStringLiteral("loaded-stale"), make(S::loaded, F::general, "", offline, false)},
        {QStringLiteral("loaded-approval"), make(S::loaded, F::general, "", "", true)},
        {QStringLiteral("failed-general"), make(S::failed, F::general, offline, offline, false)},
        {QStringLiteral("failed-tokenExpired"),
         make(S::failed, F::tokenExpired,
              "Claude Code 토큰이 만료됐어요. 터미널에서 claude를 한 번 실행하면 자동으로 갱신돼요.", "", false)},
        {QStringLiteral("failed-keychainApproval"),
         make(S::failed, F::keychainApproval, "Claude 로그인 정보를 읽으려면 키체인 접근 허용이 필요해요.", "", true)},
    };
}

// Writes `view` (sized to its content) as OUTPUT_DIR/NAME.png; false when it could not.
bool grabFloating(QQuickView& view, const QString& outputDir, const QString& name)
{
    const QQuickItem* root = view.rootObject();
    if (!root)
        return false;
    view.resize(qCeil(root->implicitWidth()), qCeil(root->implicitHeight()));
    view.show();
    if (!waitUntilExposed(view))
        return false;
    settle();
    view.resize(qCeil(root->implicitWidth()), qCeil(root->implicitHeight()));
    settle();
    const QString path = QDir(outputDir).filePath(name + QStringLiteral(".png"));
    if (!view.grabWindow().save(path)) {
        std::fprintf(stderr, "rizovo_screenshots: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s\n", qPrintable(path));
    return true;
}

// The usage panel in every state, light and dark, translucent (with a compositor) and opaque; and the popover.
int renderFloating(AppModel& model, const QString& outputDir, bool panel, bool popover)
{
    int failures = 0;
    UsagePresenter presenter(nullptr, nullptr);
    const ShellQml::Objects objects{model.palette(), model.profile(), model.ble(), model.bindings(), model.shell()};
    for (const auto& [state, snapshot] : usageStates()) {
        const bool wanted =
            (panel && state != QLatin1String("loaded-approval")) || (popover && state == QLatin1String("loaded"));
        if (!wanted)
            continue;
        FloatingEngine qml(objects, snapshot.get(), &presenter);
        for (const bool dark : {false, true}) {
            model.palette()->setForcedDark(dark);
            const QString tone = dark ? QStringLiteral("dark") : QStringLiteral("light");
            if (panel) {
                for (const bool translucent : {true, false}) {
                    auto view = qml.createView(QStringLiteral("UsagePanelView.qml"),
                                               {{QStringLiteral("translucent"), translucent}});
                    if (translucent) {
                        QSurfaceFormat format = view->format();
                        format.setAlphaBufferSize(8);
                        view->setFormat(format);
                        view->setColor(Qt::transparent);
                    }
                    const QString name = QStringLiteral("panel-%1-%2%3")
                                             .arg(state, tone, translucent ? QString() : QStringLiteral("-opaque"));
                    failures += grabFloating(*view, outputDir, name) ? 0 : 1;
                }
            }
            if (popover && state == QLatin1String("loaded")) {
                auto view = qml.createView(QStringLiteral("MenuBarPanel.qml"));
                failures += grabFloating(*view, outputDir, QStringLiteral("popover-%1").arg(tone)) ? 0 : 1;
            }
        }
    }
    model.palette()->setForcedDark(std::nullopt);
    return failures;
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
    store.set(KeyAction::link(LinkAction::runScript(QStringLiteral("백업하기"))), 6);
    store.set(KeyAction::shortcut({0x08, 0x100000, QStringLiteral("⌘C")}), 9);
}

// Two remembered keypads besides the virtual one, one of them renamed; the virtual keypad comes first so
// that a reconnection looks for the others by scanning.
QByteArray rememberedKeypads()
{
    return QStringLiteral(R"([{"id":"%1","originalName":"VER32-Iviziz","lastSeen":787000000},)"
                          R"({"id":"C47A0000-0000-4000-8000-00000000A1B2","originalName":"VER32-Iviziz",)"
                          R"("customName":"책상 키패드","lastSeen":786900000},)"
                          R"({"id":"C47A0000-0000-4000-8000-00000000C3D4","originalName":"VER32-Iviziz",)"
                          R"("lastSeen":780000000}])")
        .arg(KeypadIdentity::virtualKeypadId().toString(QUuid::WithoutBraces).toUpper())
        .toUtf8();
}

// A picture for the profile: a soft two-colour gradient with a circle.
QString writeSamplePicture(const QString& path)
{
    QImage image(320, 240, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient gradient(0, 0, 320, 240);
    gradient.setColorAt(0, QColor(0x7f, 0xb3, 0xd5));
    gradient.setColorAt(1, QColor(0xf5, 0xb0, 0x41));
    painter.fillRect(image.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(160, 120), 60, 60);
    painter.end();
    image.save(path);
    return path;
}

// Brings the window into a state of TAB:STATE; false for an unknown state.
bool stage(const QString& state, AppModel& model, ScreenshotCentral& central, QQuickView& window,
           const QString& scratch)
{
    BLEManager& ble = *model.ble();
    if (state == QLatin1String("guided")) {
        auto* match = window.rootObject()->findChild<KeycapMatchModel*>(QStringLiteral("keycapMatch"));
        if (!match)
            return false;
        // The last match stays lit through both grabs.
        match->setFlashDuration(5000);
        match->startGuided();
        for (qint64 raw : {7, 3, 12, 1})
            central.press(raw);
        settle();
        return true;
    }
    if (state == QLatin1String("offline")) {
        ble.disconnectKeypad();
        settle();
        central.setUnavailable(BleUnavailableCause::poweredOff);
        return true;
    }
    if (state == QLatin1String("found")) {
        central.setUnavailable(BleUnavailableCause::none);
        central.offerUnknownKeypad(QUuid(QStringLiteral("C47A0000-0000-4000-8000-00000000E5F6")),
                                   QStringLiteral("C4:7A:00:00:E5:F6"), -71);
        ble.reconnect();
        return true;
    }
    // The screen's page at its top, or scrolled to its end for "scrolled".
    for (QObject* object : window.rootObject()->findChildren<QObject*>()) {
        if (object->inherits("QQuickFlickable") && object->property("interactive").toBool()) {
            const qreal end = object->property("contentHeight").toReal() - object->property("height").toReal();
            object->setProperty("contentY", state == QLatin1String("scrolled") ? std::max<qreal>(end, 0) : 0);
        }
    }
    if (state == QLatin1String("scrolled"))
        return true;
    if (state == QLatin1String("confirm")) {
        QObject* view = window.rootObject()->findChild<QObject*>(QStringLiteral("settingsView"));
        return view && view->setProperty("confirmingReset", true);
    }
    if (state == QLatin1String("picture")) {
        model.profile()->setAvatarFromPath(writeSamplePicture(QDir(scratch).filePath(QStringLiteral("photo.png"))));
        return true;
    }
    return false;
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
        tabs << QStringLiteral("keycap:guided") << QStringLiteral("devices:scrolled")
             << QStringLiteral("devices:offline") << QStringLiteral("devices:found")
             << QStringLiteral("settings:picture") << QStringLiteral("settings:confirm");
    }
    if (!QDir().mkpath(outputDir)) {
        std::fprintf(stderr, "rizovo_screenshots: cannot create %s\n", qPrintable(outputDir));
        return 1;
    }

    UiFont::apply();
    // The application's own composition root over a virtual keypad: the real window with its real models.
    auto defaults = std::make_unique<UserDefaults>(scratch.filePath(QStringLiteral("Rizovo.conf")));
    defaults->registerDefaults(AppDelegate::registeredDefaults());
    defaults->setData(QString::fromLatin1(BLEManager::knownDevicesKey), rememberedKeypads());
    Platform platform = makePlatform({.virtualKeypad = true});
    auto* central = new ScreenshotCentral(std::move(platform.bleCentral));
    platform.bleCentral.reset(central);
    AppModel model(platform, std::move(defaults));
    // Part of the keypad matched, a few presses counted.
    for (qint64 position = 1; position <= 6; ++position)
        model.ble()->assign(100 + position, position);
    seedBindings(*model.bindings());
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
    const bool panel = tabs.removeAll(QStringLiteral("panel")) > 0 || args.size() == 1;
    const bool popover = tabs.removeAll(QStringLiteral("popover")) > 0 || args.size() == 1;
    for (const QString& name : tabs) {
        const QString raw = name.section(QLatin1Char(':'), 0, 0);
        const QString state = name.section(QLatin1Char(':'), 1);
        if (!AppTab::fromRawValue(raw)) {
            std::fprintf(stderr, "rizovo_screenshots: unknown tab %s\n", qPrintable(raw));
            ++failures;
            continue;
        }
        shell.setSelection(raw);
        settle();
        if (!state.isEmpty()) {
            if (!stage(state, model, *central, *window, scratch.path())) {
                std::fprintf(stderr, "rizovo_screenshots: unknown state %s\n", qPrintable(name));
                ++failures;
                continue;
            }
            for (const bool dark : {false, true})
                failures += save(raw + QLatin1Char('-') + state, dark) ? 0 : 1;
            continue;
        }
        if (raw == QLatin1String("test"))
            pressOnTestScreen(*window);
        for (const bool dark : {false, true})
            failures += save(raw, dark) ? 0 : 1;
        for (const TabState& extra : extraStates(raw)) {
            QObject* target = window->rootObject()->findChild<QObject*>(extra.objectName);
            for (const auto& [property, value] : extra.properties) {
                if (!target || !target->setProperty(property, value)) {
                    std::fprintf(stderr, "rizovo_screenshots: cannot set %s of %s\n", property,
                                 qPrintable(extra.objectName));
                    ++failures;
                }
            }
            settle();
            for (const bool dark : {false, true})
                failures += save(raw + QLatin1Char('-') + extra.suffix, dark) ? 0 : 1;
        }
    }
    failures += renderFloating(model, outputDir, panel, popover);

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
