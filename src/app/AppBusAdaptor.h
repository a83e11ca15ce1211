#pragma once

#include <QByteArray>
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <vector>

class BLEManager;
class UsageViewModel;

/// The interface com.rizovo.Rizovo1 of the running app (see data/com.rizovo.Rizovo1.xml): press a key as the
/// keypad would, show the window or the usage panel, refresh and read the usage, and follow the keypad link
/// and the usage. Nothing here runs anything but the user's own bindings. Its properties are announced with
/// org.freedesktop.DBus.Properties.PropertiesChanged: a new property is a Q_PROPERTY here whose change
/// signal calls `announceProperties`.
class AppBusAdaptor : public QDBusAbstractAdaptor
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.rizovo.Rizovo1")
    /// "connected", "scanning" or "disconnected".
    Q_PROPERTY(QString ConnectionState READ connectionState)
    /// The connected keypad's name as the devices screen shows it; empty while none is connected.
    Q_PROPERTY(QString KeypadName READ keypadName)
    /// When the last usage fetch started, UTC ISO 8601; empty before the first.
    Q_PROPERTY(QString UsageLastAttemptAt READ usageLastAttemptAt)

public:
    /// What the window side does; an empty function does nothing (a run without windows).
    struct Windows
    {
        std::function<void()> showWindow;
        std::function<void()> showUsagePanel;
    };

    /// Exported with `object` (its parent), which owns it. `link` and `usage` must outlive it.
    AppBusAdaptor(QObject* object, BLEManager& link, UsageViewModel& usage, Windows windows);
    ~AppBusAdaptor() override;

    QString connectionState() const;
    QString keypadName() const;
    QString usageLastAttemptAt() const;

    /// The connection and path the object is exported on: where replies and PropertiesChanged go.
    void setExportedOn(const QDBusConnection& bus, const QString& path);
    /// Sends PropertiesChanged for the properties whose value differs from the last one announced (nothing
    /// before `setExportedOn`).
    void announceProperties();

public Q_SLOTS:
    /// Runs what the key at `position` (1–16) runs, under the dispatch rule of a keypad press; another
    /// position is the error com.rizovo.Rizovo1.Error.InvalidPosition.
    void PressKey(uint position, const QDBusMessage& call);
    void ShowWindow();
    void ShowUsagePanel();
    /// Fetches the usage now as the panel's refresh button does, or joins the fetch already running; answers
    /// once the fetch has ended.
    void RefreshUsage(const QDBusMessage& call);
    /// The usage as one JSON object (UsageStatus::toJson).
    QString GetUsage() const;

Q_SIGNALS:
    /// A press of the keypad: its mapped position (the raw number when unmapped) and the raw number.
    void KeyPressed(uint position, uint raw);
    /// The `GetUsage` object, whenever it changed.
    void UsageChanged(const QString& json);

private:
    void onKeyPressed(qint64 position, qint64 raw);
    void onUsageChanged();
    void answerRefreshes();
    QVariantMap propertyValues() const;

    BLEManager& m_link;
    UsageViewModel& m_usage;
    Windows m_windows;
    QByteArray m_lastUsage;
    QVariantMap m_announced;
    std::vector<QDBusMessage> m_refreshCalls;
    QDBusConnection m_bus;
    QString m_path;
};
