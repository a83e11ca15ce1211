#include "keypad/DeviceRegistry.h"

#include "core/UserDefaults.h"

#include <algorithm>

DeviceRegistry::DeviceRegistry(UserDefaults& defaults) : m_defaults(defaults)
{
    const QByteArray data = m_defaults.dataValue(QString::fromLatin1(settingsKey));
    if (data.isNull())
        return;
    if (auto devices = decodeDeviceRecords(data))
        m_devices = std::move(*devices);
}

std::optional<DeviceRecord> DeviceRegistry::find(const QUuid& id) const
{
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
    QList<DeviceRecord> devices = m_devices;
    auto existing =
        std::find_if(devices.begin(), devices.end(), [&](const DeviceRecord& record) { return record.id == id; });
    if (existing != devices.end()) {
        existing->originalName = name;
        existing->lastSeen = now;
    } else {
        devices.append(DeviceRecord{id, name, std::nullopt, now});
    }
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
    m_defaults.setData(QString::fromLatin1(settingsKey), encodeDeviceRecords(m_devices));
}

bool DeviceRegistry::replace(QList<DeviceRecord> devices)
{
    if (m_devices == devices)
        return false;
    m_devices = std::move(devices);
    return true;
}
