#pragma once

#include "menubar/MenuBarUsage.h"
#include "usage/UsageBucket.h"

#include <QList>

class UsageViewModel;

/// The tray's view of the shared usage model.
class UsageModelMenuBarUsage final : public MenuBarUsage
{
    Q_OBJECT

public:
    explicit UsageModelMenuBarUsage(UsageViewModel& model, QObject* parent = nullptr);

    /// The chosen bucket's percentage of the `loaded` state (see `utilizationFor`); nothing in other states.
    std::optional<double> utilization(MenuBarUsageBucket bucket) const override;
    std::optional<QString> failureText() const override;
    void load(bool allowInteraction) override;
    void setAutoRefreshEnabled(bool enabled) override;

private:
    UsageViewModel& m_model;
};

/// The bucket the menu bar shows: "five_hour" or "seven_day" by key, else the highest; the highest is the
/// first bucket greater than every earlier one. Null for an empty list; otherwise points into `buckets`.
const UsageBucket* bucketFor(const QList<UsageBucket>& buckets, MenuBarUsageBucket which);
/// The utilisation of `bucketFor`; nothing for an empty list.
std::optional<double> utilizationFor(const QList<UsageBucket>& buckets, MenuBarUsageBucket which);
