/*
 * Shows notices through the freedesktop notification service on the session bus. Until the current
 * owner has answered GetCapabilities, notices wait in a short queue. Once the reply says whether
 * the server reads body markup, queued and later notices go straight to Notify, with the body
 * escaped when markup is read. The ids that Notify returns are kept with their action keys, so
 * ActionInvoked and NotificationClosed signals from the current owner can be matched before
 * actionInvoked is emitted. An owner change clears both the markup answer and the ids.
 */
#include "platform/linux/dbus/FreedesktopNotifier.h"

#include "core/LogCategories.h"
#include "platform/linux/dbus/DBusNameOwner.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>

namespace {
const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");
// Notices queued while the capabilities are asked for; more would only pile up behind a hung service.
constexpr int kMaxWaiting = 16;
} // namespace

FreedesktopNotifier::FreedesktopNotifier(const QDBusConnection& bus, int callTimeoutMs, QObject* parent)
    : Notifier(parent), m_bus(bus), m_callTimeoutMs(callTimeoutMs),
      m_service(new DBusNameOwner(bus, kService, callTimeoutMs, this))
{
    // A new service knows nothing of the old one's notices, and may read markup differently.
    connect(m_service, &DBusNameOwner::ownerChanged, this, [this] { forgetServer(); });
    // Signals are matched by the well-known name, which also covers any later owner; the handlers
    // filter by the current unique owner.
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                  SLOT(onActionInvoked(QDBusMessage)));
    m_bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                  SLOT(onNotificationClosed(QDBusMessage)));
}

FreedesktopNotifier::~FreedesktopNotifier()
{
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                     SLOT(onActionInvoked(QDBusMessage)));
    m_bus.disconnect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                     SLOT(onNotificationClosed(QDBusMessage)));
}

// Escapes only &, < and >, the characters that markup would interpret; for example "a<b & c"
// becomes "a&lt;b &amp; c".
QString FreedesktopNotifier::escapedBody(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QLatin1String("&amp;");
        else if (c == QLatin1Char('<'))
            out += QLatin1String("&lt;");
        else if (c == QLatin1Char('>'))
            out += QLatin1String("&gt;");
        else
            out += c;
    }
    return out;
}

void FreedesktopNotifier::send(const Notification& notification)
{
    if (!m_bus.isConnected()) {
        // Logged once; m_reportedMissing stays set until a capabilities request succeeds.
        if (!m_reportedMissing)
            qCInfo(lcDBus, "No session bus: notifications are not shown");
        m_reportedMissing = true;
        return;
    }
    if (m_readsMarkup) {
        notify(notification);
        return;
    }
    // Beyond 16 queued notices, further ones are dropped, but each still calls askCapabilities,
    // which does nothing while a request is in flight.
    if (m_waiting.size() < kMaxWaiting)
        m_waiting.append(notification);
    askCapabilities();
}

void FreedesktopNotifier::askCapabilities()
{
    // At most one GetCapabilities call is in flight; later notices only join the queue.
    if (m_askingCapabilities)
        return;
    m_askingCapabilities = true;
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("GetCapabilities"));
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_askingCapabilities = false;
        const QDBusPendingReply<QStringList> reply = *watcher;
        // The queue is emptied before either branch, so on error the waiting notices are dropped,
        // not retried.
        const QList<Notification> waiting = std::exchange(m_waiting, {});
        if (reply.isError()) {
            // Asked again with the next notice: a service may start later.
            if (!m_reportedMissing)
                qCInfo(lcDBus, "No notification service (%s): notifications are not shown",
                       qPrintable(reply.error().name()));
            m_reportedMissing = true;
            return;
        }
        m_reportedMissing = false;
        // A server without "body-markup" gets the body as raw text.
        m_readsMarkup = reply.value().contains(QStringLiteral("body-markup"));
        for (const Notification& notification : waiting)
            notify(notification);
    });
}

void FreedesktopNotifier::notify(const Notification& notification)
{
    QStringList actions;
    QStringList keys;
    for (const NotificationAction& action : notification.actions) {
        actions << action.key << action.label;
        keys << action.key;
    }
    QVariantMap hints;
    if (!notification.desktopEntry.isEmpty())
        hints.insert(QStringLiteral("desktop-entry"), notification.desktopEntry);
    // Urgency 1 is the specification's normal level.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(uchar(1)));
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    // Arguments follow Notify's order: app name, replaces id 0 (a new notice), icon, summary,
    // body, actions as key/label pairs, hints, and expire timeout -1 (the server's default).
    call << notification.appName << uint(0) << notification.appIcon << notification.summary
         << (m_readsMarkup.value_or(true) ? escapedBody(notification.body) : notification.body) << actions << hints
         << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, m_callTimeoutMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, keys] {
        watcher->deleteLater();
        const QDBusPendingReply<uint> reply = *watcher;
        if (reply.isError()) {
            qCInfo(lcDBus, "The notification service refused a notice: %s", qPrintable(reply.error().name()));
            return;
        }
        // Only the owner's ids mean anything: a reply of an earlier owner is stale.
        if (!keys.isEmpty() && m_service->isFromOwner(reply.reply().service()))
            m_shown.insert(reply.value(), keys);
    });
}

void FreedesktopNotifier::onActionInvoked(const QDBusMessage& message)
{
    if (!m_service->isFromOwner(message.service()))
        return;
    const QVariantList arguments = message.arguments();
    // The arguments must be exactly a uint id and a string key; anything else is ignored.
    if (arguments.size() != 2 || arguments.at(0).metaType() != QMetaType::fromType<uint>() ||
        arguments.at(1).metaType() != QMetaType::fromType<QString>())
        return;
    const uint id = arguments.at(0).toUInt();
    const QString key = arguments.at(1).toString();
    const auto shown = m_shown.constFind(id);
    // The key must be one that this notice offered, so a stray or stale id cannot emit an
    // arbitrary action.
    if (shown == m_shown.constEnd() || !shown->contains(key))
        return;
    Q_EMIT actionInvoked(key);
}

void FreedesktopNotifier::onNotificationClosed(const QDBusMessage& message)
{
    if (!m_service->isFromOwner(message.service()))
        return;
    const QVariantList arguments = message.arguments();
    // Only the id is used; any further arguments, such as the close reason, are ignored.
    if (!arguments.isEmpty() && arguments.at(0).metaType() == QMetaType::fromType<uint>())
        m_shown.remove(arguments.at(0).toUInt());
}

void FreedesktopNotifier::forgetServer()
{
    // With the answer reset, the next send asks the new owner for its capabilities again.
    m_readsMarkup.reset();
    m_shown.clear();
}
