/*
 * Asks a Wayland compositor for an xdg_activation_v1 token on a connection of its own. One
 * roundtrip binds the global through the registry listener; then a token request is committed and
 * the display is dispatched until the done event fills the token or the deadline passes. Every
 * object is destroyed and the connection closed before returning.
 */
#include "WaylandActivationToken.h"

#include <QDeadlineTimer>

#include <wayland-client.h>
#include <xdg-activation-v1-client.h>

#include <poll.h>

QByteArray requestWaylandActivationToken(const QByteArray& socket, int timeoutMs)
{
    wl_display* display = wl_display_connect(socket.constData());
    if (!display)
        return {};
    xdg_activation_v1* activation = nullptr;
    static const wl_registry_listener registryListener = {
        [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
            // The listener writes through its data pointer into the local `activation`; when the
            // compositor offers no such global, it stays null and an empty token is returned.
            if (qstrcmp(interface, xdg_activation_v1_interface.name) == 0)
                *static_cast<xdg_activation_v1**>(data) =
                    static_cast<xdg_activation_v1*>(wl_registry_bind(registry, name, &xdg_activation_v1_interface, 1));
        },
        [](void*, wl_registry*, uint32_t) {}};
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &activation);
    wl_display_roundtrip(display);
    QByteArray token;
    if (activation) {
        xdg_activation_token_v1* request = xdg_activation_v1_get_activation_token(activation);
        static const xdg_activation_token_v1_listener tokenListener = {
            [](void* data, xdg_activation_token_v1*, const char* value) {
                *static_cast<QByteArray*>(data) = QByteArray(value);
            }};
        xdg_activation_token_v1_add_listener(request, &tokenListener, &token);
        xdg_activation_token_v1_commit(request);
        const QDeadlineTimer deadline(timeoutMs);
        // Flushing sends the commit. poll waits at most the remaining time, and a timeout, a poll
        // error or a failed dispatch ends the loop with whatever token there is.
        while (token.isEmpty() && !deadline.hasExpired()) {
            wl_display_flush(display);
            pollfd fd{wl_display_get_fd(display), POLLIN, 0};
            if (::poll(&fd, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0 ||
                wl_display_dispatch(display) < 0)
                break;
        }
        xdg_activation_token_v1_destroy(request);
        xdg_activation_v1_destroy(activation);
    }
    wl_registry_destroy(registry);
    // The last roundtrip makes sure the destroy requests reach the compositor before the
    // connection is closed.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return token;
}
