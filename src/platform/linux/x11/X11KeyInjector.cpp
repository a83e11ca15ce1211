/*
 * Types text and presses shortcut keys on an X server through XTEST, working through queued jobs
 * in runJobs(). Text is planned into batches of taps: keysyms that the current layout reaches
 * directly, with Shift if needed, use their own keycodes, and the others are bound onto spare
 * keycodes. The focus ping makes sure the receiver has read every tap on a spare keycode before
 * that binding changes or is cleared. Key jobs press or release one key together with the
 * shortcut's modifiers and are recorded in m_held, so that close() can release them. readEvents()
 * dispatches ping answers, the guard's events and keymap changes, and the keymap changes mark the
 * tables that refreshKeyboard() rebuilds as stale.
 */
#include "platform/linux/x11/X11KeyInjector.h"

#include "core/LogCategories.h"
#include "platform/ModifierFlags.h"
#include "platform/linux/x11/X11ErrorTrap.h"
#include "platform/linux/x11/X11KeyTable.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <poll.h>

namespace {

// This is how long refreshKeyboard() trusts its tables when no mapping event has arrived and the
// layout group is unchanged.
constexpr int kKeyboardMaxAgeMsecs = 500;

} // namespace

X11KeyInjector::X11KeyInjector(const QByteArray& displayName, QObject* parent)
    : QueuedKeyInjector(lcX11, parent), m_displayName(displayName)
{
    // A ping that runs out reaches waitTimedOut(), which either pings again or ends the wait.
    connect(&m_ping, &X11FocusPing::deadlineReached, this, &X11KeyInjector::waitTimedOut);
    // At start-up, not at first use: a crashed run's keysyms must not wait for the next text to go away.
    open();
}

X11KeyInjector::~X11KeyInjector()
{
    // Queued jobs get a bounded time to finish before the rest are discarded. close() then
    // releases held keys and clears the spare keycodes.
    drain(exitDrainMsecs);
    jobs().clear();
    m_batches.clear();
    close();
}

KeySendingAvailability X11KeyInjector::availability()
{
    // open() stores why it failed in m_missingCause and m_missing, and a later call tries to open
    // again.
    if (m_display || open())
        return KeySendingAvailability::availableThrough(QStringLiteral("XTest"));
    return KeySendingAvailability::missing(m_missingCause);
}

void X11KeyInjector::requestAccess()
{
    // X has no permission to ask for; check again and say what this session lacks.
    const bool wasOpen = m_display != nullptr;
    if (!availability().available)
        qCWarning(lcX11, "Keyboard input is not available: %s", qPrintable(m_missing));
    else if (!wasOpen)
        Q_EMIT availabilityChanged();
}

// Blocks until the earlier of the caller's deadline and the ping deadline, waking when the
// connection has data. It returns false only when there is no display, and true even if the wait
// continues: for example, a 10 ms caller deadline can run out while a 250 ms ping is still
// outstanding.
bool X11KeyInjector::waitForPeer(QDeadlineTimer deadline)
{
    if (!m_display)
        return false;
    // Events that Xlib already buffered are read first, because poll only sees the socket and
    // would miss them.
    readEvents();
    if (!m_ping.isWaiting())
        return true;
    const qint64 left = std::min(deadline.remainingTime(), m_ping.deadline().remainingTime());
    pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
    if (left > 0)
        ::poll(&fd, 1, int(left));
    readEvents();
    // The ping timeout is handled here as well, so a caller that loops on this method sees the
    // ping resent or ended without the event loop running.
    if (m_ping.isWaiting() && m_ping.deadline().hasExpired())
        waitTimedOut();
    return true;
}

bool X11KeyInjector::open()
{
    if (m_display)
        return true;
    Display* display = XOpenDisplay(m_displayName.isEmpty() ? nullptr : m_displayName.constData());
    if (!display) {
        m_missing = QStringLiteral("no X display");
        m_missingCause = KeySendingCause::NoDisplay;
        return false;
    }
    int eventBase = 0, errorBase = 0, major = 0, minor = 0, opcode = 0;
    // XTEST sends the fake key events, and XKB supplies the layout tables that refreshKeyboard()
    // reads.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        m_missing = QStringLiteral("the X server has no XTEST extension");
        m_missingCause = KeySendingCause::NoXTest;
        XCloseDisplay(display);
        return false;
    }
    // XkbQueryExtension takes the client library's version in major and minor and checks it
    // against the server's.
    major = XkbMajorVersion;
    minor = XkbMinorVersion;
    if (!XkbQueryExtension(display, &opcode, &m_xkbEventBase, &errorBase, &major, &minor)) {
        m_missing = QStringLiteral("the X server has no XKB extension");
        // Without XKB the injector cannot find keys either; the screens name the closest cause.
        m_missingCause = KeySendingCause::NoXTest;
        XCloseDisplay(display);
        return false;
    }
    m_display = display;
    m_missing.clear();
    // From here on, X errors on this connection are counted rather than fatal, so a request on a
    // window that has vanished does not end the process.
    X11ErrorTrap::watch(m_display);

    m_atomActive = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    m_ping.setDisplay(m_display);
    m_guard.setDisplay(m_display);
    // Answers to our pings are sent to the root window (Qt with StructureNotify, GTK with SubstructureNotify).
    XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask | SubstructureNotifyMask);
    // Layout switches and keymap changes arrive as XKB events, so that readEvents() can mark the
    // tables stale.
    XkbSelectEvents(m_display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);

    // The planner is rebuilt for this connection's spare keycodes, and the tables are marked stale
    // so they are read before first use.
    m_spares.open(m_display);
    m_planner = X11TypingPlanner(m_spares.keycodes());
    m_keyboardDirty = true;

    // The notifier makes the event loop call readEvents() whenever the connection's socket has
    // data.
    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11KeyInjector::readEvents);
    // The sync flushes the setup requests and resets the error count, so errors from the setup are
    // not reported later.
    X11ErrorTrap::sync(m_display);
    return true;
}

void X11KeyInjector::close()
{
    if (!m_display)
        return;
    // Each held key goes up before its modifiers, and the modifiers go up in the reverse of the
    // order they were pressed.
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        XTestFakeKeyEvent(m_display, it->keycode, False, 0);
        for (auto mod = it->modifiers.crbegin(); mod != it->modifiers.crend(); ++mod)
            XTestFakeKeyEvent(m_display, *mod, False, 0);
    }
    m_held.clear();
    m_batches.clear();
    // m_held and m_batches are cleared first, because restoreUserModifiers() does nothing while
    // either still holds something.
    restoreUserModifiers();
    // Spare keycodes that are still bound are cleared here without waiting for the receiver.
    if (m_spares.holdsKeysyms())
        clearSpareKeycodes();
    X11ErrorTrap::sync(m_display);
    m_spares.close();
    m_ping.setDisplay(nullptr);
    m_guard.setDisplay(nullptr);
    m_notifier.reset();
    // The display is unwatched before it is closed, so the trap keeps no entry for a closed
    // connection.
    X11ErrorTrap::unwatch(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
}

// Runs until a step has to wait for the receiver or the queue is empty; a ping answer or final
// timeout calls it again through endWait(). m_running stops a nested call, such as one from
// readEvents() within a step, from running the same job twice.
void X11KeyInjector::runJobs()
{
    if (m_running || m_ping.isWaiting())
        return;
    if (!m_display && !open()) {
        // The session lost its display: nothing can be typed.
        jobs().clear();
        m_batches.clear();
        finishIdle();
        return;
    }
    m_running = true;
    while (true) {
        // A text in progress is finished before the next job is taken, so key jobs never
        // interleave with its taps.
        if (m_batchIndex < m_batches.size()) {
            if (runTyping() == Step::Wait)
                break;
            continue;
        }
        if (jobs().isEmpty()) {
            if (m_spares.holdsKeysyms()) {
                // Clear the spare keycodes only once the receiver has read every key typed with them.
                if (m_unsyncedTaps) {
                    // The ping's answer or final timeout reaches endWait(), which clears
                    // m_unsyncedTaps, so the next run reaches the clearing below.
                    m_ping.start();
                    break;
                }
                clearSpareKeycodes();
                X11ErrorTrap::sync(m_display);
            }
            finishIdle();
            break;
        }
        const KeyJob& job = jobs().front();
        if (job.kind == KeyJob::Kind::Text) {
            // takeText() consumes the text jobs, and the loop goes on with the new batches.
            startTyping();
            continue;
        }
        if (runKey(job) == Step::Wait)
            break;
        // A key job leaves the queue only after it has run, so a job that had to wait runs again
        // from the start.
        jobs().takeFront();
    }
    m_running = false;
}

void X11KeyInjector::startTyping()
{
    // Consecutive text jobs (the chunks of one text) are typed as one run, so batches are as large as the
    // spare keycodes allow.
    const QString text = jobs().takeText();
    // The user's own modifiers are set aside for the whole text, and restoreUserModifiers()
    // returns them after the last batch.
    m_guard.suspend();
    // This is the window that runTyping() compares against after each wait and between batches.
    m_typingFocus = focusedWindow();
    refreshKeyboard();
    // directKey() lets the planner type a keysym on its own keycode, with Shift where needed; the
    // other keysyms go onto spare keycodes.
    m_batches = m_planner.plan(keysymsForText(text), [this](quint32 keysym) { return directKey(keysym); });
    m_batchIndex = 0;
    m_tapIndex = 0;
}

X11KeyInjector::Step X11KeyInjector::runTyping()
{
    // Checked only once something has been typed. With batches of 10 and 5 taps, stopping at batch
    // 1, tap 2 leaves 5 - 2 = 3 characters untyped.
    if ((m_batchIndex > 0 || m_tapIndex > 0) && !focusStillOn()) {
        qsizetype left = 0;
        for (qsizetype i = m_batchIndex; i < m_batches.size(); ++i)
            left += m_batches[i].taps.size();
        left -= m_tapIndex;
        const qsizetype dropped =
            jobs().dropAllButReleases([this](quint16 keyCode) { return m_held.contains(keyCode); });
        qCWarning(lcX11, "The focused window changed while typing: %lld characters and %lld later actions dropped",
                  qint64(left), qint64(dropped));
        m_batches.clear();
        m_batchIndex = 0;
        m_tapIndex = 0;
        m_paused = false;
        // This runs after m_batches is cleared, because restoreUserModifiers() does nothing while
        // batches remain.
        restoreUserModifiers();
        Q_EMIT jobsDropped(int(dropped) + 1);
        return Step::Continue;
    }
    const TypingBatch& batch = m_batches[m_batchIndex];
    // A batch that rebinds spare keycodes first waits until the receiver has read the taps made
    // with the old bindings; otherwise those taps could be read as the new keysyms.
    if (m_tapIndex == 0 && batch.changesMapping) {
        if (m_unsyncedTaps) {
            m_ping.start();
            return Step::Wait;
        }
        m_spares.bind(batch.spareKeysyms);
    }
    while (m_tapIndex < batch.taps.size()) {
        const TypingTap& t = batch.taps[m_tapIndex];
        // m_paused records that this tap's ping has already run, so on resuming the tap is sent
        // instead of pinging again.
        if (t.delayed && !m_paused) {
            // The receiver must have handled the previous release before the same key goes down again.
            m_paused = true;
            m_ping.start();
            return Step::Wait;
        }
        m_paused = false;
        tap(t);
        ++m_tapIndex;
    }
    // The taps are buffered until this single flush per batch.
    XFlush(m_display);
    m_tapIndex = 0;
    // After the last batch everything is reset, so the loop takes the next job.
    if (++m_batchIndex >= m_batches.size()) {
        m_batches.clear();
        m_batchIndex = 0;
        restoreUserModifiers();
    }
    return Step::Continue;
}

void X11KeyInjector::tap(const TypingTap& t)
{
    // Shift is held around this tap only.
    if (t.shift && m_shiftKey)
        XTestFakeKeyEvent(m_display, m_shiftKey, True, 0);
    XTestFakeKeyEvent(m_display, t.keycode, True, 0);
    XTestFakeKeyEvent(m_display, t.keycode, False, 0);
    if (t.shift && m_shiftKey)
        XTestFakeKeyEvent(m_display, m_shiftKey, False, 0);
    // Only taps on spare keycodes make a later rebind or clear wait for the receiver.
    if (t.spare)
        m_unsyncedTaps = true;
}

// Key-down finds the macOS key code's keycode on the current layout, or binds its keysym onto a
// spare keycode. It then presses the requested modifiers and the key and records them in m_held.
// Key-up releases exactly what that record holds, so the same keys go up even if the layout
// changed in between.
X11KeyInjector::Step X11KeyInjector::runKey(const KeyJob& job)
{
    refreshKeyboard();
    const std::optional<quint32> keysym = keysymForMacKeyCode(job.keyCode);
    if (job.kind == KeyJob::Kind::KeyUp) {
        // take() removes the record, and a missing record yields a default HeldKey whose keycode
        // is 0.
        HeldKey held = m_held.take(job.keyCode);
        if (!held.keycode)
            return Step::Continue; // never pressed
        XTestFakeKeyEvent(m_display, held.keycode, False, 0);
        for (auto mod = held.modifiers.crbegin(); mod != held.modifiers.crend(); ++mod)
            XTestFakeKeyEvent(m_display, *mod, False, 0);
        // The user's modifiers come back only if this was the last held key and no text is in
        // progress.
        restoreUserModifiers();
        XFlush(m_display);
        return Step::Continue;
    }
    if (!keysym && keysymsForMacKeyCode(job.keyCode).isEmpty()) {
        // fn (63) and codes no Mac keyboard sends: nothing to press.
        qCWarning(lcX11, "No X key for macOS key code %u", unsigned(job.keyCode));
        beep();
        Q_EMIT jobsDropped(1);
        return Step::Continue;
    }
    HeldKey held;
    // The key the shortcut recorder would have recorded this code from, on the layout active now.
    held.keycode = keycodeForMacKeyCode(m_keymap, job.keyCode, m_group, [this](quint32 keycode) {
                       return m_spares.contains(keycode);
                   }).value_or(0);
    bool spare = false;
    if (!held.keycode && keysym) {
        // The layout lacks this key: bind its keysym onto a spare keycode like a character of text.
        const bool bound = m_planner.boundKeysyms().contains(*keysym);
        // A keysym that is already bound needs no rebind. Binding a new one waits until the taps
        // on the old bindings have been read, and the job then runs again.
        if (!bound && m_unsyncedTaps) {
            m_ping.start();
            return Step::Wait;
        }
        const QList<TypingBatch> plan = m_planner.plan({*keysym}, nullptr);
        if (plan.isEmpty() || plan.first().taps.isEmpty())
            return Step::Continue;
        if (plan.first().changesMapping)
            m_spares.bind(plan.first().spareKeysyms);
        held.keycode = plan.first().taps.first().keycode;
        spare = true;
    }
    // When only keysymsForMacKeyCode() knows the code and the layout has no key for it, the job is
    // skipped without a warning.
    if (!held.keycode)
        return Step::Continue;
    // The shortcut carries exactly its own modifiers: what the user holds or has locked is set aside until
    // its key goes up.
    m_guard.suspend();
    // Modifiers are pressed in this order and released in reverse; any modifier the server does
    // not map is left out.
    const std::pair<quint64, quint32> modifiers[] = {{ModifierFlags::shift, m_shiftKey},
                                                     {ModifierFlags::control, m_controlKey},
                                                     {ModifierFlags::option, m_altKey},
                                                     {ModifierFlags::command, m_superKey}};
    for (const auto& [flag, keycode] : modifiers) {
        if ((job.flags & flag) && keycode) {
            XTestFakeKeyEvent(m_display, keycode, True, 0);
            held.modifiers.append(keycode);
        }
    }
    XTestFakeKeyEvent(m_display, held.keycode, True, 0);
    XFlush(m_display);
    m_planner.setLastKeycode(held.keycode);
    if (spare)
        m_unsyncedTaps = true;
    // The record is keyed by the macOS key code, so the matching key-up finds what to release; a
    // second key-down of the same code replaces the record.
    m_held.insert(job.keyCode, held);
    return Step::Continue;
}

void X11KeyInjector::endWait()
{
    // Clearing m_unsyncedTaps records that the receiver has read every tap so far, and runJobs()
    // then resumes where it stopped.
    m_unsyncedTaps = false;
    m_ping.stop();
    runJobs();
}

void X11KeyInjector::waitTimedOut()
{
    // The timer can fire after an answer has already ended the wait.
    if (!m_ping.isWaiting())
        return;
    // Answers that are already queued are read first, so an answer that arrived late is not taken
    // for a timeout.
    readEvents();
    if (!m_ping.isWaiting())
        return;
    // While the patience lasts, another ping goes out and the wait continues. Once it runs out,
    // the wait ends as if answered and the jobs resume.
    if (m_ping.askAgain())
        return;
    endWait();
}

void X11KeyInjector::readEvents()
{
    if (!m_display)
        return;
    // endWait() runs once after the loop, so every pending event is read before the jobs resume.
    bool answered = false;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (m_ping.isAnswer(event)) {
            answered = true;
        } else if (m_guard.handleEvent(event)) {
            continue; // an XInput event: the guard notes the user's key releases
        } else if (event.type == MappingNotify) {
            // This updates Xlib's own cached keysym table, which core lookups use.
            XRefreshKeyboardMapping(&event.xmapping);
            // Changes this object made to its spare keycodes leave the tables valid; any other
            // mapping change marks them stale.
            const bool ours = event.xmapping.request == MappingKeyboard &&
                              m_spares.isOwnChange(event.xmapping.first_keycode, event.xmapping.count);
            if (!ours)
                m_keyboardDirty = true;
        } else if (event.type == m_xkbEventBase) {
            const auto* xkb = reinterpret_cast<const XkbAnyEvent*>(&event);
            if (xkb->xkb_type == XkbNewKeyboardNotify) {
                m_keyboardDirty = true;
            } else if (xkb->xkb_type == XkbMapNotify) {
                const auto* map = reinterpret_cast<const XkbMapNotifyEvent*>(&event);
                const bool ours = m_spares.isOwnChange(map->first_key_sym, map->num_key_syms);
                if (!ours)
                    m_keyboardDirty = true;
            }
        }
    }
    if (answered)
        endWait();
}

void X11KeyInjector::refreshKeyboard()
{
    XkbStateRec state{};
    // The group is read every time, because no event selected here reports a layout switch that
    // leaves the keymap unchanged.
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    const int group = state.group;
    // The tables are reused only when they are not dirty, the group is unchanged and they are
    // younger than 500 ms.
    if (!m_keyboardDirty && group == m_group && m_keyboardAge.isValid() &&
        m_keyboardAge.elapsed() < kKeyboardMaxAgeMsecs)
        return;
    m_keyboardDirty = false;
    m_group = group;
    m_keyboardAge.start();
    m_direct.clear();
    m_keymap = X11Keymap::read(m_display);

    XkbDescPtr xkb = XkbGetMap(m_display, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb)
        return;
    // Builds m_direct, which maps a keysym to a keycode plus a Shift flag. An unshifted entry
    // beats a shifted one, and among entries of the same kind the first keycode found is kept. For
    // example, if keycode 20 gives a keysym at level 2 and keycode 38 gives it at level 1, then 38
    // is used without Shift.
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        // Spare keycodes are skipped, because their keysyms are this object's own temporary
        // bindings.
        if (m_spares.contains(quint32(keycode)))
            continue;
        const int groups = XkbKeyNumGroups(xkb, keycode);
        if (groups == 0)
            continue;
        int effective = group;
        // A group beyond the key's own groups is brought into range by the key's out-of-range
        // rule: clamp to the last group, redirect to the named group (or group 0 if that is also
        // out of range), or wrap. For example, group 2 on a key with 2 groups wraps to 0.
        if (effective >= groups) {
            const unsigned char info = XkbKeyGroupInfo(xkb, keycode);
            switch (XkbOutOfRangeGroupAction(info)) {
            case XkbClampIntoRange:
                effective = groups - 1;
                break;
            case XkbRedirectIntoRange:
                effective = XkbOutOfRangeGroupNumber(info);
                if (effective >= groups)
                    effective = 0;
                break;
            default:
                effective = effective % groups;
                break;
            }
        }
        const int width = XkbKeyGroupWidth(xkb, keycode, effective);
        XkbKeyTypePtr type = XkbKeyKeyType(xkb, keycode, effective);
        bool shiftIsLevel2 = false;
        for (int i = 0; type && i < type->map_count; ++i) {
            const XkbKTMapEntryRec& entry = type->map[i];
            // The second level counts only if Shift alone selects it in the key's type. Levels
            // that need other modifiers are never entered into m_direct.
            if (entry.active && entry.mods.mask == ShiftMask && entry.level == 1)
                shiftIsLevel2 = true;
        }
        for (int level = 0; level < width; ++level) {
            const quint32 keysym = quint32(XkbKeySymEntry(xkb, keycode, level, effective));
            if (keysym == NoSymbol)
                continue;
            if (level == 0) {
                auto it = m_direct.find(keysym);
                if (it == m_direct.end() || it->shift)
                    m_direct.insert(keysym, {quint32(keycode), false});
            } else if (level == 1 && shiftIsLevel2 && !m_direct.contains(keysym)) {
                m_direct.insert(keysym, {quint32(keycode), true});
            }
        }
    }
    XkbFreeKeyboard(xkb, 0, True);

    // Modifier keys as the server's modifier map names them.
    m_shiftKey = m_controlKey = m_altKey = m_superKey = 0;
    if (XModifierKeymap* map = XGetModifierMapping(m_display)) {
        // Returns the first keycode that the modifier map lists for the modifier at index, or 0 if
        // there is none.
        const auto firstIn = [map](int index) -> quint32 {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (const KeyCode keycode = map->modifiermap[index * map->max_keypermod + i])
                    return keycode;
            }
            return 0;
        };
        // Alt and Super sit on whichever of Mod1 to Mod5 the server assigned, so they are found by
        // the base keysym of each listed key, with Mod1 and Mod4 as fallbacks.
        const auto findBySym = [this, map](std::initializer_list<KeySym> wanted) -> quint32 {
            for (int index = Mod1MapIndex; index <= Mod5MapIndex; ++index) {
                for (int i = 0; i < map->max_keypermod; ++i) {
                    const KeyCode keycode = map->modifiermap[index * map->max_keypermod + i];
                    if (!keycode)
                        continue;
                    const KeySym keysym = XkbKeycodeToKeysym(m_display, keycode, 0, 0);
                    if (std::find(wanted.begin(), wanted.end(), keysym) != wanted.end())
                        return keycode;
                }
            }
            return 0;
        };
        m_shiftKey = firstIn(ShiftMapIndex);
        m_controlKey = firstIn(ControlMapIndex);
        m_altKey = findBySym({XK_Alt_L, XK_Alt_R, XK_Meta_L});
        if (!m_altKey)
            m_altKey = firstIn(Mod1MapIndex);
        m_superKey = findBySym({XK_Super_L, XK_Super_R});
        if (!m_superKey)
            m_superKey = firstIn(Mod4MapIndex);
        XFreeModifiermap(map);
    }
}

std::optional<DirectKey> X11KeyInjector::directKey(quint32 keysym) const
{
    const auto it = m_direct.constFind(keysym);
    if (it == m_direct.cend())
        return std::nullopt;
    // A shifted entry cannot be typed when the server maps no Shift key.
    if (it->shift && !m_shiftKey)
        return std::nullopt;
    return *it;
}

unsigned long X11KeyInjector::focusedWindow()
{
    // The window manager's active window when it keeps one, else the input focus.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
    // Reads one 32-bit item of _NET_ACTIVE_WINDOW from the root window. A missing property,
    // another type or a zero value falls back to the input focus.
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), m_atomActive, 0, 1, False, XA_WINDOW, &type,
                           &format, &count, &after, &data) == Success &&
        type == XA_WINDOW && format == 32 && count == 1 && data)
        active = *reinterpret_cast<const Window*>(data);
    if (data)
        XFree(data);
    if (active)
        return active;
    Window focus = 0;
    int revert = 0;
    XGetInputFocus(m_display, &focus, &revert);
    return focus;
}

bool X11KeyInjector::focusStillOn()
{
    // Both answers come from the same lookup, so a change of either the active window or, when
    // there is none, the input focus counts as a change.
    return focusedWindow() == m_typingFocus;
}

void X11KeyInjector::restoreUserModifiers()
{
    // Not while a key is held or a text is still being typed: their modifiers stay set aside until then.
    if (!m_held.isEmpty() || m_batchIndex < m_batches.size())
        return;
    // The callback lets the guard have the display's events read while it restores the user's
    // modifiers.
    m_guard.restore([this] { readEvents(); });
}

void X11KeyInjector::clearSpareKeycodes()
{
    // The planner forgets its bindings as well, so a later text binds its keysyms afresh, and with
    // nothing bound no read by the receiver is awaited.
    m_spares.clear();
    m_planner.clearBindings();
    m_unsyncedTaps = false;
}
