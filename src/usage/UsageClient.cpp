/*
 * Builds the usage endpoint's URL and its authenticated request, and starts fetch tasks. The base
 * URL and an extra CA file come from the environment, and an empty base URL selects the built-in
 * API host over https. The constructor resolves the endpoint once and loads extra certificates
 * only when a base URL is set. Each fetch makes a `UsageFetchTask` over this client, starts it and
 * hands ownership to the caller. The network manager is created on first use.
 */
#include "usage/UsageClient.h"

#include "core/BuildConfig.h"
#include "core/LogCategories.h"
#include "usage/UsageFetchTask.h"

#include <QNetworkAccessManager>
#include <QNetworkRequest>
#include <QSslConfiguration>

namespace {

constexpr char endpointPath[] = "/api/oauth/usage";

} // namespace

UsageClientOptions UsageClientOptions::fromEnvironment(const QProcessEnvironment& environment)
{
    UsageClientOptions options;
    options.baseUrl = environment.value(QString::fromLatin1(BuildConfig::apiBaseUrlVariable));
    options.extraCaFile = environment.value(QString::fromLatin1(BuildConfig::extraCaFileVariable));
    return options;
}

std::optional<QUrl> usageEndpointUrl(const QString& baseUrl)
{
    QUrl url;
    // An empty base URL selects the built-in host with the fixed endpoint path.
    if (baseUrl.isEmpty()) {
        url.setScheme(QStringLiteral("https"));
        url.setHost(QString::fromLatin1(BuildConfig::apiHost));
        url.setPath(QString::fromLatin1(endpointPath));
    } else {
        // StrictMode rejects malformed input instead of correcting it.
        url = QUrl(baseUrl, QUrl::StrictMode);
        // https only: the bearer token must never travel in the clear.
        if (!url.isValid() || url.scheme() != QLatin1String("https") || url.host().isEmpty() ||
            !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
            return std::nullopt;
        // Trailing slashes are dropped so the path joins cleanly: a base path of /proxy/ becomes
        // /proxy/api/oauth/usage, and an empty path gives /api/oauth/usage.
        QString path = url.path();
        while (path.endsWith(QLatin1Char('/')))
            path.chop(1);
        url.setPath(path + QString::fromLatin1(endpointPath));
    }
    // A final validity check covering both branches.
    if (!url.isValid())
        return std::nullopt;
    return url;
}

// `m_endpoint` stays empty when the base URL is refused; it is computed only here.
UsageClient::UsageClient(ClaudeCredentialStore& store, const Clock& clock, UsageClientOptions options, QObject* parent)
    : QObject(parent), m_store(store), m_clock(clock), m_options(std::move(options)),
      m_endpoint(usageEndpointUrl(m_options.baseUrl))
{
    // Extra CAs are for a test or development server named by the base URL; the real API host is checked
    // against the system's CAs alone.
    if (!m_options.extraCaFile.isEmpty() && m_options.baseUrl.isEmpty())
        qCWarning(lcUsage, "%s is ignored without %s", BuildConfig::extraCaFileVariable,
                  BuildConfig::apiBaseUrlVariable);
    else if (!m_options.extraCaFile.isEmpty())
        m_extraCertificates = QSslCertificate::fromPath(m_options.extraCaFile, QSsl::Pem);
}

UsageClient::~UsageClient() = default;

QNetworkAccessManager& UsageClient::network() const
{
    // Created lazily, so a client that never fetches makes no network manager; assigning it in a
    // const method requires the member to be mutable.
    if (!m_network)
        m_network = std::make_unique<QNetworkAccessManager>();
    return *m_network;
}

std::unique_ptr<UsageFetchTask> UsageClient::fetch(bool allowInteraction)
{
    auto task = std::make_unique<UsageFetchTask>(*this, allowInteraction);
    task->start();
    return task;
}

QNetworkRequest UsageClient::makeRequest(const QUrl& url, const QString& token) const
{
    QNetworkRequest request(url);
    // The token is inserted as it is; the credential store only yields token68 tokens, which fit a
    // header without escaping.
    request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
    request.setRawHeader("anthropic-beta", "oauth-2025-04-20");
    request.setRawHeader("Content-Type", "application/json");
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArray("Rizovo/" RIZOVO_VERSION));
    // The request always goes to the network, and the response is not saved in the cache.
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute, QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    // Redirects stay on the same origin so the bearer token never reaches another host.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::SameOriginRedirectPolicy);
    // The extra CAs are added on top of the default configuration for this request only; the list
    // is empty unless both a base URL and a CA file were set.
    if (!m_extraCertificates.isEmpty()) {
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.addCaCertificates(m_extraCertificates);
        request.setSslConfiguration(tls);
    }
    return request;
}
