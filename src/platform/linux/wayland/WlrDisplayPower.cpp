/*
 * Turns every output off through wlr output power management until the user's next input, which it
 * learns of through idle notifications on the seat: ext-idle-notify when offered, else
 * org_kde_kwin_idle. turnOff binds each wl_output global again, sets its power off and keeps the
 * output and power proxies. watchForInput then requests an idle notification whose resumed event
 * calls turnOn, which switches those same outputs on and releases them. turnOff begins by calling
 * turnOn, so at most one set of power objects is held at a time.
 */
#include "platform/linux/wayland/WlrDisplayPower.h"

#include "core/LogCategories.h"
#include "platform/linux/wayland/WaylandClient.h"

#include <QTimer>

#include <ext-idle-notify-v1-client.h>
#include <kde-idle-client.h>
#include <wayland-client.h>
#include <wlr-output-power-management-unstable-v1-client.h>

WlrDisplayPower::WlrDisplayPower(std::shared_ptr<WaylandClient> client, QObject* parent)
    : QObject(parent), m_client(std::move(client))
{
    // When the client is unusable or a protocol is missing, m_manager stays null and every turnOff
    // reports false.
    if (!m_client || !m_client->isConnected() || !isOffered(*m_client))
        return;
    m_seat = static_cast<wl_seat*>(m_client->bind(&wl_seat_interface, 1));
    m_manager = static_cast<zwlr_output_power_manager_v1*>(m_client->bind(&zwlr_output_power_manager_v1_interface, 1));
    m_idleNotifier = static_cast<ext_idle_notifier_v1*>(m_client->bind(&ext_idle_notifier_v1_interface, 1));
    // The org_kde_kwin_idle protocol is bound only when ext-idle-notify is not, so watchForInput
    // uses just one of them.
    if (!m_idleNotifier)
        m_kdeIdle = static_cast<org_kde_kwin_idle*>(m_client->bind(&org_kde_kwin_idle_interface, 1));
    m_client->flush();
}

WlrDisplayPower::~WlrDisplayPower()
{
    // Watching stops first, so that no resumed event can call turnOn on an object being destroyed.
    stopWatching();
    for (zwlr_output_power_v1* power : std::as_const(m_powers))
        zwlr_output_power_v1_destroy(power);
    for (wl_output* output : std::as_const(m_outputs))
        wl_output_destroy(output);
    if (m_manager)
        zwlr_output_power_manager_v1_destroy(m_manager);
    if (m_idleNotifier)
        ext_idle_notifier_v1_destroy(m_idleNotifier);
    if (m_kdeIdle)
        org_kde_kwin_idle_destroy(m_kdeIdle);
    if (m_seat)
        wl_seat_destroy(m_seat);
    if (m_client)
        m_client->flush();
}

bool WlrDisplayPower::isOffered(const WaylandClient& client)
{
    // Requires the power manager, a seat, and at least one of the two idle protocols.
    return client.offers(zwlr_output_power_manager_v1_interface.name) && client.offers(wl_seat_interface.name) &&
           (client.offers(ext_idle_notifier_v1_interface.name) || client.offers(org_kde_kwin_idle_interface.name));
}

void WlrDisplayPower::turnOff(SystemControl::Done done)
{
    const bool ok = m_manager && m_client->isConnected();
    if (ok) {
        // Outputs already off (a second press before the user came back) are asked again: one may have been
        // plugged in since.
        turnOn();
        // The mode event is ignored. A failed output only logs, and its power object stays in
        // m_powers until turnOn.
        static const zwlr_output_power_v1_listener powerListener = {
            [](void*, zwlr_output_power_v1*, uint32_t) {},
            [](void*, zwlr_output_power_v1*) {
                qCInfo(lcWayland, "The compositor cannot switch the power of one of the outputs");
            }};
        for (const WaylandClient::Global& global : m_client->globals()) {
            if (global.interface != wl_output_interface.name)
                continue;
            // Each call binds fresh output proxies, because turnOn destroyed the previous ones.
            auto* output = static_cast<wl_output*>(m_client->bindGlobal(global, &wl_output_interface, 1));
            zwlr_output_power_v1* power = zwlr_output_power_manager_v1_get_output_power(m_manager, output);
            zwlr_output_power_v1_add_listener(power, &powerListener, this);
            zwlr_output_power_v1_set_mode(power, ZWLR_OUTPUT_POWER_V1_MODE_OFF);
            m_outputs.append(output);
            m_powers.append(power);
        }
        qCInfo(lcWayland, "Asked the compositor to turn %lld outputs off until the next input",
               qint64(m_powers.size()));
        watchForInput();
        m_client->flush();
    }
    // done is always called on a later pass of the event loop, never from inside turnOff, and
    // receives false when nothing was asked of the compositor.
    QTimer::singleShot(0, this, [done, ok] {
        if (done)
            done(ok);
    });
}

void WlrDisplayPower::watchForInput()
{
    stopWatching();
    if (m_idleNotifier) {
        static const ext_idle_notification_v1_listener listener = {
            [](void*, ext_idle_notification_v1*) {},
            [](void* data, ext_idle_notification_v1*) { static_cast<WlrDisplayPower*>(data)->turnOn(); }};
        // idleMsecs is the idle time the seat must reach before the resumed event can fire.
        m_notification = ext_idle_notifier_v1_get_idle_notification(m_idleNotifier, idleMsecs, m_seat);
        ext_idle_notification_v1_add_listener(m_notification, &listener, this);
    } else if (m_kdeIdle) {
        static const org_kde_kwin_idle_timeout_listener listener = {
            [](void*, org_kde_kwin_idle_timeout*) {},
            [](void* data, org_kde_kwin_idle_timeout*) { static_cast<WlrDisplayPower*>(data)->turnOn(); }};
        // The timeout listener below follows the same idle-then-resumed order.
        m_kdeTimeout = org_kde_kwin_idle_get_idle_timeout(m_kdeIdle, m_seat, idleMsecs);
        org_kde_kwin_idle_timeout_add_listener(m_kdeTimeout, &listener, this);
    }
}

void WlrDisplayPower::stopWatching()
{
    if (m_notification)
        ext_idle_notification_v1_destroy(m_notification);
    // Both pointers are nulled, so a second call does nothing.
    m_notification = nullptr;
    if (m_kdeTimeout)
        org_kde_kwin_idle_timeout_release(m_kdeTimeout);
    m_kdeTimeout = nullptr;
}

void WlrDisplayPower::turnOn()
{
    stopWatching();
    // With nothing turned off, this only stops watching.
    if (m_powers.isEmpty())
        return;
    qCInfo(lcWayland, "Input after the display was turned off: turning %lld outputs on", qint64(m_powers.size()));
    for (zwlr_output_power_v1* power : std::as_const(m_powers)) {
        // Setting the mode to on and destroying the power object go out together in the flush
        // below.
        zwlr_output_power_v1_set_mode(power, ZWLR_OUTPUT_POWER_V1_MODE_ON);
        zwlr_output_power_v1_destroy(power);
    }
    m_powers.clear();
    for (wl_output* output : std::as_const(m_outputs))
        wl_output_destroy(output);
    m_outputs.clear();
    m_client->flush();
}
