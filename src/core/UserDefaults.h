#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QSettings>
#include <QTimer>
#include <QVariantMap>

#include <chrono>
#include <memory>
#include <optional>

/// The application's settings: an INI file behind QSettings with registered defaults, typed getters,
/// data values and write-through on every set.
///
/// Registered defaults are never written to the file. `hasObject` tells whether anything is stored under a
/// key (registered defaults do not count), which is how the Booleans that must read true when never written
/// are read. Every set is written to disk at once and then announced through `changed(key)`, except the values
/// of controls that change continuously (typing, sliders), set through `setValueSoon`: those take effect and are
/// announced at once, and reach the disk in one merged write at most every `mergedWriteDelay`, at the latest
/// on `flush()` (at quit) or destruction.
///
/// A write that fails (a read-only or missing folder, a full disk) keeps the new value in memory, so the app
/// goes on showing it, and is retried with the next write; `writeFailed(key)` is emitted and logged once per
/// key until a write succeeds again. The file is created readable by the user alone (0600), and a file found
/// readable by others is narrowed to that after the next write.
class UserDefaults : public QObject
{
    Q_OBJECT

public:
    /// Opens (or creates) the INI file at `filePath`.
    explicit UserDefaults(const QString& filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    /// `$XDG_CONFIG_HOME/Rizovo/Rizovo.conf`.
    static QString defaultFilePath();

    QString filePath() const;

    /// Registers values returned for keys that hold nothing; nothing is written.
    void registerDefaults(const QVariantMap& defaults);

    /// True when any object is stored under `key` (registered defaults do not count).
    bool hasObject(const QString& key) const;

    /// The stored value, else the registered default, else an invalid QVariant.
    QVariant value(const QString& key) const;

    /// A Boolean read from the stored value or the registered default; `fallback` when neither is a Boolean.
    bool boolValue(const QString& key, bool fallback = false) const;
    /// An integer read from the stored value or the registered default; `fallback` when neither is a number.
    qint64 intValue(const QString& key, qint64 fallback = 0) const;
    /// A double read from the stored value or the registered default; `fallback` when neither is a number.
    double doubleValue(const QString& key, double fallback = 0.0) const;
    /// A text; `fallback` when nothing usable is stored or registered.
    QString stringValue(const QString& key, const QString& fallback = {}) const;
    /// A data value (stored as @ByteArray, or the same bytes stored as a string); null when none.
    QByteArray dataValue(const QString& key) const;
    /// A list of data values (a single data value reads as a list of one); empty when none.
    QList<QByteArray> dataList(const QString& key) const;

    void setValue(const QString& key, const QVariant& value);
    void setBool(const QString& key, bool value) { setValue(key, value); }
    void setData(const QString& key, const QByteArray& data) { setValue(key, data); }
    void remove(const QString& key);

    /// How long a value set through `setValueSoon` may wait for its write; every change within it shares one.
    static constexpr std::chrono::milliseconds mergedWriteDelay{300};
    /// Like `setValue` for a value that changes continuously: readers see it and `changed(key)` is emitted at
    /// once, but the file is written with the next merged write (or any write-through set before it), so a
    /// burst of changes costs one write instead of one per change.
    void setValueSoon(const QString& key, const QVariant& value);
    /// Adds `items` to the end of the data list under `key`, written like `setValueSoon` (so a write-through set
    /// that follows carries both in one write): for data kept aside before the value it came from is replaced.
    void appendToDataListSoon(const QString& key, const QList<QByteArray>& items);
    /// Writes every value still waiting for its merged write; nothing when none waits.
    void flush();
    /// True while a value set through `setValueSoon` has not been written.
    bool hasPendingWrites() const { return !m_pending.isEmpty(); }

Q_SIGNALS:
    /// Emitted after a value under `key` was stored or removed.
    void changed(const QString& key);
    /// Emitted when storing `key` failed (once per key until a write succeeds again); the app beeps.
    void writeFailed(const QString& key);

private:
    /// The value stored under `key`: a pending one first, then the file's; none when nothing is stored.
    std::optional<QVariant> stored(const QString& key) const;
    /// Hands every pending value to QSettings (which writes at its next sync).
    void applyPending();
    /// Writes the file now (with every pending value); `announce` emits `changed(key)` afterwards.
    void write(const QString& key, bool announce = true);
    bool sync();
    void createPrivateFile() const;
    void narrowFileMode() const;

    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_defaults;
    QSet<QString> m_failedKeys;
    /// Values set through `setValueSoon` and not yet handed to QSettings: QSettings writes whatever it holds at
    /// its next event-loop turn, so a value waiting for the merged write must stay out of it until then.
    QHash<QString, QVariant> m_pending;
    QTimer m_mergedWrite;
};
