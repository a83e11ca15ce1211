#pragma once

#include "usage/ClaudeCredentialStore.h"
#include "usage/UsageBucket.h"
#include "usage/UsageError.h"

#include <QByteArray>
#include <QNetworkReply>
#include <QObject>
#include <QPointer>

#include <optional>

class QTimer;
class UsageClient;

/// The failure of a reply that ended with `error` and no HTTP status to judge it by, with its Korean text:
/// offline for an unreachable network or proxy, the TLS text for a failed secure connection, an unreadable
/// answer for the rest (also for `NoError`).
UsageFailure networkFailure(QNetworkReply::NetworkError error);

/// One fetch of the usage: credentials off the main thread, the expiry check, the request, the 401 retry
/// with a fresh token, the status rules and the parsing off the main thread. One deadline (the client's
/// time-out) covers all of it, the token read included. Once cancelled it reports nothing; destroying it
/// cancels it, also while a token read still hangs.
class UsageFetchTask : public QObject
{
    Q_OBJECT

public:
    UsageFetchTask(UsageClient& client, bool allowInteraction);
    ~UsageFetchTask() override;

    /// Begins the fetch (called by the client).
    void start();
    /// Stops the fetch; its outcome is never reported.
    void cancel();
    bool isCancelled() const { return m_cancelled; }
    /// The outcome, once `finished` was emitted.
    const std::optional<UsageResult<QList<UsageBucket>>>& result() const { return m_result; }
    /// How many requests this fetch sent (1, or 2 after a 401 retry).
    int requestCount() const { return m_requestCount; }

Q_SIGNALS:
    /// The fetch ended (never after `cancel`).
    void finished();

private:
    void loadCredentials(bool invalidateFirst);
    void onCredentials(const UsageResult<Credentials>& credentials);
    void send(const QUrl& url);
    void onReadyRead();
    void onReplyFinished();
    void onDeadline();
    bool isDone() const { return m_cancelled || m_finished; }
    void parse(const QByteArray& body);
    void finish(UsageResult<QList<UsageBucket>> result);
    void dropReply();

    UsageClient& m_client;
    bool m_allowInteraction;
    bool m_isRetry = false;
    bool m_cancelled = false;
    bool m_finished = false;
    std::optional<Credentials> m_credentials;
    QPointer<QNetworkReply> m_reply;
    QTimer* m_deadline = nullptr;
    bool m_readingCredentials = false;
    QByteArray m_body;
    bool m_timedOut = false;
    bool m_oversized = false;
    int m_requestCount = 0;
    std::optional<UsageResult<QList<UsageBucket>>> m_result;
};
