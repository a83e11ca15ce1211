#include "platform/linux/system/CommandSystemControl.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTimer>
#include <QUuid>

#include <cmath>

namespace {

const QString kSink = QStringLiteral("@DEFAULT_AUDIO_SINK@");
const QString kPulseSink = QStringLiteral("@DEFAULT_SINK@");
const QString kPortal = QStringLiteral("org.freedesktop.portal.Desktop");

} // namespace

CommandSystemControl::CommandSystemControl(QStringList searchPath, QObject* parent)
    : QObject(parent), m_searchPath(std::move(searchPath))
{
}

bool CommandSystemControl::hasTool(const QString& tool) const
{
    return !QStandardPaths::findExecutable(tool, m_searchPath).isEmpty();
}

bool CommandSystemControl::sayLater(Done done, bool ok)
{
    // Answers always arrive later, never inside the call.
    QTimer::singleShot(0, this, [done, ok] {
        if (done)
            done(ok);
    });
    return ok;
}

void CommandSystemControl::runFirst(const QList<Command>& commands, Finished finished)
{
    for (const Command& command : commands) {
        const QString program = QStandardPaths::findExecutable(command.tool, m_searchPath);
        if (program.isEmpty())
            continue;
        m_processes.run({.program = program,
                         .arguments = command.arguments,
                         .timeoutMsecs = toolTimeoutMsecs,
                         .captureOutput = true},
                        [finished](const ProcessResult& result) {
                            if (finished)
                                finished(result.succeeded(), result.output);
                        });
        return;
    }
    QTimer::singleShot(0, this, [finished] {
        if (finished)
            finished(false, {});
    });
}

void CommandSystemControl::startFirst(const QList<Command>& commands, Done done)
{
    for (const Command& command : commands) {
        const QString program = QStandardPaths::findExecutable(command.tool, m_searchPath);
        if (program.isEmpty())
            continue;
        sayLater(done, ProcessRunner::startDetached(program, command.arguments));
        return;
    }
    sayLater(done, false);
}

void CommandSystemControl::toggleMute(Done done)
{
    const auto finished = [done](bool ok, const QByteArray&) {
        if (done)
            done(ok);
    };
    if (hasTool(QStringLiteral("wpctl")))
        runFirst({{QStringLiteral("wpctl"), {QStringLiteral("set-mute"), kSink, QStringLiteral("toggle")}}}, finished);
    else
        runFirst({{QStringLiteral("pactl"), {QStringLiteral("set-sink-mute"), kPulseSink, QStringLiteral("toggle")}}},
                 finished);
}

void CommandSystemControl::outputVolume(std::function<void(std::optional<int>)> done)
{
    if (hasTool(QStringLiteral("wpctl"))) {
        runFirst({{QStringLiteral("wpctl"), {QStringLiteral("get-volume"), kSink}}},
                 [done](bool ok, const QByteArray& output) {
                     if (done)
                         done(ok ? parseWpctlVolume(output) : std::nullopt);
                 });
        return;
    }
    runFirst({{QStringLiteral("pactl"), {QStringLiteral("get-sink-volume"), kPulseSink}}},
             [done](bool ok, const QByteArray& output) {
                 if (done)
                     done(ok ? parsePactlVolume(output) : std::nullopt);
             });
}

void CommandSystemControl::setOutputVolume(int percent, Done done)
{
    percent = std::clamp(percent, 0, 100);
    const auto finished = [done](bool ok, const QByteArray&) {
        if (done)
            done(ok);
    };
    if (hasTool(QStringLiteral("wpctl")))
        runFirst({{QStringLiteral("wpctl"),
                   {QStringLiteral("set-volume"), kSink, QString::number(percent / 100.0, 'f', 2)}}},
                 finished);
    else
        runFirst({{QStringLiteral("pactl"),
                   {QStringLiteral("set-sink-volume"), kPulseSink, QString::number(percent) + QLatin1Char('%')}}},
                 finished);
}

void CommandSystemControl::lockScreen(Done done)
{
    const auto finished = [done](bool ok, const QByteArray&) {
        if (done)
            done(ok);
    };
    if (hasTool(QStringLiteral("loginctl")))
        runFirst({{QStringLiteral("loginctl"), {QStringLiteral("lock-session")}}}, finished);
    else
        runFirst({{QStringLiteral("xdg-screensaver"), {QStringLiteral("lock")}}}, finished);
}

void CommandSystemControl::useDisplayPower(std::unique_ptr<DisplayPower> power)
{
    m_displayPowerChosen = true;
    m_displayPower = std::move(power);
}

void CommandSystemControl::useScreenSaver(std::function<void(Done)> start)
{
    m_screenSaver = std::move(start);
}

bool CommandSystemControl::offers(SystemFeature feature) const
{
    if (feature == SystemFeature::DisplayOff)
        return !m_displayPowerChosen || m_displayPower;
    return true;
}

void CommandSystemControl::startScreenSaver(Done done)
{
    if (m_screenSaver) {
        m_screenSaver(done);
        return;
    }
    runFirst({{QStringLiteral("xdg-screensaver"), {QStringLiteral("activate")}}}, [done](bool ok, const QByteArray&) {
        if (done)
            done(ok);
    });
}

void CommandSystemControl::sleepDisplay(Done done)
{
    if (m_displayPowerChosen) {
        if (m_displayPower)
            m_displayPower->turnOff(done);
        else
            sayLater(done, false);
        return;
    }
    runFirst({{QStringLiteral("xset"), {QStringLiteral("dpms"), QStringLiteral("force"), QStringLiteral("off")}}},
             [done](bool ok, const QByteArray&) {
                 if (done)
                     done(ok);
             });
}

void CommandSystemControl::useSessionBus(const QDBusConnection& bus)
{
    m_bus = bus;
}

void CommandSystemControl::captureArea(Done done)
{
    const QList<Command> tools = {
        {QStringLiteral("gnome-screenshot"), {QStringLiteral("--area")}},
        {QStringLiteral("spectacle"), {QStringLiteral("--region")}},
        {QStringLiteral("flameshot"), {QStringLiteral("gui")}},
    };
    const QDBusConnection bus = m_bus ? *m_bus : QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        startFirst(tools, done);
        return;
    }
    // Whether the portal runs is asked without waiting: a slow bus must not hold up the event loop.
    QDBusMessage hasOwner =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << kPortal;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(hasOwner, busTimeoutMsecs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, bus, tools, done] {
        watcher->deleteLater();
        const QDBusPendingReply<bool> reply = *watcher;
        if (reply.isError() || !reply.value())
            startFirst(tools, done);
        else
            callScreenshotPortal(bus, tools, done);
    });
}

void CommandSystemControl::callScreenshotPortal(const QDBusConnection& bus, const QList<Command>& tools, Done done)
{
    // The portal asks the user for an area and saves the picture the desktop's way.
    QDBusMessage call = QDBusMessage::createMethodCall(kPortal, QStringLiteral("/org/freedesktop/portal/desktop"),
                                                       QStringLiteral("org.freedesktop.portal.Screenshot"),
                                                       QStringLiteral("Screenshot"));
    const QString token = QStringLiteral("rizovo") + QUuid::createUuid().toString(QUuid::Id128);
    call << QString() << QVariantMap{{QStringLiteral("interactive"), true}, {QStringLiteral("handle_token"), token}};
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, tools, done] {
        watcher->deleteLater();
        const QDBusPendingReply<QDBusObjectPath> reply = *watcher;
        if (reply.isError())
            startFirst(tools, done);
        else if (done)
            done(true);
    });
}

void CommandSystemControl::openDisplaySettings(Done done)
{
    startFirst({{QStringLiteral("gnome-control-center"), {QStringLiteral("display")}},
                {QStringLiteral("systemsettings"), {QStringLiteral("kcm_kscreen")}},
                {QStringLiteral("xfce4-display-settings"), {}},
                {QStringLiteral("lxqt-config-monitor"), {}},
                {QStringLiteral("arandr"), {}}},
               done);
}

std::optional<int> CommandSystemControl::parseWpctlVolume(const QByteArray& output)
{
    static const QRegularExpression pattern(QStringLiteral("Volume:\\s*([0-9]+(?:\\.[0-9]+)?)"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    if (!match.hasMatch())
        return std::nullopt;
    return int(std::lround(match.captured(1).toDouble() * 100.0));
}

std::optional<int> CommandSystemControl::parsePactlVolume(const QByteArray& output)
{
    static const QRegularExpression pattern(QStringLiteral("/\\s*([0-9]+)%"));
    const QRegularExpressionMatch match = pattern.match(QString::fromUtf8(output));
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1).toInt();
}
