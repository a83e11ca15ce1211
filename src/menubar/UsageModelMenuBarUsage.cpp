/*
 * Adapts the shared usage model to the tray's `MenuBarUsage` interface. Reads return values only
 * in the `loaded` state, and percentages come from the free functions `bucketFor` and
 * `utilizationFor`. The model's `changed` signal is relayed, and loading and auto-refresh are
 * passed straight to the model.
 */
#include "menubar/UsageModelMenuBarUsage.h"

#include "core/Clock.h"
#include "usage/UsageTexts.h"
#include "usage/UsageViewModel.h"

const UsageBucket* bucketFor(const QList<UsageBucket>& buckets, MenuBarUsageBucket which)
{
    if (buckets.isEmpty())
        return nullptr;
    // The strict `>` keeps the earliest of equal maxima: for utilizations 40, 70, 70 the second
    // bucket is chosen.
    const UsageBucket* highest = &buckets.first();
    for (const UsageBucket& bucket : buckets) {
        if (bucket.utilization > highest->utilization)
            highest = &bucket;
    }
    // When the key is absent, `byKey` falls back to the highest bucket, so `fiveHour` on a list
    // without "five_hour" shows the highest one.
    const auto byKey = [&](const char* key) {
        for (const UsageBucket& bucket : buckets) {
            if (bucket.key == QLatin1String(key))
                return &bucket;
        }
        return highest;
    };
    switch (which) {
    case MenuBarUsageBucket::fiveHour:
        return byKey("five_hour");
    case MenuBarUsageBucket::sevenDay:
        return byKey("seven_day");
    case MenuBarUsageBucket::highest:
        break;
    }
    return highest;
}

std::optional<double> utilizationFor(const QList<UsageBucket>& buckets, MenuBarUsageBucket which)
{
    const UsageBucket* bucket = bucketFor(buckets, which);
    // The pointer is read at once and not kept beyond this call.
    return bucket ? std::optional<double>(bucket->utilization) : std::nullopt;
}

UsageModelMenuBarUsage::UsageModelMenuBarUsage(UsageViewModel& model, const Clock& clock, QObject* parent)
    : MenuBarUsage(parent), m_model(model), m_clock(clock)
{
    // Relaying the model's signal lets the tray refresh on every model change without its own
    // connection to the model.
    connect(&m_model, &UsageViewModel::changed, this, &MenuBarUsage::changed);
}

std::optional<double> UsageModelMenuBarUsage::utilization(MenuBarUsageBucket bucket) const
{
    // The buckets are read only in the `loaded` state.
    if (m_model.state() != UsageViewModel::LoadState::loaded)
        return std::nullopt;
    return utilizationFor(m_model.buckets(), bucket);
}

QStringList UsageModelMenuBarUsage::bucketLines() const
{
    if (m_model.state() != UsageViewModel::LoadState::loaded)
        return {};
    return UsageTexts::bucketLines(m_model.buckets(), m_clock.now());
}

std::optional<QString> UsageModelMenuBarUsage::failureText() const
{
    const QString text = m_model.failureText();
    // An empty failure text counts as no failure.
    return text.isEmpty() ? std::nullopt : std::optional<QString>(text);
}

void UsageModelMenuBarUsage::load(bool allowInteraction)
{
    m_model.load(allowInteraction);
}

void UsageModelMenuBarUsage::setAutoRefreshEnabled(bool enabled)
{
    m_model.setAutoRefreshEnabled(enabled);
}
