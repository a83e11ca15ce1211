#include "platform/linux/x11/X11KeyInjector.h"

#include "platform/ModifierFlags.h"
#include "platform/linux/x11/X11ErrorTrap.h"
#include "platform/linux/x11/X11KeyTable.h"

#include <QSocketNotifier>

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <cerrno>

#include <poll.h>
#include <signal.h>
#include <unistd.h>

namespace {

constexpr int kKeyboardMaxAgeMsecs = 500;
constexpr char kSparesProperty[] = "_RIZOVO_SPARE_KEYCODES";

} // namespace

X11KeyInjector::X11KeyInjector(const QByteArray& displayName, QObject* parent)
    : KeyInjector(parent), m_displayName(displayName)
{
    m_waitTimer.setSingleShot(true);
    connect(&m_waitTimer, &QTimer::timeout, this, &X11KeyInjector::waitTimedOut);
    // At start-up, not at first use: a crashed run's keysyms must not wait for the next text to go away.
    open();
}

X11KeyInjector::~X11KeyInjector()
{
    drain(exitDrainMsecs);
    m_jobs.clear();
    m_batches.clear();
    close();
}

KeySendingAvailability X11KeyInjector::availability()
{
    if (m_display || open())
        return KeySendingAvailability::availableThrough(QStringLiteral("XTest"));
    return KeySendingAvailability::missing(m_missingCause);
}

void X11KeyInjector::requestAccess()
{
    // X has no permission to ask for; check again and say what this session lacks.
    const bool wasOpen = m_display != nullptr;
    if (!availability().available)
        qWarning("Keyboard input is not available: %s", qPrintable(m_missing));
    else if (!wasOpen)
        Q_EMIT availabilityChanged();
}

void X11KeyInjector::postKey(quint16 keyCode, quint64 flags, bool keyDown)
{
    enqueue({keyDown ? Job::Kind::KeyDown : Job::Kind::KeyUp, keyCode, flags, {}});
}

void X11KeyInjector::postText(const QString& text)
{
    enqueue({Job::Kind::Text, 0, 0, text});
}

void X11KeyInjector::enqueue(KeyJob job)
{
    if (!m_jobs.push(std::move(job))) {
        qWarning("Keyboard input dropped: %d actions are already waiting", m_jobs.capacity());
        if (m_display) {
            XBell(m_display, 0);
            XFlush(m_display);
        }
        Q_EMIT jobsDropped(1);
        return;
    }
    m_busy = true;
    schedulePump();
}

bool X11KeyInjector::isBusy() const
{
    return m_busy;
}

bool X11KeyInjector::drain(int msecs)
{
    QDeadlineTimer deadline(msecs);
    while (m_busy && !deadline.hasExpired()) {
        if (m_wait == Wait::Nothing) {
            pump();
            continue;
        }
        if (!m_display)
            break;
        readEvents();
        if (m_wait == Wait::Nothing)
            continue;
        const qint64 left = std::min(deadline.remainingTime(), m_waitDeadline.remainingTime());
        pollfd fd{ConnectionNumber(m_display), POLLIN, 0};
        if (left > 0)
            ::poll(&fd, 1, int(left));
        readEvents();
        if (m_wait != Wait::Nothing && m_waitDeadline.hasExpired())
            waitTimedOut();
    }
    return !m_busy;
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
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor)) {
        m_missing = QStringLiteral("the X server has no XTEST extension");
        m_missingCause = KeySendingCause::NoXTest;
        XCloseDisplay(display);
        return false;
    }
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
    X11ErrorTrap::watch(m_display);

    m_atomProtocols = XInternAtom(m_display, "WM_PROTOCOLS", False);
    m_atomPing = XInternAtom(m_display, "_NET_WM_PING", False);
    m_atomSpares = XInternAtom(m_display, kSparesProperty, False);
    m_atomActive = XInternAtom(m_display, "_NET_ACTIVE_WINDOW", False);
    findXTestDevices();
    // Answers to our pings are sent to the root window (Qt with StructureNotify, GTK with SubstructureNotify).
    XSelectInput(m_display, DefaultRootWindow(m_display), StructureNotifyMask | SubstructureNotifyMask);
    XkbSelectEvents(m_display, XkbUseCoreKbd, XkbNewKeyboardNotifyMask | XkbMapNotifyMask,
                    XkbNewKeyboardNotifyMask | XkbMapNotifyMask);

    reclaimLeftovers();
    findSpareKeycodes();
    m_keyboardDirty = true;

    m_notifier = std::make_unique<QSocketNotifier>(ConnectionNumber(m_display), QSocketNotifier::Read);
    connect(m_notifier.get(), &QSocketNotifier::activated, this, &X11KeyInjector::readEvents);
    X11ErrorTrap::sync(m_display);
    return true;
}

void X11KeyInjector::close()
{
    if (!m_display)
        return;
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it) {
        XTestFakeKeyEvent(m_display, it->keycode, False, 0);
        for (auto mod = it->modifiers.crbegin(); mod != it->modifiers.crend(); ++mod)
            XTestFakeKeyEvent(m_display, *mod, False, 0);
    }
    m_held.clear();
    m_batches.clear();
    restoreUserModifiers();
    if (m_sparesDirty)
        clearSpareKeycodes();
    X11ErrorTrap::sync(m_display);
    if (m_xkb) {
        XkbFreeKeyboard(m_xkb, 0, True);
        m_xkb = nullptr;
    }
    m_notifier.reset();
    X11ErrorTrap::unwatch(m_display);
    XCloseDisplay(m_display);
    m_display = nullptr;
}

void X11KeyInjector::schedulePump()
{
    if (m_pumpScheduled)
        return;
    m_pumpScheduled = true;
    QMetaObject::invokeMethod(this, &X11KeyInjector::pump, Qt::QueuedConnection);
}

void X11KeyInjector::pump()
{
    m_pumpScheduled = false;
    if (m_pumping || m_wait != Wait::Nothing)
        return;
    if (!m_display && !open()) {
        // The session lost its display: nothing can be typed.
        m_jobs.clear();
        m_batches.clear();
        finishIdle();
        return;
    }
    m_pumping = true;
    while (true) {
        if (m_batchIndex < m_batches.size()) {
            if (runTyping() == Step::Wait)
                break;
            continue;
        }
        if (m_jobs.isEmpty()) {
            if (m_sparesDirty) {
                // Clear the spare keycodes only once the receiver has read every key typed with them.
                if (m_unsyncedTaps) {
                    startWait();
                    break;
                }
                clearSpareKeycodes();
                X11ErrorTrap::sync(m_display);
            }
            finishIdle();
            break;
        }
        const Job& job = m_jobs.front();
        if (job.kind == Job::Kind::Text) {
            startTyping();
            continue;
        }
        if (runKey(job) == Step::Wait)
            break;
        m_jobs.takeFront();
    }
    m_pumping = false;
}

X11KeyInjector::Step X11KeyInjector::startTyping()
{
    // Consecutive text jobs (the chunks of one text) are typed as one run, so batches are as large as the
    // spare keycodes allow.
    const QString text = m_jobs.takeText();
    suspendUserModifiers();
    m_typingFocus = focusedWindow();
    refreshKeyboard();
    m_batches = m_planner.plan(keysymsForText(text), [this](quint32 keysym) { return directKey(keysym); });
    m_batchIndex = 0;
    m_tapIndex = 0;
    return Step::Continue;
}

X11KeyInjector::Step X11KeyInjector::runTyping()
{
    if ((m_batchIndex > 0 || m_tapIndex > 0) && !focusStillOn()) {
        qsizetype left = 0;
        for (qsizetype i = m_batchIndex; i < m_batches.size(); ++i)
            left += m_batches[i].taps.size();
        left -= m_tapIndex;
        const qsizetype jobs = m_jobs.dropAllButReleases([this](quint16 keyCode) { return m_held.contains(keyCode); });
        qWarning("The focused window changed while typing: %lld characters and %lld later actions dropped",
                 qint64(left), qint64(jobs));
        m_batches.clear();
        m_batchIndex = 0;
        m_tapIndex = 0;
        m_paused = false;
        restoreUserModifiers();
        Q_EMIT jobsDropped(int(jobs) + 1);
        return Step::Continue;
    }
    const TypingBatch& batch = m_batches[m_batchIndex];
    if (m_tapIndex == 0 && batch.changesMapping) {
        if (m_unsyncedTaps) {
            startWait();
            return Step::Wait;
        }
        writeSpareMapping(batch.spareKeysyms);
    }
    while (m_tapIndex < batch.taps.size()) {
        const TypingTap& t = batch.taps[m_tapIndex];
        if (t.delayed && !m_paused) {
            // The receiver must have handled the previous release before the same key goes down again.
            m_paused = true;
            startWait();
            return Step::Wait;
        }
        m_paused = false;
        tap(t);
        ++m_tapIndex;
    }
    XFlush(m_display);
    m_tapIndex = 0;
    if (++m_batchIndex >= m_batches.size()) {
        m_batches.clear();
        m_batchIndex = 0;
        restoreUserModifiers();
    }
    return Step::Continue;
}

void X11KeyInjector::tap(const TypingTap& t)
{
    if (t.shift && m_shiftKey)
        XTestFakeKeyEvent(m_display, m_shiftKey, True, 0);
    XTestFakeKeyEvent(m_display, t.keycode, True, 0);
    XTestFakeKeyEvent(m_display, t.keycode, False, 0);
    if (t.shift && m_shiftKey)
        XTestFakeKeyEvent(m_display, m_shiftKey, False, 0);
    if (t.spare)
        m_unsyncedTaps = true;
}

X11KeyInjector::Step X11KeyInjector::runKey(const Job& job)
{
    refreshKeyboard();
    const std::optional<quint32> keysym = keysymForMacKeyCode(job.keyCode);
    if (job.kind == Job::Kind::KeyUp) {
        HeldKey held = m_held.take(job.keyCode);
        if (!held.keycode)
            return Step::Continue; // never pressed
        XTestFakeKeyEvent(m_display, held.keycode, False, 0);
        for (auto mod = held.modifiers.crbegin(); mod != held.modifiers.crend(); ++mod)
            XTestFakeKeyEvent(m_display, *mod, False, 0);
        restoreUserModifiers();
        XFlush(m_display);
        return Step::Continue;
    }
    if (!keysym && keysymsForMacKeyCode(job.keyCode).isEmpty()) {
        // fn (63) and codes no Mac keyboard sends: nothing to press.
        qWarning("No X key for macOS key code %u", unsigned(job.keyCode));
        XBell(m_display, 0);
        XFlush(m_display);
        Q_EMIT jobsDropped(1);
        return Step::Continue;
    }
    HeldKey held;
    // The key the shortcut recorder would have recorded this code from, on the layout active now.
    held.keycode = keycodeForMacKeyCode(m_keymap, job.keyCode, m_group, [this](quint32 keycode) {
                       return isSpare(keycode);
                   }).value_or(0);
    bool spare = false;
    if (!held.keycode && keysym) {
        // The layout lacks this key: bind its keysym onto a spare keycode like a character of text.
        const bool bound = m_planner.boundKeysyms().contains(*keysym);
        if (!bound && m_unsyncedTaps) {
            startWait();
            return Step::Wait;
        }
        const QList<TypingBatch> plan = m_planner.plan({*keysym}, nullptr);
        if (plan.isEmpty() || plan.first().taps.isEmpty())
            return Step::Continue;
        if (plan.first().changesMapping)
            writeSpareMapping(plan.first().spareKeysyms);
        held.keycode = plan.first().taps.first().keycode;
        spare = true;
    }
    if (!held.keycode)
        return Step::Continue;
    // The shortcut carries exactly its own modifiers: what the user holds or has locked is set aside until
    // its key goes up.
    suspendUserModifiers();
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
    m_held.insert(job.keyCode, held);
    return Step::Continue;
}

void X11KeyInjector::startWait(bool again)
{
    if (!again)
        m_waitSince.start();
    int msecs = 0;
    {
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(m_display, &focus, &revert);
        const Window target = pingTarget(focus);
        if (target) {
            m_wait = Wait::Ping;
            XEvent event{};
            event.xclient.type = ClientMessage;
            event.xclient.window = target;
            event.xclient.message_type = m_atomProtocols;
            event.xclient.format = 32;
            event.xclient.data.l[0] = long(m_atomPing);
            event.xclient.data.l[1] = ++m_pingToken;
            event.xclient.data.l[2] = long(target);
            XSendEvent(m_display, target, False, NoEventMask, &event);
            msecs = m_pingTimeoutMsecs;
        } else {
            m_wait = Wait::Fixed;
            msecs = m_fixedWaitMsecs;
        }
    }
    XFlush(m_display);
    m_waitDeadline = QDeadlineTimer(msecs);
    m_waitTimer.start(msecs);
}

unsigned long X11KeyInjector::pingTarget(unsigned long focus)
{
    if (focus == None || focus == PointerRoot)
        return 0;
    const Window root = DefaultRootWindow(m_display);
    const auto answersPing = [this](Window window) {
        Atom* protocols = nullptr;
        int count = 0;
        bool found = false;
        if (XGetWMProtocols(m_display, window, &protocols, &count)) {
            found = std::find(protocols, protocols + count, Atom(m_atomPing)) != protocols + count;
            XFree(protocols);
        }
        return found;
    };
    // The focus may sit on the top-level window, on a child of it, or on a window manager's frame.
    Window window = focus;
    for (int depth = 0; window && window != root && depth < 8; ++depth) {
        if (answersPing(window))
            return window;
        Window rootReturn = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(m_display, window, &rootReturn, &parent, &children, &count))
            break;
        if (children)
            XFree(children);
        window = parent;
    }
    Window rootReturn = 0, parent = 0;
    Window* children = nullptr;
    unsigned int count = 0;
    Window found = 0;
    if (XQueryTree(m_display, focus, &rootReturn, &parent, &children, &count)) {
        for (unsigned int i = 0; i < count && !found; ++i) {
            if (answersPing(children[i]))
                found = children[i];
        }
        if (children)
            XFree(children);
    }
    X11ErrorTrap::sync(m_display); // a window may vanish while we look
    return found;
}

void X11KeyInjector::endWait()
{
    m_unsyncedTaps = false;
    m_wait = Wait::Nothing;
    m_waitTimer.stop();
    pump();
}

void X11KeyInjector::waitTimedOut()
{
    if (m_wait == Wait::Nothing)
        return;
    readEvents();
    if (m_wait == Wait::Nothing)
        return;
    // A busy receiver (a loaded machine) answers late: ask again rather than change keys it has not read.
    if (m_wait == Wait::Ping && m_waitSince.elapsed() < m_pingPatienceMsecs) {
        startWait(true);
        return;
    }
    if (m_wait == Wait::Ping)
        qDebug("The focused window did not answer within %d ms", m_pingPatienceMsecs);
    endWait();
}

void X11KeyInjector::readEvents()
{
    if (!m_display)
        return;
    bool answered = false;
    while (XPending(m_display)) {
        XEvent event;
        XNextEvent(m_display, &event);
        if (event.type == ClientMessage) {
            const XClientMessageEvent& message = event.xclient;
            if (m_wait == Wait::Ping && message.message_type == m_atomProtocols &&
                Atom(message.data.l[0]) == m_atomPing && message.data.l[1] == m_pingToken)
                answered = true;
        } else if (event.type == GenericEvent && event.xcookie.extension == m_xiOpcode) {
            if (XGetEventData(m_display, &event.xcookie)) {
                const auto* raw = static_cast<const XIRawEvent*>(event.xcookie.data);
                if (event.xcookie.evtype == XI_RawKeyRelease && m_suspended &&
                    !m_xtestDevices.contains(raw->sourceid) && m_releasedKeys.contains(quint32(raw->detail)))
                    m_letGo.insert(quint32(raw->detail));
                XFreeEventData(m_display, &event.xcookie);
            }
        } else if (event.type == MappingNotify) {
            XRefreshKeyboardMapping(&event.xmapping);
            const bool ours = event.xmapping.request == MappingKeyboard &&
                              isOwnMapChange(event.xmapping.first_keycode, event.xmapping.count);
            if (!ours)
                m_keyboardDirty = true;
        } else if (event.type == m_xkbEventBase) {
            const auto* xkb = reinterpret_cast<const XkbAnyEvent*>(&event);
            if (xkb->xkb_type == XkbNewKeyboardNotify) {
                m_keyboardDirty = true;
            } else if (xkb->xkb_type == XkbMapNotify) {
                const auto* map = reinterpret_cast<const XkbMapNotifyEvent*>(&event);
                const bool ours = isOwnMapChange(map->first_key_sym, map->num_key_syms);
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
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    const int group = state.group;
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
    for (int keycode = xkb->min_key_code; keycode <= xkb->max_key_code; ++keycode) {
        if (isSpare(quint32(keycode)))
            continue;
        const int groups = XkbKeyNumGroups(xkb, keycode);
        if (groups == 0)
            continue;
        int effective = group;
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
        const auto firstIn = [map](int index) -> quint32 {
            for (int i = 0; i < map->max_keypermod; ++i) {
                if (const KeyCode keycode = map->modifiermap[index * map->max_keypermod + i])
                    return keycode;
            }
            return 0;
        };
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
    if (it->shift && !m_shiftKey)
        return std::nullopt;
    return *it;
}

void X11KeyInjector::findSpareKeycodes()
{
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
    int perKeycode = 0;
    KeySym* keysyms = XGetKeyboardMapping(m_display, KeyCode(minKeycode), maxKeycode - minKeycode + 1, &perKeycode);
    if (!keysyms)
        return;
    // Every keycode without any keysym. They are usually scattered (19 in 18 runs on a stock Xvfb).
    QList<quint32> spares;
    for (int keycode = minKeycode; keycode <= maxKeycode; ++keycode) {
        const KeySym* row = keysyms + (keycode - minKeycode) * perKeycode;
        if (std::all_of(row, row + perKeycode, [](KeySym keysym) { return keysym == NoSymbol; }))
            spares.append(quint32(keycode));
    }
    XFree(keysyms);
    m_symsPerKeycode = std::max(perKeycode, 2);
    m_written = QList<quint32>(spares.size(), 0);
    m_planner = X11TypingPlanner(spares);
    if (spares.isEmpty())
        qWarning("The X keyboard has no spare keycode: characters that the layout lacks cannot be typed");

    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_xkb = XkbGetMap(m_display, XkbKeySymsMask, XkbUseCoreKbd);
    m_spareShapes.clear();
    for (const quint32 keycode : spares) {
        SpareShape shape;
        if (m_xkb && m_xkb->map && keycode >= m_xkb->min_key_code && keycode <= m_xkb->max_key_code) {
            const XkbSymMapRec& entry = m_xkb->map->key_sym_map[keycode];
            std::copy(std::begin(entry.kt_index), std::end(entry.kt_index), std::begin(shape.types));
            shape.groupInfo = entry.group_info;
            shape.width = entry.width;
        }
        m_spareShapes.append(shape);
    }
}

void X11KeyInjector::writeSpareMapping(const QList<quint32>& keysyms)
{
    const QList<quint32>& spares = m_planner.spareKeycodes();
    if (keysyms.size() != spares.size())
        return;
    qsizetype from = -1, to = -1;
    for (qsizetype j = 0; j < spares.size(); ++j) {
        if (keysyms[j] != m_written[j]) {
            if (from < 0)
                from = j;
            to = j;
        }
    }
    if (from >= 0) {
        // Every keymap change makes each client re-read the whole keymap, so one change per batch: a single
        // XKB request over the range of keycodes that changed.
        bool written = !m_coreWrites && writeSparesWithXkb(keysyms, from, to);
        if (written && !m_xkbWriteChecked) {
            m_xkbWriteChecked = true;
            if (X11ErrorTrap::sync(m_display) > 0) {
                qDebug("The X server refused an XKB keymap change; spare keycodes are bound with core requests");
                m_coreWrites = true;
                written = false;
            }
        }
        if (!written)
            writeSparesWithCore(keysyms, from, to);
        for (qsizetype j = from; j <= to; ++j)
            m_written[j] = keysyms[j];
        writeSparesRecord();
    }
    m_sparesDirty = m_sparesDirty || std::any_of(keysyms.cbegin(), keysyms.cend(), [](quint32 k) { return k != 0; });
}

bool X11KeyInjector::writeSparesWithXkb(const QList<quint32>& keysyms, qsizetype from, qsizetype to)
{
    const QList<quint32>& spares = m_planner.spareKeycodes();
    const int first = int(spares[from]);
    const int count = int(spares[to]) - first + 1;
    if (!m_xkb || !m_xkb->map || m_spareShapes.size() != spares.size())
        return false;
    // The request rewrites every key of the range, so the keys between the spare keycodes are sent back exactly
    // as the server holds them now.
    // (XkbGetKeySyms cannot be used: it leaves the request's component mask empty.)
    XkbMapChangesRec range{};
    range.changed = XkbKeySymsMask;
    range.first_key_sym = KeyCode(first);
    range.num_key_syms = quint8(count);
    if (XkbGetMapChanges(m_display, m_xkb, &range) != Success)
        return false;
    for (qsizetype j = from; j <= to; ++j) {
        if (keysyms[j] == m_written[j])
            continue;
        const int keycode = int(spares[j]);
        if (keysyms[j]) {
            // One group of one level: Shift and the layout group change nothing.
            KeySym* syms = XkbResizeKeySyms(m_xkb, keycode, 1);
            if (!syms)
                return false;
            XkbSymMapRec& entry = m_xkb->map->key_sym_map[keycode];
            std::fill(std::begin(entry.kt_index), std::end(entry.kt_index), quint8(XkbOneLevelIndex));
            entry.group_info = XkbSetNumGroups(0, 1);
            entry.width = 1;
            syms[0] = keysyms[j];
        } else {
            const SpareShape& shape = m_spareShapes[j];
            const int size = XkbNumGroups(shape.groupInfo) * shape.width;
            KeySym* syms = XkbResizeKeySyms(m_xkb, keycode, size);
            if (size > 0 && !syms)
                return false;
            XkbSymMapRec& entry = m_xkb->map->key_sym_map[keycode];
            std::copy(std::begin(shape.types), std::end(shape.types), std::begin(entry.kt_index));
            entry.group_info = shape.groupInfo;
            entry.width = shape.width;
            std::fill(syms, syms + size, KeySym(NoSymbol));
        }
    }
    if (!XkbChangeMap(m_display, m_xkb, &range))
        return false;
    m_ownMapChanges.append({first, count});
    if (m_ownMapChanges.size() > 16)
        m_ownMapChanges.removeFirst();
    return true;
}

void X11KeyInjector::writeSparesWithCore(const QList<quint32>& keysyms, qsizetype from, qsizetype to)
{
    const QList<quint32>& spares = m_planner.spareKeycodes();
    qsizetype i = from;
    while (i <= to) {
        // One request per run of consecutive keycodes, sent only when one of its keys changes.
        qsizetype end = i + 1;
        while (end < spares.size() && spares[end] == spares[end - 1] + 1)
            ++end;
        bool changed = false;
        for (qsizetype j = i; j < end; ++j)
            changed = changed || keysyms[j] != m_written[j];
        if (changed) {
            QList<KeySym> table((end - i) * m_symsPerKeycode, NoSymbol);
            for (qsizetype j = i; j < end; ++j) {
                // Both shift levels carry the keysym, so a held Shift changes nothing.
                table[(j - i) * m_symsPerKeycode] = keysyms[j];
                table[(j - i) * m_symsPerKeycode + 1] = keysyms[j];
            }
            XChangeKeyboardMapping(m_display, int(spares[i]), m_symsPerKeycode, table.data(), int(end - i));
        }
        i = end;
    }
}

bool X11KeyInjector::isOwnMapChange(int firstKeycode, int count) const
{
    if (m_ownMapChanges.contains(std::pair{firstKeycode, count}))
        return true;
    for (int k = firstKeycode; k < firstKeycode + count; ++k) {
        if (!isSpare(quint32(k)))
            return false;
    }
    return true;
}

void X11KeyInjector::clearSpareKeycodes()
{
    writeSpareMapping(QList<quint32>(m_planner.spareKeycodes().size(), 0));
    XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomSpares);
    m_planner.clearBindings();
    m_sparesDirty = false;
    m_unsyncedTaps = false;
}

bool X11KeyInjector::isSpare(quint32 keycode) const
{
    return std::binary_search(m_planner.spareKeycodes().cbegin(), m_planner.spareKeycodes().cend(), keycode);
}

void X11KeyInjector::writeSparesRecord()
{
    // Recorded on the root window, so that a later run can clear them if this one dies first: our process id,
    // then each bound keycode with its keysym.
    QList<long> record{long(::getpid())};
    const QList<quint32>& spares = m_planner.spareKeycodes();
    for (qsizetype j = 0; j < spares.size(); ++j) {
        if (m_written[j])
            record << long(spares[j]) << long(m_written[j]);
    }
    if (record.size() == 1) {
        XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomSpares);
        return;
    }
    XChangeProperty(m_display, DefaultRootWindow(m_display), m_atomSpares, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(record.constData()), int(record.size()));
}

void X11KeyInjector::reclaimLeftovers()
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), m_atomSpares, 0, 1024, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success)
        return;
    QList<long> record;
    if (type == XA_CARDINAL && format == 32 && data)
        record = QList<long>(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    if (data)
        XFree(data);
    if (record.isEmpty()) {
        if (type != None)
            XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomSpares);
        return;
    }
    const pid_t owner = pid_t(record.first());
    // A run that is still alive owns its keycodes (32-bit properties arrive as longs; the pid is positive).
    if (owner > 0 && (owner == ::getpid() || ::kill(owner, 0) == 0 || errno == EPERM))
        return;
    int minKeycode = 0, maxKeycode = 0;
    XDisplayKeycodes(m_display, &minKeycode, &maxKeycode);
    int cleared = 0, kept = 0;
    for (qsizetype i = 1; i + 1 < record.size(); i += 2) {
        const long keycode = record[i];
        const KeySym keysym = KeySym(static_cast<unsigned long>(record[i + 1]) & 0xffffffffUL);
        if (keycode < minKeycode || keycode > maxKeycode)
            continue;
        int perKeycode = 0;
        KeySym* current = XGetKeyboardMapping(m_display, KeyCode(keycode), 1, &perKeycode);
        if (!current)
            continue;
        // Someone may have bound the keycode since: only our own keysym is taken away.
        const bool ours = perKeycode > 0 && current[0] == keysym &&
                          std::all_of(current + 1, current + perKeycode,
                                      [keysym](KeySym other) { return other == keysym || other == NoSymbol; });
        XFree(current);
        if (!ours) {
            ++kept;
            continue;
        }
        const QList<KeySym> empty(perKeycode, NoSymbol);
        XChangeKeyboardMapping(m_display, int(keycode), perKeycode, const_cast<KeySym*>(empty.data()), 1);
        ++cleared;
    }
    qInfo("Cleared %d keycodes left bound by an earlier run (%d rebound since, left alone)", cleared, kept);
    XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomSpares);
}

void X11KeyInjector::findXTestDevices()
{
    int event = 0, error = 0;
    if (!XQueryExtension(m_display, "XInputExtension", &m_xiOpcode, &event, &error)) {
        m_xiOpcode = -1;
        return;
    }
    int major = 2, minor = 0;
    if (XIQueryVersion(m_display, &major, &minor) != Success) {
        m_xiOpcode = -1;
        return;
    }
    int count = 0;
    if (XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count)) {
        for (int i = 0; i < count; ++i) {
            if (devices[i].use == XISlaveKeyboard && QByteArray(devices[i].name).contains("XTEST"))
                m_xtestDevices.insert(devices[i].deviceid);
        }
        XIFreeDeviceInfo(devices);
    }
    // Key releases from real keyboards tell whether the user let go of a modifier we set aside.
    unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(bits, XI_RawKeyRelease);
    XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
    XISelectEvents(m_display, DefaultRootWindow(m_display), &mask, 1);
}

unsigned long X11KeyInjector::focusedWindow()
{
    // The window manager's active window when it keeps one, else the input focus.
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    Window active = 0;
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
    return focusedWindow() == m_typingFocus;
}

void X11KeyInjector::suspendUserModifiers()
{
    if (m_suspended)
        return;
    m_suspended = true;
    m_letGo.clear();
    m_releasedKeys.clear();
    XkbStateRec state{};
    XkbGetState(m_display, XkbUseCoreKbd, &state);
    m_savedLocked = state.locked_mods;
    m_savedLatched = state.latched_mods;
    if (m_savedLocked)
        XkbLockModifiers(m_display, XkbUseCoreKbd, m_savedLocked, 0);
    if (m_savedLatched)
        XkbLatchModifiers(m_display, XkbUseCoreKbd, m_savedLatched, 0);
    // Every key of the modifier map that is down (Shift, Control, Alt, Super, ...) goes up for now.
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    if (XModifierKeymap* map = XGetModifierMapping(m_display)) {
        for (int i = 0; i < 8 * map->max_keypermod; ++i) {
            const KeyCode keycode = map->modifiermap[i];
            if (keycode && (keys[keycode / 8] & (1 << (keycode % 8))) && !m_releasedKeys.contains(keycode)) {
                XTestFakeKeyEvent(m_display, keycode, False, 0);
                m_releasedKeys.append(keycode);
            }
        }
        XFreeModifiermap(map);
    }
    if (m_savedLocked || m_savedLatched || !m_releasedKeys.isEmpty())
        qDebug("Set aside for typing: locked 0x%x, latched 0x%x, %lld keys held", m_savedLocked, m_savedLatched,
               qint64(m_releasedKeys.size()));
}

void X11KeyInjector::restoreUserModifiers()
{
    if (!m_suspended || !m_held.isEmpty() || m_batchIndex < m_batches.size())
        return;
    m_suspended = false;
    // Releases the user made meanwhile arrive as raw events: read them all first.
    XSync(m_display, False);
    readEvents();
    char keys[32] = {};
    XQueryKeymap(m_display, keys);
    for (const quint32 keycode : std::as_const(m_releasedKeys)) {
        const bool down = keys[keycode / 8] & (1 << (keycode % 8));
        if (!down && !m_letGo.contains(keycode))
            XTestFakeKeyEvent(m_display, keycode, True, 0);
    }
    if (m_savedLatched)
        XkbLatchModifiers(m_display, XkbUseCoreKbd, m_savedLatched, m_savedLatched);
    if (m_savedLocked)
        XkbLockModifiers(m_display, XkbUseCoreKbd, m_savedLocked, m_savedLocked);
    XSync(m_display, False); // the user's state is back before the queue reports idle
    m_releasedKeys.clear();
    m_letGo.clear();
    m_savedLocked = m_savedLatched = 0;
}

void X11KeyInjector::finishIdle()
{
    if (!m_busy)
        return;
    m_busy = false;
    Q_EMIT idle();
}
