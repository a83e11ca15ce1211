#pragma once

#include "platform/QueuedKeyInjector.h"
#include "platform/linux/wayland/WaylandKeymap.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHash>
#include <QList>

#include <functional>
#include <memory>

class QSocketNotifier;
struct wl_callback;
struct wl_display;
struct wl_registry;
struct wl_seat;
struct zwp_virtual_keyboard_manager_v1;
struct zwp_virtual_keyboard_v1;

/// Keyboard input through a virtual keyboard of the compositor (`zwp_virtual_keyboard_manager_v1`, offered by
/// wlroots compositors: sway, Hyprland, river, labwc, Wayfire).
///
/// The injector speaks Wayland on a connection of its own, apart from the one Qt draws our windows with. Its
/// keyboard carries keymaps that we write: for shortcuts one with every key a shortcut can name at its US
/// position and the modifier keys, pressed as keys around the main key; for text one holding exactly the
/// characters of the batch on keys of their own, swapped as the text goes, so any Unicode text arrives exactly
/// whatever the user's layout. The compositor keeps the modifiers and locks of each keyboard apart, so what
/// the user holds or has locked on their own keyboard changes nothing, and their layout comes back with their
/// next key press.
///
/// Jobs run from the event loop in the order they were posted (the shared queue of `QueuedKeyInjector`), in
/// slices of at most `sliceTaps` key taps; each slice waits for the compositor's answer to a sync request
/// before the next, so a long text never overruns the connection. The queue holds at most 64 jobs; more are
/// dropped and reported.
class WaylandKeyInjector final : public QueuedKeyInjector
{
    Q_OBJECT

public:
    /// Connects to the display named `displayName` (a name in $XDG_RUNTIME_DIR or an absolute path), or to
    /// $WAYLAND_DISPLAY when it is empty, and makes the virtual keyboard when the compositor offers it.
    explicit WaylandKeyInjector(const QByteArray& displayName = {}, QObject* parent = nullptr);
    /// Drains the queue for at most `exitDrainMsecs`, releases held keys and disconnects.
    ~WaylandKeyInjector() override;

    /// True when a virtual keyboard was made on the compositor.
    bool hasVirtualKeyboard() const { return m_keyboard != nullptr; }

    KeySendingAvailability availability() override;
    void requestAccess() override;

    static constexpr int exitDrainMsecs = 3000;
    /// How long closing waits for the compositor to read the last requests.
    static constexpr int closeSettleMsecs = 1000;
    static constexpr int sliceTaps = 64;
    /// The backend's name in `availability()`.
    static QString backendName();

private:
    struct HeldKey
    {
        quint32 code = 0;
        QList<quint32> modifiers;
        uint32_t mask = 0; // the modifier state the modifiers set
    };
    enum class Keymap { None, Shortcuts, Text };
    enum class Step { Continue, Wait };

    bool open();
    void close();
    void waitUntilCompositorHasRead(int msecs);
    void fail(const char* what);
    void runJobs() override;
    bool isWaiting() const override;
    bool waitForPeer(QDeadlineTimer deadline) override;
    Step runKey(const KeyJob& job);
    Step runTyping();
    void useKeymap(Keymap kind, const QList<WaylandKeymapKey>& keys);
    void sendKey(quint32 code, bool down);
    void sendModifiers();
    void releaseHeldKeys();
    Step endSlice();
    void readEvents();
    bool flush();

    static void onGlobal(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void onGlobalRemove(void* data, wl_registry* registry, uint32_t name);
    static void onSyncDone(void* data, wl_callback* callback, uint32_t serial);

    QByteArray m_displayName;
    wl_display* m_display = nullptr;
    wl_registry* m_registry = nullptr;
    wl_seat* m_seat = nullptr;
    zwp_virtual_keyboard_manager_v1* m_manager = nullptr;
    zwp_virtual_keyboard_v1* m_keyboard = nullptr;
    wl_callback* m_sync = nullptr;
    std::unique_ptr<QSocketNotifier> m_readNotifier;
    std::unique_ptr<QSocketNotifier> m_writeNotifier;
    KeySendingCause m_missingCause = KeySendingCause::NoDisplay;

    bool m_running = false; // runJobs() is on the stack

    Keymap m_keymap = Keymap::None;
    QList<WaylandKeymapKey> m_textKeymap;
    QList<WaylandTypingBatch> m_batches;
    qsizetype m_batchIndex = 0;
    qsizetype m_tapIndex = 0;
    int m_sliceCount = 0;
    QHash<quint16, HeldKey> m_held;
};
