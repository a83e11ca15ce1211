/*
 * Publishes the app's object on a D-Bus connection and asks for its well-known name. publish
 * registers the object together with its adaptors, hands the adaptor the connection and path so
 * its replies and property signals have a destination, then sends RequestName asynchronously and
 * only logs the bus's answer when it arrives. The destructor unregisters the path only when
 * registration succeeded.
 */
#include "app/AppBus.h"

#include "app/AppBusNames.h"
#include "core/LogCategories.h"

#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// RequestName's answers (D-Bus specification).
constexpr uint kPrimaryOwner = 1;
// Any answer other than these two is logged as a warning together with its number.
constexpr uint kInQueue = 2;

} // namespace

// m_bus starts as an unconnected connection with an empty name; publish replaces it with the real
// one.
AppBus::AppBus(BLEManager& link, UsageViewModel& usage, AppBusAdaptor::Windows windows, QObject* parent)
    : QObject(parent), m_adaptor(new AppBusAdaptor(this, link, usage, std::move(windows))), m_bus(QString())
{
}

AppBus::~AppBus()
{
    if (m_registered)
        m_bus.unregisterObject(QString::fromLatin1(AppBusNames::path));
}

bool AppBus::publish(const QDBusConnection& bus)
{
    if (!bus.isConnected()) {
        qCInfo(lcDBus) << "No session bus; com.rizovo.Rizovo is not offered:" << bus.lastError().message();
        return false;
    }
    const QString path = QString::fromLatin1(AppBusNames::path);
    // Stored before registering so the destructor unregisters on the same connection the object
    // was exported on.
    m_bus = bus;
    if (!m_bus.registerObject(path, this, QDBusConnection::ExportAdaptors)) {
        qCWarning(lcDBus) << "Cannot export" << path << "on the session bus";
        return false;
    }
    m_registered = true;
    m_adaptor->setExportedOn(m_bus, path);

    // Flags 0: wait in the queue while another process has the name, and never hand it over.
    QDBusMessage request =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("RequestName"));
    request << QString::fromLatin1(AppBusNames::service) << uint(0);
    // The watcher is parented to this object, so it is released with AppBus if no answer ever
    // comes; otherwise the lambda releases it.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(request), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<uint> reply = *call;
        if (reply.isError())
            qCWarning(lcDBus) << "Cannot own" << AppBusNames::service
                              << "on the session bus:" << reply.error().message();
        else if (reply.value() == kInQueue)
            qCInfo(lcDBus) << AppBusNames::service << "is still held by another process; waiting for it";
        else if (reply.value() != kPrimaryOwner)
            qCWarning(lcDBus) << "Cannot own" << AppBusNames::service << "on the session bus; answer" << reply.value();
    });
    // True means the object is exported; whether the name was obtained is only known later, from
    // the log.
    return true;
}
