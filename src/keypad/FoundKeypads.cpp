/*
 * Keeps the found keypads as entries always sorted by `ranksBefore`, so `keypads()` is a plain
 * copy in order. `hear` first expires old entries, then drops any earlier entry of the same id,
 * inserts the new one at its sorted place and trims to `maxEntries`.
 */
#include "keypad/FoundKeypads.h"

#include <algorithm>
#include <limits>

QList<FoundKeypad> FoundKeypads::keypads() const
{
    QList<FoundKeypad> keypads;
    keypads.reserve(m_entries.size());
    for (const Entry& entry : m_entries)
        keypads.append(entry.keypad);
    return keypads;
}

bool FoundKeypads::contains(const QUuid& id) const
{
    return std::any_of(m_entries.cbegin(), m_entries.cend(), [&](const Entry& e) { return e.keypad.id == id; });
}

bool FoundKeypads::ranksBefore(const Entry& a, const Entry& b)
{
    // A keypad without a reading sorts as the smallest int, after every measured one; e.g. -60
    // before -80 before none.
    const int rssiA = a.keypad.rssi.value_or(std::numeric_limits<int>::min());
    const int rssiB = b.keypad.rssi.value_or(std::numeric_limits<int>::min());
    if (rssiA != rssiB)
        return rssiA > rssiB;
    return a.heard > b.heard;
}

bool FoundKeypads::hear(const FoundKeypad& keypad, const QDateTime& now)
{
    const QList<FoundKeypad> before = keypads();
    expire(now);
    m_entries.removeIf([&](const Entry& e) { return e.keypad.id == keypad.id; });
    const Entry entry{keypad, now};
    m_entries.insert(std::upper_bound(m_entries.begin(), m_entries.end(), entry, ranksBefore) - m_entries.begin(),
                     entry);
    // The weakest goes, which may be the one just heard.
    while (m_entries.size() > maxEntries)
        m_entries.removeLast();
    // Only the id, address and signal are compared, so a re-heard keypad that keeps its place
    // reports no change even though its time moved.
    return keypads() != before;
}

bool FoundKeypads::remove(const QUuid& id)
{
    return m_entries.removeIf([&](const Entry& e) { return e.keypad.id == id; }) > 0;
}

bool FoundKeypads::expire(const QDateTime& now)
{
    const QDateTime oldest = now.addSecs(-keepFor.count());
    return m_entries.removeIf([&](const Entry& e) { return e.heard < oldest; }) > 0;
}

bool FoundKeypads::clear()
{
    const bool any = !m_entries.isEmpty();
    m_entries.clear();
    return any;
}
