#pragma once

#include "platform/KeyInjector.h"
#include "platform/KeyJobQueue.h"
#include "platform/linux/x11/X11Keymap.h"
#include "platform/linux/x11/X11TypingPlanner.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <memory>

class QSocketNotifier;
typedef struct _XDisplay Display;
struct _XkbDesc;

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
/// spare keycodes, a batch of distinct keysyms per keymap change: one XKB request over the range of keycodes
/// that changes (the spare keycodes are scattered, and the core request would need one per run of them). A
/// receiving client re-reads the whole keymap after every change, and XSync only waits for the server, so
/// before the next change the injector waits for the focused window to answer a _NET_WM_PING (bounded; a
/// fixed wait for windows that do not answer pings).
/// The spare keycodes are cleared after the last answer, when the queue runs out and on exit; leftovers of a
/// crashed run (recorded in a root-window property with their keysyms and our process id) are cleared when
/// the injector is made, and only on keycodes that still hold the keysym we put there.
///
/// Text is typed exactly whatever the user holds or has locked: for the length of the text the held modifier
/// keys are released and the locked and latched modifiers (Caps Lock, Num Lock) cleared; afterwards the locks
/// come back exactly and a released key is pressed again unless the user let go of it meanwhile. A shortcut
/// carries exactly its own modifiers the same way. Typing stops, and the rest of the queue is dropped, when
/// the focused window changes before the text is done. The queue holds at most 64 jobs; more beep and are
/// dropped.
///
/// Jobs run from the event loop in the order they were posted; waiting never blocks the main thread.
class X11KeyInjector final : public KeyInjector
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
    void postKey(quint16 keyCode, quint64 flags, bool keyDown) override;
    void postText(const QString& text) override;
    bool isBusy() const override;
    bool drain(int msecs) override;

    /// How long one ping waits for the focused window's answer (default 250 ms). An unanswered ping is sent
    /// again until the patience runs out (default 5 s: a busy receiver, or one that first loads its input
    /// tables, answers late), then typing goes on.
    void setPingTimeout(int msecs) { m_pingTimeoutMsecs = msecs; }
    void setPingPatience(int msecs) { m_pingPatienceMsecs = msecs; }
    /// Wait after a batch when the focused window does not answer pings (default 30 ms).
    void setFixedWait(int msecs) { m_fixedWaitMsecs = msecs; }
    /// Number of spare keycodes found (0 before the display is open).
    int spareKeycodeCount() const { return int(m_planner.spareKeycodes().size()); }

    static constexpr int exitDrainMsecs = 3000;

private:
    using Job = KeyJob;
    struct HeldKey
    {
        quint32 keycode = 0;
        QList<quint32> modifiers;
    };
    enum class Step { Continue, Wait };

    bool open();
    void close();
    void schedulePump();
    void pump();
    Step runTyping();
    Step runKey(const Job& job);
    Step startTyping();
    void enqueue(KeyJob job);
    unsigned long focusedWindow();
    bool focusStillOn();
    void suspendUserModifiers();
    void restoreUserModifiers();
    void findXTestDevices();
    void writeSparesRecord();
    void tap(const TypingTap& tap);
    enum class Wait { Nothing, Ping, Fixed };
    void startWait(bool again = false);
    void endWait();
    void waitTimedOut();
    unsigned long pingTarget(unsigned long focus);
    void readEvents();
    void refreshKeyboard();
    std::optional<DirectKey> directKey(quint32 keysym) const;
    void writeSpareMapping(const QList<quint32>& keysyms);
    bool writeSparesWithXkb(const QList<quint32>& keysyms, qsizetype from, qsizetype to);
    void writeSparesWithCore(const QList<quint32>& keysyms, qsizetype from, qsizetype to);
    bool isOwnMapChange(int firstKeycode, int count) const;
    void clearSpareKeycodes();
    void reclaimLeftovers();
    void findSpareKeycodes();
    bool isSpare(quint32 keycode) const;
    void finishIdle();

    QByteArray m_displayName;
    Display* m_display = nullptr;
    bool m_openFailed = false;
    QString m_missing;
    KeySendingCause m_missingCause = KeySendingCause::NoDisplay;
    std::unique_ptr<QSocketNotifier> m_notifier;

    KeyJobQueue m_jobs;
    bool m_busy = false;
    bool m_pumpScheduled = false;
    bool m_pumping = false;

    // The typing run in progress.
    QList<TypingBatch> m_batches;
    qsizetype m_batchIndex = 0;
    unsigned long m_typingFocus = 0; // the window the text in progress goes to

    // What the user held or locked, set aside while we type.
    bool m_suspended = false;
    unsigned int m_savedLocked = 0, m_savedLatched = 0;
    QList<quint32> m_releasedKeys;
    QSet<quint32> m_letGo;    // released keys the user let go of meanwhile
    QSet<int> m_xtestDevices; // devices whose events are synthetic (ours or another client's)
    int m_xiOpcode = -1;

    // Keyboard.
    X11TypingPlanner m_planner;
    QList<quint32> m_written; // what the server holds on each spare keycode
    // How each spare keycode looked in the XKB map before we bound anything (restored when it is cleared).
    struct SpareShape
    {
        quint8 types[4] = {};
        quint8 groupInfo = 0;
        quint8 width = 0;
    };
    QList<SpareShape> m_spareShapes;
    _XkbDesc* m_xkb = nullptr; // key symbols of the whole keyboard, refreshed per range before a write
    bool m_coreWrites = false; // the server refused our XKB writes: one core request per run of keycodes
    bool m_xkbWriteChecked = false;
    QList<std::pair<int, int>> m_ownMapChanges; // (first keycode, count) of our recent keymap changes
    int m_symsPerKeycode = 0;
    bool m_sparesDirty = false;  // spare keycodes hold keysyms of ours
    bool m_unsyncedTaps = false; // spare keys tapped since the focused window last answered
    bool m_keyboardDirty = true;
    QElapsedTimer m_keyboardAge;
    int m_group = -1;
    QHash<quint32, DirectKey> m_direct; // keysym → key that types it (level 1 or Shift + level 2)
    X11Keymap m_keymap;                 // every key by group and level, for the keys of shortcuts
    quint32 m_shiftKey = 0, m_controlKey = 0, m_altKey = 0, m_superKey = 0;
    QHash<quint16, HeldKey> m_held;

    // Waiting for the focused window to answer.
    Wait m_wait = Wait::Nothing;
    QDeadlineTimer m_waitDeadline;
    qsizetype m_tapIndex = 0;
    bool m_paused = false;
    long m_pingToken = 0;
    QTimer m_waitTimer;
    int m_pingTimeoutMsecs = 250;
    int m_pingPatienceMsecs = 5000;
    QElapsedTimer m_waitSince;
    int m_fixedWaitMsecs = 30;

    unsigned long m_atomProtocols = 0, m_atomPing = 0, m_atomSpares = 0, m_atomActive = 0;
    int m_xkbEventBase = 0;
};
