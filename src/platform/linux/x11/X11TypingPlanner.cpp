#include "platform/linux/x11/X11TypingPlanner.h"

#include <QSet>

X11TypingPlanner::X11TypingPlanner(QList<quint32> spareKeycodes)
    : m_spareKeycodes(std::move(spareKeycodes)), m_bound(m_spareKeycodes.size(), 0),
      m_lastUse(m_spareKeycodes.size(), 0)
{
}

bool X11TypingPlanner::hasBindings() const
{
    return std::any_of(m_bound.cbegin(), m_bound.cend(), [](quint32 keysym) { return keysym != 0; });
}

void X11TypingPlanner::clearBindings()
{
    m_bound.fill(0);
    m_lastUse.fill(0);
}

QList<TypingBatch> X11TypingPlanner::plan(const QList<quint32>& keysyms, const DirectLookup& direct)
{
    QList<TypingBatch> batches;
    TypingBatch batch;
    batch.spareKeysyms = m_bound;
    QSet<int> usedInBatch; // spare slots tapped or rebound in the current batch

    const auto tap = [&](TypingTap t, int slot) {
        if (slot >= 0) {
            usedInBatch.insert(slot);
            m_lastUse[slot] = ++m_useCounter;
        }
        batch.taps.append(t);
        m_lastKeycode = t.keycode;
    };
    const auto freeSlot = [&](bool mayReuseLast) -> int {
        int best = -1;
        for (int slot = 0; slot < m_spareKeycodes.size(); ++slot) {
            if (usedInBatch.contains(slot) || (!mayReuseLast && m_spareKeycodes[slot] == m_lastKeycode))
                continue;
            if (m_bound[slot] == 0)
                return slot;
            if (best < 0 || m_lastUse[slot] < m_lastUse[best])
                best = slot;
        }
        return best;
    };

    for (const quint32 keysym : keysyms) {
        const std::optional<DirectKey> key = direct ? direct(keysym) : std::nullopt;
        while (true) {
            // A key that already types this keysym and was not the last one tapped.
            if (key && key->keycode != m_lastKeycode) {
                tap({key->keycode, key->shift, false, false}, -1);
                break;
            }
            int bound = -1;
            for (int slot = 0; slot < m_spareKeycodes.size(); ++slot) {
                if (m_bound[slot] == keysym && m_spareKeycodes[slot] != m_lastKeycode) {
                    bound = slot;
                    break;
                }
            }
            if (bound >= 0) {
                tap({m_spareKeycodes[bound], false, true, false}, bound);
                break;
            }
            const int slot = freeSlot(false);
            if (slot >= 0) {
                m_bound[slot] = keysym;
                batch.spareKeysyms[slot] = keysym;
                batch.changesMapping = true;
                tap({m_spareKeycodes[slot], false, true, false}, slot);
                break;
            }
            // The keysym is typed by the key just tapped and nothing can stand in: tap it again, later.
            if (key) {
                tap({key->keycode, key->shift, false, true}, -1);
                break;
            }
            const int repeatSlot = int(m_bound.indexOf(keysym));
            if (repeatSlot >= 0) {
                tap({m_spareKeycodes[repeatSlot], false, true, true}, repeatSlot);
                break;
            }
            if (usedInBatch.isEmpty()) {
                // A fresh batch whose only spare keycode was the last one tapped: rebind it and tap it later.
                const int last = freeSlot(true);
                if (last >= 0) {
                    m_bound[last] = keysym;
                    batch.spareKeysyms[last] = keysym;
                    batch.changesMapping = true;
                    tap({m_spareKeycodes[last], false, true, true}, last);
                }
                break; // without any spare keycode this keysym cannot be typed
            }
            batches.append(batch);
            batch = TypingBatch{};
            batch.spareKeysyms = m_bound;
            usedInBatch.clear();
        }
    }
    if (!batch.taps.isEmpty() || batch.changesMapping)
        batches.append(batch);
    return batches;
}
