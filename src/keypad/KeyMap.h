#pragma once

#include <QMap>

#include <optional>

class UserDefaults;

/// The key map: which on-screen position (1 to 16) each raw key number of the keypad stands for, kept in the
/// settings under "BLEManager.keyMapping". A raw number without an entry stands for the position of the same
/// number. Every change is saved at once.
class KeyMap
{
public:
    /// Settings key of the stored map.
    static constexpr const char* settingsKey = "BLEManager.keyMapping";

    /// Loads the stored map; missing or undecodable data leaves the map empty (and stored as it is until the
    /// next save).
    explicit KeyMap(UserDefaults& defaults);

    const QMap<qint64, qint64>& entries() const { return m_entries; }

    /// The mapped position of `raw`, or `raw` itself when it has no entry.
    qint64 positionForRaw(qint64 raw) const;
    /// The first raw number (in ascending order) mapped to `position`; none when no entry holds it.
    std::optional<qint64> rawNumberForPosition(qint64 position) const;
    /// Makes `position` belong to `raw` only and `raw` to `position` only, then saves.
    void assign(qint64 raw, qint64 position);
    /// Empties the map and saves it.
    void clear();
    /// Writes the whole map under the settings key.
    void save();

private:
    UserDefaults& m_defaults;
    QMap<qint64, qint64> m_entries;
};
