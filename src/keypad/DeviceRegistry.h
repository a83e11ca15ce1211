#pragma once

#include "keypad/DeviceRecord.h"

#include <QList>

#include <optional>

class UserDefaults;

/// The remembered keypads, in the order of their first connection, kept in the settings under
/// "BLEManager.knownDevices". Every change is saved at once. The mutators tell whether the list changed, so
/// that the owner can announce it.
class DeviceRegistry
{
public:
    /// Settings key of the stored list.
    static constexpr const char* settingsKey = "BLEManager.knownDevices";
    /// At most this many records are kept, so that the list cannot grow without bound.
    static constexpr qsizetype maxDevices = 32;

    /// Loads the stored list; missing or undecodable data leaves it empty (and stored as it is until the next
    /// save).
    explicit DeviceRegistry(UserDefaults& defaults);

    const QList<DeviceRecord>& devices() const { return m_devices; }

    /// The first record with `id`; none for a null `id` or when there is none.
    std::optional<DeviceRecord> find(const QUuid& id) const;
    /// A connection of `id` under `name` at `now`: updates the record's name and time (keeping its custom name
    /// and place) or appends a new record without a custom name, then saves. Beyond `maxDevices` records the
    /// one seen longest ago goes, never the one of `id` (the connected keypad).
    bool record(const QUuid& id, const QString& name, const QDateTime& now);
    /// Gives the record of `id` a custom name, trimmed; blank text removes it. Saves when the record exists.
    bool rename(const QUuid& id, const QString& name);
    /// Removes every record with `id`, keeping the order of the others, then saves.
    bool forget(const QUuid& id);
    /// Writes the whole list under the settings key.
    void save();

private:
    /// Makes `devices` the list; true when it differs from the one before.
    bool replace(QList<DeviceRecord> devices);

    UserDefaults& m_defaults;
    QList<DeviceRecord> m_devices;
};
