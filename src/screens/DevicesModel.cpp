/*
 * Turns the keypad link's state into display texts. setBle routes the manager's signals onto three
 * notify signals, and each getter reads the manager live, falling back to a dash or a default when
 * there is none. A one-second timer re-emits timesChanged so time texts are read again. The age
 * and timer texts are measured against the replaceable clock m_now.
 */
#include "screens/DevicesModel.h"

#include "keypad/BLEManager.h"

namespace {
const QString kNone = QStringLiteral("–");
}

DevicesModel::DevicesModel(QObject* parent) : QObject(parent), m_now([] { return QDateTime::currentDateTimeUtc(); })
{
    m_tick.setInterval(1000);
    // Each tick bumps m_ticks, so a binding that reads tick gets a new value and is evaluated
    // again along with every other timesChanged reader.
    connect(&m_tick, &QTimer::timeout, this, [this] {
        ++m_ticks;
        Q_EMIT timesChanged();
    });
    m_tick.start();
}

int DevicesModel::signalBarLevel(std::optional<int> rssi)
{
    if (!rssi)
        return 0;
    // Thresholds are checked from strongest down, so −60 fails −54 but passes −66 and gives 3
    // bars, while −80 falls through to 1.
    if (*rssi >= -54)
        return 4;
    if (*rssi >= -66)
        return 3;
    if (*rssi >= -79)
        return 2;
    return 1;
}

QString DevicesModel::signalHelpFor(std::optional<int> rssi)
{
    return rssi ? QStringLiteral("신호 세기 %1 dBm").arg(*rssi) : QStringLiteral("신호 없음");
}

QString DevicesModel::timerText(qint64 seconds)
{
    // A negative duration shows as 0:00.
    seconds = std::max<qint64>(seconds, 0);
    const qint64 hours = seconds / 3600;
    // For 3723 seconds: hours 1, minutes 62 % 60 = 2, rest 3, giving 1:02:03; 65 seconds gives
    // 1:05.
    const qint64 minutes = seconds / 60 % 60;
    const qint64 rest = seconds % 60;
    if (hours > 0)
        return QStringLiteral("%1:%2:%3")
            .arg(hours)
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(rest, 2, 10, QLatin1Char('0'));
    return QStringLiteral("%1:%2").arg(minutes).arg(rest, 2, 10, QLatin1Char('0'));
}

QString DevicesModel::relativeAge(const QDateTime& then, const QDateTime& now)
{
    // A time in the future (a clock set back) reads as no time at all.
    const qint64 seconds = std::max<qint64>(then.secsTo(now), 0);
    const struct
    {
        qint64 length;
        const char* unit;
    } units[] = {{86400, "일"}, {3600, "시간"}, {60, "분"}, {1, "초"}};
    QStringList parts;
    qint64 left = seconds;
    // Once a unit is added, every smaller one is added too even at zero, and the loop stops at two
    // parts: 7500 seconds gives 2시간 then 5분 and stops before seconds, while 3600 gives 1시간 and 0분.
    for (const auto& unit : units) {
        const qint64 count = left / unit.length;
        left %= unit.length;
        if (count > 0 || !parts.isEmpty())
            parts << QString::number(count) + QString::fromUtf8(unit.unit);
        if (parts.size() == 2)
            break;
    }
    // Zero seconds adds no part.
    if (parts.isEmpty())
        return QStringLiteral("0초");
    // "2시간 0분" reads as "2시간".
    if (parts.size() == 2 && parts.last().startsWith(QLatin1Char('0')))
        parts.removeLast();
    return parts.join(QLatin1Char(' '));
}

void DevicesModel::setBle(BLEManager* ble)
{
    // Setting the same manager again emits nothing.
    if (m_ble == ble)
        return;
    for (const QMetaObject::Connection& connection : std::as_const(m_connections))
        disconnect(connection);
    m_connections.clear();
    m_ble = ble;
    if (m_ble) {
        for (auto signal : {&BLEManager::connectionStateChanged, &BLEManager::unavailableReasonChanged,
                            &BLEManager::rssiChanged, &BLEManager::connectedDeviceIDChanged,
                            &BLEManager::totalPressesChanged, &BLEManager::lastDisconnectChanged})
            m_connections << connect(m_ble, signal, this, &DevicesModel::changed);
        // connectedDeviceIDChanged feeds both changed and rememberedChanged, because the device id
        // row and each row's connected flag depend on it.
        for (auto signal : {&BLEManager::knownDevicesChanged, &BLEManager::connectedDeviceIDChanged})
            m_connections << connect(m_ble, signal, this, &DevicesModel::rememberedChanged);
        m_connections << connect(m_ble, &BLEManager::connectedSinceChanged, this, &DevicesModel::timesChanged);
    }
    // All four signals fire after any swap, including to null, so every text is read again and
    // falls back to its default.
    Q_EMIT bleChanged();
    Q_EMIT changed();
    Q_EMIT rememberedChanged();
    Q_EMIT timesChanged();
}

QString DevicesModel::headerDetail() const
{
    if (!m_ble)
        return {};
    // While no link is possible that is what the user needs to know, whatever the state says.
    if (!m_ble->unavailableReason().isEmpty() && m_ble->connectionState() != ConnectionState::Connected)
        return m_ble->unavailableReason();
    // A connected link returns an empty line.
    switch (m_ble->connectionState()) {
    case ConnectionState::Scanning:
        return QStringLiteral("VER32-Iviziz를 찾는 중이에요…");
    case ConnectionState::Disconnected:
        return QStringLiteral("‘연결하기’를 눌러 다시 찾아보세요");
    case ConnectionState::Connected:
        break;
    }
    return {};
}

int DevicesModel::signalLevel() const
{
    return signalBarLevel(m_ble ? m_ble->rssi() : std::nullopt);
}

QString DevicesModel::signalHelp() const
{
    return signalHelpFor(m_ble ? m_ble->rssi() : std::nullopt);
}

QString DevicesModel::signalText() const
{
    const std::optional<int> rssi = m_ble ? m_ble->rssi() : std::nullopt;
    return rssi ? QStringLiteral("%1 dBm").arg(*rssi) : kNone;
}

QString DevicesModel::connectedFor() const
{
    if (!m_ble || !m_ble->connectedSince().isValid())
        return kNone;
    // A start time later than the clock's now shows as 0:00 through timerText's clamp.
    return timerText(m_ble->connectedSince().secsTo(m_now()));
}

QString DevicesModel::deviceIdText() const
{
    if (!m_ble || m_ble->connectedDeviceID().isNull())
        return kNone;
    return m_ble->connectedDeviceID().toString(QUuid::WithoutBraces).toUpper();
}

QString DevicesModel::pressesText() const
{
    return QStringLiteral("%1회").arg(m_ble ? m_ble->totalPresses() : 0);
}

QString DevicesModel::lastDisconnectText() const
{
    if (!m_ble || m_ble->lastDisconnect().isEmpty())
        return QStringLiteral("없음");
    return m_ble->lastDisconnect();
}

QVariantList DevicesModel::remembered() const
{
    QVariantList rows;
    if (!m_ble)
        return rows;
    const QUuid connected = m_ble->connectedDeviceID();
    // Rows follow knownDevices order; with no connected keypad the null id matches no row, so
    // every connected flag is false.
    for (const DeviceRecord& record : m_ble->knownDevices()) {
        rows.append(QVariantMap{
            {QStringLiteral("id"), record.id},
            {QStringLiteral("displayName"), record.displayName()},
            {QStringLiteral("originalName"), record.originalName},
            {QStringLiteral("lastSeen"), record.lastSeen},
            {QStringLiteral("connected"), !connected.isNull() && record.id == connected},
        });
    }
    return rows;
}

QString DevicesModel::lastSeenLine(const QDateTime& lastSeen) const
{
    // The text is computed against m_now when called, so it moves on only when QML reads it again.
    return QStringLiteral("마지막 연결 %1 전").arg(relativeAge(lastSeen, m_now()));
}
