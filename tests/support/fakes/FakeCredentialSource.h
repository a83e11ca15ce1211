#pragma once

#include "platform/CredentialSource.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QWaitCondition>

/// A credential source whose items and answers a test sets, recording every read it was asked for. It offers
/// the helper tool and then the direct read unless told otherwise. Thread-safe: the credential store calls
/// it from a worker thread.
class FakeCredentialSource final : public CredentialSource
{
public:
    struct Read
    {
        ReadMethod method = ReadMethod::direct;
        QString service;
        std::optional<QString> account;
        bool allowInteraction = false;
        bool operator==(const Read&) const = default;
    };

    /// The listed items; nothing makes the listing fail.
    void setItems(std::optional<QList<CredentialItemAttributes>> items);
    void setReadMethods(QList<ReadMethod> methods);
    /// What a read of `service` the way `method` says answers (unavailable, not found by default).
    void setAnswer(ReadMethod method, const QString& service, CredentialRead answer);
    /// The direct read of `service` finds `secret`.
    void setSecret(const QString& service, const QByteArray& secret);
    void setPromptSuppression(PromptSuppression value);

    /// From now on every read waits at a gate until `releaseReads`, as a slow store would.
    void holdReads();
    void releaseReads();
    /// Waits up to `timeoutMs` until `count` reads are waiting at the gate.
    bool waitForHeldReads(int count, int timeoutMs);

    QList<Read> reads() const;
    /// Number of reads, whatever their method.
    int readCount() const;
    int listCount() const;
    int promptSuppressionQueries() const;
    void clearRecords();

    std::optional<QList<CredentialItemAttributes>> listItems() override;
    QList<ReadMethod> readMethods() const override;
    CredentialRead readSecret(const QString& service, const std::optional<QString>& account, ReadMethod method,
                              bool allowInteraction) override;
    PromptSuppression promptSuppression() override;

private:
    mutable QMutex m_mutex;
    QWaitCondition m_gateChanged;
    std::optional<QList<CredentialItemAttributes>> m_items = QList<CredentialItemAttributes>{};
    QList<ReadMethod> m_methods{ReadMethod::helperTool, ReadMethod::direct};
    QHash<QPair<int, QString>, CredentialRead> m_answers;
    PromptSuppression m_promptSuppression = PromptSuppression::available;
    QList<Read> m_reads;
    int m_listCount = 0;
    int m_promptQueries = 0;
    bool m_holding = false;
    int m_heldReads = 0;
};

/// Claude Code's secret JSON holding `token` and, when given, `expiresAt` in milliseconds.
QByteArray credentialSecret(const QString& token, std::optional<double> expiresAtMs = std::nullopt);
