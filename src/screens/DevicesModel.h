#pragma once

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <QVariantList>

#include <functional>
#include <optional>

#include "keypad/BLEManager.h"

/// The texts of the devices screen that are more than a field of the keypad link: the line under
/// "연결된 기기 없음", the signal bars, the running connection time, the info rows' values and the remembered
/// keypads' rows with their relative dates. Made by the screen; while it exists a one-second tick keeps the
/// times current.
class DevicesModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(BLEManager* ble READ ble WRITE setBle NOTIFY bleChanged)
    /// The line under "연결된 기기 없음": why no link is possible, else what the link is doing.
    Q_PROPERTY(QString headerDetail READ headerDetail NOTIFY changed)
    /// 0 to 4 bars lit.
    Q_PROPERTY(int signalLevel READ signalLevel NOTIFY changed)
    /// "신호 세기 -60 dBm", or "신호 없음".
    Q_PROPERTY(QString signalHelp READ signalHelp NOTIFY changed)
    /// "-60 dBm", or "–".
    Q_PROPERTY(QString signalText READ signalText NOTIFY changed)
    /// The time since the connection ("1:05", "1:02:03"), or "–".
    Q_PROPERTY(QString connectedFor READ connectedFor NOTIFY timesChanged)
    Q_PROPERTY(QString deviceIdText READ deviceIdText NOTIFY changed)
    /// "12회".
    Q_PROPERTY(QString pressesText READ pressesText NOTIFY changed)
    /// The last disconnection, or "없음".
    Q_PROPERTY(QString lastDisconnectText READ lastDisconnectText NOTIFY changed)
    /// One map per remembered keypad in stored order: `id`, `displayName`, `originalName`, `lastSeen`,
    /// `connected`. Changes only with the list or the connected keypad, so an open name editor stays open.
    Q_PROPERTY(QVariantList remembered READ remembered NOTIFY rememberedChanged)
    /// Counts the clock's ticks: a binding that reads it is evaluated again every second.
    Q_PROPERTY(int tick READ tick NOTIFY timesChanged)

public:
    explicit DevicesModel(QObject* parent = nullptr);

    /// Bars lit for a signal strength: none → 0, ≥ −54 → 4, −55…−66 → 3, −67…−79 → 2, ≤ −80 → 1.
    static int signalBarLevel(std::optional<int> rssi);
    static QString signalHelpFor(std::optional<int> rssi);
    /// A running timer's text for `seconds`: "m:ss" below an hour, else "h:mm:ss".
    static QString timerText(qint64 seconds);
    /// The time from `then` to `now` in at most two units ("2시간 5분", "3분 10초", "10초", "4일 2시간").
    static QString relativeAge(const QDateTime& then, const QDateTime& now);

    BLEManager* ble() const { return m_ble; }
    void setBle(BLEManager* ble);

    QString headerDetail() const;
    int signalLevel() const;
    QString signalHelp() const;
    QString signalText() const;
    QString connectedFor() const;
    QString deviceIdText() const;
    QString pressesText() const;
    QString lastDisconnectText() const;
    QVariantList remembered() const;
    int tick() const { return m_ticks; }
    /// `signalBarLevel` and `signalHelpFor` of a reading from QML (undefined or null: no reading).
    Q_INVOKABLE int levelFor(const QVariant& rssi) const { return signalBarLevel(toRssi(rssi)); }
    Q_INVOKABLE QString helpFor(const QVariant& rssi) const { return signalHelpFor(toRssi(rssi)); }
    /// "마지막 연결 5분 전" for a keypad last seen at `lastSeen`; bind it to `timesChanged` to keep it current.
    Q_INVOKABLE QString lastSeenLine(const QDateTime& lastSeen) const;

    /// The clock the times are measured against; the current time unless a test sets one.
    void setNow(std::function<QDateTime()> now) { m_now = std::move(now); }

Q_SIGNALS:
    void bleChanged();
    void changed();
    void rememberedChanged();
    /// The clock moved on (every second) or the connection time changed.
    void timesChanged();

private:
    static std::optional<int> toRssi(const QVariant& value)
    {
        return value.isValid() && !value.isNull() ? std::optional<int>(value.toInt()) : std::nullopt;
    }

    QPointer<BLEManager> m_ble;
    QList<QMetaObject::Connection> m_connections;
    QTimer m_tick;
    int m_ticks = 0;
    std::function<QDateTime()> m_now;
};
