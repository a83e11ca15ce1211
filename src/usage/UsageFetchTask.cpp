#include "usage/UsageFetchTask.h"

#include "core/Clock.h"
#include "usage/UsageClient.h"
#include "usage/UsageResponse.h"

#include <QFutureWatcher>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTimer>
#include <QtConcurrent>

namespace {

// Failures of the transport (no HTTP answer). A time-out is offline even though Qt reports our abort of
// the request as a cancellation.
UsageFailure transportFailure(QNetworkReply::NetworkError error, const QString& description, bool timedOut)
{
    if (timedOut)
        return UsageError::offline();
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TimeoutError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::BackgroundRequestNotAllowedError:
    case QNetworkReply::UnknownNetworkError:
    // Every cancellation of ours is handled before this point; one from elsewhere ended the transfer early.
    case QNetworkReply::OperationCanceledError:
        return UsageError::offline();
    default:
        return SystemError{description};
    }
}

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers network-layer and proxy errors below 200; content, protocol and server errors carry a status.
    return error != QNetworkReply::NoError && int(error) < 200;
}

} // namespace

UsageFetchTask::UsageFetchTask(UsageClient& client, bool allowInteraction)
    : m_client(client), m_allowInteraction(allowInteraction)
{
}

UsageFetchTask::~UsageFetchTask()
{
    cancel();
}

void UsageFetchTask::start()
{
    loadCredentials(false);
}

void UsageFetchTask::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_timer)
        m_timer->stop();
    dropReply();
}

void UsageFetchTask::dropReply()
{
    if (QNetworkReply* reply = m_reply) {
        m_reply = nullptr;
        reply->disconnect(this);
        if (reply->isRunning())
            reply->abort();
        reply->deleteLater();
    }
}

void UsageFetchTask::loadCredentials(bool invalidateFirst)
{
    // The read may block for seconds (the store serialises readers): never on the main thread.
    ClaudeCredentialStore& store = m_client.store();
    const bool allow = m_allowInteraction;
    auto* watcher = new QFutureWatcher<UsageResult<Credentials>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!m_cancelled)
            onCredentials(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run([&store, allow, invalidateFirst] {
        if (invalidateFirst)
            store.invalidate();
        return store.loadCredentials(allow);
    }));
}

void UsageFetchTask::onCredentials(const UsageResult<Credentials>& credentials)
{
    if (!credentials.ok())
        return finish(credentials.failure());
    m_credentials = credentials.value();
    // An expired token never leaves the process.
    if (m_credentials->expiresAt && *m_credentials->expiresAt < secondsSinceEpoch(m_client.clock().now()))
        return finish(UsageError::tokenExpired());
    if (!m_client.endpoint())
        return finish(RuraError::invalidUrl());
    send(*m_client.endpoint());
}

void UsageFetchTask::send(const QUrl& url)
{
    m_body.clear();
    m_oversized = false;
    m_timedOut = false;
    ++m_requestCount;
    m_reply = m_client.network().get(m_client.makeRequest(url, m_credentials->token));
    connect(m_reply, &QIODevice::readyRead, this, &UsageFetchTask::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UsageFetchTask::onReplyFinished);
    if (!m_timer) {
        m_timer = new QTimer(this);
        m_timer->setSingleShot(true);
        connect(m_timer, &QTimer::timeout, this, &UsageFetchTask::onTimeout);
    }
    m_timer->start(m_client.options().timeout);
}

void UsageFetchTask::onTimeout()
{
    if (!m_reply)
        return;
    m_timedOut = true;
    m_reply->abort(); // finishes the reply, which reports the time-out
}

void UsageFetchTask::onReadyRead()
{
    if (!m_reply || m_oversized)
        return;
    m_body += m_reply->readAll();
    if (m_body.size() > maxUsageBodySize) {
        // Stop downloading: a body this large is not parsed.
        m_oversized = true;
        m_body.clear();
        m_reply->abort();
    }
}

void UsageFetchTask::onReplyFinished()
{
    QNetworkReply* reply = m_reply;
    if (!reply || m_cancelled)
        return;
    m_timer->stop();
    if (!m_oversized && reply->isOpen()) {
        m_body += reply->readAll();
        if (m_body.size() > maxUsageBodySize) {
            m_oversized = true;
            m_body.clear();
        }
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QString description = reply->errorString();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray retryAfter = reply->rawHeader("Retry-After");
    dropReply();

    if (m_timedOut || (!m_oversized && isTransportError(error)))
        return finish(transportFailure(error, description, m_timedOut));
    if (!statusAttribute.isValid()) {
        if (error != QNetworkReply::NoError)
            return finish(SystemError{description});
        return finish(RuraError::unreadableResponse());
    }

    const int status = statusAttribute.toInt();
    switch (status) {
    case 401:
        if (m_credentials->fromCache && !m_isRetry) {
            // The cached token may be stale: read it afresh and ask once more.
            m_isRetry = true;
            return loadCredentials(true);
        }
        return finish(UsageError::tokenExpired());
    case 429:
        return finish(UsageError::rateLimited(parseRetryAfter(retryAfter)));
    case 200:
        if (m_oversized)
            return finish(RuraError::unreadableUsage());
        return parse(std::exchange(m_body, {}));
    default:
        return finish(RuraError::apiStatus(status));
    }
}

void UsageFetchTask::parse(const QByteArray& body)
{
    auto* watcher = new QFutureWatcher<UsageResult<QList<UsageBucket>>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        if (!m_cancelled)
            finish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(parseUsageBody, body));
}

void UsageFetchTask::finish(UsageResult<QList<UsageBucket>> result)
{
    if (m_cancelled || m_finished)
        return;
    m_finished = true;
    m_result = std::move(result);
    Q_EMIT finished();
}
