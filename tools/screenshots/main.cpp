// Renders the main window offscreen and writes one PNG per tab, in light and in dark:
//   rizovo_screenshots OUTPUT_DIR [TAB...]
// Files are named TAB-light.png and TAB-dark.png. Settings and data go to a throw-away folder, so the
// user's own settings are never read or changed. A TAB may name a staged state as TAB:STATE (written as
// TAB-STATE-light.png, …): keycap:guided, devices:offline, devices:found, devices:scrolled (the remembered
// keypads), settings:picture, settings:confirm (the reset's confirmation). States build on
// each other in the order given; without TAB arguments every tab and then every state is rendered.

#include "ScreenshotCentral.h"
#include "app/AppDelegate.h"
#include "app/AppModel.h"
#include "app/MainWindowController.h"
#include "core/UserDefaults.h"
#include "keypad/BLEManager.h"
#include "platform/KeypadIdentity.h"
#include "platform/Platform.h"
#include "screens/AppTab.h"
#include "screens/KeycapMatchModel.h"
#include "screens/Palette.h"
#include "screens/ProfileStore.h"
#include "screens/ShellModel.h"
#include "screens/UiFont.h"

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
    Palette& palette = *model.palette();
    ShellModel& shell = *model.shell();
    MainWindowController& controller = *model.mainWindow();
    controller.show();
    QQuickView* window = controller.window();
    window->resize(MainWindowController::initialSize);
    if (!waitUntilExposed(*window))
        return 1;

    int failures = 0;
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
        if (!state.isEmpty() && !stage(state, model, *central, *window, scratch.path())) {
            std::fprintf(stderr, "rizovo_screenshots: unknown state %s\n", qPrintable(name));
            ++failures;
            continue;
        }
        for (const bool dark : {false, true}) {
            palette.setForcedDark(dark);
            settle(); // let images load and the scene settle
            const QString path =
                QDir(outputDir).filePath(QStringLiteral("%1-%2.png")
                                             .arg(state.isEmpty() ? raw : raw + QLatin1Char('-') + state,
                                                  dark ? QStringLiteral("dark") : QStringLiteral("light")));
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
