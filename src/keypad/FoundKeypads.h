#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

#include <chrono>
#include <optional>

/// An unknown keypad heard advertising the keypad's name while another one is remembered.
struct FoundKeypad
{
    QUuid id;
    /// As the platform shows it; null when it has none.
    QString address;
    /// Signal strength in dBm when the platform heard one.
    std::optional<int> rssi;

    friend bool operator==(const FoundKeypad&, const FoundKeypad&) = default;
};

/// The found keypads a screen offers, bounded however many devices advertise the name: at most `maxEntries`,
/// the strongest signals heard within the last `keepFor`, the most recently heard first among equal signals (a
/// keypad without a signal reading counts as the weakest). An entry the platform forgets is removed, and one not
/// heard for `keepFor` expires. Times come from the caller's clock; an entry heard "after" now (the clock was
/// set back) counts as just heard.
class FoundKeypads
{
public:
    static constexpr qsizetype maxEntries = 8;
    static constexpr std::chrono::seconds keepFor{60};

    /// The keypads in order: strongest first, most recent first on a tie.
    QList<FoundKeypad> keypads() const;
    bool isEmpty() const { return m_entries.isEmpty(); }
    bool contains(const QUuid& id) const;

    /// `keypad` heard at `now`: its entry takes the new address, signal and time, or a new entry joins when it
    /// is among the strongest. Expired entries go first. True when `keypads()` changed.
    bool hear(const FoundKeypad& keypad, const QDateTime& now);
    /// Drops the entry of `id`; true when there was one.
    bool remove(const QUuid& id);
    /// Drops the entries not heard within `keepFor` before `now`; true when any went.
    bool expire(const QDateTime& now);
    /// Drops every entry; true when there was any.
    bool clear();

private:
    struct Entry
    {
        FoundKeypad keypad;
        QDateTime heard;
    };

    /// True when `a` goes before `b`.
    static bool ranksBefore(const Entry& a, const Entry& b);

    /// Always sorted by `ranksBefore` and never longer than `maxEntries`.
    QList<Entry> m_entries;
};
