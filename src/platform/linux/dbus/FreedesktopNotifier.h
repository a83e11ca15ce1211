#pragma once

#include "platform/Notifier.h"

#include <QDBusConnection>
#include <QHash>
#include <QStringList>

#include <optional>

class DBusNameOwner;
class QDBusMessage;

/// Desktop notifications through the freedesktop notification service (org.freedesktop.Notifications on the
/// session bus: GetCapabilities, Notify, ActionInvoked, NotificationClosed). Every call is asynchronous; without
/// a service the notices are dropped with one log line. Bodies are escaped for services that read markup.
/// Actions are reported only when the signal comes from the current owner of the service's name and names a
/// notice sent here with that action.
class FreedesktopNotifier final : public Notifier
{
    Q_OBJECT

public:
    explicit FreedesktopNotifier(const QDBusConnection& bus, int callTimeoutMs = 5000, QObject* parent = nullptr);
    ~FreedesktopNotifier() override;

    void send(const Notification& notification) override;

    /// `text` as a body for a service that reads markup: the markup characters as entities.
    static QString escapedBody(const QString& text);
    /// Notices held until the service has told whether it reads markup (dropped if there is none).
    int waitingNotices() const { return int(m_waiting.size()); }
    /// Notices on screen whose actions are reported: a notice counts once the service's answer to it has been
    /// read, which may come a moment after the service has shown it.
    int noticesWithActions() const { return int(m_shown.size()); }

private Q_SLOTS:
    void onActionInvoked(const QDBusMessage& message);
    void onNotificationClosed(const QDBusMessage& message);

private:
    void askCapabilities();
    void notify(const Notification& notification);
    void forgetServer();

    QDBusConnection m_bus;
    int m_callTimeoutMs;
    DBusNameOwner* m_service;
    /// Whether the current service reads markup in bodies; unknown until it answered GetCapabilities.
    std::optional<bool> m_readsMarkup;
    bool m_askingCapabilities = false;
    /// Notices waiting for the capabilities.
    QList<Notification> m_waiting;
    /// The notices the current service showed for us, by its id, with the action keys each offers.
    QHash<uint, QStringList> m_shown;
    bool m_reportedMissing = false;
};
