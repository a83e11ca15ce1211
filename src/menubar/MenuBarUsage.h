#pragma once

#include "menubar/MenuBarSettings.h"

#include <QObject>
#include <QString>
#include <QStringList>

#include <optional>

/// What the tray needs from the usage model: the value to show, a line per limit, the failure text, a fetch,
/// the switch of the automatic refresh and a signal after any change. UsageModelMenuBarUsage connects it to
/// UsageViewModel; tests fake it.
class MenuBarUsage : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;
    ~MenuBarUsage() override = default;

    /// The percentage to show for `bucket`; nothing without loaded data.
    virtual std::optional<double> utilization(MenuBarUsageBucket bucket) const = 0;
    /// One line per limit of the loaded usage, with its reset ("5시간 세션 72% · 20:00 리셋"); none without
    /// loaded data.
    virtual QStringList bucketLines() const = 0;
    /// The failure message to show, if any.
    virtual std::optional<QString> failureText() const = 0;
    /// Starts a fetch (automatic triggers pass false).
    virtual void load(bool allowInteraction) = 0;
    /// Turns the automatic refresh on or off; on loads at once when the last attempt is stale.
    virtual void setAutoRefreshEnabled(bool enabled) = 0;

Q_SIGNALS:
    /// Any published field of the usage model changed.
    void changed();
};
