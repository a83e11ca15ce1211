#include "platform/linux/wayland/WaylandKeyInjector.h"

#include "core/LogCategories.h"
#include "platform/ModifierFlags.h"
#include "platform/linux/wayland/WaylandKeyTable.h"
#include "platform/linux/x11/X11KeyTable.h"

#include <QSocketNotifier>

#include <virtual-keyboard-unstable-v1-client.h>
#include <wayland-client.h>

#include <cerrno>
#include <ctime>

#include <fcntl.h>
#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

namespace {

constexpr uint32_t kKeymapFormatXkbV1 = 1; // wl_keyboard.keymap_format.xkb_v1
constexpr uint32_t kKeyReleased = 0;
constexpr uint32_t kKeyPressed = 1;

uint32_t nowMsecs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return uint32_t(quint64(now.tv_sec) * 1000 + quint64(now.tv_nsec) / 1000000);
}

// The modifier keys a shortcut presses, and their bit in the modifier state of our keymaps (the real modifiers
// Shift, Lock, Control, Mod1 … Mod5 have the indices 0 to 7 in every XKB keymap).
struct ShortcutModifier
{
    quint64 flag;
    quint32 code;
    uint32_t mask;
};
constexpr ShortcutModifier kModifiers[] = {{ModifierFlags::shift, EvdevModifierKeys::shift, 1u << 0},
                                           {ModifierFlags::control, EvdevModifierKeys::control, 1u << 2},
                                           {ModifierFlags::option, EvdevModifierKeys::alt, 1u << 3},
                                           {ModifierFlags::command, EvdevModifierKeys::super, 1u << 6}};

// Every key a shortcut can name, at its US position, and the modifier keys.
const QList<WaylandKeymapKey>& shortcutKeymap()
{
    static const QList<WaylandKeymapKey> keys = [] {
        QList<WaylandKeymapKey> list;
        for (quint16 mac = 0; mac < 128; ++mac) {
            const auto code = evdevCodeForMacKeyCode(mac);
            const auto keysym = keysymForMacKeyCode(mac);
            if (code && keysym)
                list.append(WaylandKeymapKey{*code, *keysym});
        }
        return list;
    }();
    return keys;
}

} // namespace

WaylandKeyInjector::WaylandKeyInjector(const QByteArray& displayName, QObject* parent)
    : QueuedKeyInjector(lcWayland, parent), m_displayName(displayName)
{
    open();
}

WaylandKeyInjector::~WaylandKeyInjector()
{
    drain(exitDrainMsecs);
    jobs().clear();
    m_batches.clear();
    close();
}

QString WaylandKeyInjector::backendName()
{
    return QStringLiteral("Wayland virtual keyboard");
}

KeySendingAvailability WaylandKeyInjector::availability()
{
    if (m_keyboard)
        return KeySendingAvailability::availableThrough(backendName());
    return KeySendingAvailability::missing(m_missingCause);
}

void WaylandKeyInjector::requestAccess()
{
    // A virtual keyboard needs no permission: connect again, and say what is missing.
    const bool had = m_keyboard != nullptr;
    if (!m_keyboard)
        open();
    if (!m_keyboard)
        qCWarning(lcWayland, "Keyboard input is not available: %s",
                  m_missingCause == KeySendingCause::NoDisplay ? "no Wayland display"
                                                               : "the compositor offers no virtual keyboard");
    else if (!had)
        Q_EMIT availabilityChanged();
}

bool WaylandKeyInjector::open()
{
    if (m_display)
        return m_keyboard != nullptr;
    m_display = wl_display_connect(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!m_display) {
        m_missingCause = KeySendingCause::NoDisplay;
        return false;
    }
    static const wl_registry_listener registryListener = {&WaylandKeyInjector::onGlobal,
                                                          &WaylandKeyInjector::onGlobalRemove};
    m_registry = wl_display_get_registry(m_display);
    wl_registry_add_listener(m_registry, &registryListener, this);
    // One round trip lists the globals; the seat and the manager are bound as they are announced.
    if (wl_display_roundtrip(m_display) < 0 || !m_seat || !m_manager) {
        if (m_display && !wl_display_get_error(m_display))
            qCInfo(lcWayland, "The Wayland compositor offers no virtual keyboard");
        close();
        m_missingCause = KeySendingCause::WaylandUnsupported;
        return false;
    }
    m_keyboard = zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(m_manager, m_seat);
    m_keymap = Keymap::None;
    // A compositor that refuses us answers with a protocol error on this round trip.
    if (wl_display_roundtrip(m_display) < 0) {
        qCWarning(lcWayland, "The Wayland compositor refused a virtual keyboard (error %d)",
                  wl_display_get_error(m_display));
        close();
        m_missingCause = KeySendingCause::WaylandUnsupported;
        return false;
    }
    const int fd = wl_display_get_fd(m_display);
    m_readNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
    connect(m_readNotifier.get(), &QSocketNotifier::activated, this, &WaylandKeyInjector::readEvents);
    m_writeNotifier = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Write);
    m_writeNotifier->setEnabled(false);
    connect(m_writeNotifier.get(), &QSocketNotifier::activated, this, [this] {
        if (flush())
            scheduleRun();
    });
    m_missingCause = KeySendingCause::None;
    return true;
}

void WaylandKeyInjector::waitUntilCompositorHasRead(int msecs)
{
    // A compositor that sees the connection close drops the requests it has not read yet, the last keys among
    // them: it answers a sync only after reading everything before it.
    bool answered = false;
    static const wl_callback_listener listener = {
        [](void* data, wl_callback*, uint32_t) { *static_cast<bool*>(data) = true; }};
    wl_callback* callback = wl_display_sync(m_display);
    wl_callback_add_listener(callback, &listener, &answered);
    QDeadlineTimer deadline(msecs);
    while (!answered && !deadline.hasExpired()) {
        if (wl_display_flush(m_display) < 0 && errno != EAGAIN)
            break;
        pollfd fd{wl_display_get_fd(m_display), POLLIN, 0};
        if (::poll(&fd, 1, int(std::max<qint64>(deadline.remainingTime(), 0))) <= 0)
            break;
        if (wl_display_dispatch(m_display) < 0)
            break;
    }
    wl_callback_destroy(callback);
}

void WaylandKeyInjector::close()
{
    if (!m_display)
        return;
    const bool healthy = !wl_display_get_error(m_display);
    if (m_keyboard && healthy) {
        releaseHeldKeys();
        zwp_virtual_keyboard_v1_destroy(m_keyboard);
    } else if (m_keyboard) {
        wl_proxy_destroy(reinterpret_cast<wl_proxy*>(m_keyboard));
    }
    m_keyboard = nullptr;
    m_held.clear();
    if (m_sync)
        wl_callback_destroy(m_sync);
    m_sync = nullptr;
    if (healthy)
        waitUntilCompositorHasRead(closeSettleMsecs);
    if (m_manager)
        zwp_virtual_keyboard_manager_v1_destroy(m_manager);
    m_manager = nullptr;
    if (m_seat)
        wl_seat_destroy(m_seat);
    m_seat = nullptr;
    if (m_registry)
        wl_registry_destroy(m_registry);
    m_registry = nullptr;
    m_readNotifier.reset();
    m_writeNotifier.reset();
    wl_display_disconnect(m_display);
    m_display = nullptr;
    m_keymap = Keymap::None;
}

void WaylandKeyInjector::fail(const char* what)
{
    const int error = m_display ? wl_display_get_error(m_display) : 0;
    qCWarning(lcWayland,
              "The Wayland connection of the virtual keyboard failed (%s, error %d); queued input is dropped", what,
              error);
    const int dropped = int(jobs().size());
    jobs().clear();
    m_batches.clear();
    m_batchIndex = m_tapIndex = 0;
    close();
    m_missingCause = KeySendingCause::WaylandUnsupported;
    Q_EMIT availabilityChanged();
    if (dropped > 0)
        Q_EMIT jobsDropped(dropped);
    finishIdle();
}

void WaylandKeyInjector::onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface,
                                  uint32_t version)
{
    auto* self = static_cast<WaylandKeyInjector*>(data);
    Q_UNUSED(version)
    if (qstrcmp(interface, wl_seat_interface.name) == 0 && !self->m_seat)
        self->m_seat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (qstrcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0 && !self->m_manager)
        self->m_manager = static_cast<zwp_virtual_keyboard_manager_v1*>(
            wl_registry_bind(registry, name, &zwp_virtual_keyboard_manager_v1_interface, 1));
}

void WaylandKeyInjector::onGlobalRemove(void*, wl_registry*, uint32_t) {}

void WaylandKeyInjector::onSyncDone(void* data, wl_callback* callback, uint32_t)
{
    auto* self = static_cast<WaylandKeyInjector*>(data);
    wl_callback_destroy(callback);
    if (self->m_sync == callback) {
        self->m_sync = nullptr;
        self->scheduleRun();
    }
}

bool WaylandKeyInjector::isWaiting() const
{
    return m_sync || (m_writeNotifier && m_writeNotifier->isEnabled());
}

bool WaylandKeyInjector::waitForPeer(QDeadlineTimer deadline)
{
    if (!m_display)
        return false;
    pollfd fd{wl_display_get_fd(m_display), short(m_sync ? POLLIN : POLLOUT), 0};
    ::poll(&fd, 1, int(std::max<qint64>(deadline.remainingTime(), 0)));
    if (fd.revents & POLLOUT) {
        if (flush())
            m_writeNotifier->setEnabled(false);
    } else {
        readEvents();
    }
    return true;
}

void WaylandKeyInjector::runJobs()
{
    if (m_running || isWaiting())
        return;
    if (!m_keyboard && !open()) {
        const int dropped = int(jobs().size());
        jobs().clear();
        m_batches.clear();
        if (dropped > 0) {
            qCWarning(lcWayland, "Keyboard input dropped: no virtual keyboard");
            Q_EMIT jobsDropped(dropped);
        }
        finishIdle();
        return;
    }
    m_running = true;
    m_sliceCount = 0;
    while (m_display) {
        if (m_batchIndex < m_batches.size()) {
            if (runTyping() == Step::Wait)
                break;
            continue;
        }
        if (jobs().isEmpty()) {
            if (flush())
                finishIdle();
            break;
        }
        if (jobs().front().kind == KeyJob::Kind::Text) {
            m_batches = planWaylandTyping(keysymsForText(jobs().takeText()));
            m_batchIndex = m_tapIndex = 0;
            continue;
        }
        if (runKey(jobs().takeFront()) == Step::Wait)
            break;
    }
    m_running = false;
}

WaylandKeyInjector::Step WaylandKeyInjector::runKey(const KeyJob& job)
{
    if (job.kind == KeyJob::Kind::KeyUp) {
        const HeldKey held = m_held.take(job.keyCode);
        if (!held.code)
            return Step::Continue; // never pressed, or released before a keymap change
        sendKey(held.code, false);
        for (auto mod = held.modifiers.crbegin(); mod != held.modifiers.crend(); ++mod)
            sendKey(*mod, false);
        sendModifiers();
        return endSlice();
    }
    const auto code = evdevCodeForMacKeyCode(job.keyCode);
    if (!code || !keysymForMacKeyCode(job.keyCode)) {
        qCWarning(lcWayland, "No key for macOS key code %u", unsigned(job.keyCode));
        Q_EMIT jobsDropped(1);
        return Step::Continue;
    }
    useKeymap(Keymap::Shortcuts, shortcutKeymap());
    // The shortcut carries exactly its own modifiers: our keyboard holds nothing else.
    HeldKey held{*code, {}, 0};
    for (const auto& [flag, modifierCode, mask] : kModifiers) {
        if ((job.flags & flag) && modifierCode != held.code) {
            sendKey(modifierCode, true);
            held.modifiers.append(modifierCode);
            held.mask |= mask;
        }
    }
    m_held.insert(job.keyCode, held);
    sendModifiers();
    sendKey(held.code, true);
    return endSlice();
}

WaylandKeyInjector::Step WaylandKeyInjector::runTyping()
{
    const WaylandTypingBatch& batch = m_batches[m_batchIndex];
    if (m_tapIndex == 0)
        useKeymap(Keymap::Text, batch.keymap);
    while (m_tapIndex < batch.taps.size()) {
        const quint32 code = batch.taps[m_tapIndex++];
        sendKey(code, true);
        sendKey(code, false);
        if (endSlice() == Step::Wait)
            return Step::Wait;
    }
    m_tapIndex = 0;
    if (++m_batchIndex >= m_batches.size()) {
        m_batches.clear();
        m_batchIndex = 0;
    }
    return Step::Continue;
}

void WaylandKeyInjector::useKeymap(Keymap kind, const QList<WaylandKeymapKey>& keys)
{
    if (kind == m_keymap && (kind == Keymap::Shortcuts || keys == m_textKeymap))
        return;
    // Keys down under the old keymap would come up as other keys: let them go first.
    releaseHeldKeys();
    const QByteArray text = waylandKeymapText(keys);
    const int fd = memfd_create("rizovo-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (fd < 0) {
        qCWarning(lcWayland, "No memory file for the keymap: %s", strerror(errno));
        return;
    }
    bool written = ::ftruncate(fd, off_t(text.size())) == 0;
    for (qsizetype done = 0; written && done < text.size();) {
        const ssize_t n = ::write(fd, text.constData() + done, size_t(text.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        written = n > 0;
        done += n;
    }
    if (written) {
        // The compositor maps it read-only; sealing keeps anyone from changing it under the compositor.
        ::fcntl(fd, F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
        zwp_virtual_keyboard_v1_keymap(m_keyboard, kKeymapFormatXkbV1, fd, uint32_t(text.size()));
        // A new keymap starts with no modifier; saying so also switches the seat to this keyboard (and its
        // keymap to the focused window) before the first key.
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, 0, 0, 0, 0);
        m_keymap = kind;
        m_textKeymap = kind == Keymap::Text ? keys : QList<WaylandKeymapKey>{};
    } else {
        qCWarning(lcWayland, "Could not write the keymap: %s", strerror(errno));
    }
    ::close(fd);
}

void WaylandKeyInjector::sendKey(quint32 code, bool down)
{
    if (m_keyboard && m_keymap != Keymap::None)
        zwp_virtual_keyboard_v1_key(m_keyboard, nowMsecs(), code, down ? kKeyPressed : kKeyReleased);
}

void WaylandKeyInjector::sendModifiers()
{
    // wlroots does not follow a virtual keyboard's modifier keys: the state is sent as well.
    uint32_t depressed = 0;
    for (const HeldKey& held : std::as_const(m_held))
        depressed |= held.mask;
    if (m_keyboard && m_keymap != Keymap::None)
        zwp_virtual_keyboard_v1_modifiers(m_keyboard, depressed, 0, 0, 0);
}

void WaylandKeyInjector::releaseHeldKeys()
{
    if (m_held.isEmpty())
        return;
    qCDebug(lcWayland, "Releasing %lld held keys before the keymap changes", qint64(m_held.size()));
    for (const HeldKey& held : std::as_const(m_held)) {
        sendKey(held.code, false);
        for (auto mod = held.modifiers.crbegin(); mod != held.modifiers.crend(); ++mod)
            sendKey(*mod, false);
    }
    m_held.clear();
    sendModifiers();
}

WaylandKeyInjector::Step WaylandKeyInjector::endSlice()
{
    if (++m_sliceCount < sliceTaps)
        return Step::Continue;
    // Let the compositor take this slice before the next: the connection's buffer is small and a write that
    // does not fit would break it.
    m_sliceCount = 0;
    static const wl_callback_listener syncListener = {&WaylandKeyInjector::onSyncDone};
    m_sync = wl_display_sync(m_display);
    wl_callback_add_listener(m_sync, &syncListener, this);
    flush();
    return Step::Wait;
}

bool WaylandKeyInjector::flush()
{
    if (!m_display)
        return true;
    while (wl_display_flush(m_display) < 0) {
        if (errno == EINTR)
            continue;
        if (errno == EAGAIN) {
            if (m_writeNotifier)
                m_writeNotifier->setEnabled(true);
            return false;
        }
        fail("write");
        return false;
    }
    if (m_writeNotifier)
        m_writeNotifier->setEnabled(false);
    return true;
}

void WaylandKeyInjector::readEvents()
{
    if (!m_display)
        return;
    if (wl_display_prepare_read(m_display) == 0) {
        // The notifier said readable; the library reads without blocking.
        if (wl_display_read_events(m_display) < 0) {
            fail("read");
            return;
        }
    }
    if (wl_display_dispatch_pending(m_display) < 0)
        fail("dispatch");
}
