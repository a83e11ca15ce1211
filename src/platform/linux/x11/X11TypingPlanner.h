#pragma once

#include <QList>

#include <functional>
#include <optional>

/// A key of the current layout that types a keysym directly: its keycode, and whether Shift must be held.
struct DirectKey
{
    quint32 keycode = 0;
    bool shift = false;
};

/// One press and release.
struct TypingTap
{
    quint32 keycode = 0;
    bool shift = false;
    /// The key is one of the spare keycodes (bound by us).
    bool spare = false;
    /// The same key was tapped just before and no other key could stand in: the press must come later than
    /// the previous release, or the receiver takes the pair for auto-repeat.
    bool delayed = false;

    bool operator==(const TypingTap&) const = default;
};

/// Taps that run under one binding of the spare keycodes.
struct TypingBatch
{
    /// True when the spare keycodes must be rebound (to `spareKeysyms`) before the taps.
    bool changesMapping = false;
    /// The keysym of every spare keycode during this batch, in the order of the spare keycodes; 0 is none.
    QList<quint32> spareKeysyms;
    QList<TypingTap> taps;
};

/// Plans how to type keysyms on X: keys already on the keyboard are tapped directly, the others are bound onto
/// spare keycodes, as many distinct ones as fit in one keymap change, before their batch. A binding is never
/// changed inside a batch, so a receiver that has handled the previous batch reads every key right; the
/// caller waits for the focused window between batches. Two taps in a row never use the same keycode when a
/// second keycode can carry the same keysym (a repeated key can be taken for auto-repeat).
class X11TypingPlanner
{
public:
    explicit X11TypingPlanner(QList<quint32> spareKeycodes = {});

    const QList<quint32>& spareKeycodes() const { return m_spareKeycodes; }
    /// What each spare keycode holds now (after all planned batches); 0 is none.
    const QList<quint32>& boundKeysyms() const { return m_bound; }
    /// True when any spare keycode holds a keysym.
    bool hasBindings() const;
    /// Forgets every binding (after the spare keycodes were cleared).
    void clearBindings();
    /// The keycode tapped last, so that the next tap avoids it; 0 for none.
    quint32 lastKeycode() const { return m_lastKeycode; }
    void setLastKeycode(quint32 keycode) { m_lastKeycode = keycode; }

    using DirectLookup = std::function<std::optional<DirectKey>(quint32 keysym)>;
    /// Plans typing `keysyms`. A keysym that no key has and no spare keycode can take is left out.
    QList<TypingBatch> plan(const QList<quint32>& keysyms, const DirectLookup& direct);

private:
    QList<quint32> m_spareKeycodes;
    QList<quint32> m_bound;
    QList<quint64> m_lastUse;
    quint64 m_useCounter = 0;
    quint32 m_lastKeycode = 0;
};
