#pragma once

#include <QDateTime>
#include <QObject>
#include <QVariant>

class ActionRunner;
class UsageViewModel;

/// What the usage content (in the panel and in the tray's popover) asks of C++: the texts of numbers and
/// times, the tone of a bucket, the buttons of a failure, and the actions behind the buttons. Shared by every
/// window that shows the content.
class UsagePresenter : public QObject
{
    Q_OBJECT

public:
    /// `usage` and `runner` may be null (previews); the actions are then only announced.
    UsagePresenter(UsageViewModel* usage, ActionRunner* runner, QObject* parent = nullptr);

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
    /// An action ran (tests and previews watch this).
    void triggered(int action);
    /// An action took the user to another application; the windows showing the content close.
    void leftApplication();

private:
    UsageViewModel* m_usage;
    ActionRunner* m_runner;
};
