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

bool isTransportError(QNetworkReply::NetworkError error)
{
    // Qt numbers network-layer and proxy errors below 200; content, protocol and server errors carry a status.
    return error != QNetworkReply::NoError && int(error) < 200;
}

} // namespace

UsageFailure networkFailure(QNetworkReply::NetworkError error)
{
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
    // A proxy that cannot be reached or used keeps us off the network just the same.
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
    case QNetworkReply::ProxyTimeoutError:
    case QNetworkReply::ProxyAuthenticationRequiredError:
    case QNetworkReply::UnknownProxyError:
        return UsageError::offline();
    case QNetworkReply::SslHandshakeFailedError:
        return RuraError::tlsFailure();
    default:
        // Redirect loops, refused redirects, broken protocol: no answer that can be read.
        return RuraError::unreadableResponse();
    }
}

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
    // One deadline bounds the whole fetch: reading the token, every request and the answer.
    m_deadline = new QTimer(this);
    m_deadline->setSingleShot(true);
    connect(m_deadline, &QTimer::timeout, this, &UsageFetchTask::onDeadline);
    m_deadline->start(m_client.options().timeout);
    loadCredentials(false);
}

void UsageFetchTask::cancel()
{
    if (m_cancelled)
        return;
    m_cancelled = true;
    if (m_deadline)
        m_deadline->stop();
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
    // The read may block for seconds, or for good on a stuck file system: never on the main thread, and on
    // a thread that nothing waits for. The deadline ends the fetch meanwhile.
    m_readingCredentials = true;
    auto* watcher = new QFutureWatcher<UsageResult<Credentials>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        watcher->deleteLater();
        m_readingCredentials = false;
        if (!isDone())
            onCredentials(watcher->result());
    });
    watcher->setFuture(m_client.store().loadCredentialsDetached(m_allowInteraction, invalidateFirst));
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
    ++m_requestCount;
    m_reply = m_client.network().get(m_client.makeRequest(url, m_credentials->token));
    connect(m_reply, &QIODevice::readyRead, this, &UsageFetchTask::onReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &UsageFetchTask::onReplyFinished);
}

void UsageFetchTask::onDeadline()
{
    m_timedOut = true;
    if (m_reply) {
        m_reply->abort(); // finishes the reply, which reports the time-out
        return;
    }
    // A token read that has not returned (a FIFO, a hung home folder) is left to itself.
    if (m_readingCredentials)
        return finish(RuraError::credentialsNotFound());
    finish(UsageError::offline());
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
    if (!reply || isDone())
        return;
    if (!m_oversized && reply->isOpen()) {
        m_body += reply->readAll();
        if (m_body.size() > maxUsageBodySize) {
            m_oversized = true;
            m_body.clear();
        }
    }
    const QNetworkReply::NetworkError error = reply->error();
    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QByteArray retryAfter = reply->rawHeader("Retry-After");
    dropReply();

    // A time-out is offline even though Qt reports our abort of the request as a cancellation.
    if (m_timedOut)
        return finish(UsageError::offline());
    if ((!m_oversized && isTransportError(error)) || !statusAttribute.isValid())
        return finish(networkFailure(error));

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
        if (!isDone())
            finish(watcher->result());
    });
    watcher->setFuture(QtConcurrent::run(parseUsageBody, body));
}

void UsageFetchTask::finish(UsageResult<QList<UsageBucket>> result)
{
    if (isDone())
        return;
    m_finished = true;
    if (m_deadline)
        m_deadline->stop();
    m_result = std::move(result);
    Q_EMIT finished();
}
