/*
 * Runs the tray test child and drives it from the test. start() relaunches the test executable
 * with childFlag; its runChild() builds the real tray controller over fixed usage, reads commands
 * from standard input line by line, and prints one line for each event. The parent gathers those
 * lines in m_events through readEvents(), and waitFor() runs the event loop until a given line
 * shows up. Settings are sent before "start", because the child starts the controller and reports
 * "ready" only when "start" arrives.
 */
#include "TrayProcess.h"

#include "FakeMenuBarUsage.h"
#include "TestSettings.h"
#include "TestTimeouts.h"
#include "menubar/MenuBarController.h"
#include "menubar/TrayPopover.h"
#include "platform/WakeMonitor.h"
#include "platform/linux/tray/TrayHostStatusBar.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QSocketNotifier>
#include <QTest>

#include <cstdio>
#include <unistd.h>

namespace {

void report(const QString& event)
{
    // Flushing after each line lets the parent see an event at once; output to a pipe is otherwise
    // buffered, and "ready" could sit in the child until the timeout.
    std::printf("%s\n", qPrintable(event));
    std::fflush(stdout);
}

// A popover that reports where it is asked to open.
class ReportingPopover final : public TrayPopover
{
public:
    bool isPopoverShown() const override { return m_shown; }
    void showPopover(const QRect&, const QPoint& pointer) override
    {
        m_shown = true;
        report(QStringLiteral("popover %1,%2").arg(pointer.x()).arg(pointer.y()));
    }
    void closePopover() override
    {
        m_shown = false;
        report(QStringLiteral("popover closed"));
    }

private:
    bool m_shown = false;
};

// Only the exact words "true" and "false" become Booleans; anything else is stored as text, so
// "set a=1" stores the string "1".
QVariant settingValue(const QString& text)
{
    if (text == QLatin1String("true") || text == QLatin1String("false"))
        return text == QLatin1String("true");
    return text;
}

} // namespace

int TrayProcess::runChild(int argc, char** argv)
{
    QApplication app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestSettings settings;
    std::unique_ptr<UserDefaults> defaults = settings.open();
    defaults->registerDefaults(MenuBarSettings::registeredDefaults());
    // The icon is switched on after the defaults are registered, before any "set" command is read,
    // so a later "set menuBar.showIcon=false" still overrides it.
    defaults->setValue(QStringLiteral("menuBar.showIcon"), true);
    FakeMenuBarUsage usage;
    usage.value = 72.9;
    usage.lines =
        QStringList{QStringLiteral("5시간 세션 72% · 20:00 리셋"), QStringLiteral("주간 · 전체 31% · 12월 16일 리셋")};
    WakeMonitor wake;
    TrayHostStatusBar statusBar(QDBusConnection::sessionBus());
    MenuBarController controller(*defaults, usage, statusBar, wake);
    ReportingPopover popover;
    controller.setPopover(&popover);
    QObject::connect(&controller, &MenuBarController::openWindowRequested, [] { report(QStringLiteral("open")); });
    QObject::connect(&controller, &MenuBarController::usagePanelRequested, [] { report(QStringLiteral("usage")); });
    QObject::connect(&controller, &MenuBarController::quitRequested, &app, [] {
        report(QStringLiteral("quit"));
        QCoreApplication::quit();
    });
    QObject::connect(&controller, &MenuBarController::trayFormChanged, [&controller] {
        report(controller.trayForm() == StatusItemForm::square ? QStringLiteral("form square")
                                                               : QStringLiteral("form wide"));
    });

    auto handle = [&](const QString& line) {
        if (line.startsWith(QLatin1String("value "))) {
            usage.publish(line.mid(6).toDouble());
        } else if (line.startsWith(QLatin1String("set "))) {
            const QString entry = line.mid(4);
            // eq > 0 requires a non-empty key, so "set =x" and a line without "=" are ignored.
            const qsizetype eq = entry.indexOf(QLatin1Char('='));
            if (eq > 0)
                defaults->setValue(entry.left(eq), settingValue(entry.mid(eq + 1)));
        } else if (line == QLatin1String("render")) {
            controller.render();
        } else if (line == QLatin1String("popup?")) {
            report(QApplication::activePopupWidget() ? QStringLiteral("popup shown") : QStringLiteral("no popup"));
        } else if (line == QLatin1String("start")) {
            controller.start();
            // applyShowIcon() runs after start() and before "ready", so the parent's wait for
            // "ready" also covers the icon being applied.
            controller.applyShowIcon();
            report(QStringLiteral("ready"));
        }
    };

    // Standard input is watched through the event loop instead of a blocking read, so the tray
    // keeps handling D-Bus and window events between commands.
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QByteArray pending;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        // At end of input or on a read error the notifier is disabled, so it stops firing on that
        // descriptor; the process runs on until a quit request.
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        pending.append(buffer, int(n));
        qsizetype end = 0;
        // Bytes are buffered until a newline, so a command split across reads is handled whole.
        // For example, "render\nval" handles "render" and keeps "val" for the next read.
        while ((end = pending.indexOf('\n')) >= 0) {
            const QString line = QString::fromUtf8(pending.left(end)).trimmed();
            pending.remove(0, end + 1);
            handle(line);
        }
    });
    return QApplication::exec();
}

TrayProcess::~TrayProcess()
{
    // A child that has already ended is left alone; a running one is killed rather than asked to
    // quit.
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(testTimeout());
}

bool TrayProcess::start(const QProcessEnvironment& environment, const QStringList& settings)
{
    m_process.setProcessEnvironment(environment);
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // Events are collected only while an event loop runs, as it does inside waitFor().
    QObject::connect(&m_process, &QProcess::readyReadStandardOutput, [this] { readEvents(); });
    m_process.start(QCoreApplication::applicationFilePath(), {QString::fromLatin1(childFlag)});
    if (!m_process.waitForStarted(testTimeout()))
        return false;
    // The settings first, then the tray starts: it draws them from its first image on.
    for (const QString& setting : settings)
        send(QStringLiteral("set ") + setting);
    send(QStringLiteral("start"));
    // The longer timeout covers the child's start-up of a whole application and its tray.
    return waitFor(QStringLiteral("ready"), testTimeout(30000));
}

void TrayProcess::send(const QString& line)
{
    m_process.write(line.toUtf8() + '\n');
    m_process.waitForBytesWritten(testTimeout());
}

bool TrayProcess::waitFor(const QString& event, int ms)
{
    // qWaitFor processes events while it polls, which lets readyReadStandardOutput add lines to
    // m_events. Any matching line since the last clearEvents() counts, not only new ones.
    return QTest::qWaitFor([&] { return m_events.contains(event); }, ms);
}

void TrayProcess::readEvents()
{
    // Only complete lines are taken; a partial last line stays in QProcess's buffer until its
    // newline arrives.
    while (m_process.canReadLine())
        m_events << QString::fromUtf8(m_process.readLine()).trimmed();
}
