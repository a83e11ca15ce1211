#pragma once

#include "menubar/MenuBarUsage.h"
#include "usage/UsageBucket.h"

#include <QList>

class Clock;
class UsageViewModel;

/// The tray's view of the shared usage model.
class UsageModelMenuBarUsage final : public MenuBarUsage
{
    Q_OBJECT

public:
    /// `clock` tells the day, for the reset times of the bucket lines.
    UsageModelMenuBarUsage(UsageViewModel& model, const Clock& clock, QObject* parent = nullptr);

    /// The chosen bucket's percentage of the `loaded` state (see `utilizationFor`); nothing in other states.
    std::optional<double> utilization(MenuBarUsageBucket bucket) const override;
    /// `UsageTexts::bucketLines` of the `loaded` state; none in other states.
    QStringList bucketLines() const override;
    std::optional<QString> failureText() const override;
    void load(bool allowInteraction) override;
    void setAutoRefreshEnabled(bool enabled) override;

private:
    UsageViewModel& m_model;
    const Clock& m_clock;
};

/// The bucket the menu bar shows: "five_hour" or "seven_day" by key, else the highest; the highest is the
/// first bucket greater than every earlier one. Null for an empty list; otherwise points into `buckets`.
const UsageBucket* bucketFor(const QList<UsageBucket>& buckets, MenuBarUsageBucket which);
/// The utilisation of `bucketFor`; nothing for an empty list.
std::optional<double> utilizationFor(const QList<UsageBucket>& buckets, MenuBarUsageBucket which);
