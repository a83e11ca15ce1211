#pragma once

#include "menubar/MenuBarUsage.h"

#include <QList>

/// Usage for the tray with a settable value; records what the tray asked.
class FakeMenuBarUsage final : public MenuBarUsage
{
public:
    std::optional<double> utilization(MenuBarUsageBucket bucket) const override
    {
        askedBuckets.append(bucket);
        return value;
    }
    QStringList bucketLines() const override { return lines; }
    std::optional<QString> failureText() const override { return failure; }
    void load(bool allowInteraction) override { loads.append(allowInteraction); }
    void setAutoRefreshEnabled(bool enabled) override { autoRefresh.append(enabled); }

    /// Changes the value and announces it, as the model does after a fetch.
    void publish(std::optional<double> newValue)
    {
        value = newValue;
        Q_EMIT changed();
    }

    std::optional<double> value;
    QStringList lines;
    std::optional<QString> failure;
    mutable QList<MenuBarUsageBucket> askedBuckets;
    QList<bool> loads;
    /// Every value the tray set the automatic refresh to, in order.
    QList<bool> autoRefresh;
};
