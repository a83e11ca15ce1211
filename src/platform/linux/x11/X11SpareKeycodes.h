#pragma once

#include <QList>

#include <utility>

typedef struct _XDisplay Display;
struct _XkbDesc;

/// The spare keycodes of the X keyboard (the keycodes without any keysym), onto which the key injector binds
/// the keysyms that the layout lacks.
///
/// Every keymap change makes each client re-read the whole keymap, so one binding is one change: a single XKB
/// request over the range of keycodes that changes (the spare keycodes are scattered, and the core request
/// would need one per run of them; it is the fallback where the server refuses XKB writes). A cleared keycode
/// gets back the shape it had in the XKB map. What is bound is recorded in a root-window property with our
/// process id, so that a later run clears what a crashed one left bound, and only on keycodes that still hold
/// the keysym put there.
class X11SpareKeycodes
{
public:
    X11SpareKeycodes() = default;
    ~X11SpareKeycodes();
    X11SpareKeycodes(const X11SpareKeycodes&) = delete;
    X11SpareKeycodes& operator=(const X11SpareKeycodes&) = delete;

    /// Clears what a crashed run left bound on `display`, then finds the spare keycodes and their shapes.
    void open(Display* display);
    /// Lets go of the display; `clear()` first while keysyms of ours are bound.
    void close();

    /// The spare keycodes, ascending.
    const QList<quint32>& keycodes() const { return m_keycodes; }
    bool contains(quint32 keycode) const;
    /// Binds `keysyms[i]` onto `keycodes()[i]` (0 empties the keycode) in one keymap change, and records it.
    void bind(const QList<quint32>& keysyms);
    /// Empties every spare keycode and removes the record.
    void clear();
    /// True while keysyms of ours are bound.
    bool holdsKeysyms() const { return m_holdsKeysyms; }
    /// Whether a keymap change that the server announced (`count` keycodes from `firstKeycode`) is ours.
    bool isOwnChange(int firstKeycode, int count) const;

private:
    /// How a spare keycode looked in the XKB map before we bound anything.
    struct Shape
    {
        quint8 types[4] = {};
        quint8 groupInfo = 0;
        quint8 width = 0;
    };

    void find();
    void reclaimLeftovers();
    bool bindWithXkb(const QList<quint32>& keysyms, qsizetype from, qsizetype to);
    void bindWithCore(const QList<quint32>& keysyms, qsizetype from, qsizetype to);
    void writeRecord();

    Display* m_display = nullptr;
    unsigned long m_atomRecord = 0;
    QList<quint32> m_keycodes;
    QList<quint32> m_written; // what the server holds on each spare keycode
    QList<Shape> m_shapes;
    _XkbDesc* m_xkb = nullptr; // key symbols of the whole keyboard, refreshed per range before a write
    bool m_coreWrites = false; // the server refused our XKB writes: one core request per run of keycodes
    bool m_xkbWriteChecked = false;
    QList<std::pair<int, int>> m_ownChanges; // (first keycode, count) of our recent keymap changes
    int m_symsPerKeycode = 0;
    bool m_holdsKeysyms = false;
};
