#pragma once

#include "app/UsageCommand.h"
#include "app/UsageStatus.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

class QDBusServiceWatcher;

/// `rizovo usage --json|--waybar --watch`: follows the running Rizovo on the session bus and prints a line at
/// once and again whenever its usage changes (`UsageChanged`), never polling. While no Rizovo runs it waits
/// for the name to appear (NameOwnerChanged): `--waybar` shows the error line "Rizovo가 실행 중이
/// 아니에요" meanwhile, `--json` prints nothing. A line equal to the one before is not printed again.
class UsageWatch : public QObject
{
    Q_OBJECT

public:
    /// `write` gets each line (with its line feed); `bucket` gives the tray's bucket setting at each line.
    UsageWatch(const QDBusConnection& bus, UsageFormat format, std::function<void(const QByteArray&)> write,
               std::function<MenuBarUsageBucket()> bucket, QObject* parent = nullptr);
    ~UsageWatch() override;

    /// Subscribes and asks who owns the name; the first line follows from the answer.
    void start();

private Q_SLOTS:
    void onUsageChanged(const QString& json);
    void onBusDisconnected();

private:
    void onOwnerChanged(const QString& owner);
    void onAppeared();
    void askForFreshFigures(const UsageStatus& status, const QString& owner);
    void onGone();
    void show(const UsageStatus& status);
    void emitLine(const QByteArray& line);

    QDBusConnection m_bus;
    UsageFormat m_format;
    std::function<void(const QByteArray&)> m_write;
    std::function<MenuBarUsageBucket()> m_bucket;
    QDBusServiceWatcher* m_watcher = nullptr;
    /// The name's owner; empty while none, nothing before the first answer.
    std::optional<QString> m_owner;
    QByteArray m_lastLine;
    QString m_lastMessage;
};

/// Runs the watch on the session bus until SIGTERM or SIGINT (exit status 0), or until the pipe it writes to
/// has no reader any more (the bar quit; 0 too); 1 without a session bus or when the bus goes away.
int runUsageWatch(UsageFormat format);
