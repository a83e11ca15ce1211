#pragma once

#include "platform/QueuedKeyInjector.h"
#include "platform/linux/x11/X11FocusPing.h"
#include "platform/linux/x11/X11Keymap.h"
#include "platform/linux/x11/X11ModifierGuard.h"
#include "platform/linux/x11/X11SpareKeycodes.h"
#include "platform/linux/x11/X11TypingPlanner.h"

#include <QElapsedTimer>
#include <QHash>

#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;

/// Keyboard input through the X server's XTest extension.
///
/// Modifiers are pressed as keys around the main key (X events carry no modifier flags of their own): shift →
/// Shift, control → Control, option → Alt, command → Super, each keycode taken from the server's modifier map,
/// and released after it in reverse order. A shortcut's key is the key the recorder takes the code from on the
/// active layout (`keycodeForMacKeyCode`): the key with the code's US keysym in the active group, else in the
/// first Latin group, else the key at the code's US place; a keysym the keyboard lacks is bound to a spare
/// keycode.
///
/// Text is typed exactly, then fast: characters already on the keyboard are tapped, the others are bound onto
/// spare keycodes (`X11SpareKeycodes`), a batch of distinct keysyms per keymap change. Before the next change
/// the injector waits for the focused window to have read the keys typed so far (`X11FocusPing`). The spare
/// keycodes are cleared after the last answer, when the queue runs out and on exit.
///
/// Text is typed exactly whatever the user holds or has locked, and a shortcut carries exactly its own
/// modifiers: for their length `X11ModifierGuard` sets the user's modifiers aside. Typing stops, and the rest
/// of the queue is dropped, when the focused window changes before the text is done. The queue (the shared
/// one of `QueuedKeyInjector`) holds at most 64 jobs; more beep and are dropped.
///
/// Jobs run from the event loop in the order they were posted; waiting never blocks the main thread.
class X11KeyInjector final : public QueuedKeyInjector
{
    Q_OBJECT

public:
    /// Uses the display named `displayName`, or $DISPLAY when it is empty, and clears what a crashed run left
    /// bound.
    explicit X11KeyInjector(const QByteArray& displayName = {}, QObject* parent = nullptr);
    /// Drains the queue for at most `exitDrainMsecs`, then clears the spare keycodes.
    ~X11KeyInjector() override;

    KeySendingAvailability availability() override;
    void requestAccess() override;

    /// How long one ping waits for the focused window's answer (default 250 ms). An unanswered ping is sent
    /// again until the patience runs out (default 5 s: a busy receiver, or one that first loads its input
    /// tables, answers late), then typing goes on.
    void setPingTimeout(int msecs) { m_ping.setPingTimeout(msecs); }
    void setPingPatience(int msecs) { m_ping.setPingPatience(msecs); }
    /// Wait after a batch when the focused window does not answer pings (default 30 ms).
    void setFixedWait(int msecs) { m_ping.setFixedWait(msecs); }
    /// Number of spare keycodes found (0 before the display is open).
    int spareKeycodeCount() const { return int(m_spares.keycodes().size()); }

    static constexpr int exitDrainMsecs = 3000;

private:
    struct HeldKey
    {
        quint32 keycode = 0;
        QList<quint32> modifiers;
    };
    enum class Step { Continue, Wait };

    bool open();
    void close();
    void runJobs() override;
    bool isWaiting() const override { return m_ping.isWaiting(); }
    bool waitForPeer(QDeadlineTimer deadline) override;
    Step runTyping();
    Step runKey(const KeyJob& job);
    void startTyping();
    unsigned long focusedWindow();
    bool focusStillOn();
    void restoreUserModifiers();
    void tap(const TypingTap& tap);
    void endWait();
    void waitTimedOut();
    void readEvents();
    void refreshKeyboard();
    std::optional<DirectKey> directKey(quint32 keysym) const;
    void clearSpareKeycodes();

    QByteArray m_displayName;
    Display* m_display = nullptr;
    QString m_missing;
    KeySendingCause m_missingCause = KeySendingCause::NoDisplay;
    std::unique_ptr<QSocketNotifier> m_notifier;
    bool m_running = false; // runJobs() is on the stack

    // The typing run in progress.
    QList<TypingBatch> m_batches;
    qsizetype m_batchIndex = 0;
    qsizetype m_tapIndex = 0;
    bool m_paused = false;
    unsigned long m_typingFocus = 0; // the window the text in progress goes to

    // Keyboard.
    X11TypingPlanner m_planner;
    X11SpareKeycodes m_spares;
    X11ModifierGuard m_guard;
    X11FocusPing m_ping;
    bool m_unsyncedTaps = false; // spare keys tapped since the focused window last answered
    bool m_keyboardDirty = true;
    QElapsedTimer m_keyboardAge;
    int m_group = -1;
    QHash<quint32, DirectKey> m_direct; // keysym → key that types it (level 1 or Shift + level 2)
    X11Keymap m_keymap;                 // every key by group and level, for the keys of shortcuts
    quint32 m_shiftKey = 0, m_controlKey = 0, m_altKey = 0, m_superKey = 0;
    QHash<quint16, HeldKey> m_held;

    unsigned long m_atomActive = 0;
    int m_xkbEventBase = 0;
};
