#include "app/UsageWatch.h"

#include "app/AppBusClient.h"
#include "app/AppBusNames.h"
#include "app/WaybarOutput.h"
#include "usage/UsageViewModel.h"

#include <QCoreApplication>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusServiceWatcher>
#include <QDBusVariant>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>

#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QDBusMessage appCall(const QString& interface, const QString& method)
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(AppBusNames::service),
                                                          QString::fromLatin1(AppBusNames::path), interface, method);
    message.setAutoStartService(false);
    return message;
}

// SIGTERM and SIGINT end the watch through the event loop: the handler only writes to a socket.
int g_stopSocket[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(g_stopSocket[0], &byte, 1);
}

bool quitOnStopSignals(QObject* parent)
{
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, g_stopSocket) != 0)
        return false;
    auto* notifier = new QSocketNotifier(g_stopSocket[1], QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, &QCoreApplication::quit);
    struct sigaction action = {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

// A status bar reads the lines through a pipe. When it quits, the pipe's reading end goes and the watch ends
// too, whether or not the bar signals its children. A pipe's writing end reports that as an error of poll(2),
// which a read notifier sees; on a terminal or a file the watch ends only by signal.
void quitWhenReaderGoes(QObject* parent)
{
    struct stat info = {};
    if (::fstat(STDOUT_FILENO, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    auto* notifier = new QSocketNotifier(STDOUT_FILENO, QSocketNotifier::Read, parent);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        notifier->setEnabled(false);
        QCoreApplication::quit();
    });
}

} // namespace

UsageWatch::UsageWatch(const QDBusConnection& bus, UsageFormat format, std::function<void(const QByteArray&)> write,
                       std::function<MenuBarUsageBucket()> bucket, QObject* parent)
    : QObject(parent), m_bus(bus), m_format(format), m_write(std::move(write)), m_bucket(std::move(bucket))
{
}

UsageWatch::~UsageWatch() = default;

void UsageWatch::start()
{
    const QString service = QString::fromLatin1(AppBusNames::service);
    // Subscribed before anything is asked, so no change falls between the first answer and the signal.
    m_bus.connect(service, QString::fromLatin1(AppBusNames::path), QString::fromLatin1(AppBusNames::interface),
                  QStringLiteral("UsageChanged"), this, SLOT(onUsageChanged(QString)));
    // The session bus going away ends the session: nothing would ever come again.
    m_bus.connect(QString(), QStringLiteral("/org/freedesktop/DBus/Local"),
                  QStringLiteral("org.freedesktop.DBus.Local"), QStringLiteral("Disconnected"), this,
                  SLOT(onBusDisconnected()));
    m_watcher = new QDBusServiceWatcher(service, m_bus, QDBusServiceWatcher::WatchForOwnerChange, this);
    connect(m_watcher, &QDBusServiceWatcher::serviceOwnerChanged, this,
            [this](const QString&, const QString&, const QString& owner) { onOwnerChanged(owner); });

    QDBusMessage ask =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"));
    ask << service;
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(ask), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QString> reply = *answer;
        // A NameOwnerChanged that came first has already told.
        if (!m_owner)
            onOwnerChanged(reply.isError() ? QString() : reply.value());
    });
}

void UsageWatch::onBusDisconnected()
{
    std::fputs("rizovo: the session bus has gone\n", stderr);
    QCoreApplication::exit(1);
}

void UsageWatch::onOwnerChanged(const QString& owner)
{
    if (m_owner && *m_owner == owner)
        return;
    const bool wasRunning = m_owner && !m_owner->isEmpty();
    m_owner = owner;
    if (owner.isEmpty() || wasRunning)
        onGone();
    if (!owner.isEmpty())
        onAppeared();
}

void UsageWatch::onAppeared()
{
    const QString owner = *m_owner;
    auto* call = new QDBusPendingCallWatcher(
        m_bus.asyncCall(appCall(QString::fromLatin1(AppBusNames::interface), QStringLiteral("GetUsage"))), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, owner](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QString> reply = *answer;
        if (reply.isError() || m_owner != owner)
            return;
        const std::optional<UsageStatus> status = UsageStatus::fromJson(reply.value().toUtf8());
        if (!status)
            return;
        show(*status);
        askForFreshFigures(*status, owner);
    });
}

void UsageWatch::askForFreshFigures(const UsageStatus& status, const QString& owner)
{
    // Figures a minute old or more are fetched once; the result arrives as UsageChanged.
    QDBusMessage get = appCall(QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << QString::fromLatin1(AppBusNames::interface) << QStringLiteral("UsageLastAttemptAt");
    auto* call = new QDBusPendingCallWatcher(m_bus.asyncCall(get), this);
    connect(call, &QDBusPendingCallWatcher::finished, this, [this, status, owner](QDBusPendingCallWatcher* answer) {
        answer->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *answer;
        if (reply.isError() || m_owner != owner)
            return;
        const QDateTime attempt = QDateTime::fromString(reply.value().variant().toString(), Qt::ISODateWithMs);
        if (AppBusClient::needsFetch(status, attempt, QDateTime::currentDateTimeUtc(),
                                     UsageViewModel::freshnessInterval))
            m_bus.asyncCall(appCall(QString::fromLatin1(AppBusNames::interface), QStringLiteral("RefreshUsage")),
                            AppBusClient::kFetchTimeoutMs);
    });
}

void UsageWatch::onGone()
{
    m_lastMessage.clear();
    if (m_format == UsageFormat::waybar)
        emitLine(WaybarOutput::notRunningLine());
}

void UsageWatch::onUsageChanged(const QString& json)
{
    if (const std::optional<UsageStatus> status = UsageStatus::fromJson(json.toUtf8()))
        show(*status);
}

void UsageWatch::show(const UsageStatus& status)
{
    const QByteArray line = usageLine(status, m_format, m_bucket(), QDateTime::currentDateTime());
    if (!line.isEmpty()) {
        emitLine(line);
        return;
    }
    // JSON has no line for a failure: its message goes to standard error, once.
    if (status.state == UsageStatus::State::failed && status.message != m_lastMessage) {
        m_lastMessage = status.message;
        std::fprintf(stderr, "%s\n", status.message.toUtf8().constData());
        std::fflush(stderr);
    }
}

void UsageWatch::emitLine(const QByteArray& line)
{
    if (line == m_lastLine)
        return;
    m_lastLine = line;
    m_write(line);
}

int runUsageWatch(UsageFormat format)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        if (format == UsageFormat::waybar)
            std::fputs(WaybarOutput::notRunningLine().constData(), stdout);
        std::fflush(stdout);
        std::fprintf(stderr, "rizovo: no session bus to watch Rizovo on: %s\n", qPrintable(bus.lastError().message()));
        return 1;
    }
    QObject scope;
    if (!quitOnStopSignals(&scope))
        std::fputs("rizovo: cannot handle SIGTERM and SIGINT; the watch ends when killed\n", stderr);
    quitWhenReaderGoes(&scope);
    UsageWatch watch(
        bus, format,
        [](const QByteArray& line) {
            // Status bars read line by line from a pipe: every line goes out at once.
            std::fwrite(line.constData(), 1, size_t(line.size()), stdout);
            std::fflush(stdout);
        },
        trayBucketSetting);
    watch.start();
    return QCoreApplication::exec();
}
