/*
 * Holds the list of remembered keypads in memory and in the settings store. The constructor reads
 * the stored list record by record. Parts it cannot read wait in `m_toKeepAside` until the next
 * save, which appends them under a separate key before the main key is rewritten without them.
 * Each mutator edits a copy, replaces the list only when the copy differs, and saves every time;
 * the returned flag tells the caller whether the list changed.
 */
#include "keypad/DeviceRegistry.h"

#include "core/LogCategories.h"
#include "core/UserDefaults.h"

#include <algorithm>

namespace {

// The stored value of the main key as bytes: data as it is, anything else QSettings made of the line (a list,
// from a value with commas) in its text form, so that it too can be kept aside.
QByteArray storedBytes(const QVariant& value)
{
    // Bytes and text pass through as they are; a string list, which QSettings makes of a line with
    // commas, is joined back with ", ".
    if (value.typeId() == QMetaType::QByteArray || value.typeId() == QMetaType::QString)
        return value.toByteArray();
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList().join(QStringLiteral(", ")).toUtf8();
    return value.toString().toUtf8();
}

} // namespace

DeviceRegistry::DeviceRegistry(UserDefaults& defaults) : m_defaults(defaults)
{
    // Parts set aside by earlier runs are loaded even when the main key is absent.
    m_keptAside = m_defaults.dataList(QString::fromLatin1(unreadableKey));
    const QString key = QString::fromLatin1(settingsKey);
    // With no stored key the registry starts empty.
    if (!m_defaults.hasObject(key))
        return;
    DeviceRecordsReading reading = readDeviceRecords(storedBytes(m_defaults.value(key)));
    m_devices = std::move(reading.records);
    // Unreadable parts stay pending, not yet written anywhere, until `save` moves them under the
    // separate key.
    m_toKeepAside = std::move(reading.unreadable);
    if (!m_toKeepAside.isEmpty()) {
        qCWarning(lcKeypad,
                  "%lld remembered keypad record(s) in %s could not be read; %lld read. They are kept "
                  "aside under %s and still count as remembered keypads",
                  qint64(m_toKeepAside.size()), settingsKey, qint64(m_devices.size()), unreadableKey);
    }
}

std::optional<DeviceRecord> DeviceRegistry::find(const QUuid& id) const
{
    // A null id never matches, even a record whose id is null.
    if (id.isNull())
        return std::nullopt;
    for (const DeviceRecord& record : m_devices) {
        if (record.id == id)
            return record;
    }
    return std::nullopt;
}

bool DeviceRegistry::record(const QUuid& id, const QString& name, const QDateTime& now)
{
    // The copy lets `replace` compare the old list with the new one.
    QList<DeviceRecord> devices = m_devices;
    auto existing =
        std::find_if(devices.begin(), devices.end(), [&](const DeviceRecord& record) { return record.id == id; });
    if (existing != devices.end()) {
        existing->originalName = name;
        existing->lastSeen = now;
    } else {
        devices.append(DeviceRecord{id, name, std::nullopt, now});
    }
    // Over the cap, the record with the earliest `lastSeen` among other ids is removed, and the
    // one just recorded is never removed; on a tie the first one in the list goes.
    while (devices.size() > maxDevices) {
        auto oldest = devices.end();
        for (auto it = devices.begin(); it != devices.end(); ++it) {
            if (it->id != id && (oldest == devices.end() || it->lastSeen < oldest->lastSeen))
                oldest = it;
        }
        if (oldest == devices.end())
            break; // only records of `id` are left
        devices.erase(oldest);
    }
    const bool changed = replace(std::move(devices));
    // Saved even when nothing changed, which also moves any pending unreadable parts aside.
    save();
    return changed;
}

bool DeviceRegistry::rename(const QUuid& id, const QString& name)
{
    QList<DeviceRecord> devices = m_devices;
    auto record = std::find_if(devices.begin(), devices.end(), [&](const DeviceRecord& r) { return r.id == id; });
    if (record == devices.end())
        return false;
    const QString trimmed = name.trimmed();
    // Only the first record with this id is renamed; a name that is blank after trimming clears
    // the custom name instead of storing empty text.
    record->customName = trimmed.isEmpty() ? std::nullopt : std::optional<QString>(trimmed);
    const bool changed = replace(std::move(devices));
    save();
    return changed;
}

bool DeviceRegistry::forget(const QUuid& id)
{
    QList<DeviceRecord> devices = m_devices;
    devices.removeIf([&](const DeviceRecord& record) { return record.id == id; });
    const bool changed = replace(std::move(devices));
    save();
    return changed;
}

void DeviceRegistry::save()
{
    if (!m_toKeepAside.isEmpty()) {
        // Before the main key loses them; the write of the main key below carries both (one file write).
        m_defaults.appendToDataListSoon(QString::fromLatin1(unreadableKey), m_toKeepAside);
        // Emptying `m_toKeepAside` keeps a later save from appending the same parts again.
        m_keptAside += std::exchange(m_toKeepAside, {});
    }
    m_defaults.setData(QString::fromLatin1(settingsKey), encodeDeviceRecords(m_devices));
}

bool DeviceRegistry::replace(QList<DeviceRecord> devices)
{
    // The defaulted equality compares field by field, so the same records in the same order count
    // as unchanged.
    if (m_devices == devices)
        return false;
    m_devices = std::move(devices);
    return true;
}
