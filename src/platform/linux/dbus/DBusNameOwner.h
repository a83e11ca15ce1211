#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

class QDBusServiceWatcher;

/// Follows which connection owns a well-known name on a bus (NameOwnerChanged), so that signals can be
/// accepted from the current owner only. The first owner is asked for asynchronously.
class DBusNameOwner final : public QObject
{
    Q_OBJECT

public:
    DBusNameOwner(const QDBusConnection& bus, const QString& name, int callTimeoutMs, QObject* parent = nullptr);
    ~DBusNameOwner() override;

    /// The unique name of the current owner; empty while nobody owns the name or before the first answer.
    QString owner() const { return m_owner; }
    /// True once the first owner (or its absence) is known.
    bool isKnown() const { return m_known; }
    /// True when `sender` (a unique name) is the current owner.
    bool isFromOwner(const QString& sender) const { return !m_owner.isEmpty() && sender == m_owner; }

Q_SIGNALS:
    /// The owner changed (also reported once when the first answer arrives); `owner` is empty when none.
    void ownerChanged(const QString& owner);

private:
    void setOwner(const QString& owner);

    QDBusConnection m_bus;
    QString m_name;
    QDBusServiceWatcher* m_watcher = nullptr;
    QString m_owner;
    bool m_known = false;
};
