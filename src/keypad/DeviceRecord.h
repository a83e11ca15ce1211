#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QUuid>

#include <optional>

/// A remembered keypad: the platform's identifier, the name it had at its last connection, the name the
/// user gave it (none until given) and the time of its last connection.
struct DeviceRecord
{
    Q_GADGET
    Q_PROPERTY(QUuid id MEMBER id CONSTANT)
    Q_PROPERTY(QString originalName MEMBER originalName CONSTANT)
    Q_PROPERTY(QString customName READ customNameOrNull CONSTANT)
    Q_PROPERTY(QDateTime lastSeen MEMBER lastSeen CONSTANT)
    Q_PROPERTY(QString displayName READ displayName CONSTANT)

public:
    QUuid id;
    QString originalName;
    std::optional<QString> customName;
    QDateTime lastSeen;

    /// The custom name when something other than white space remains of it (returned untrimmed), else
    /// the original name. Line breaks count as content here.
    QString displayName() const;
    /// The custom name, or a null text when there is none (for QML).
    QString customNameOrNull() const { return customName.value_or(QString()); }

    friend bool operator==(const DeviceRecord&, const DeviceRecord&) = default;
};

Q_DECLARE_METATYPE(DeviceRecord)

/// The stored form of the device registry: a JSON array of {"id", "originalName", "customName"?, "lastSeen"}
/// with the UUID upper-case with hyphens and `lastSeen` in seconds (with fraction) since
/// 2001-01-01T00:00:00Z. "customName" is left out when there is none.
QByteArray encodeDeviceRecords(const QList<DeviceRecord>& records);

/// Reads the stored form strictly: any member missing or of the wrong type, a malformed UUID or a time
/// outside what QDateTime holds fails the whole list. "customName" may be missing or null.
std::optional<QList<DeviceRecord>> decodeDeviceRecords(const QByteArray& data);

/// The stored list read record by record: the records that read, in their order, and the bytes of every part
/// that did not, exactly as stored.
struct DeviceRecordsReading
{
    QList<DeviceRecord> records;
    /// Each unreadable record as it stood between the commas of the array (white space around it dropped), or
    /// the whole value when it is no JSON array at all; bytes after the array's end form one part too.
    QList<QByteArray> unreadable;
};

/// Reads the stored form one record at a time, so that one record of the wrong shape (a hand edit, an older or
/// newer format) costs that record alone. A record reads as with `decodeDeviceRecords`; an array cut short
/// keeps the records before the cut. Empty data (or only white space) is the empty list.
DeviceRecordsReading readDeviceRecords(const QByteArray& data);

/// 2001-01-01T00:00:00Z, the epoch of stored times.
QDateTime storedTimeEpoch();
