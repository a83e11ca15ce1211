/*
 * Holds the raw-to-position map in memory; reads use only that copy, and each change writes the
 * whole encoded map back to the settings.
 */
#include "keypad/KeyMap.h"

#include "core/UserDefaults.h"
#include "keypad/KeyMapping.h"

KeyMap::KeyMap(UserDefaults& defaults) : m_defaults(defaults)
{
    const QByteArray data = m_defaults.dataValue(QString::fromLatin1(settingsKey));
    if (data.isNull())
        return;
    if (auto mapping = decodeKeyMapping(data))
        m_entries = std::move(*mapping);
}

qint64 KeyMap::positionForRaw(qint64 raw) const
{
    return m_entries.value(raw, raw);
}

std::optional<qint64> KeyMap::rawNumberForPosition(qint64 position) const
{
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it.value() == position)
            return it.key();
    }
    return std::nullopt;
}

void KeyMap::assign(qint64 raw, qint64 position)
{
    // Erases every entry that already holds `position`, so {3:2,7:2} with assign(9,2) ends as
    // {9:2}; the insert then replaces any old position of `raw`.
    for (auto it = m_entries.begin(); it != m_entries.end();)
        it = it.value() == position ? m_entries.erase(it) : std::next(it);
    m_entries.insert(raw, position);
    save();
}

void KeyMap::clear()
{
    m_entries.clear();
    save();
}

void KeyMap::save()
{
    m_defaults.setData(QString::fromLatin1(settingsKey), encodeKeyMapping(m_entries));
}
