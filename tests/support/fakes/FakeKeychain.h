#pragma once

#include "platform/Keychain.h"

#include <QHash>
#include <QMutex>

/// A keychain whose items and answers a test sets, recording every read it was asked for. Thread-safe: the
/// credential store calls it from a worker thread.
class FakeKeychain final : public Keychain
{
public:
    struct Read
    {
        QString path; ///< "tool" or "api"
        QString service;
        std::optional<QString> account;
        bool allowInteraction = false;
        bool operator==(const Read&) const = default;
    };

    /// The listed items; nothing makes the listing fail.
    void setItems(std::optional<QList<KeychainItemAttributes>> items);
    /// What the tool prints for `service` (nothing by default).
    void setToolAnswer(const QString& service, std::optional<QByteArray> answer);
    /// What the API answers for `service` (unavailable -25300 by default).
    void setApiAnswer(const QString& service, KeychainReadResult answer);
    void setInteractionSwitch(InteractionSwitch value);
    /// Every API read blocks this long first, as a slow keychain would.
    void setApiDelay(int milliseconds);

    QList<Read> reads() const;
    /// Number of reads through either path.
    int readCount() const;
    int listCount() const;
    int switchQueries() const;
    void clearRecords();

    std::optional<QList<KeychainItemAttributes>> listItemAttributes() override;
    std::optional<QByteArray> readWithTool(const QString& service, const std::optional<QString>& account) override;
    KeychainReadResult readWithApi(const QString& service, const std::optional<QString>& account,
                                   bool allowInteraction) override;
    InteractionSwitch interactionSwitch() override;

private:
    mutable QMutex m_mutex;
    std::optional<QList<KeychainItemAttributes>> m_items = QList<KeychainItemAttributes>{};
    QHash<QString, std::optional<QByteArray>> m_toolAnswers;
    QHash<QString, KeychainReadResult> m_apiAnswers;
    InteractionSwitch m_switch = InteractionSwitch::available;
    QList<Read> m_reads;
    int m_listCount = 0;
    int m_switchQueries = 0;
    int m_apiDelay = 0;
};

/// Claude Code's secret JSON holding `token` and, when given, `expiresAt` in milliseconds.
QByteArray credentialSecret(const QString& token, std::optional<double> expiresAtMs = std::nullopt);
