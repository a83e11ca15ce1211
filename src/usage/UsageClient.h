#pragma once

#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QSslCertificate>
#include <QUrl>

#include <chrono>
#include <memory>
#include <optional>

class ClaudeCredentialStore;
class Clock;
class QNetworkAccessManager;
class QNetworkRequest;
class UsageFetchTask;

/// Where and how the usage endpoint is asked.
struct UsageClientOptions
{
    /// The base URL's text; empty for the API host. Only https is accepted.
    QString baseUrl;
    /// A PEM file of extra trusted CA certificates, used only with `baseUrl`; empty for none.
    QString extraCaFile;
    /// Bound on one whole fetch: reading the token, the request (and its 401 retry) and the answer.
    std::chrono::milliseconds timeout{15000};

    /// Reads RIZOVO_API_BASE_URL and RIZOVO_EXTRA_CA_FILE.
    static UsageClientOptions
    fromEnvironment(const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment());
};

/// "https://HOST/api/oauth/usage" for the API host or `baseUrl` (its path prefixes the endpoint's); nothing
/// when `baseUrl` is no absolute https URL with a host.
std::optional<QUrl> usageEndpointUrl(const QString& baseUrl);

/// The HTTP side of the usage model: one GET of the usage endpoint with Claude Code's token, over
/// QNetworkAccessManager. Main thread only; each fetch is a `UsageFetchTask`.
class UsageClient : public QObject
{
    Q_OBJECT

public:
    UsageClient(ClaudeCredentialStore& store, const Clock& clock,
                UsageClientOptions options = UsageClientOptions::fromEnvironment(), QObject* parent = nullptr);
    ~UsageClient() override;

    /// Starts one fetch (credentials, request, answer, parsing); it reports through `UsageFetchTask::finished`.
    std::unique_ptr<UsageFetchTask> fetch(bool allowInteraction);

    /// The GET request for `url` with the bearer `token`: headers, no cache, the extra CAs.
    QNetworkRequest makeRequest(const QUrl& url, const QString& token) const;

    ClaudeCredentialStore& store() const { return m_store; }
    const Clock& clock() const { return m_clock; }
    QNetworkAccessManager& network() const;
    const UsageClientOptions& options() const { return m_options; }
    /// The endpoint, or nothing when the configured base URL is refused.
    const std::optional<QUrl>& endpoint() const { return m_endpoint; }

private:
    ClaudeCredentialStore& m_store;
    const Clock& m_clock;
    UsageClientOptions m_options;
    std::optional<QUrl> m_endpoint;
    QList<QSslCertificate> m_extraCertificates;
    mutable std::unique_ptr<QNetworkAccessManager> m_network;
};
