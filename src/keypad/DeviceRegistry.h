#pragma once

#include "keypad/DeviceRecord.h"

#include <QList>

#include <optional>

class UserDefaults;

/// The remembered keypads, in the order of their first connection, kept in the settings under
/// "BLEManager.knownDevices". Every change is saved at once. The mutators tell whether the list changed, so
/// that the owner can announce it.
///
/// The stored list is read record by record: a record that cannot be read never empties the registry. Its bytes
/// are kept aside, exactly as stored, in a list under `unreadableKey` (moved there by the next save, which
/// rewrites the main key without them), and it still counts as a remembered keypad, so a stranger advertising
/// the keypad's name is not taken for the only one.
class DeviceRegistry
{
public:
    /// Settings key of the stored list.
    static constexpr const char* settingsKey = "BLEManager.knownDevices";
    /// Settings key of the records that could not be read: a list of byte arrays, each one record as stored.
    static constexpr const char* unreadableKey = "BLEManager.knownDevices.unreadable";
    /// At most this many records are kept, so that the list cannot grow without bound.
    static constexpr qsizetype maxDevices = 32;

    /// Loads the stored list and the records kept aside before; one log line when records cannot be read.
    explicit DeviceRegistry(UserDefaults& defaults);

    const QList<DeviceRecord>& devices() const { return m_devices; }
    /// The records that could not be read, those kept aside by earlier runs first; each as stored.
    QList<QByteArray> unreadable() const { return m_keptAside + m_toKeepAside; }
    /// True when a record could not be read (now or in an earlier run): some keypad is remembered even when
    /// `devices()` is empty.
    bool hasUnreadable() const { return !m_keptAside.isEmpty() || !m_toKeepAside.isEmpty(); }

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
    /// Stored under `unreadableKey` already.
    QList<QByteArray> m_keptAside;
    /// Read from the main key this run; moved under `unreadableKey` by the next save.
    QList<QByteArray> m_toKeepAside;
};
