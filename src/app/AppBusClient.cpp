/*
 * Makes blocking calls to the running app's D-Bus object over a given connection. Every method
 * call goes through call, which turns off auto-start so only an app already running answers. usage
 * reads the status, reads the UsageLastAttemptAt property through Properties.Get, lets needsFetch
 * decide whether to refresh, and then waits for RefreshUsage before reading the status again.
 * press sorts error replies into not running, invalid position or another failure.
 */
#include "app/AppBusClient.h"

#include "app/AppBusNames.h"

#include <QDBusConnectionInterface>
#include <QDBusVariant>

namespace {

// Calls answered without a fetch get 5 s; RefreshUsage gets kFetchTimeoutMs instead.
constexpr int kCallTimeoutMs = 5'000;

bool isNotRunningError(const QString& name)
{
    // With auto-start off, an unowned name comes back as one of these two errors, which both mean
    // the app is not running.
    return name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown") ||
           name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner");
}

} // namespace

AppBusClient::AppBusClient(const QDBusConnection& bus) : m_bus(bus) {}

bool AppBusClient::isAppRunning() const
{
    // Without a connection or a bus interface the check cannot be made and counts as not running;
    // a failed query also counts as not running.
    if (!m_bus.isConnected() || !m_bus.interface())
        return false;
    const QDBusReply<bool> reply = m_bus.interface()->isServiceRegistered(QString::fromLatin1(AppBusNames::service));
    return reply.isValid() && reply.value();
}

QDBusMessage AppBusClient::call(const QString& method, const QVariantList& arguments, int timeoutMs) const
{
    QDBusMessage message = QDBusMessage::createMethodCall(QString::fromLatin1(AppBusNames::service),
                                                          QString::fromLatin1(AppBusNames::path),
                                                          QString::fromLatin1(AppBusNames::interface), method);
    message.setArguments(arguments);
    // The app is never started by the bus: only a running one answers.
    message.setAutoStartService(false);
    return m_bus.call(message, QDBus::Block, timeoutMs);
}

AppBusClient::PressOutcome AppBusClient::press(int position, QString* error) const
{
    if (!m_bus.isConnected())
        return PressOutcome::notRunning;
    // A negative position becomes a large unsigned number, for example -1 becomes 4294967295,
    // which the app rejects as an invalid position.
    const QDBusMessage reply = call(QStringLiteral("PressKey"), {QVariant::fromValue(uint(position))}, kCallTimeoutMs);
    // Any reply that is not an error, including a time-out turned into something else by the bus,
    // counts as pressed; only error names are sorted below.
    if (reply.type() != QDBusMessage::ErrorMessage)
        return PressOutcome::pressed;
    if (isNotRunningError(reply.errorName()))
        return PressOutcome::notRunning;
    if (reply.errorName() == QLatin1String(AppBusNames::invalidPositionError))
        return PressOutcome::invalidPosition;
    // The bus's message is handed back only for the failed outcome; the other outcomes already say
    // what went wrong.
    if (error)
        *error = reply.errorMessage();
    return PressOutcome::failed;
}

std::optional<UsageStatus> AppBusClient::currentUsage() const
{
    const QDBusMessage reply = call(QStringLiteral("GetUsage"), {}, kCallTimeoutMs);
    // An error, a time-out or a reply that does not have exactly one argument yields nothing.
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
        return std::nullopt;
    return UsageStatus::fromJson(reply.arguments().constFirst().toString().toUtf8());
}

QDateTime AppBusClient::lastAttempt() const
{
    QDBusMessage message = QDBusMessage::createMethodCall(
        QString::fromLatin1(AppBusNames::service), QString::fromLatin1(AppBusNames::path),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    message << QString::fromLatin1(AppBusNames::interface) << QStringLiteral("UsageLastAttemptAt");
    message.setAutoStartService(false);
    const QDBusMessage reply = m_bus.call(message, QDBus::Block, kCallTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return {};
    // Get wraps its value in a variant; empty or unparseable text gives an invalid time, which
    // needsFetch treats as no attempt yet.
    const QString text = reply.arguments().constFirst().value<QDBusVariant>().variant().toString();
    return QDateTime::fromString(text, Qt::ISODateWithMs);
}

bool AppBusClient::needsFetch(const UsageStatus& status, const QDateTime& lastAttempt, const QDateTime& now,
                              double freshnessSeconds)
{
    if (status.state == UsageStatus::State::idle || status.state == UsageStatus::State::loading)
        return true;
    // With freshnessSeconds 60, an attempt 59.5 s old gives 59500 < 60000 and no fetch, while one
    // exactly 60 s old fetches; idle and loading always fetch.
    return !lastAttempt.isValid() || lastAttempt.msecsTo(now) >= qint64(freshnessSeconds * 1000);
}

std::optional<UsageStatus> AppBusClient::usage(const QDateTime& now, double freshnessSeconds) const
{
    if (!m_bus.isConnected())
        return std::nullopt;
    const std::optional<UsageStatus> status = currentUsage();
    // An app that does not answer yields nothing; a fresh enough status is returned without any
    // refresh.
    if (!status || !needsFetch(*status, lastAttempt(), now, freshnessSeconds))
        return status;
    // RefreshUsage answers when the fetch has ended; after the time-out the app's state is the answer.
    call(QStringLiteral("RefreshUsage"), {}, kFetchTimeoutMs);
    return currentUsage();
}
