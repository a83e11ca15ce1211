/*
 * Arranges displays on a compositor that offers wlr output management. The constructor binds
 * version-4 wl_output globals, which supply names and current sizes, and then the output manager.
 * From then on the listeners keep m_heads, each head's modes and m_serial in step with the
 * compositor's events. The queries read that cached state and count only enabled heads, unless
 * none is enabled. configureMirroring builds one configuration through apply, which names every
 * head, and keeps it in m_pending until the compositor answers. A cancelled answer rebuilds the
 * configuration once, using the latest serial.
 */
#include "platform/linux/wayland/WlrDisplayConfig.h"

#include "core/LogCategories.h"
#include "platform/linux/wayland/WaylandClient.h"

#include <wayland-client.h>
#include <wlr-output-management-unstable-v1-client.h>

#include <algorithm>

namespace {

// Linear search by proxy. It returns null for a head that has already been removed. The pointer
// stays valid only until m_heads changes.
WlrDisplayConfig::Head* headOf(QList<WlrDisplayConfig::Head>& heads, zwlr_output_head_v1* proxy)
{
    for (WlrDisplayConfig::Head& head : heads) {
        if (head.proxy == proxy)
            return &head;
    }
    return nullptr;
}

// Searches the modes of every head, because mode events carry no head. It returns null for a mode
// that was already finished or was never tracked.
WlrDisplayConfig::Mode* modeOf(QList<WlrDisplayConfig::Head>& heads, zwlr_output_mode_v1* proxy)
{
    for (WlrDisplayConfig::Head& head : heads) {
        for (WlrDisplayConfig::Mode& mode : head.modes) {
            if (mode.proxy == proxy)
                return &mode;
        }
    }
    return nullptr;
}

// Turns listener data back into the object. The manager and head listeners receive this, while the
// mode and wl_output listeners receive the lists themselves.
struct Listeners
{
    static WlrDisplayConfig* self(void* data) { return static_cast<WlrDisplayConfig*>(data); }
};

} // namespace

WlrDisplayConfig::WlrDisplayConfig(std::shared_ptr<WaylandClient> client, QObject* parent)
    : QObject(parent), m_client(std::move(client))
{
    // An unusable client or a missing protocol leaves m_manager null. configureMirroring then
    // returns false, and the queries see no heads.
    if (!m_client || !m_client->isConnected() || !isOffered(*m_client))
        return;
    // The outputs' own sizes, for heads that report no mode.
    static const wl_output_listener outputListener = {
        [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*, int32_t) {},
        [](void* data, wl_output* proxy, uint32_t flags, int32_t width, int32_t height, int32_t) {
            // Only the mode flagged current is stored; when several are sent, the last one wins.
            auto* outputs = static_cast<QList<OutputInfo>*>(data);
            for (OutputInfo& output : *outputs) {
                if (output.proxy == proxy && (flags & WL_OUTPUT_MODE_CURRENT))
                    output.size = QSize(width, height);
            }
        },
        [](void*, wl_output*) {},
        [](void*, wl_output*, int32_t) {},
        [](void* data, wl_output* proxy, const char* name) {
            auto* outputs = static_cast<QList<OutputInfo>*>(data);
            for (OutputInfo& output : *outputs) {
                if (output.proxy == proxy)
                    output.name = QString::fromUtf8(name);
            }
        },
        [](void*, wl_output*, const char*) {}};
    for (const WaylandClient::Global& global : m_client->globals()) {
        // The name event exists only from wl_output version 4. Older outputs could not be matched
        // to heads by name, so they are skipped.
        if (global.interface != wl_output_interface.name || global.version < 4)
            continue;
        auto* output = static_cast<wl_output*>(m_client->bindGlobal(global, &wl_output_interface, 4));
        m_outputs.append({output, {}, {}});
        // The listener is given the list, not an element, because appending can move the elements;
        // each event looks its output up by proxy.
        wl_output_add_listener(output, &outputListener, &m_outputs);
    }

    m_manager = static_cast<zwlr_output_manager_v1*>(m_client->bind(&zwlr_output_manager_v1_interface, 2));
    static const zwlr_output_mode_v1_listener modeListener = {
        [](void* data, zwlr_output_mode_v1* proxy, int32_t width, int32_t height) {
            if (Mode* mode = modeOf(*static_cast<QList<Head>*>(data), proxy))
                mode->size = QSize(width, height);
        },
        [](void* data, zwlr_output_mode_v1* proxy, int32_t refresh) {
            if (Mode* mode = modeOf(*static_cast<QList<Head>*>(data), proxy))
                mode->refresh = refresh;
        },
        [](void* data, zwlr_output_mode_v1* proxy) {
            if (Mode* mode = modeOf(*static_cast<QList<Head>*>(data), proxy))
                mode->preferred = true;
        },
        [](void* data, zwlr_output_mode_v1* proxy) {
            // A finished mode is dropped from whichever head lists it, and a current mode pointing
            // at it is cleared so that sizeOf cannot match a stale proxy.
            auto& heads = *static_cast<QList<Head>*>(data);
            for (Head& head : heads) {
                head.modes.removeIf([proxy](const Mode& mode) { return mode.proxy == proxy; });
                if (head.currentMode == proxy)
                    head.currentMode = nullptr;
            }
            zwlr_output_mode_v1_destroy(proxy);
        }};
    static const zwlr_output_head_v1_listener headListener = {
        [](void* data, zwlr_output_head_v1* proxy, const char* name) {
            if (Head* head = headOf(Listeners::self(data)->m_heads, proxy))
                head->name = QString::fromUtf8(name);
        },
        [](void*, zwlr_output_head_v1*, const char*) {},
        [](void*, zwlr_output_head_v1*, int32_t, int32_t) {},
        [](void* data, zwlr_output_head_v1* proxy, zwlr_output_mode_v1* modeProxy) {
            auto* self = Listeners::self(data);
            if (Head* head = headOf(self->m_heads, proxy))
                head->modes.append({modeProxy, {}, 0, false});
            zwlr_output_mode_v1_add_listener(modeProxy, &modeListener, &self->m_heads);
        },
        [](void* data, zwlr_output_head_v1* proxy, int32_t enabled) {
            if (Head* head = headOf(Listeners::self(data)->m_heads, proxy))
                head->enabled = enabled != 0;
        },
        [](void* data, zwlr_output_head_v1* proxy, zwlr_output_mode_v1* mode) {
            // Only the proxy is stored. sizeOf finds the matching Mode to get its size.
            if (Head* head = headOf(Listeners::self(data)->m_heads, proxy))
                head->currentMode = mode;
        },
        [](void* data, zwlr_output_head_v1* proxy, int32_t x, int32_t y) {
            // hasPosition separates a reported (0, 0) from no position at all, which mainDisplay
            // and isInMirrorSet depend on.
            if (Head* head = headOf(Listeners::self(data)->m_heads, proxy)) {
                head->position = QPoint(x, y);
                head->hasPosition = true;
            }
        },
        [](void*, zwlr_output_head_v1*, int32_t) {},
        [](void*, zwlr_output_head_v1*, wl_fixed_t) {},
        [](void* data, zwlr_output_head_v1* proxy) {
            auto* self = Listeners::self(data);
            // Removing a head also drops its Mode entries from the list.
            self->m_heads.removeIf([proxy](const Head& head) { return head.proxy == proxy; });
            zwlr_output_head_v1_destroy(proxy);
        },
        [](void*, zwlr_output_head_v1*, const char*) {},
        [](void*, zwlr_output_head_v1*, const char*) {},
        [](void*, zwlr_output_head_v1*, const char*) {},
        [](void*, zwlr_output_head_v1*, uint32_t) {}};
    // The done event's serial is stored in m_serial. apply passes it to create_configuration, and
    // the compositor cancels a configuration that carries an older serial.
    static const zwlr_output_manager_v1_listener managerListener = {
        [](void* data, zwlr_output_manager_v1*, zwlr_output_head_v1* proxy) {
            auto* self = Listeners::self(data);
            Head head;
            // Ids start at 1 and are never reused, so 0 can mean no display: mainDisplay returns
            // it when there are no heads, and a target of 0 selects the main display.
            head.id = self->m_nextId++;
            head.proxy = proxy;
            self->m_heads.append(head);
            zwlr_output_head_v1_add_listener(proxy, &headListener, self);
        },
        [](void* data, zwlr_output_manager_v1*, uint32_t serial) { Listeners::self(data)->m_serial = serial; },
        [](void* data, zwlr_output_manager_v1*) {
            auto* self = Listeners::self(data);
            qCInfo(lcWayland, "The compositor ended output management");
            // Nulling m_manager makes configureMirroring and apply refuse from now on and keeps
            // the destructor from destroying the manager again.
            zwlr_output_manager_v1_destroy(self->m_manager);
            self->m_manager = nullptr;
        }};
    zwlr_output_manager_v1_add_listener(m_manager, &managerListener, this);
    // The flush only sends the binds. Heads appear as the compositor's events are dispatched
    // later, so a query made right after construction can find none.
    m_client->flush();
}

WlrDisplayConfig::~WlrDisplayConfig()
{
    // Configurations are destroyed first, and modes before their heads. The final flush makes sure
    // the destroy requests reach the compositor.
    for (const Pending& pending : m_pending)
        zwlr_output_configuration_v1_destroy(pending.proxy);
    for (const Head& head : std::as_const(m_heads)) {
        for (const Mode& mode : head.modes)
            zwlr_output_mode_v1_destroy(mode.proxy);
        zwlr_output_head_v1_destroy(head.proxy);
    }
    if (m_manager)
        zwlr_output_manager_v1_destroy(m_manager);
    for (const OutputInfo& output : std::as_const(m_outputs))
        wl_output_destroy(output.proxy);
    if (m_client)
        m_client->flush();
}

bool WlrDisplayConfig::isOffered(const WaylandClient& client)
{
    return client.offers(zwlr_output_manager_v1_interface.name);
}

// With head A off and B on, the result is [B]; with both off, it is [A, B].
QList<const WlrDisplayConfig::Head*> WlrDisplayConfig::counted() const
{
    QList<const Head*> enabled;
    for (const Head& head : m_heads) {
        if (head.enabled)
            enabled.append(&head);
    }
    if (!enabled.isEmpty())
        return enabled;
    // No output says it is on (sway 1.7's headless outputs): every output counts.
    QList<const Head*> all;
    for (const Head& head : m_heads)
        all.append(&head);
    return all;
}

const WlrDisplayConfig::Head* WlrDisplayConfig::head(DisplayId id) const
{
    for (const Head& head : m_heads) {
        if (head.id == id)
            return &head;
    }
    return nullptr;
}

// Tried in order: the current mode's size, then the size of the wl_output with the same name, then
// the preferred mode. A head with no modes, named like a wl_output that reports 1280×720, gets
// 1280×720. If none applies, the result is an invalid QSize.
QSize WlrDisplayConfig::sizeOf(const Head& head) const
{
    for (const Mode& mode : head.modes) {
        if (mode.proxy == head.currentMode && mode.size.isValid())
            return mode.size;
    }
    for (const OutputInfo& output : m_outputs) {
        if (!head.name.isEmpty() && output.name == head.name && output.size.isValid())
            return output.size;
    }
    for (const Mode& mode : head.modes) {
        if (mode.preferred && mode.size.isValid())
            return mode.size;
    }
    return {};
}

QList<DisplayId> WlrDisplayConfig::onlineDisplays() const
{
    QList<DisplayId> ids;
    for (const Head* head : counted())
        ids.append(head->id);
    return ids;
}

DisplayId WlrDisplayConfig::mainDisplay() const
{
    // The compositor has no primary output: the one at the origin, else the first.
    const QList<const Head*> heads = counted();
    // Only a head that reported a position can match (0, 0). With no heads at all, the result is
    // 0.
    for (const Head* head : heads) {
        if (head->hasPosition && head->position == QPoint(0, 0))
            return head->id;
    }
    return heads.isEmpty() ? 0 : heads.first()->id;
}

// Mirrored means sharing the exact position with another counted head. A head without a position
// is never mirrored.
bool WlrDisplayConfig::isInMirrorSet(DisplayId display) const
{
    const Head* one = head(display);
    if (!one || !one->hasPosition)
        return false;
    for (const Head* other : counted()) {
        if (other != one && other->hasPosition && other->position == one->position)
            return true;
    }
    return false;
}

// Intersects the size lists one head at a time. A {1920×1080, 1280×720} and B {1280×720, 1024×768}
// leave {1280×720}. Areas are compared in qint64 so large sizes cannot overflow int. Among equal
// areas, the first size wins.
std::optional<QSize> WlrDisplayConfig::commonModeSize(const QList<Head>& heads)
{
    std::optional<QList<QSize>> common;
    for (const Head& head : heads) {
        if (head.modes.isEmpty())
            continue;
        QList<QSize> sizes;
        for (const Mode& mode : head.modes)
            sizes.append(mode.size);
        if (!common) {
            common = sizes;
            continue;
        }
        common->removeIf([&sizes](const QSize& size) { return !sizes.contains(size); });
    }
    if (!common || common->isEmpty())
        return std::nullopt;
    return *std::max_element(common->cbegin(), common->cend(), [](const QSize& a, const QSize& b) {
        return qint64(a.width()) * a.height() < qint64(b.width()) * b.height();
    });
}

bool WlrDisplayConfig::configureMirroring(const QList<DisplayId>& displays, DisplayId target)
{
    // A null m_client always comes with a null m_manager, so m_client is checked only after
    // m_manager. The result is the flush's success, not the compositor's answer, which arrives
    // later in answered.
    if (!m_manager || !m_client->isConnected() || !head(target ? target : mainDisplay()))
        return false;
    apply(displays, target, true);
    return m_client->flush();
}

void WlrDisplayConfig::apply(const QList<DisplayId>& displays, DisplayId target, bool retry)
{
    const Head* main = head(target ? target : mainDisplay());
    if (!main || !m_manager)
        return;
    // The main head is taken even when displays does not list it.
    QList<Head> taking;
    for (const Head& head : std::as_const(m_heads)) {
        if (head.id == main->id || displays.contains(head.id))
            taking.append(head);
    }
    // A common mode is chosen only when mirroring onto a target. Ending mirroring (target 0) keeps
    // each head's mode.
    const std::optional<QSize> common = target ? commonModeSize(taking) : std::nullopt;
    const QPoint origin = main->hasPosition ? main->position : QPoint(0, 0);

    zwlr_output_configuration_v1* configuration = zwlr_output_manager_v1_create_configuration(m_manager, m_serial);
    // The answer; a configuration made before we read the latest state is cancelled and asked once more.
    static const zwlr_output_configuration_v1_listener listener = {[](void* data, zwlr_output_configuration_v1*) {
                                                                       auto* pending = static_cast<Pending*>(data);
                                                                       pending->self->answered(pending, "applied");
                                                                   },
                                                                   [](void* data, zwlr_output_configuration_v1*) {
                                                                       auto* pending = static_cast<Pending*>(data);
                                                                       pending->self->answered(pending, "refused");
                                                                   },
                                                                   [](void* data, zwlr_output_configuration_v1*) {
                                                                       auto* pending = static_cast<Pending*>(data);
                                                                       pending->self->answered(pending, "cancelled");
                                                                   }};
    // Pending lives in a std::list because each element's address is the listener's data, and a
    // list element does not move while others are added or removed.
    m_pending.push_back({this, configuration, displays, target, retry});
    zwlr_output_configuration_v1_add_listener(configuration, &listener, &m_pending.back());
    int x = origin.x();
    for (Head& head : m_heads) {
        const bool taken = head.id == main->id || displays.contains(head.id);
        if (!taken) {
            // Every output must be in the configuration: the others keep their state.
            if (head.enabled)
                zwlr_output_configuration_head_v1_destroy(
                    zwlr_output_configuration_v1_enable_head(configuration, head.proxy));
            else
                zwlr_output_configuration_v1_disable_head(configuration, head.proxy);
            continue;
        }
        zwlr_output_configuration_head_v1* settings =
            zwlr_output_configuration_v1_enable_head(configuration, head.proxy);
        QPoint position = origin;
        // Ending mirroring lays the heads out left to right from the origin. At (0, 0), with
        // widths 1920 and 2560, they go to (0, 0) and (1920, 0), and a third goes to (4480, 0). A
        // head of unknown size moves x by 1920.
        if (!target) {
            position = QPoint(x, origin.y());
            const QSize size = sizeOf(head);
            x += size.isValid() ? size.width() : 1920;
        }
        // A head that lacks a mode of the common size keeps its current mode.
        if (common) {
            for (const Mode& mode : std::as_const(head.modes)) {
                if (mode.size == *common) {
                    zwlr_output_configuration_head_v1_set_mode(settings, mode.proxy);
                    break;
                }
            }
        }
        zwlr_output_configuration_head_v1_set_position(settings, position.x(), position.y());
        zwlr_output_configuration_head_v1_destroy(settings);
        // A compositor that reports no position for its outputs still gets the one we asked for next time.
        head.position = position;
        head.hasPosition = true;
    }
    // The compositor answers with succeeded, failed or cancelled, handled by the listener above.
    zwlr_output_configuration_v1_apply(configuration);
}

void WlrDisplayConfig::answered(Pending* pending, const char* outcome)
{
    // Copied first, because remove_if destroys the element that pending points to.
    const Pending answer = *pending;
    zwlr_output_configuration_v1_destroy(answer.proxy);
    m_pending.remove_if([pending](const Pending& one) { return &one == pending; });
    if (qstrcmp(outcome, "cancelled") != 0) {
        qCInfo(lcWayland, "The compositor %s the display arrangement", outcome);
        return;
    }
    // A configuration rebuilt once has retry false, so a second cancel is logged and not sent
    // again.
    if (!answer.retry) {
        qCWarning(lcWayland, "The display arrangement was cancelled twice: the outputs keep changing");
        return;
    }
    // Made before we had read the compositor's latest state: asked again with it.
    apply(answer.displays, answer.target, false);
    // answered runs while events are being dispatched, so the new configuration must be flushed
    // here to reach the compositor.
    m_client->flush();
}
