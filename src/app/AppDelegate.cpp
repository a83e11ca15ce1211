#include "app/AppDelegate.h"

#include "app/AppModel.h"
#include "app/CommandLine.h"
#include "bindings/ActionRunner.h"
#include "core/UserDefaults.h"
#include "platform/Platform.h"
#include "platform/virtual/VirtualKeypadCentral.h"

#include <QApplication>

#include <fcntl.h>
#include <unistd.h>

namespace {

// Without any display the application still runs (the virtual keypad drives it from scripts); Qt's
// offscreen platform stands in unless the user chose a platform.
void useOffscreenWithoutDisplay()
{
    if (qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") &&
        !qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// A closed standard input would let the first file Qt opens take descriptor 0, and the virtual keypad would
// read that file; an empty input stands in instead.
void keepStandardInputOpen()
{
    if (::fcntl(STDIN_FILENO, F_GETFD) != -1)
        return;
    const int fd = ::open("/dev/null", O_RDONLY);
    if (fd > STDIN_FILENO) {
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
}

// With the virtual keypad the run ends once its input has ended, every line has been handled and the
// action runner has finished what those lines started.
void quitWhenVirtualInputIsDone(VirtualKeypadCentral& keypad, ActionRunner* runner)
{
    const auto quitIfDone = [&keypad, runner] {
        if (keypad.isFinished() && !(runner && runner->isBusy()))
            QCoreApplication::quit();
    };
    QObject::connect(&keypad, &VirtualKeypadCentral::inputFinished, qApp, quitIfDone);
    if (runner)
        QObject::connect(runner, &ActionRunner::idle, qApp, quitIfDone);
}

} // namespace

int AppDelegate::run(int argc, char** argv, const CommandLine& commandLine)
{
    if (commandLine.virtualKeypad)
        keepStandardInputOpen();
    useOffscreenWithoutDisplay();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Rizovo"));
    QApplication::setOrganizationName(QStringLiteral("Rizovo"));

    PlatformOptions options;
    options.virtualKeypad = commandLine.virtualKeypad;
    Platform platform = makePlatform(options);

    AppModel model(platform, std::make_unique<UserDefaults>(UserDefaults::defaultFilePath()));

    if (auto* keypad = qobject_cast<VirtualKeypadCentral*>(platform.bleCentral.get()))
        quitWhenVirtualInputIsDone(*keypad, model.actionRunner());

    return QApplication::exec();
}
