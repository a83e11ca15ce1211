#pragma once

#include "platform/linux/system/DisplayPower.h"

#include <QList>
#include <QObject>

#include <memory>

class WaylandClient;
struct ext_idle_notification_v1;
struct ext_idle_notifier_v1;
struct org_kde_kwin_idle;
struct org_kde_kwin_idle_timeout;
struct wl_output;
struct wl_seat;
struct zwlr_output_power_manager_v1;
struct zwlr_output_power_v1;

/// Display off on wlroots compositors: every output's power off through `zwlr_output_power_manager_v1`, and on
/// again at the user's next input, which the compositor's idle notification reports (`ext-idle-notify-v1`, or
/// `org_kde_kwin_idle` where that is what the compositor offers, as sway 1.7 does): after `idleMsecs` without
/// input it says the seat is idle, and at the next key press or pointer motion that it has resumed.
class WlrDisplayPower final : public QObject, public DisplayPower
{
    Q_OBJECT

public:
    explicit WlrDisplayPower(std::shared_ptr<WaylandClient> client, QObject* parent = nullptr);
    ~WlrDisplayPower() override;

    /// True when the compositor offers output power management, an idle notification and a seat.
    static bool isOffered(const WaylandClient& client);

    void turnOff(SystemControl::Done done) override;
    /// True while the outputs are off and we wait for the user to come back.
    bool isOff() const { return !m_powers.isEmpty(); }

    /// The quiet time after which the compositor says the seat is idle; the next input then turns the
    /// outputs on.
    static constexpr int idleMsecs = 300;

private:
    void turnOn();
    void watchForInput();
    void stopWatching();

    std::shared_ptr<WaylandClient> m_client;
    wl_seat* m_seat = nullptr;
    zwlr_output_power_manager_v1* m_manager = nullptr;
    ext_idle_notifier_v1* m_idleNotifier = nullptr;
    org_kde_kwin_idle* m_kdeIdle = nullptr;
    ext_idle_notification_v1* m_notification = nullptr;
    org_kde_kwin_idle_timeout* m_kdeTimeout = nullptr;
    QList<wl_output*> m_outputs;
    QList<zwlr_output_power_v1*> m_powers;
};
