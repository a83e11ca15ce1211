#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariant>
#include <QVariantMap>

class ActionRunner;
class Clock;
class UsageHistory;
class UsageViewModel;

/// What the usage content (in the panel and in the tray's popover) asks of C++: the texts of numbers and
/// times, the tone of a bucket, the buttons of a failure, and the actions behind the buttons. Shared by every
/// window that shows the content.
class UsagePresenter : public QObject
{
    Q_OBJECT
    /// By bucket key, how its figures moved in its current window: `points`, the sparkline's points (x and y
    /// from 0 to 1), and `pace`, the pace line ("이 속도면 15:20에 한도에 도달해요") or "" when the pace does not
    /// reach the limit before the reset. Empty without a history.
    Q_PROPERTY(QVariantMap trends READ trends NOTIFY trendsChanged)

public:
    /// `usage` and `runner` may be null (previews); the actions are then only announced.
    UsagePresenter(UsageViewModel* usage, ActionRunner* runner, QObject* parent = nullptr);

    /// The history the trends come from, and the clock that tells where the windows are; both must outlive
    /// the presenter (or be unset first).
    void setHistory(UsageHistory* history, const Clock* clock);
    QVariantMap trends() const { return m_trends; }

    /// "84%" for 84.6.
    Q_INVOKABLE QString percentText(double utilization) const;
    /// The palette colour of a bucket: "ink", "orange" or "red".
    Q_INVOKABLE QString tone(double utilization) const;
    /// What the content shows for a model state: "loaded", "failed" or "loading" (idle shows as loading).
    Q_INVOKABLE QString phase(int state) const;
    /// The local time of `value` without the date ("15:04"), or "" when it is no valid time.
    Q_INVOKABLE QString timeText(const QVariant& value) const;
    /// "M월 d일 HH:mm 리셋" in local time; "" when `value` is no valid time.
    Q_INVOKABLE QString resetText(const QVariant& value) const;
    /// The buttons of the failed state for a `UsageViewModel::Failure`: maps of `title`, `action`, `prominent`.
    Q_INVOKABLE QVariantList failureButtons(int reason) const;
    /// Whether a failure of `reason` shows the approval explanation under its message.
    Q_INVOKABLE bool explainsApproval(int reason) const;
    Q_INVOKABLE QString approvalExplanation() const;

    /// Runs a `UsagePanelRules::ContentAction`.
    Q_INVOKABLE void trigger(int action);
    /// The header's refresh button.
    Q_INVOKABLE void refresh();

Q_SIGNALS:
    void trendsChanged();
    /// An action ran (tests and previews watch this).
    void triggered(int action);
    /// An action took the user to another application; the windows showing the content close.
    void leftApplication();

private:
    void updateTrends();

    UsageViewModel* m_usage;
    ActionRunner* m_runner;
    UsageHistory* m_history = nullptr;
    const Clock* m_clock = nullptr;
    QMetaObject::Connection m_historyObserver;
    QVariantMap m_trends;
};
