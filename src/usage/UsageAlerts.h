#pragma once

#include "usage/UsageAlertRules.h"
#include "usage/UsageAlertSettings.h"

#include <QObject>
#include <QString>

class Clock;
class Notifier;
class UsageViewModel;
class UserDefaults;

/// Desktop notices about the usage: when a bucket reaches the first or the second threshold in its limit
/// window, and (when asked for) when a window resets. Follows every successful fetch of the usage model and the
/// "usageAlerts." settings; what was sent is remembered under "usageAlerts.sent", so a restart repeats
/// nothing. While the alerts are on, the usage model refreshes by itself. Main thread only.
class UsageAlerts : public QObject
{
    Q_OBJECT

public:
    /// How the notices name their sender.
    struct Sender
    {
        QString appName;
        /// The application icon's name in the icon theme, also the desktop-file id.
        QString icon;
    };

    /// The action key of "사용량 보기".
    static constexpr char showUsageAction[] = "show-usage";

    /// `notifier` may be null (no notification service): then nothing is shown, and the rest runs as usual.
    /// Nothing happens before `start`.
    UsageAlerts(UsageViewModel& model, UserDefaults& defaults, Notifier* notifier, Sender sender, const Clock& clock,
                QObject* parent = nullptr);
    ~UsageAlerts() override;

    /// Follows the usage model and the settings from now on, and asks the model for the automatic refresh
    /// while the alerts are on.
    void start();

    /// The remembered windows (as stored).
    const AlertMemory& memory() const { return m_memory; }

Q_SIGNALS:
    /// "사용량 보기" was chosen on a notice: the usage panel should show.
    void showUsageRequested();

private:
    void onFetched(const QList<UsageBucket>& buckets);
    void onSettingChanged(const QString& key);
    void show(const AlertNotice& notice);
    void remember(const AlertMemory& memory);

    UsageViewModel& m_model;
    UserDefaults& m_defaults;
    Notifier* m_notifier;
    Sender m_sender;
    const Clock& m_clock;
    AlertMemory m_memory;
    bool m_started = false;
    bool m_enabled = false;
    /// Switched on without figures at hand: the next fetch only marks what was reached.
    bool m_acknowledgeNextFetch = false;
};
