#pragma once

#include "menubar/MenuBarUsage.h"

class UsageViewModel;

/// The tray's view of the shared usage model.
class UsageModelMenuBarUsage final : public MenuBarUsage
{
    Q_OBJECT

public:
    explicit UsageModelMenuBarUsage(UsageViewModel& model, QObject* parent = nullptr);

    std::optional<double> utilization(MenuBarUsageBucket bucket) const override;
    std::optional<QString> failureText() const override;
    void load(bool allowInteraction) override;
    void updateAutoRefresh() override;

private:
    UsageViewModel& m_model;
};
