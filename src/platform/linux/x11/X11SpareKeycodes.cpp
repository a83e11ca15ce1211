#include "platform/linux/x11/X11SpareKeycodes.h"

#include "core/LogCategories.h"
#include "platform/linux/x11/X11ErrorTrap.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>

#include <signal.h>
#include <unistd.h>

namespace {

constexpr char kRecordProperty[] = "_RIZOVO_SPARE_KEYCODES";

} // namespace

X11SpareKeycodes::~X11SpareKeycodes()
{
    close();
}

void X11SpareKeycodes::open(Display* display)
{
    close();
    m_display = display;
    m_atomRecord = XInternAtom(m_display, kRecordProperty, False);
    reclaimLeftovers();
    find();
}

void X11SpareKeycodes::close()
{
    if (m_xkb) {
        XkbFreeKeyboard(m_xkb, 0, True);
        m_xkb = nullptr;
    }
    m_display = nullptr;
}

bool X11SpareKeycodes::contains(quint32 keycode) const
{
    return std::binary_search(m_keycodes.cbegin(), m_keycodes.cend(), keycode);
}

void X11SpareKeycodes::find()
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
    m_keycodes = spares;
    m_written = QList<quint32>(spares.size(), 0);
    if (spares.isEmpty())
        qCWarning(lcX11, "The X keyboard has no spare keycode: characters that the layout lacks cannot be typed");

    if (m_xkb)
        XkbFreeKeyboard(m_xkb, 0, True);
    m_xkb = XkbGetMap(m_display, XkbKeySymsMask, XkbUseCoreKbd);
    m_shapes.clear();
    for (const quint32 keycode : spares) {
        Shape shape;
        if (m_xkb && m_xkb->map && keycode >= m_xkb->min_key_code && keycode <= m_xkb->max_key_code) {
            const XkbSymMapRec& entry = m_xkb->map->key_sym_map[keycode];
            std::copy(std::begin(entry.kt_index), std::end(entry.kt_index), std::begin(shape.types));
            shape.groupInfo = entry.group_info;
            shape.width = entry.width;
        }
        m_shapes.append(shape);
    }
}

void X11SpareKeycodes::bind(const QList<quint32>& keysyms)
{
    if (keysyms.size() != m_keycodes.size())
        return;
    qsizetype from = -1, to = -1;
    for (qsizetype j = 0; j < m_keycodes.size(); ++j) {
        if (keysyms[j] != m_written[j]) {
            if (from < 0)
                from = j;
            to = j;
        }
    }
    if (from >= 0) {
        // Every keymap change makes each client re-read the whole keymap, so one change per batch: a single
        // XKB request over the range of keycodes that changed.
        bool written = !m_coreWrites && bindWithXkb(keysyms, from, to);
        if (written && !m_xkbWriteChecked) {
            m_xkbWriteChecked = true;
            if (X11ErrorTrap::sync(m_display) > 0) {
                qCDebug(lcX11,
                        "The X server refused an XKB keymap change; spare keycodes are bound with core requests");
                m_coreWrites = true;
                written = false;
            }
        }
        if (!written)
            bindWithCore(keysyms, from, to);
        for (qsizetype j = from; j <= to; ++j)
            m_written[j] = keysyms[j];
        writeRecord();
    }
    m_holdsKeysyms = m_holdsKeysyms || std::any_of(keysyms.cbegin(), keysyms.cend(), [](quint32 k) { return k != 0; });
}

bool X11SpareKeycodes::bindWithXkb(const QList<quint32>& keysyms, qsizetype from, qsizetype to)
{
    const int first = int(m_keycodes[from]);
    const int count = int(m_keycodes[to]) - first + 1;
    if (!m_xkb || !m_xkb->map || m_shapes.size() != m_keycodes.size())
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
        const int keycode = int(m_keycodes[j]);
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
            const Shape& shape = m_shapes[j];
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
    m_ownChanges.append({first, count});
    if (m_ownChanges.size() > 16)
        m_ownChanges.removeFirst();
    return true;
}

void X11SpareKeycodes::bindWithCore(const QList<quint32>& keysyms, qsizetype from, qsizetype to)
{
    qsizetype i = from;
    while (i <= to) {
        // One request per run of consecutive keycodes, sent only when one of its keys changes.
        qsizetype end = i + 1;
        while (end < m_keycodes.size() && m_keycodes[end] == m_keycodes[end - 1] + 1)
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
            XChangeKeyboardMapping(m_display, int(m_keycodes[i]), m_symsPerKeycode, table.data(), int(end - i));
        }
        i = end;
    }
}

bool X11SpareKeycodes::isOwnChange(int firstKeycode, int count) const
{
    if (m_ownChanges.contains(std::pair{firstKeycode, count}))
        return true;
    for (int k = firstKeycode; k < firstKeycode + count; ++k) {
        if (!contains(quint32(k)))
            return false;
    }
    return true;
}

void X11SpareKeycodes::clear()
{
    bind(QList<quint32>(m_keycodes.size(), 0));
    XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomRecord);
    m_holdsKeysyms = false;
}

void X11SpareKeycodes::writeRecord()
{
    // Recorded on the root window, so that a later run can clear them if this one dies first: our process id,
    // then each bound keycode with its keysym.
    QList<long> record{long(::getpid())};
    for (qsizetype j = 0; j < m_keycodes.size(); ++j) {
        if (m_written[j])
            record << long(m_keycodes[j]) << long(m_written[j]);
    }
    if (record.size() == 1) {
        XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomRecord);
        return;
    }
    XChangeProperty(m_display, DefaultRootWindow(m_display), m_atomRecord, XA_CARDINAL, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(record.constData()), int(record.size()));
}

void X11SpareKeycodes::reclaimLeftovers()
{
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(m_display, DefaultRootWindow(m_display), m_atomRecord, 0, 1024, False, XA_CARDINAL, &type,
                           &format, &count, &after, &data) != Success)
        return;
    QList<long> record;
    if (type == XA_CARDINAL && format == 32 && data)
        record = QList<long>(reinterpret_cast<const long*>(data), reinterpret_cast<const long*>(data) + count);
    if (data)
        XFree(data);
    if (record.isEmpty()) {
        if (type != None)
            XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomRecord);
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
    qCInfo(lcX11, "Cleared %d keycodes left bound by an earlier run (%d rebound since, left alone)", cleared, kept);
    XDeleteProperty(m_display, DefaultRootWindow(m_display), m_atomRecord);
}
