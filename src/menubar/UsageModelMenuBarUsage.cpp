#include "menubar/UsageModelMenuBarUsage.h"

#include "usage/UsageViewModel.h"

UsageModelMenuBarUsage::UsageModelMenuBarUsage(UsageViewModel& model, QObject* parent)
    : MenuBarUsage(parent), m_model(model)
{
    connect(&m_model, &UsageViewModel::changed, this, &MenuBarUsage::changed);
}

std::optional<double> UsageModelMenuBarUsage::utilization(MenuBarUsageBucket bucket) const
{
    return m_model.utilization(bucket);
}

std::optional<QString> UsageModelMenuBarUsage::failureText() const
{
    const QString text = m_model.failureText();
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void UsageModelMenuBarUsage::load(bool allowInteraction)
{
    m_model.load(allowInteraction);
}

void UsageModelMenuBarUsage::updateAutoRefresh()
{
    m_model.updateAutoRefresh();
}
