#pragma once

#include "app/UsageStatus.h"

#include <QDBusConnection>
#include <QDateTime>
#include <QString>

#include <optional>

/// The command line's side of the running app's D-Bus interface (AppBusAdaptor): `rizovo press` and the
/// one-shot `rizovo usage`. Calls block with a time-out; nothing here starts the app.
class AppBusClient
{
public:
    /// How long an answer from the app may take when it has to fetch first.
    static constexpr int kFetchTimeoutMs = 15'000;

    explicit AppBusClient(const QDBusConnection& bus);

    /// True when a process owns the app's name on the bus.
    bool isAppRunning() const;

    enum class PressOutcome { pressed, notRunning, invalidPosition, failed };
    /// Asks the app to press `position`; `error` gets the bus's message when the outcome is `failed`.
    PressOutcome press(int position, QString* error = nullptr) const;

    /// The app's usage. When its last fetch started `freshnessSeconds` or longer before `now`, none was
    /// made or one is still running without figures, it fetches first (a manual refresh) and the answer is
    /// that fetch's result, or what it has after `kFetchTimeoutMs`. Nothing when the app does not answer.
    std::optional<UsageStatus> usage(const QDateTime& now, double freshnessSeconds) const;

    /// Decides whether `usage` asks for a fetch: no attempt yet, an attempt `freshnessSeconds` or more old,
    /// or nothing to show while a fetch runs.
    static bool needsFetch(const UsageStatus& status, const QDateTime& lastAttempt, const QDateTime& now,
                           double freshnessSeconds);

private:
    QDBusMessage call(const QString& method, const QVariantList& arguments, int timeoutMs) const;
    std::optional<UsageStatus> currentUsage() const;
    QDateTime lastAttempt() const;

    QDBusConnection m_bus;
};
